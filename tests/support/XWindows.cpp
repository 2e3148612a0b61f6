#include "XWindows.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Runs an X utility; its output, or a failure of the calling test and an
// empty text when it did not end well.
QString Tool(const TXServer& X, const QString& Program, const QStringList& Args)
{
    const TXServer::TToolRun R = X.Exec(Program, Args);
    if (R.Ended && R.ExitCode == 0)
        return R.Output;
    ADD_FAILURE() << Program.toStdString() << " " << Args.join(' ').toStdString()
                  << " failed (status " << R.ExitCode << "): " << R.Errors.toStdString();
    return {};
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
    const TXServer::TToolRun R = X.Exec("xdotool", QStringList{"search"} + Args);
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
    Tool(X, "xdotool", {"mousemove", "--sync", QString::number(PX), QString::number(PY)});
    const QString Out = Tool(X, "xdotool", {"getmouselocation", "--shell"});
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
    const QString Info = Tool(X, "xwininfo", {"-id", Window, "-children", "-stats"});
    TWindowInfo W;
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
