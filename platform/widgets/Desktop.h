#pragma once

#include "platform/widgets/Graphics.h"

#include <string>
#include <vector>

// What the desktop offers a program beyond its own windows.

// Asks the desktop to open an address, a web page in the user's browser;
// false when it refused the request. The address is opened as it stands: it
// must come from the program, never from outside input.
bool ShellOpen(const std::string& Address);

// The mouse position in screen coordinates; false when the window system
// cannot tell.
bool GetCursorPos(TPoint& Point);

// System metrics: the size of a small icon, as the tray shows icons.
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;
// 0 for a metric not known here.
int GetSystemMetrics(int Index);

// The whole area of every screen, the desktop's panels included.
std::vector<TRect> ScreenRects();
// Whether enough of a window's shape (the rectangles it shows, in screen
// coordinates) lies on the screens for a person to see it and take hold of
// it with the mouse: a part at least ReachableSize pixels wide and high,
// and as many pixels as a square of that size.
inline constexpr int ReachableSize = 32;
bool ShapeReachable(const std::vector<TRect>& Shape, const std::vector<TRect>& Screens);

class TForm;

// Makes the window the one the user works with, when it is shown.
bool SetForegroundWindow(TForm* Form);

// The application's title, as the program set it (its name while it set no
// other).
std::string ApplicationTitle();
