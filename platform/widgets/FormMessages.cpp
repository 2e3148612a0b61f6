/*
 * Keeps a map from native window to form, filled when a form's window is made and cleared when the
 * form goes. One native event filter on the application picks out 32-bit client messages carrying
 * the layer's message atom and queues each one for the mapped form's WndProc. The form's window
 * also gets a WM_CLASS of the program's instance name followed by the form's class name.
 */
#include "platform/widgets/FormMessages.h"

#include "platform/widgets/Forms.h"
#include "platform/widgets/WindowSystem.h"
#include "platform/widgets/XConnection.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QFileInfo>

#include <xcb/xcb.h>

#include <map>
#include <memory>
#include <string>

namespace {

std::map<TWindowHandle, TForm*>& Forms()
{
    static std::map<TWindowHandle, TForm*> Map;
    return Map;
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
        // The top bit of response_type marks an event sent by another client, as client messages
        // are, so it is masked off before the type test.
        if ((E->response_type & 0x7F) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* C = static_cast<const xcb_client_message_event_t*>(Message);
        if (C->format != 32 || C->type != ToolkitAtom(WindowMessageAtom))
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
    // For remembers which application the filter was installed on, so repeated calls install it
    // once and a new application gets it too; the filter object is made only once and then reused.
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
    std::string Name =
        PropertyText(GetProperty(Conn, Window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256).get());
    // WM_CLASS holds two NUL-terminated strings; only the first, the instance name, is kept.
    if (const size_t Zero = Name.find('\0'); Zero != std::string::npos)
        Name.resize(Zero);
    if (Name.empty())
        Name = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString();
    return Name;
}

} // namespace

void ApplyFormWindowClass(TForm& Form)
{
    xcb_connection_t* Conn = ToolkitConnection();
    const xcb_window_t Window = NativeWindowOf(Form);
    if (Conn == nullptr || Form.WindowClassName().empty() || Window == 0)
        return;
    std::string Value = InstanceName(Conn, Window);
    // The property is written as the instance name, a NUL, the class name and a NUL, with both
    // terminators counted in its length.
    Value += '\0';
    Value += Form.WindowClassName();
    Value += '\0';
    xcb_change_property(Conn, XCB_PROP_MODE_REPLACE, Window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(Value.size()), Value.data());
    xcb_flush(Conn);
}

void FormWindowCreated(TForm& Form)
{
    // Any earlier entry for this form is dropped first, so a window made again does not leave the
    // old handle mapped to the form.
    FormDestroyed(Form);
    if (ToolkitConnection() == nullptr)
        return;
    InstallFilter();
    if (const xcb_window_t Window = NativeWindowOf(Form); Window != 0)
        Forms()[Window] = &Form;
    ApplyFormWindowClass(Form);
}

void FormDestroyed(TForm& Form)
{
    auto& Map = Forms();
    for (auto It = Map.begin(); It != Map.end();)
        It = It->second == &Form ? Map.erase(It) : std::next(It);
}
