#include "platform/widgets/WindowManager.h"

#include "platform/widgets/Forms.h"
#include "platform/widgets/XConnection.h"

#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Of WM_HINTS: the flag that the initial state is given, where it stands,
// and its two values.
constexpr uint32_t StateHint = 1u << 1;
constexpr size_t InitialStateWord = 2;
constexpr uint32_t NormalState = 1;
constexpr uint32_t IconicState = 3;
constexpr uint32_t HintsWords = 9;

// A manager answers the frame request as it handles its events, at once;
// one that has not within this time tells the frame only once it manages
// the window, if at all.
constexpr auto FrameExtentsWait = std::chrono::milliseconds(200);
constexpr auto FrameExtentsPoll = std::chrono::milliseconds(10);

std::optional<TFrameExtents> ReadFrameExtents(xcb_connection_t* Conn, xcb_window_t Window)
{
    const std::vector<uint32_t> Words = PropertyWords(
        GetProperty(Conn, Window, ToolkitAtom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 4).get());
    if (Words.size() < 4)
        return std::nullopt;
    // Left, right, top, bottom.
    return TFrameExtents{static_cast<int>(Words[0]), static_cast<int>(Words[1]),
                         static_cast<int>(Words[2]), static_cast<int>(Words[3])};
}

} // namespace

bool WindowManagerSupports(const char* Name)
{
    xcb_connection_t* Conn = ToolkitConnection();
    if (Conn == nullptr)
        return false;
    const std::vector<uint32_t> Supported = PropertyWords(
        GetProperty(Conn, RootWindowOf(Conn), ToolkitAtom("_NET_SUPPORTED"), XCB_ATOM_ATOM).get());
    const xcb_atom_t Asked = ToolkitAtom(Name);
    return Asked != XCB_ATOM_NONE &&
           std::find(Supported.begin(), Supported.end(), Asked) != Supported.end();
}

void RequestStayOnTop(TForm& Form, bool OnTop)
{
    xcb_connection_t* Conn = ToolkitConnection();
    const xcb_window_t Window = NativeWindowOf(Form);
    const xcb_window_t Root = RootWindowOf(Conn);
    if (Conn == nullptr || Window == 0 || Root == 0 || !Form.Visible())
        return;
    // The window-manager standard's request: remove (0) or add (1) a state,
    // from an ordinary program (source 1).
    SendToWindowManager(Conn, Root, Window, ToolkitAtom("_NET_WM_STATE"),
                        {OnTop ? 1u : 0u, ToolkitAtom("_NET_WM_STATE_ABOVE"), 0u, 1u});
    // A manager that also keeps the older layer hint (icewm) takes the state
    // a window was mapped with as its layer, which removing the state leaves
    // as it was: the layer is asked for too, on top (6) or normal (4). A
    // manager without that hint ignores the message.
    SendToWindowManager(Conn, Root, Window, ToolkitAtom("_WIN_LAYER"),
                        {OnTop ? 6u : 4u, XCB_CURRENT_TIME});
    xcb_flush(Conn);
}

bool RequestSystemMove(TForm& Form)
{
    // The toolkit sends the request where the manager says it supports it,
    // and answers no otherwise.
    QWindow* Native = Form.Widget()->windowHandle();
    return Native != nullptr && Native->startSystemMove();
}

void ClearIconicStart(TForm& Form)
{
    xcb_connection_t* Conn = ToolkitConnection();
    const xcb_window_t Window = NativeWindowOf(Form);
    if (Conn == nullptr || Window == 0 || Form.Widget()->isMinimized())
        return;
    std::vector<uint32_t> Hints = PropertyWords(
        GetProperty(Conn, Window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, HintsWords).get());
    if (Hints.size() <= InitialStateWord || (Hints[0] & StateHint) == 0 ||
        Hints[InitialStateWord] != IconicState)
        return;
    Hints[InitialStateWord] = NormalState;
    xcb_change_property(Conn, XCB_PROP_MODE_REPLACE, Window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS,
                        32, static_cast<uint32_t>(Hints.size()), Hints.data());
    xcb_flush(Conn);
}

std::optional<TFrameExtents> KnownFrameExtents(const TForm& Form)
{
    xcb_connection_t* Conn = ToolkitConnection();
    const xcb_window_t Window = NativeWindowOf(Form);
    if (Conn == nullptr || Window == 0)
        return std::nullopt;
    return ReadFrameExtents(Conn, Window);
}

std::optional<TFrameExtents> FrameExtents(TForm& Form)
{
    xcb_connection_t* Conn = ToolkitConnection();
    if (Conn == nullptr)
        return std::nullopt;
    Form.Widget()->winId();
    const xcb_window_t Window = NativeWindowOf(Form);
    const xcb_window_t Root = RootWindowOf(Conn);
    if (Window == 0 || Root == 0)
        return std::nullopt;
    // Told at an earlier showing; the frame of a window stays the same.
    if (std::optional<TFrameExtents> Known = ReadFrameExtents(Conn, Window))
        return Known;
    if (!WindowManagerSupports("_NET_REQUEST_FRAME_EXTENTS"))
        return std::nullopt;
    SendToWindowManager(Conn, Root, Window, ToolkitAtom("_NET_REQUEST_FRAME_EXTENTS"), {});
    xcb_flush(Conn);
    // Each read is a round trip, so the manager's answer is seen as soon as
    // the server has it; nothing else of the program runs meanwhile.
    const auto Deadline = std::chrono::steady_clock::now() + FrameExtentsWait;
    do {
        if (std::optional<TFrameExtents> Told = ReadFrameExtents(Conn, Window))
            return Told;
        std::this_thread::sleep_for(FrameExtentsPoll);
    } while (std::chrono::steady_clock::now() < Deadline);
    return std::nullopt;
}
