#include "platform/widgets/ShellApi.h"

#include "platform/widgets/Forms.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QWidget>

#include <cstring>
#include <map>
#include <memory>
#include <utility>

namespace {

std::string TipOf(const NOTIFYICONDATA& Data)
{
    return std::string(Data.szTip, strnlen(Data.szTip, sizeof Data.szTip));
}

// The desktop's tray, through the toolkit's tray icons. The toolkit speaks
// to whichever tray the desktop runs and keeps an icon that waits for one.
class TDesktopNotifyArea : public TNotifyArea
{
public:
    bool Available() override { return QSystemTrayIcon::isSystemTrayAvailable(); }

    bool Add(const NOTIFYICONDATA& Data, const QIcon& Icon) override
    {
        if (Data.hWnd == nullptr || FIcons.count(Key(Data)) != 0)
            return false;
        auto Entry = std::make_unique<TEntry>();
        Entry->Window = Data.hWnd->Widget();
        Entry->Form = Data.hWnd;
        Entry->ID = Data.uID;
        // On X11 the toolkit's icon waits for a tray that starts later; on a
        // platform with neither a tray nor X11 (offscreen) it could never
        // show, and the icon is only kept.
        if (QSystemTrayIcon::isSystemTrayAvailable() ||
            QGuiApplication::platformName() == QLatin1String("xcb"))
            Entry->Tray = std::make_unique<QSystemTrayIcon>();
        Apply(*Entry, Data, Icon);
        TEntry* E = Entry.get();
        if (E->Tray) {
            QObject::connect(
                E->Tray.get(), &QSystemTrayIcon::activated,
                [E](QSystemTrayIcon::ActivationReason Reason) { Pressed(*E, Reason); });
            E->Tray->show();
        }
        FIcons[Key(Data)] = std::move(Entry);
        return true;
    }

    bool Modify(const NOTIFYICONDATA& Data, const QIcon& Icon) override
    {
        const auto It = FIcons.find(Key(Data));
        if (It == FIcons.end())
            return false;
        Apply(*It->second, Data, Icon);
        return true;
    }

    bool Delete(const NOTIFYICONDATA& Data) override { return FIcons.erase(Key(Data)) > 0; }

    TRect IconRect(const TForm* Wnd, uint32_t ID) override
    {
        const auto It = FIcons.find({Wnd, ID});
        if (It == FIcons.end() || !It->second->Tray || !It->second->Tray->isVisible())
            return {};
        const QRect R = It->second->Tray->geometry();
        return Bounds(R.x(), R.y(), R.width(), R.height());
    }

private:
    struct TEntry
    {
        std::unique_ptr<QSystemTrayIcon> Tray;
        // The window may go before its icon; then presses reach nothing.
        QPointer<QWidget> Window;
        TForm* Form = nullptr;
        uint32_t ID = 0;
        uint32_t CallbackMessage = 0;
        bool Notify = false;
    };
    using TKey = std::pair<const TForm*, uint32_t>;

    static TKey Key(const NOTIFYICONDATA& Data) { return {Data.hWnd, Data.uID}; }

    static void Apply(TEntry& E, const NOTIFYICONDATA& Data, const QIcon& Icon)
    {
        if (Data.uFlags & NIF_MESSAGE) {
            E.CallbackMessage = Data.uCallbackMessage;
            E.Notify = true;
        }
        // The toolkit shows no icon without a picture; a handle that names
        // none keeps the one shown.
        if (!E.Tray)
            return;
        if ((Data.uFlags & NIF_ICON) && !Icon.isNull())
            E.Tray->setIcon(Icon);
        if (Data.uFlags & NIF_TIP)
            E.Tray->setToolTip(QString::fromStdString(TipOf(Data)));
    }

    static void Pressed(TEntry& E, QSystemTrayIcon::ActivationReason Reason)
    {
        if (!E.Notify || !E.Window)
            return;
        uint32_t Mouse = 0;
        switch (Reason) {
        case QSystemTrayIcon::Trigger:
            Mouse = WM_LBUTTONDOWN;
            break;
        case QSystemTrayIcon::DoubleClick:
            Mouse = WM_LBUTTONDBLCLK;
            break;
        case QSystemTrayIcon::Context:
            Mouse = WM_RBUTTONDOWN;
            break;
        case QSystemTrayIcon::MiddleClick:
            Mouse = WM_MBUTTONDOWN;
            break;
        default:
            return;
        }
        NotifyIconPressed(E.Form, E.ID, E.CallbackMessage, Mouse);
    }

    std::map<TKey, std::unique_ptr<TEntry>> FIcons;
};

TNotifyArea& DesktopArea()
{
    // Made at first use, when the application object exists, and never
    // destroyed: its icons go when the program ends.
    static auto* Area = new TDesktopNotifyArea;
    return *Area;
}

TNotifyArea* CurrentArea = nullptr;

TNotifyArea& Area()
{
    return CurrentArea != nullptr ? *CurrentArea : DesktopArea();
}

} // namespace

bool Shell_NotifyIcon(uint32_t Message, const NOTIFYICONDATA& Data)
{
    if (Data.cbSize != NotifyIconDataSize)
        return false;
    switch (Message) {
    case NIM_ADD:
        return Area().Add(Data, IconOf(Data.hIcon));
    case NIM_MODIFY:
        return Area().Modify(Data, IconOf(Data.hIcon));
    case NIM_DELETE:
        return Area().Delete(Data);
    default:
        return false;
    }
}

TRect Shell_NotifyIconGetRect(const TForm* Wnd, uint32_t ID)
{
    return Area().IconRect(Wnd, ID);
}

bool NotifyAreaAvailable()
{
    return Area().Available();
}

void SetNotifyArea(TNotifyArea* AArea)
{
    CurrentArea = AArea;
}

void NotifyIconPressed(TForm* Wnd, uint32_t ID, uint32_t CallbackMessage, uint32_t MouseMessage)
{
    if (Wnd != nullptr)
        Wnd->Perform(CallbackMessage, ID, static_cast<intptr_t>(MouseMessage));
}
