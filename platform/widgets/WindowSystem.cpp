/*
 * Finds and drives other programs' top-level windows over an xcb connection of its own, separate
 * from the toolkit's. TImpl holds that connection, the root of the screen named in the display,
 * and an atom cache. When the constructor fails, Conn stays null, and each public method checks
 * Connected first. FindWindow walks the tree through AllWindows, batches the WM_CLASS requests to
 * keep windows of the class, then compares captions. ChooseWindowSystem uses a short-lived
 * TWindowSystem only to test whether an X server answers.
 */
#include "platform/widgets/WindowSystem.h"

#include "platform/widgets/XConnection.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Frames of a window manager hold their client one or two levels down.
constexpr int MaxDepth = 3;
// Caps how many windows the walk collects, which bounds the batched class requests in FindWindow.
constexpr size_t MaxWindows = 20000;
constexpr uint32_t IconicState = 3; // of WM_STATE
constexpr uint32_t SourcePager = 2; // of _NET_ACTIVE_WINDOW: on the user's behalf

} // namespace

struct TWindowSystem::TImpl
{
    xcb_connection_t* Conn = nullptr;
    xcb_window_t Root = 0;
    TXAtoms Atom;

    TXReply<xcb_get_property_reply_t> Property(xcb_window_t W, xcb_atom_t Name, xcb_atom_t Type,
                                               uint32_t MaxWords = 1024)
    {
        return GetProperty(Conn, W, Name, Type, MaxWords);
    }

    // Every window down to MaxDepth below the root; the requests of one
    // level go out together, so a desktop of many windows costs a few round
    // trips.
    std::vector<xcb_window_t> AllWindows()
    {
        std::vector<xcb_window_t> All;
        std::vector<xcb_window_t> Level{Root};
        // Depth 0 lists the root's children, and depths 1 and 2 go two levels further down. The
        // loop ends early when a level has no children.
        for (int Depth = 0; Depth < MaxDepth && !Level.empty(); ++Depth) {
            std::vector<xcb_query_tree_cookie_t> Cookies;
            Cookies.reserve(Level.size());
            for (xcb_window_t W : Level)
                Cookies.push_back(xcb_query_tree(Conn, W));
            std::vector<xcb_window_t> Next;
            for (xcb_query_tree_cookie_t C : Cookies) {
                TXReply<xcb_query_tree_reply_t> R(xcb_query_tree_reply(Conn, C, nullptr));
                // A window destroyed between being listed and being queried gives no reply and is
                // skipped.
                if (!R)
                    continue;
                const xcb_window_t* Children = xcb_query_tree_children(R.get());
                const int N = xcb_query_tree_children_length(R.get());
                // The cap counts the windows already collected plus this level's. Once it is
                // reached, further children are dropped, so later levels can only descend into
                // what was kept.
                for (int I = 0; I < N && All.size() + Next.size() < MaxWindows; ++I)
                    Next.push_back(Children[I]);
            }
            All.insert(All.end(), Next.begin(), Next.end());
            // The windows of the last level walked are listed but never queried themselves.
            Level = std::move(Next);
        }
        return All;
    }
};

// FImpl is made before connecting, so Connected and the destructor work even when the connection
// fails.
TWindowSystem::TWindowSystem(const std::string& DisplayName) : FImpl(std::make_unique<TImpl>())
{
    int Screen = 0;
    xcb_connection_t* Conn =
        xcb_connect(DisplayName.empty() ? nullptr : DisplayName.c_str(), &Screen);
    // xcb_connect returns a connection object even on failure, and that object must still be
    // disconnected.
    if (xcb_connection_has_error(Conn)) {
        xcb_disconnect(Conn);
        return;
    }
    xcb_screen_iterator_t It = xcb_setup_roots_iterator(xcb_get_setup(Conn));
    // Screen is the number named in the display, e.g. 1 for ":0.1". With fewer screens than that,
    // rem reaches 0 and the connection is dropped.
    for (int I = 0; I < Screen && It.rem > 0; ++I)
        xcb_screen_next(&It);
    if (It.rem == 0) {
        xcb_disconnect(Conn);
        return;
    }
    FImpl->Conn = Conn;
    FImpl->Root = It.data->root;
    FImpl->Atom = TXAtoms(Conn);
}

TWindowSystem::~TWindowSystem()
{
    if (FImpl->Conn != nullptr) {
        xcb_flush(FImpl->Conn);
        xcb_disconnect(FImpl->Conn);
    }
}

bool TWindowSystem::Connected() const
{
    return FImpl->Conn != nullptr;
}

