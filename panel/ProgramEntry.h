#pragma once

// The entry that the three programs share: the single-instance guard, the
// application object with its title and icon, the main window, and the
// message loop until the main window closes.

#include "panel/fMainBlack.h"

#include <functional>
#include <string>

struct TProgram
{
    // The main window's class and caption, by which a second start finds
    // the running one.
    std::string WindowClassName;
    std::string Caption;
    // Makes the main window; its creation starts the panel.
    std::function<TMainWindowPtr<TfmMainBlack>()> CreateMainWindow;
};

// Runs the program; 0 when it ran to its end or another instance runs
// already, 1 with the reason on standard error when it could not start.
int ProgramEntry(int Argc, char** Argv, const TProgram& Program);

// The entry of the program whose main window is TWindow.
template <class TWindow>
int ProgramEntry(int Argc, char** Argv, const std::string& WindowClassName,
                 const std::string& Caption)
{
    return ProgramEntry(Argc, Argv, TProgram{WindowClassName, Caption, [] {
                                                 return TMainWindowPtr<TfmMainBlack>(
                                                     TWindow::template New<TWindow>());
                                             }});
}
