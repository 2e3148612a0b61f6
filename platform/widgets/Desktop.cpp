/*
 * Answers desktop questions through the toolkit's application and screens, and returns false,
 * empty or zero when there is no graphical application to ask. ShapeReachable merges a window's
 * rectangles and the screens' areas into regions and tests how much of the two overlap.
 */
#include "platform/widgets/Desktop.h"

#include "platform/widgets/Forms.h"

#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <QUrl>
#include <QWidget>

bool ShellOpen(const std::string& Address)
{
    // In strict mode a malformed address is marked invalid rather than repaired, so it is refused
    // before it reaches the desktop.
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

std::vector<TRect> ScreenRects()
{
    std::vector<TRect> Result;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return Result;
    for (const QScreen* S : QGuiApplication::screens()) {
        const QRect R = S->geometry();
        Result.push_back(Bounds(R.x(), R.y(), R.width(), R.height()));
    }
    return Result;
}

bool ShapeReachable(const std::vector<TRect>& Shape, const std::vector<TRect>& Screens)
{
    QRegion Shown;
    for (const TRect& R : Shape)
        Shown += QRect(R.Left, R.Top, R.Width(), R.Height());
    QRegion OnScreens;
    for (const TRect& R : Screens)
        OnScreens += QRect(R.Left, R.Top, R.Width(), R.Height());
    const QRegion Reachable = Shown & OnScreens;
    // Reachable is the part of the shape that lies on some screen. Its bounding box must be at
    // least 32 by 32, and then its area must be at least 1024 pixels. A 100 by 5 strip fails the
    // first test; an L of a 40 by 5 bar and a 5 by 40 bar passes the box test but covers only 375
    // pixels.
    const QRect Box = Reachable.boundingRect();
    if (Box.width() < ReachableSize || Box.height() < ReachableSize)
        return false;
    // The region's rectangles do not overlap.
    long long Pixels = 0;
    for (const QRect& R : Reachable)
        Pixels += static_cast<long long>(R.width()) * R.height();
    return Pixels >= static_cast<long long>(ReachableSize) * ReachableSize;
}

int GetSystemMetrics(int Index)
{
    switch (Index) {
    case SM_CXSMICON:
    case SM_CYSMICON:
        // Both small-icon dimensions are 16 pixels.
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
