// The tray icon on a real X display: the test starts an X server of its own
// and, where the test wants one, a tray, runs the window in a child process,
// and presses the icon and its menu with the X server's own input.

#include "PanelFixture.h"

#include "ChildTest.h"
#include "XServer.h"
#include "XWindows.h"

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
#include <string>

#include <unistd.h>

namespace {

constexpr const char* TrayChildVariable = "QUILLORY_TRAY_CHILD";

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
    if (std::getenv(TrayChildVariable) == nullptr)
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
        if (const std::string Missing = TXServer::MissingTools(); !Missing.empty())
            GTEST_SKIP() << Missing;
        if (QStandardPaths::findExecutable("trayer").isEmpty())
            GTEST_SKIP() << "needs trayer for a tray on the X display; scripts/setup installs it";
        ASSERT_TRUE(X.Start()) << X.Error();
    }

    void TearDown() override
    {
        EndProcess(Child);
        X.Stop();
    }

    void StartTrayer() { ASSERT_TRUE(X.StartTray()) << "trayer did not start"; }

    void StartChild()
    {
        QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
        Env.insert("DISPLAY", X.Display());
        // The tray is the X one here, not one reached over a session bus.
        Env.remove("DBUS_SESSION_BUS_ADDRESS");
        Env.insert(TrayChildVariable, "1");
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

    // Waits until a window of the child is embedded in the tray, mapped and
    // under the icon's place, so that a press there reaches the icon.
    bool WaitForIconAt(int PX, int PY)
    {
        const QString Pid = QString::number(Child.processId());
        const QString Root = RootWindow(X);
        QDeadlineTimer Deadline(10000);
        bool Ok = !Root.isEmpty();
        while (Ok && !Deadline.hasExpired()) {
            for (const QString& W : SearchWindows(X, {"--pid", Pid}, &Ok)) {
                const TWindowInfo Info = WindowInfo(X, W, &Ok);
                if (Ok && Info.Parent != Root && Info.MapState == "IsViewable" &&
                    Info.Geometry.contains(PX, PY))
                    return true;
            }
            QThread::msleep(50);
        }
        return false;
    }

    // A press of Button at the screen point (PX, PY); false when xdotool
    // failed.
    bool Press(int PX, int PY, const char* Button)
    {
        bool Ok = false;
        X.Run("xdotool", {"mousemove", QString::number(PX), QString::number(PY), "click", Button},
              &Ok);
        return Ok;
    }

    void Screenshot(const std::string& Name)
    {
        std::string Error;
        EXPECT_TRUE(X.Screenshot(QString::fromStdString(Name),
                                 QString::fromStdString(Registry.Folder()), Error))
            << Error;
    }

    std::pair<int, int> TrayPoint(const std::string& Line)
    {
        int PX = 0;
        int PY = 0;
        EXPECT_EQ(std::sscanf(Line.c_str(), "TRAY %d %d", &PX, &PY), 2) << Line;
        return {PX, PY};
    }

    TTestRegistry Registry;
    TXServer X;
    QProcess Child;
};

TEST_F(Tray, TheIconShowsTheHiddenWindowAndItsMenuEndsTheProgram)
{
    StartTrayer();
    StartChild();
    std::string Line;
    ASSERT_TRUE(WaitForLine(Child, "TRAY ", Line, 30000))
        << "the icon never showed in the tray: " << Child.readAllStandardError().toStdString();
    const auto [PX, PY] = TrayPoint(Line);
    ASSERT_TRUE(WaitForState("1 0"));

    // The exit button only hides the window while the tray can bring it back.
    Child.write("exit\n");
    ASSERT_TRUE(WaitForState("0 0"));
    ASSERT_TRUE(WaitForIconAt(PX, PY)) << "the icon is not mapped at " << PX << ", " << PY;
    ASSERT_TRUE(Press(PX, PY, "1"));
    EXPECT_TRUE(WaitForState("1 0")) << "a left press did not show the window";
    Screenshot("panel-tray");

    ASSERT_TRUE(Press(PX, PY, "3"));
    ASSERT_TRUE(WaitForLine(Child, "MENU ", Line, 10000)) << "a right press opened no menu";
    int MX = 0;
    int MY = 0;
    char Captions[128] = {};
    ASSERT_EQ(std::sscanf(Line.c_str(), "MENU %d %d %127s", &MX, &MY, Captions), 3) << Line;
    EXPECT_STREQ(Captions, "&Restore|&Settings|E&xit|");
    Screenshot("panel-tray-menu");
    ASSERT_TRUE(Press(MX, MY, "1"));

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
    EXPECT_TRUE(WaitForState("1 1"));

    StartTrayer();
    ASSERT_TRUE(WaitForLine(Child, "TRAY ", Line, 30000))
        << "the icon did not come with the tray: " << Child.readAllStandardError().toStdString();
    const auto [PX, PY] = TrayPoint(Line);
    // With the tray there, the exit button hides the window and the icon
    // brings it back.
    ASSERT_TRUE(WaitForIconAt(PX, PY)) << "the icon is not mapped at " << PX << ", " << PY;
    ASSERT_TRUE(Press(PX, PY, "1"));
    EXPECT_TRUE(WaitForState("1 0")) << "a left press did not show the window";
    Child.write("exit\n");
    EXPECT_TRUE(WaitForState("0 0"));

    Child.write("quit\n");
    ASSERT_TRUE(Child.waitForFinished(20000));
    EXPECT_EQ(Child.exitCode(), 0) << Child.readAllStandardError().toStdString();
}

} // namespace
