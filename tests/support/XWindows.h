#pragma once

// The windows of a test's X server as the X utilities see them. A tool that
// fails fails the calling test with the tool's own message, so that a broken
// tool never passes for "no window" or for "some other window".

#include "XServer.h"

#include <QRect>
#include <QString>
#include <QStringList>

// A window as xwininfo describes it.
struct TWindowInfo
{
    // "IsViewable" when it and all its ancestors are mapped, "IsUnMapped",
    // "IsUnviewable"; empty for a window that no longer exists.
    QString MapState;
    // On the screen.
    QRect Geometry;
    // The parent's number, in xdotool's writing; the root window's for a
    // top-level window.
    QString Parent;
};

// The windows that xdotool's search with Args finds, in its order; empty
// when none does. Ok, where given, tells whether the tool worked, so that a
// wait can stop at its failure.
QStringList SearchWindows(const TXServer& X, const QStringList& Args, bool* Ok = nullptr);
// The root window's number, written as xdotool writes window numbers.
QString RootWindow(const TXServer& X);
// The window that the X server gives the pointer at the screen point
// (PX, PY) once the pointer is there: the root window where no other lies.
QString WindowAt(const TXServer& X, int PX, int PY);
// The window Window (a number as xdotool writes them) as xwininfo describes
// it; Ok as for SearchWindows.
TWindowInfo WindowInfo(const TXServer& X, const QString& Window, bool* Ok = nullptr);
