#pragma once

// The simulator's control channel: one command per line, one reply line per
// command, "ok" with an optional value or "error" with the reason. It lets a
// test stop the program, change it, set the password, switch the faults of
// the reply path, and read and write variables by name.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TTavixController;
class TTavixServer;

struct TControlCommand
{
    const char* Syntax;
    const char* Help;
};

// Every command, in the order the help lists them.
const std::vector<TControlCommand>& ControlCommands();

class TControlChannel
{
public:
    // Server may be null when the controller runs without sockets; the
    // other-sender switch then only records its state.
    TControlChannel(TTavixController* Controller, TTavixServer* Server);

    // Runs one command line (without its line break) and returns the reply.
    std::string Execute(const std::string& Line);
    bool QuitRequested() const { return FQuit; }

private:
    TTavixController* FController;
    TTavixServer* FServer;
    bool FQuit = false;
};

// "NAME" or "NAME[INDEX]"; false when the text is neither.
bool ParseVariableRef(const std::string& Text, std::string& Name, int& Index);
// "HH:MM" from 00:00 to 23:59, as minutes after midnight.
bool ParseDayTime(const std::string& Text, int& Minute);
// A decimal number with an optional sign, or hexadecimal after "0x".
bool ParseInteger(const std::string& Text, long long& Value);
// "MS,MS,...": one to DelayCycleMaxEntries delays of 0 to ReplyDelayMaxMs
// milliseconds each.
bool ParseDelayCycle(const std::string& Text, std::vector<uint32_t>& Delays);
// What ParseDelayCycle takes, for the messages that refuse a list.
std::string DelayCycleRule();
// "N" pads the replies to every command by N zero bytes; "CMD:N[,CMD:N...]"
// those to the commands named (ping, status, page, write-memory, read, write,
// or a command code) and leaves the others as they were. N is 0 to
// ReplyPadMax.
bool ParsePad(const std::string& Text, std::array<uint16_t, 256>& Pad);
// What ParsePad takes, for the messages that refuse it.
std::string PadRule();

// A delay beyond this cannot be told from no reply at all.
constexpr uint32_t ReplyDelayMaxMs = 60000;
constexpr size_t DelayCycleMaxEntries = 64;
