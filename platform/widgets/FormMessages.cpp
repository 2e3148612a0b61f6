#include "platform/widgets/FormMessages.h"

#include "platform/widgets/Forms.h"
#include "platform/widgets/WindowSystem.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>

namespace {

std::map<TWindowHandle, TForm*>& Forms()
{
    static std::map<TWindowHandle, TForm*> Map;
    return Map;
}

xcb_connection_t* Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* App = qApp;
    if (App == nullptr)
        return nullptr;
    auto* X = App->nativeInterface<QNativeInterface::QX11Application>();
    return X != nullptr ? X->connection() : nullptr;
}

xcb_atom_t InternAtom(xcb_connection_t* Conn, const char* Name)
{
    xcb_atom_t Atom = XCB_ATOM_NONE;
    const xcb_intern_atom_cookie_t C =
        xcb_intern_atom(Conn, 0, static_cast<uint16_t>(std::strlen(Name)), Name);
    if (xcb_intern_atom_reply_t* R = xcb_intern_atom_reply(Conn, C, nullptr)) {
        Atom = R->atom;
        std::free(R);
    }
    return Atom;
}

xcb_atom_t MessageAtom(xcb_connection_t* Conn)
{
    static xcb_connection_t* For = nullptr;
    static xcb_atom_t Atom = XCB_ATOM_NONE;
    if (For != Conn) {
        Atom = InternAtom(Conn, WindowMessageAtom);
        if (Atom != XCB_ATOM_NONE)
            For = Conn;
    }
    return Atom;
}

// Posted messages are carried out from the loop, never inside the toolkit's
// event handling, and only for a form that still exists then.
void Deliver(TWindowHandle Window, TMessage Message)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [Window, Message]() mutable {
            const auto It = Forms().find(Window);
            if (It != Forms().end())
                It->second->WndProc(Message);
        },
        Qt::QueuedConnection);
}

class TMessageFilter : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray& Type, void* Message, qintptr*) override
    {
        if (Type != "xcb_generic_event_t")
            return false;
        const auto* E = static_cast<const xcb_generic_event_t*>(Message);
        if ((E->response_type & 0x7F) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* C = static_cast<const xcb_client_message_event_t*>(Message);
        xcb_connection_t* Conn = Connection();
        if (Conn == nullptr || C->format != 32 || C->type != MessageAtom(Conn))
            return false;
        Deliver(C->window,
                TMessage{C->data.data32[0], C->data.data32[1],
                         static_cast<intptr_t>(static_cast<int32_t>(C->data.data32[2]))});
        return true;
    }
};

void InstallFilter()
{
    static QCoreApplication* For = nullptr;
    static std::unique_ptr<TMessageFilter> Filter;
    QCoreApplication* App = QCoreApplication::instance();
    if (App == nullptr || App == For)
        return;
    if (!Filter)
        Filter = std::make_unique<TMessageFilter>();
    App->installNativeEventFilter(Filter.get());
    For = App;
}

// The instance half of WM_CLASS as the toolkit set it: the program's name,
// which the desktop may also match on.
std::string InstanceName(xcb_connection_t* Conn, xcb_window_t Window)
{
    std::string Name;
    const xcb_get_property_cookie_t C =
        xcb_get_property(Conn, 0, Window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256);
    if (xcb_get_property_reply_t* R = xcb_get_property_reply(Conn, C, nullptr)) {
        if (R->format == 8)
            Name.assign(static_cast<const char*>(xcb_get_property_value(R)),
                        static_cast<size_t>(xcb_get_property_value_length(R)));
        std::free(R);
    }
    if (const size_t Zero = Name.find('\0'); Zero != std::string::npos)
        Name.resize(Zero);
    if (Name.empty())
        Name = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString();
    return Name;
}

// The native window that stands for the form now, 0 while there is none:
// the toolkit may make it anew beneath the same window object, so the
// widget's own number can be an old one.
TWindowHandle NativeWindow(const TForm& Form)
{
    const QWindow* W = Form.Widget()->windowHandle();
    return W != nullptr && W->handle() != nullptr ? static_cast<TWindowHandle>(W->winId()) : 0;
}

} // namespace

void ApplyFormWindowClass(TForm& Form)
{
    xcb_connection_t* Conn = Connection();
    const auto Window = static_cast<xcb_window_t>(NativeWindow(Form));
    if (Conn == nullptr || Form.WindowClassName().empty() || Window == 0)
        return;
    std::string Value = InstanceName(Conn, Window);
    Value += '\0';
    Value += Form.WindowClassName();
    Value += '\0';
    xcb_change_property(Conn, XCB_PROP_MODE_REPLACE, Window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(Value.size()), Value.data());
    xcb_flush(Conn);
}

void FormWindowCreated(TForm& Form)
{
    FormDestroyed(Form);
    if (Connection() == nullptr)
        return;
    InstallFilter();
    if (const TWindowHandle Window = NativeWindow(Form); Window != 0)
        Forms()[Window] = &Form;
    ApplyFormWindowClass(Form);
}

void FormDestroyed(TForm& Form)
{
    auto& Map = Forms();
    for (auto It = Map.begin(); It != Map.end();)
        It = It->second == &Form ? Map.erase(It) : std::next(It);
}

void RequestStayOnTop(TForm& Form, bool OnTop)
{
    xcb_connection_t* Conn = Connection();
    const auto Window = static_cast<xcb_window_t>(NativeWindow(Form));
    if (Conn == nullptr || Window == 0 || !Form.Visible())
        return;
    const xcb_screen_t* Screen = xcb_setup_roots_iterator(xcb_get_setup(Conn)).data;
    if (Screen == nullptr)
        return;
    const auto Send = [&](const char* Type, std::initializer_list<uint32_t> Data) {
        xcb_client_message_event_t E{};
        E.response_type = XCB_CLIENT_MESSAGE;
        E.format = 32;
        E.window = Window;
        E.type = InternAtom(Conn, Type);
        std::copy(Data.begin(), Data.end(), E.data.data32);
        xcb_send_event(Conn, 0, Screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&E));
    };
    // The window-manager standard's request: remove (0) or add (1) a state,
    // from an ordinary program (source 1).
    Send("_NET_WM_STATE", {OnTop ? 1u : 0u, InternAtom(Conn, "_NET_WM_STATE_ABOVE"), 0u, 1u});
    // A manager that also keeps the older layer hint (icewm) takes the state
    // a window was mapped with as its layer, which removing the state leaves
    // as it was: the layer is asked for too, on top (6) or normal (4). A
    // manager without that hint ignores the message.
    Send("_WIN_LAYER", {OnTop ? 6u : 4u, XCB_CURRENT_TIME});
    xcb_flush(Conn);
}