TWindowHandle TWindowSystem::FindWindow(const std::string& ClassName, const std::string& Caption,
                                        TWindowHandle Preferred)
{
    if (!Connected())
        return 0;
    TImpl& X = *FImpl;
    const std::vector<xcb_window_t> Windows = X.AllWindows();
    // All WM_CLASS requests go out before any reply is read. 256 words allow 1024 bytes of class
    // text.
    std::vector<xcb_get_property_cookie_t> Cookies;
    Cookies.reserve(Windows.size());
    for (xcb_window_t W : Windows)
        Cookies.push_back(
            xcb_get_property(X.Conn, 0, W, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256));
    std::vector<xcb_window_t> OfClass;
    for (size_t I = 0; I < Windows.size(); ++I) {
        TXReply<xcb_get_property_reply_t> R(xcb_get_property_reply(X.Conn, Cookies[I], nullptr));
        // A vanished window or a property that is not 8-bit gives empty text, which holds no zero
        // byte and is skipped.
        const std::string Class = PropertyText(R.get());
        // Instance name, then class name, each ending in a zero byte.
        const size_t Zero = Class.find('\0');
        if (Zero == std::string::npos)
            continue;
        // For "xterm\0XTerm\0", Zero is 5 and Second is "XTerm\0", cut to "XTerm". A class text
        // without a closing zero is kept whole.
        std::string Second = Class.substr(Zero + 1);
        if (const size_t End = Second.find('\0'); End != std::string::npos)
            Second.resize(End);
        if (Second == ClassName)
            OfClass.push_back(Windows[I]);
    }
    const xcb_atom_t NetName = X.Atom("_NET_WM_NAME");
    const xcb_atom_t Utf8 = X.Atom("UTF8_STRING");
    TWindowHandle Found = 0;
    for (xcb_window_t W : OfClass) {
        // A window with neither name has an empty title and so matches only an empty Caption.
        std::string Title = PropertyText(X.Property(W, NetName, Utf8).get());
        if (Title.empty())
            Title = PropertyText(X.Property(W, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY).get());
        if (Title != Caption)
            continue;
        // Preferred wins as soon as it matches; otherwise the first match in walk order is kept.
        if (W == Preferred)
            return W;
        if (Found == 0)
            Found = W;
    }
    return Found;
}

bool TWindowSystem::IsIconic(TWindowHandle Window)
{
    if (!Connected() || Window == 0)
        return false;
    TImpl& X = *FImpl;
    const xcb_atom_t WmState = X.Atom("WM_STATE");
    // The first word of WM_STATE is the state the manager set. When it is not iconic, the
    // standard's hidden state is checked as well.
    if (const std::vector<uint32_t> State =
            PropertyWords(X.Property(Window, WmState, WmState, 2).get());
        !State.empty() && State[0] == IconicState)
        return true;
    const std::vector<uint32_t> States =
        PropertyWords(X.Property(Window, X.Atom("_NET_WM_STATE"), XCB_ATOM_ATOM).get());
    return std::find(States.begin(), States.end(), X.Atom("_NET_WM_STATE_HIDDEN")) != States.end();
}

bool TWindowSystem::IsWindowVisible(TWindowHandle Window)
{
    if (!Connected() || Window == 0)
        return false;
    TXReply<xcb_get_window_attributes_reply_t> R(xcb_get_window_attributes_reply(
        FImpl->Conn, xcb_get_window_attributes(FImpl->Conn, Window), nullptr));
    if (!R)
        return false;
    // An iconic window is unmapped by its manager, so it still counts as visible. A window mapped
    // under an unmapped parent (unviewable) counts too.
    return R->map_state != XCB_MAP_STATE_UNMAPPED || IsIconic(Window);
}

void TWindowSystem::RestoreWindow(TWindowHandle Window)
{
    if (!Connected() || Window == 0)
        return;
    // Mapping an iconic window is how a client asks the window manager to
    // give it its normal state again.
    xcb_map_window(FImpl->Conn, Window);
    xcb_flush(FImpl->Conn);
}

void TWindowSystem::SetForegroundWindow(TWindowHandle Window)
{
    if (!Connected() || Window == 0)
        return;
    TImpl& X = *FImpl;
    // A window manager raises and focuses on this request; without one the
    // window is raised directly, which is then all that "front" means.
    SendToWindowManager(X.Conn, X.Root, static_cast<xcb_window_t>(Window),
                        X.Atom("_NET_ACTIVE_WINDOW"), {SourcePager, XCB_CURRENT_TIME});
    // The raise is sent even when a manager takes the activation request.
    const uint32_t Above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(X.Conn, Window, XCB_CONFIG_WINDOW_STACK_MODE, &Above);
    xcb_flush(X.Conn);
}

bool TWindowSystem::PostMessage(TWindowHandle Window, uint32_t Msg, uintptr_t WParam,
                                intptr_t LParam)
{
    if (!Connected() || Window == 0)
        return false;
    TImpl& X = *FImpl;
    xcb_client_message_event_t E{};
    E.response_type = XCB_CLIENT_MESSAGE;
    E.format = 32;
    E.window = Window;
    E.type = X.Atom(WindowMessageAtom);
    E.data.data32[0] = Msg;
    E.data.data32[1] = static_cast<uint32_t>(WParam);
    // Only the low 32 bits of WParam and LParam travel.
    E.data.data32[2] = static_cast<uint32_t>(LParam);
    // With no event mask the event goes to the client that made the window.
    const xcb_void_cookie_t C =
        xcb_send_event_checked(X.Conn, 0, Window, 0, reinterpret_cast<const char*>(&E));
    TXReply<xcb_generic_error_t> Error(xcb_request_check(X.Conn, C));
    return !Error;
}

std::string ChooseWindowSystem()
{
    // A non-empty QT_QPA_PLATFORM gives an empty answer, so the toolkit's own choice stands.
    const char* Chosen = std::getenv("QT_QPA_PLATFORM");
    if (Chosen != nullptr && Chosen[0] != '\0')
        return {};
    const char* Session = std::getenv("XDG_SESSION_TYPE");
    const char* Wayland = std::getenv("WAYLAND_DISPLAY");
    // A Wayland session is recognised by XDG_SESSION_TYPE being "wayland" or by a non-empty
    // WAYLAND_DISPLAY.
    const bool OnWayland = (Session != nullptr && std::strcmp(Session, "wayland") == 0) ||
                           (Wayland != nullptr && Wayland[0] != '\0');
    if (!OnWayland)
        return {};
    const char* Display = std::getenv("DISPLAY");
    if (Display == nullptr || Display[0] == '\0')
        return {};
    // The temporary connects to $DISPLAY and disconnects at the end of the statement.
    return TWindowSystem().Connected() ? "xcb" : std::string();
}
