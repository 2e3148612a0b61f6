#pragma once

#include "platform/Graphics.h"

#include <string>

// What the desktop offers a program beyond its own windows.

// Asks the desktop to open an address, a web page in the user's browser;
// false when it refused the request. The address is opened as it stands: it
// must come from the program, never from outside input.
bool ShellOpen(const std::string& Address);

// The mouse position in screen coordinates; false when the window system
// cannot tell.
bool GetCursorPos(TPoint& Point);
