#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <iosfwd>
#include <string>

// The window managers the desktop tests run under: one that leaves a window
// where its program asks; one that places windows of its own accord and
// keeps a task bar with a tray at the top of the screen; and one with its
// own tray at the bottom that moves a window when asked with the standard's
// configure message but offers no move with the mouse on a program's
// behalf (no _NET_WM_MOVERESIZE); and one with its toolbar and tray at the
// top that tells a window's frame only once it manages the window.
enum class TWindowManager
{
    Openbox,
    IceWM,
    Jwm,
    Fluxbox
};
// "openbox", "icewm", "jwm", "fluxbox": the program, and the name of a test
// case.
const char* WindowManagerName(TWindowManager Manager);
// How a test names its manager in its output.
void PrintTo(TWindowManager Manager, std::ostream* Out);

// An X server of the test's own (Xvfb, one screen of 1280 x 800) on a
// display number it picks itself, stopped by its own process handle. Every
// wait is bounded.
class TXServer
{
public:
    TXServer() = default;
    ~TXServer();
    TXServer(const TXServer&) = delete;
    TXServer& operator=(const TXServer&) = delete;

    // False with the reason in Error() when Xvfb is missing or gave no
    // display in time.
    bool Start();
    void Stop();
    // ":N".
    const QString& Display() const { return FDisplay; }
    const std::string& Error() const { return FError; }

    // What a tool run on this display gave.
    struct TToolRun
    {
        // It ended by itself within the wait, not by a signal.
        bool Ended = false;
        int ExitCode = -1;
        QString Output;
        QString Errors;
    };
    // Runs Program with Args on this display and waits a bounded time.
    TToolRun Exec(const QString& Program, const QStringList& Args) const;
    // Runs Program with Args on this display and waits a bounded time; its
    // standard output when it ended with status 0, else empty with
    // Ok false.
    QString Run(const QString& Program, const QStringList& Args, bool* Ok = nullptr) const;
    // Writes a picture of the whole screen to Name.png, in the folder that
    // QUILLORY_SCREENSHOTS names for a person who wants to look, else in
    // Folder (the test's own); false with the reason in Error when the
    // picture could not be taken. Without imagemagick's import it only says
    // so on standard output.
    bool Screenshot(const QString& Name, const QString& Folder, std::string& Error) const;
    // Starts a tray host on the display (trayer), so that programs get a
    // notification area; false when trayer is missing.
    bool StartTray();
    // Starts a window manager on the display and waits until it has taken
    // the screen, so that windows are framed, placed and stacked as on a
    // desktop; false with the reason in Error() when it is missing or did
    // not take the screen in time. IceWM runs with settings of the test's
    // own: its task bar, with its tray, at the top of the screen; jwm too:
    // its task list and tray at the bottom; fluxbox too: its toolbar at
    // the top, no picture on the root window.
    bool StartWindowManager(TWindowManager Manager = TWindowManager::Openbox);

    // The reason to skip a test when a tool it needs is missing; empty when
    // Xvfb and the X utilities the tests use (xdotool, xprop, xwininfo) are
    // there.
    static std::string MissingTools();

private:
    QProcess FXvfb;
    QProcess FTray;
    QProcess FWindowManager;
    QTemporaryDir FWindowManagerSettings;
    QString FDisplay;
    std::string FError;
};
