/*
 * Wraps two Qt desktop services: opening an address through the system's handler and reading the
 * pointer's screen position.
 */
#include "platform/Desktop.h"

#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>

bool ShellOpen(const std::string& Address)
{
    // StrictMode makes QUrl reject malformed text instead of fixing it up, so such an address
    // returns false and is not opened.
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
