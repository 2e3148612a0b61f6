#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>

// An X server of the test's own (Xvfb) on a display number it picks itself,
// stopped by its own process handle. Every wait is bounded.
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

    // Runs Program with Args on this display and waits a bounded time; its
    // standard output when it ended with status 0, else empty with
    // Ok false.
    QString Run(const QString& Program, const QStringList& Args, bool* Ok = nullptr) const;
    // Starts a tray host on the display (trayer), so that programs get a
    // notification area; false when trayer is missing.
    bool StartTray();

    // The reason to skip a test when a tool it needs is missing; empty when
    // Xvfb and the X utilities the tests use (xdotool, xprop, xwininfo) are
    // there.
    static std::string MissingTools();

private:
    QProcess FXvfb;
    QProcess FTray;
    QString FDisplay;
    std::string FError;
};
