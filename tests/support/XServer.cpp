/*
 * Runs a private X display for tests. Start launches Xvfb and learns its display number, StartTray
 * and StartWindowManager put optional clients on it, and Exec and Run run X tools against it with
 * a time limit. Each child gets DISPLAY set to the number Start found, so the other calls belong
 * after a successful Start. Stop, which the destructor also calls, ends the window manager, then
 * the tray, then the server.
 */
#include "XServer.h"

#include "ChildTest.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <iostream>

const char* WindowManagerName(TWindowManager Manager)
{
    // Openbox, and any value outside the enumeration, reach the final return and get "openbox".
    switch (Manager) {
    case TWindowManager::IceWM:
        return "icewm";
    case TWindowManager::Jwm:
        return "jwm";
    case TWindowManager::Fluxbox:
        return "fluxbox";
    case TWindowManager::Openbox:
        break;
    }
    return "openbox";
}

void PrintTo(TWindowManager Manager, std::ostream* Out)
{
    *Out << WindowManagerName(Manager);
}

TXServer::~TXServer()
{
    Stop();
}

std::string TXServer::MissingTools()
{
    std::string Missing;
    // Missing tools are joined with commas. With xdotool and xprop missing the result is "needs
    // xdotool, xprop for a real X display; ..."; with none missing it is empty.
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
                {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"});
    // With -displayfd 1, Xvfb writes its display number on standard output once it is ready. The
    // loop waits up to 20 s for that line, polling every 100 ms, and stops early if the server has
    // exited.
    QDeadlineTimer Deadline(20000);
    while (!Deadline.hasExpired() && !FXvfb.canReadLine()) {
        if (FXvfb.state() == QProcess::NotRunning)
            break;
        FXvfb.waitForReadyRead(100);
    }
    const QString Number = QString::fromLocal8Bit(FXvfb.readLine()).trimmed();
    // An empty line means the server exited or the wait ran out; its standard error is added to
    // FError.
    if (Number.isEmpty()) {
        FError = "Xvfb gave no display number: " + FXvfb.readAllStandardError().toStdString();
        return false;
    }
    // A line "1" gives the display ":1".
    FDisplay = ":" + Number;
    return true;
}

bool TXServer::StartTray()
{
    const QString Trayer = QStandardPaths::findExecutable("trayer");
    // A missing trayer only returns false; FError is left as it was.
    if (Trayer.isEmpty())
        return false;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert("DISPLAY", FDisplay);
    FTray.setProcessEnvironment(Env);
    FTray.start(Trayer, {"--edge", "top", "--align", "right", "--widthtype", "pixel", "--width",
                         "64", "--height", "24"});
    return FTray.waitForStarted(5000);
}

bool TXServer::StartWindowManager(TWindowManager Manager)
{
    const QString Name = WindowManagerName(Manager);
    const QString Program = QStandardPaths::findExecutable(Name);
    if (Program.isEmpty()) {
        FError = "no " + Name.toStdString() + "; scripts/setup installs it";
        return false;
    }
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert("DISPLAY", FDisplay);
    // Not the session's: no session manager to register with.
    Env.remove("SESSION_MANAGER");
    // The user's own settings stay out of the test.
    const auto WriteSettings = [this, &Name](const QString& File, const QByteArray& Text) {
        // A failed write sets FError, and StartWindowManager returns false before the manager is
        // started.
        QFile Settings(FWindowManagerSettings.filePath(File));
        if (!FWindowManagerSettings.isValid() || !Settings.open(QIODevice::WriteOnly) ||
            Settings.write(Text) != Text.size()) {
            FError = "cannot write " + Name.toStdString() + "'s settings";
            return false;
        }
        return true;
    };
    QStringList Args;
    switch (Manager) {
    case TWindowManager::Openbox:
        Args << "--sm-disable";
        break;
    case TWindowManager::IceWM:
        // A top task bar is the desktop panel that the placement cases want.
        if (!WriteSettings("preferences",
                           "TaskBarAtTop=1\nTaskBarShowTray=1\nTaskBarShowWorkspaces=0\n"))
            return false;
        Env.insert("ICEWM_PRIVCFG", FWindowManagerSettings.path());
        break;
    case TWindowManager::Jwm:
        // Its own bar at the bottom: the task list and the tray (the dock).
        if (!WriteSettings("jwmrc", "<?xml version=\"1.0\"?>\n<JWM>\n"
                                    "<Tray x=\"0\" y=\"-1\" height=\"24\">"
                                    "<TaskList/><Dock/></Tray>\n</JWM>\n"))
            return false;
        Args << "-f" << FWindowManagerSettings.filePath("jwmrc");
        break;
    case TWindowManager::Fluxbox: {
        // Its settings live in the folder .fluxbox of $HOME. Its style's
        // root picture would start a helper that opens a window of its own.
        const QString Folder = FWindowManagerSettings.filePath(".fluxbox");
        // The folder must exist before WriteSettings opens files in it. The overlay is named by
        // its absolute path inside the temporary folder.
        if (!QDir().mkpath(Folder) ||
            !WriteSettings(".fluxbox/init",
                           "session.screen0.toolbar.placement: TopCenter\n"
                           "session.screen0.toolbar.widthPercent: 100\n"
                           "session.screen0.toolbar.tools: iconbar, systemtray, clock\n"
                           "session.styleOverlay: " +
                               (Folder + "/overlay").toLocal8Bit() + "\n") ||
            !WriteSettings(".fluxbox/overlay", "background: none\n"))
            return false;
        // With HOME pointing at the settings folder, fluxbox's .fluxbox folder is the one written
        // above.
        Env.insert("HOME", FWindowManagerSettings.path());
        break;
    }
    }
    FWindowManager.setProcessEnvironment(Env);
    FWindowManager.start(Program, Args);
    // Being started only means the process launched; the loop below waits until the manager takes
    // the screen.
    if (!FWindowManager.waitForStarted(5000)) {
        FError = Name.toStdString() + " did not start";
        return false;
    }
    // A window manager announces itself on the root window once it runs.
    QDeadlineTimer Deadline(20000);
    // Polls xprop for up to 20 s. waitForFinished serves as the 100 ms pause and ends the loop at
    // once if the manager exits; its standard error then goes into FError.
    while (!Deadline.hasExpired() && FWindowManager.state() != QProcess::NotRunning) {
        if (Run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id"))
            return true;
        FWindowManager.waitForFinished(100);
    }
    FError = Name.toStdString() +
             " did not take the screen: " + FWindowManager.readAllStandardError().toStdString();
    return false;
}

void TXServer::Stop()
{
    // The clients end first, then the server they are connected to.
    EndProcess(FWindowManager);
    EndProcess(FTray);
    EndProcess(FXvfb);
}

TXServer::TToolRun TXServer::Exec(const QString& Program, const QStringList& Args) const
{
    TToolRun Result;
    QProcess P;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert("DISPLAY", FDisplay);
    P.setProcessEnvironment(Env);
    P.start(Program, Args);
    // waitForFinished returns false both when the program never started and when it runs past 20
    // s, and the state tells the two apart. A program still running is killed and waited for, and
    // only Errors is filled in.
    if (!P.waitForFinished(20000)) {
        Result.Errors = P.state() == QProcess::NotRunning
                            ? Program + " did not start: " + P.errorString()
                            : Program + " did not end within 20 s";
        if (P.state() != QProcess::NotRunning) {
            P.kill();
            P.waitForFinished(5000);
        }
        return Result;
    }
    // Ended is false after a crash; the exit code is then not one the program chose.
    Result.Ended = P.exitStatus() == QProcess::NormalExit;
    Result.ExitCode = P.exitCode();
    Result.Output = QString::fromLocal8Bit(P.readAllStandardOutput());
    Result.Errors = QString::fromLocal8Bit(P.readAllStandardError());
    return Result;
}

QString TXServer::Run(const QString& Program, const QStringList& Args, bool* Ok) const
{
    const TToolRun R = Exec(Program, Args);
    // Returns the output only for a normal exit with code 0, and an empty string otherwise. Ok,
    // when given, tells an empty success from a failure.
    const bool Good = R.Ended && R.ExitCode == 0;
    if (Ok != nullptr)
        *Ok = Good;
    return Good ? R.Output : QString();
}

bool TXServer::Screenshot(const QString& Name, const QString& Folder, std::string& Error) const
{
    const QString Import = QStandardPaths::findExecutable("import");
    if (Import.isEmpty()) {
        // The picture is for a person to look at, not what the test checks.
        std::cout << "no screenshot " << Name.toStdString()
                  << ": imagemagick's import is missing; scripts/setup installs it\n";
        return true;
    }
    // When QUILLORY_SCREENSHOTS is set, it replaces Folder for every screenshot.
    const QString Chosen = qEnvironmentVariable("QUILLORY_SCREENSHOTS");
    const QString Into = Chosen.isEmpty() ? Folder : Chosen;
    if (!QDir().mkpath(Into)) {
        Error = "cannot make the folder " + Into.toStdString();
        return false;
    }
    const QString File = QDir(Into).filePath(Name + ".png");
    // Captures the whole root window into File; success also needs the file to exist afterwards.
    const TToolRun R = Exec(Import, {"-window", "root", File});
    if (!R.Ended || R.ExitCode != 0 || !QFile::exists(File)) {
        Error = "import failed: " + R.Errors.toStdString();
        return false;
    }
    return true;
}
