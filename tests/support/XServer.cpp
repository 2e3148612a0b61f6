#include "XServer.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QStandardPaths>

TXServer::~TXServer()
{
    Stop();
}

std::string TXServer::MissingTools()
{
    std::string Missing;
    for (const char* Tool : {"Xvfb", "xdotool", "xprop", "xwininfo"})
        if (QStandardPaths::findExecutable(Tool).isEmpty())
            Missing += std::string(Missing.empty() ? "" : ", ") + Tool;
    if (Missing.empty())
        return {};
    return "needs " + Missing + " for a real X display; scripts/setup installs them";
}

bool TXServer::Start()
{
    const QString Xvfb = QStandardPaths::findExecutable("Xvfb");
    if (Xvfb.isEmpty()) {
        FError = "no Xvfb";
        return false;
    }
    // No reset when the last client goes: a server that resets refuses the
    // connections that come meanwhile, and tests connect one tool after the
    // other.
    FXvfb.start(Xvfb,
                {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"});
    QDeadlineTimer Deadline(20000);
    while (!Deadline.hasExpired() && !FXvfb.canReadLine()) {
        if (FXvfb.state() == QProcess::NotRunning)
            break;
        FXvfb.waitForReadyRead(100);
    }
    const QString Number = QString::fromLocal8Bit(FXvfb.readLine()).trimmed();
    if (Number.isEmpty()) {
        FError = "Xvfb gave no display number: " + FXvfb.readAllStandardError().toStdString();
        return false;
    }
    FDisplay = ":" + Number;
    return true;
}

bool TXServer::StartTray()
{
    const QString Trayer = QStandardPaths::findExecutable("trayer");
    if (Trayer.isEmpty())
        return false;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert("DISPLAY", FDisplay);
    FTray.setProcessEnvironment(Env);
    FTray.start(Trayer, {"--edge", "top", "--align", "right", "--widthtype", "pixel", "--width",
                         "64", "--height", "24"});
    return FTray.waitForStarted(5000);
}

void TXServer::Stop()
{
    for (QProcess* P : {&FTray, &FXvfb}) {
        if (P->state() == QProcess::NotRunning)
            continue;
        P->terminate();
        if (!P->waitForFinished(5000)) {
            P->kill();
            P->waitForFinished(5000);
        }
    }
}

QString TXServer::Run(const QString& Program, const QStringList& Args, bool* Ok) const
{
    QProcess P;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert("DISPLAY", FDisplay);
    P.setProcessEnvironment(Env);
    P.start(Program, Args);
    const bool Ended =
        P.waitForFinished(20000) && P.exitStatus() == QProcess::NormalExit && P.exitCode() == 0;
    if (Ok != nullptr)
        *Ok = Ended;
    if (!Ended) {
        if (P.state() != QProcess::NotRunning) {
            P.kill();
            P.waitForFinished(5000);
        }
        return {};
    }
    return QString::fromLocal8Bit(P.readAllStandardOutput());
}
