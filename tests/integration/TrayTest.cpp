// The tray icon on a real X display: the test starts an X server of its own
// (Xvfb) and, where the test wants one, a tray (trayer), runs the window in a
// child process, and presses the icon and its menu with the X server's own
// input.

#include "../panel/PanelFixture.h"

#include "ChildTest.h"

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMenu>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include <unistd.h>

namespace {

constexpr const char* ChildVariable = "QUILLORY_TRAY_CHILD";

void Say(const std::string& Line)
{
    std::printf("%s\n", Line.c_str());
    std::fflush(stdout);
}

// The window's side. It reports on standard output where its tray icon is
// once it shows, where the menu's "E&xit" is once the menu is open, and its
// window's state when asked; "exit" on standard input presses the exit
// button, "quit" closes the window.
TEST(TrayChild, DISABLED_RunsTheWindow)
{
    if (std::getenv(ChildVariable) == nullptr)
        GTEST_SKIP() << "runs only as the child of the tray tests";
    QApplication::setQuitOnLastWindowClosed(false);
    QGuiApplication::setApplicationDisplayName("Quillory");
    auto W = TfmMainBlack::New();
    W->OnClose = [](TObject*) { QCoreApplication::quit(); };
    W->Show();
    Say(std::string("AVAILABLE ") + (NotifyAreaAvailable() ? "1" : "0"));

    QSocketNotifier Input(STDIN_FILENO, QSocketNotifier::Read);
    std::string Pending;
    QObject::connect(&Input, &QSocketNotifier::activated, [&] {
        char Buf[256];
        const ssize_t N = ::read(STDIN_FILENO, Buf, sizeof Buf);
        if (N <= 0) {
            W->Close();
            return;
        }
        Pending.append(Buf, static_cast<size_t>(N));
        for (size_t End; (End = Pending.find('\n')) != std::string::npos;) {
            const std::string Line = Pending.substr(0, End);
            Pending.erase(0, End + 1);
            if (Line == "exit")
                W->btnExit->OnClick(W->btnExit);
            else if (Line == "state")
                Say(std::string("STATE ") + (W->Visible() ? "1 " : "0 ") +
                    (W->Minimized() ? "1" : "0"));
            else if (Line == "quit")
                W->Close();
        }
    });
    bool TrayTold = false;
    bool MenuTold = false;
    TRect LastRect;
    int Stable = 0;
    QTimer Watch;
    QObject::connect(&Watch, &QTimer::timeout, [&] {
        // The tray lays its icons out after taking them: the place counts
        // once it has held for a while.
        const TRect R = Shell_NotifyIconGetRect(W.get(), 0);
        Stable = R == LastRect ? Stable + 1 : 0;
        LastRect = R;
        if (!TrayTold && !R.IsEmpty() && Stable >= 10) {
            TrayTold = true;
            Say("TRAY " + std::to_string(R.Left + R.Width() / 2) + " " +
                std::to_string(R.Top + R.Height() / 2));
        }
        auto* Menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (Menu != nullptr && !MenuTold && Menu->isVisible() && !Menu->actions().empty()) {
            MenuTold = true;
            QString Captions;
            for (QAction* A : Menu->actions())
                Captions += A->text() + "|";
            const QRect Item = Menu->actionGeometry(Menu->actions().back());
            const QPoint At = Menu->mapToGlobal(Item.center());
            Say("MENU " + std::to_string(At.x()) + " " + std::to_string(At.y()) + " " +
                Captions.toStdString());
        }
    });
    Watch.start(20);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    // Only the number is looked at once the window is gone.
    const TForm* Window = W.get();
    W.reset();
    Say(Shell_NotifyIconGetRect(Window, 0).IsEmpty() ? "GONE" : "STILL THERE");
}

class Tray : public ::testing::Test
{
protected:
    void SetUp() override
    {
        XvfbPath = QStandardPaths::findExecutable("Xvfb");
        TrayerPath = QStandardPaths::findExecutable("trayer");
        XdotoolPath = QStandardPaths::findExecutable("xdotool");
        if (XvfbPath.isEmpty() || TrayerPath.isEmpty() || XdotoolPath.isEmpty())
            GTEST_SKIP() << "needs Xvfb, trayer and xdotool for a real X display with a "
                            "tray; scripts/setup installs them";
        Xvfb.start(XvfbPath,
                   {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
        std::string Number;
        ASSERT_TRUE(WaitForLine(Xvfb, "", Number, 20000) && !Number.empty())
            << "Xvfb gave no display number: " << Xvfb.readAllStandardError().toStdString();
        Display = QString::fromStdString(":" + Number);
    }

    void TearDown() override
    {
        for (QProcess* P : {&Child, &Trayer, &Xvfb}) {
            if (P->state() == QProcess::NotRunning)
                continue;
            P->terminate();
            if (!P->waitForFinished(5000)) {
                P->kill();
                P->waitForFinished(5000);
            }
        }
    }

    QProcessEnvironment DisplayEnvironment() const
    {
        QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
        Env.insert("DISPLAY", Display);
        // The tray is the X one here, not one reached over a session bus.
        Env.remove("DBUS_SESSION_BUS_ADDRESS");
        return Env;
    }

    void StartTrayer()
    {
        Trayer.setProcessEnvironment(DisplayEnvironment());
        Trayer.start(TrayerPath, {"--edge", "top", "--align", "right", "--widthtype", "pixel",
                                  "--width", "200", "--height", "24"});
        ASSERT_TRUE(Trayer.waitForStarted(10000)) << "trayer did not start";
    }

    void StartChild()
    {
        QProcessEnvironment Env = DisplayEnvironment();
        Env.insert(ChildVariable, "1");
        Env.insert("QT_QPA_PLATFORM", "xcb");
        Env.insert("XDG_CONFIG_HOME", QString::fromStdString(Registry.Folder()));
        const QString Suppressions = QString::fromStdString(Registry.Folder()) + "/lsan.supp";
        QFile Supp(Suppressions);
        ASSERT_TRUE(Supp.open(QIODevice::WriteOnly));
        Supp.write("leak:libdbus-1.so\nleak:libfontconfig.so\n");
        Supp.close();
        Env.insert("LSAN_OPTIONS", "suppressions=" + Suppressions);
        Child.setProcessEnvironment(Env);
        StartChildTest(Child, "TrayChild.DISABLED_RunsTheWindow");
    }

    // The window's state as the child reports it: "visible minimised".
    std::string State()
    {
        Child.write("state\n");
        std::string Line;
        return WaitForLine(Child, "STATE ", Line, 10000) ? Line.substr(6) : "(no answer)";
    }

    // Waits a bounded time for the state; real windows take their time.
    bool WaitForState(const std::string& Wanted)
    {
        QDeadlineTimer Deadline(10000);
        while (!Deadline.hasExpired()) {
            if (State() == Wanted)
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    // A left press on the icon until the window shows, a few times at most.
    bool PressUntilShown(int X, int Y)
    {
        for (int Try = 0; Try < 5; ++Try) {
            if (!Xdotool({"mousemove", QString::number(X), QString::number(Y), "click", "1"}))
                return false;
            QDeadlineTimer Deadline(2000);
            while (!Deadline.hasExpired()) {
                if (State() == "1 0")
                    return true;
                QThread::msleep(50);
            }
        }
        return false;
    }

    bool Xdotool(const QStringList& Args)
    {
        QProcess P;
        P.setProcessEnvironment(DisplayEnvironment());
        P.start(XdotoolPath, Args);
        return P.waitForFinished(20000) && P.exitStatus() == QProcess::NormalExit &&
               P.exitCode() == 0;
    }

    void Screenshot(const std::string& Name)
    {
        const QString Import = QStandardPaths::findExecutable("import");
        if (Import.isEmpty()) {
            std::cout << "no screenshot: imagemagick's import is missing\n";
            return;
        }
        QProcess P;
        P.setProcessEnvironment(DisplayEnvironment());
        P.start(Import,
                {"-window", "root",
                 QString(QUILLORY_BINARY_DIR) + "/" + QString::fromStdString(Name) + ".png"});
        P.waitForFinished(20000);
    }

    std::pair<int, int> TrayPoint(const std::string& Line)
    {
        int X = 0;
        int Y = 0;
        EXPECT_EQ(std::sscanf(Line.c_str(), "TRAY %d %d", &X, &Y), 2) << Line;
        return {X, Y};
    }

    TTestRegistry Registry;
    QProcess Xvfb;
    QProcess Trayer;
    QProcess Child;
    QString Display;
    QString XvfbPath;
    QString TrayerPath;
    QString XdotoolPath;
};

TEST_F(Tray, TheIconShowsTheHiddenWindowAndItsMenuEndsTheProgram)
{
    StartTrayer();
    StartChild();
    std::string Line;
    ASSERT_TRUE(WaitForLine(Child, "TRAY ", Line, 30000))
        << "the icon never showed in the tray: " << Child.readAllStandardError().toStdString();
    const auto [X, Y] = TrayPoint(Line);
    ASSERT_TRUE(WaitForState("1 0"));

    // The exit button only hides the window while the tray can bring it back.
    Child.write("exit\n");
    ASSERT_TRUE(WaitForState("0 0"));
    EXPECT_TRUE(PressUntilShown(X, Y)) << "a left press did not show the window";
    Screenshot("panel-tray");

    ASSERT_TRUE(Xdotool({"mousemove", QString::number(X), QString::number(Y), "click", "3"}));
    ASSERT_TRUE(WaitForLine(Child, "MENU ", Line, 10000)) << "a right press opened no menu";
    int MX = 0;
    int MY = 0;
    char Captions[128] = {};
    ASSERT_EQ(std::sscanf(Line.c_str(), "MENU %d %d %127s", &MX, &MY, Captions), 3) << Line;
    EXPECT_STREQ(Captions, "&Restore|&Settings|E&xit|");
    Screenshot("panel-tray-menu");
    ASSERT_TRUE(Xdotool({"mousemove", QString::number(MX), QString::number(MY), "click", "1"}));

    ASSERT_TRUE(Child.waitForFinished(20000)) << "E&xit did not end the program";
    EXPECT_EQ(Child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Child.exitCode(), 0) << Child.readAllStandardError().toStdString();
    const std::string Rest = Child.readAllStandardOutput().toStdString();
    EXPECT_NE(Rest.find("GONE"), std::string::npos) << Rest;
}

TEST_F(Tray, WithoutATrayTheWindowGoesToTheTaskbarAndTheIconComesWithALaterTray)
{
    StartChild();
    std::string Line;
    ASSERT_TRUE(WaitForLine(Child, "AVAILABLE ", Line, 30000))
        << Child.readAllStandardError().toStdString();
    EXPECT_EQ(Line, "AVAILABLE 0");
    ASSERT_TRUE(WaitForState("1 0"));

    // Hidden, the window could never come back: it is minimised instead.
    Child.write("exit\n");
    EXPECT_EQ(State(), "1 1");

    StartTrayer();
    ASSERT_TRUE(WaitForLine(Child, "TRAY ", Line, 30000))
        << "the icon did not come with the tray: " << Child.readAllStandardError().toStdString();
    const auto [X, Y] = TrayPoint(Line);
    // With the tray there, the exit button hides the window and the icon
    // brings it back.
    EXPECT_TRUE(PressUntilShown(X, Y));
    Child.write("exit\n");
    EXPECT_TRUE(WaitForState("0 0"));

    Child.write("quit\n");
    ASSERT_TRUE(Child.waitForFinished(20000));
    EXPECT_EQ(Child.exitCode(), 0) << Child.readAllStandardError().toStdString();
}

} // namespace
