#include "platform/widgets/WindowManager.h"

#include "platform/widgets/Forms.h"
#include "platform/widgets/XConnection.h"

#include <QWidget>

#include <algorithm>
#include <vector>

namespace {

// Of WM_HINTS: the flag that the initial state is given, where it stands,
// and its two values.
constexpr uint32_t StateHint = 1u << 1;
constexpr size_t InitialStateWord = 2;
constexpr uint32_t NormalState = 1;
constexpr uint32_t IconicState = 3;
constexpr uint32_t HintsWords = 9;

} // namespace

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
