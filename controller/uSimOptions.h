#pragma once

// The command line of tavix-sim and its help text.

#include "controller/uTavixController.h"

#include <string>
#include <vector>

struct TSimOption
{
    const char* Name;     // "--port"
    const char* Argument; // "N", or empty for a switch
    const char* Help;
};

// Every option, in the order the help lists them.
const std::vector<TSimOption>& SimOptionTable();

struct TSimOptions
{
    // Loopback unless asked: a simulator that accepts writes should not be
    // reachable from the network by accident.
    std::string Address = "127.0.0.1";
    int Port = 8442;
    std::string OtherAddress = "127.0.0.2";
    std::string AlcFile;
    std::string PasswordFile;
    bool ExitOnEof = false;
    bool Help = false;
    TControllerOptions Controller;
};

// Args without the program name. False with the reason for an unknown option,
// a missing or bad argument.
bool ParseSimOptions(const std::vector<std::string>& Args, TSimOptions& Options,
                     std::string& Error);

std::string SimHelpText();
