#include "XWindows.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Runs an X utility; its output, or a failure of the calling test and an
// empty text when it did not end well.
QString OutputOf(const TXServer::TToolRun& R, const QString& Program, const QStringList& Args)
{
    if (R.Ended && R.ExitCode == 0)
        return R.Output;
    ADD_FAILURE() << Program.toStdString() << " " << Args.join(' ').toStdString()
                  << " failed (status " << R.ExitCode << "): " << R.Errors.toStdString();
    return {};
}

QString Tool(const TXServer& X, const QString& Program, const QStringList& Args)
{
    return OutputOf(X.Exec(Program, Args), Program, Args);
}

// A window number of xwininfo's (hex) in xdotool's writing (decimal).
QString Decimal(const QString& Hex)
{
    bool Ok = false;
    const qulonglong Id = Hex.toULongLong(&Ok, 16);
    return Ok ? QString::number(Id) : QString();
}

// The first capture of Pattern in Text; empty when it does not match.
QString Field(const QString& Text, const QString& Pattern)
{
    const auto M = QRegularExpression(Pattern).match(Text);
    return M.hasMatch() ? M.captured(1) : QString();
}

} // namespace

QStringList SearchWindows(const TXServer& X, const QStringList& Args, bool* Ok)
{
    // A search walks the window tree one request at a time; a window that is
    // destroyed meanwhile, as a program's is when it is made anew, fails the
    // walk with BadWindow. That is the tree changing under the search, not a
    // failing tool: the search is made again on the changed tree.
    TXServer::TToolRun R;
    for (int Walk = 0; Walk < 5; ++Walk) {
        R = X.Exec("xdotool", QStringList{"search"} + Args);
        if (!R.Ended || R.ExitCode == 0 || !R.Errors.contains("BadWindow"))
            break;
    }
    if (Ok != nullptr)
        *Ok = true;
    // "Nothing found" is status 1 with nothing said; a display that cannot be
    // opened or a bad option is status 1 too, with a message.
    if (R.Ended && R.ExitCode == 1 && R.Output.trimmed().isEmpty() && R.Errors.trimmed().isEmpty())
        return {};
    if (!R.Ended || R.ExitCode != 0) {
        ADD_FAILURE() << "xdotool search " << Args.join(' ').toStdString() << " failed (status "
                      << R.ExitCode << "): " << R.Errors.toStdString();
        if (Ok != nullptr)
            *Ok = false;
        return {};
    }
    return R.Output.split('\n', Qt::SkipEmptyParts);
}

QString RootWindow(const TXServer& X)
{
    const QString Info = Tool(X, "xwininfo", {"-root"});
    const QString Root = Decimal(Field(Info, "Window id: 0x([0-9a-fA-F]+)"));
    if (Root.isEmpty())
        ADD_FAILURE() << "xwininfo named no root window: " << Info.toStdString();
    return Root;
}

QString WindowAt(const TXServer& X, int PX, int PY)
{
    // One run of the tool, one connection: the server answers the question
    // after it has moved the pointer. (Waiting for the move to be seen
    // instead hangs where the pointer is there already.)
    const QString Out = Tool(
        X, "xdotool",
        {"mousemove", QString::number(PX), QString::number(PY), "getmouselocation", "--shell"});
    const auto M = QRegularExpression("WINDOW=(\\d+)").match(Out);
    if (!M.hasMatch()) {
        ADD_FAILURE() << "xdotool named no window at " << PX << ", " << PY << ": "
                      << Out.toStdString();
        return {};
    }
    return M.captured(1);
}

TWindowInfo WindowInfo(const TXServer& X, const QString& Window, bool* Ok)
{
    TWindowInfo W;
    const QStringList Args = {"-id", Window, "-children", "-stats"};
    // A window found a moment ago may be gone by now, as a program's is when
    // it is made anew: that is an answer (no such window), not a failing tool.
    const TXServer::TToolRun Run = X.Exec("xwininfo", Args);
    if (Run.Ended && Run.ExitCode != 0 &&
        (Run.Errors.contains("Bad Window") || Run.Errors.contains("Bad Drawable"))) {
        if (Ok != nullptr)
            *Ok = true;
        return W;
    }
    const QString Info = OutputOf(Run, "xwininfo", Args);
    W.MapState = Field(Info, "Map State: (\\w+)");
    W.Parent = Decimal(Field(Info, "Parent window id: 0x([0-9a-fA-F]+)"));
    W.Geometry = QRect(Field(Info, "Absolute upper-left X: +(-?\\d+)").toInt(),
                       Field(Info, "Absolute upper-left Y: +(-?\\d+)").toInt(),
                       Field(Info, "Width: (\\d+)").toInt(), Field(Info, "Height: (\\d+)").toInt());
    const bool Understood = !W.MapState.isEmpty() && !W.Parent.isEmpty();
    if (!Info.isEmpty() && !Understood)
        ADD_FAILURE() << "xwininfo described window " << Window.toStdString()
                      << " in a way not understood: " << Info.toStdString();
    if (Ok != nullptr)
        *Ok = Understood;
    return W;
}
