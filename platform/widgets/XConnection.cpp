/*
 * Serves the window modules on the toolkit's own X connection, taken from Qt's native interface.
 * It caches atoms per connection, fetches properties and unpacks their text or words, sends client
 * messages to the window manager, and finds a form's current native window. Server replies are
 * held in TXReply and freed with std::free.
 */
#include "platform/widgets/XConnection.h"

#include "platform/widgets/Forms.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <cstring>

xcb_atom_t TXAtoms::operator()(const char* Name)
{
    // Without a connection nothing is asked or cached.
    if (FConn == nullptr)
        return XCB_ATOM_NONE;
    const auto It = FAtoms.find(Name);
    if (It != FAtoms.end())
        return It->second;
    // With only_if_exists 0, the server creates the atom if no program has yet, so a name always
    // gets an atom while the server answers.
    const TXReply<xcb_intern_atom_reply_t> R(xcb_intern_atom_reply(
        FConn, xcb_intern_atom(FConn, 0, static_cast<uint16_t>(std::strlen(Name)), Name), nullptr));
    // A failed request is not cached, so the next call asks again.
    if (!R)
        return XCB_ATOM_NONE;
    FAtoms.emplace(Name, R->atom);
    return R->atom;
}

xcb_connection_t* ToolkitConnection()
{
    // On any platform plugin other than xcb there is no X connection to hand out.
    if (qGuiApp == nullptr || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* X = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return X != nullptr ? X->connection() : nullptr;
}

xcb_atom_t ToolkitAtom(const char* Name)
{
    // A later application object may have a connection of its own.
    static TXAtoms Atoms;
    // A changed connection, including one that became null, replaces the whole cache, since atoms
    // of one connection mean nothing on another.
    if (xcb_connection_t* Conn = ToolkitConnection(); Conn != Atoms.Connection())
        Atoms = TXAtoms(Conn);
    return Atoms(Name);
}

xcb_window_t RootWindowOf(xcb_connection_t* Conn)
{
    if (Conn == nullptr)
        return 0;
    const xcb_screen_t* Screen = xcb_setup_roots_iterator(xcb_get_setup(Conn)).data;
    return Screen != nullptr ? Screen->root : 0;
}

TXReply<xcb_get_property_reply_t> GetProperty(xcb_connection_t* Conn, xcb_window_t Window,
                                              xcb_atom_t Name, xcb_atom_t Type, uint32_t MaxWords)
{
    // Reads from offset 0 without deleting the property. A server error gives a null reply.
    return TXReply<xcb_get_property_reply_t>(xcb_get_property_reply(
        Conn, xcb_get_property(Conn, 0, Window, Name, Type, 0, MaxWords), nullptr));
}

std::string PropertyText(const xcb_get_property_reply_t* R)
{
    // Bytes are kept as they are, embedded zeros included, which the WM_CLASS split relies on.
    if (R == nullptr || R->format != 8)
        return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(R)),
                       static_cast<size_t>(xcb_get_property_value_length(R)));
}

std::vector<uint32_t> PropertyWords(const xcb_get_property_reply_t* R)
{
    if (R == nullptr || R->format != 32)
        return {};
    const auto* Words = static_cast<const uint32_t*>(xcb_get_property_value(R));
    // The value length is in bytes, so a four-word _NET_FRAME_EXTENTS gives 16 bytes and four
    // words.
    return std::vector<uint32_t>(Words, Words + xcb_get_property_value_length(R) / 4);
}

void SendToWindowManager(xcb_connection_t* Conn, xcb_window_t Root, xcb_window_t Window,
                         xcb_atom_t Type, std::initializer_list<uint32_t> Data)
{
    xcb_client_message_event_t E{};
    E.response_type = XCB_CLIENT_MESSAGE;
    E.format = 32;
    E.window = Window;
    E.type = Type;
    // Words past five are dropped, and missing ones stay zero from E{}.
    std::copy_n(Data.begin(), std::min<size_t>(Data.size(), 5), E.data.data32);
    xcb_send_event(Conn, 0, Root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&E));
}

xcb_window_t NativeWindowOf(const TForm& Form)
{
    const QWindow* W = Form.Widget()->windowHandle();
    // Checking handle() first keeps winId from creating a native window that does not exist yet.
    return W != nullptr && W->handle() != nullptr ? static_cast<xcb_window_t>(W->winId()) : 0;
}
