#include "platform/widgets/Desktop.h"

#include "platform/widgets/Forms.h"

#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>
#include <QWidget>

bool ShellOpen(const std::string& Address)
{
    const QUrl Url(QString::fromStdString(Address), QUrl::StrictMode);
    if (!Url.isValid())
        return false;
    return QDesktopServices::openUrl(Url);
}

bool GetCursorPos(TPoint& Point)
{
    // Without a screen there is no pointer whose position could be asked.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr ||
        QGuiApplication::primaryScreen() == nullptr)
        return false;
    const QPoint P = QCursor::pos();
    Point = {P.x(), P.y()};
    return true;
}

bool RectOnScreen(const TRect& R)
{
    const QRect Asked(R.Left, R.Top, R.Width(), R.Height());
    for (const QScreen* S : QGuiApplication::screens())
        if (S->availableGeometry().intersects(Asked))
            return true;
    return false;
}

int GetSystemMetrics(int Index)
{
    switch (Index) {
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    default:
        return 0;
    }
}

bool SetForegroundWindow(TForm* Form)
{
    if (Form == nullptr || !Form->Visible())
        return false;
    Form->Widget()->raise();
    Form->Widget()->activateWindow();
    return true;
}

std::string ApplicationTitle()
{
    if (QCoreApplication::instance() == nullptr)
        return {};
    return QGuiApplication::applicationDisplayName().toStdString();
}
