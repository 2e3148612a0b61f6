#pragma once

#include "platform/core/InstanceMapping.h"

#include <cstdint>
#include <memory>
#include <string>

// Other programs' windows on the X window system: finding a top-level window
// by its class and caption, asking whether it is shown or minimised,
// restoring it, bringing it to the front, and posting it a window message.
//
// The class of a window is the second string of its WM_CLASS, its caption
// its _NET_WM_NAME or else its WM_NAME. A posted message reaches the client
// that made the window as a client message of the type WindowMessageAtom,
// format 32, carrying the message, its WParam and its LParam as the first
// three words; TForm hands it to its WndProc.
inline constexpr const char* WindowMessageAtom = "QUILLORY_WINDOW_MESSAGE";

class TWindowSystem
{
public:
    // Connects to the X server of DisplayName; empty takes $DISPLAY. Without
    // a server every query answers none or false and every request does
    // nothing.
    explicit TWindowSystem(const std::string& DisplayName = {});
    ~TWindowSystem();
    TWindowSystem(const TWindowSystem&) = delete;
    TWindowSystem& operator=(const TWindowSystem&) = delete;

    bool Connected() const;

    // A top-level window of the class and caption, hidden ones included; 0
    // when there is none. Where several match, Preferred when it is one of
    // them.
    TWindowHandle FindWindow(const std::string& ClassName, const std::string& Caption,
                             TWindowHandle Preferred = 0);
    // Shown on the screen, or minimised (a minimised window still counts as
    // visible; a hidden one does not).
    bool IsWindowVisible(TWindowHandle Window);
    bool IsIconic(TWindowHandle Window);
    // Out of the minimised state into its shown one.
    void RestoreWindow(TWindowHandle Window);
    // Raises the window and asks for it to become the active one.
    void SetForegroundWindow(TWindowHandle Window);
    // Queues the message to the window's owner and returns; false when no
    // server or no such window.
    bool PostMessage(TWindowHandle Window, uint32_t Msg, uintptr_t WParam, intptr_t LParam);

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

// The window system the programs' windows go to: on a Wayland session where
// an X server answers (XWayland), "xcb", so that the window lookup, the show
// request, the shaped window and keeping on top work as on X11. Empty leaves
// the choice to the toolkit: where QT_QPA_PLATFORM names one, that choice
// stands; on an X11 session the toolkit takes X11 by itself; without any X
// server the windows go to Wayland.
std::string ChooseWindowSystem();
