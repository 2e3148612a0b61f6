// The black panel as it really runs: its window on an X display with the
// skin's own button masks, its real clock and timers, tavix-sim as the
// controller. The test starts an X server of its own, runs the window in a
// child process on it, clicks a light with the X server's own input, and
// checks the controller's value.

#include "PanelFixture.h"

#include "ChildTest.h"
#include "SimProcess.h"
#include "XServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

constexpr const char* RealRunChildVariable = "QUILLORY_REAL_RUN_CHILD";
constexpr int Room = 1;

// The window's side: runs the program's loop until told "quit" on standard
// input, and says once where the first light button is when it polls.
TEST(RealRunChild, DISABLED_RunsTheWindow)
{
    if (std::getenv(RealRunChildVariable) == nullptr)
        GTEST_SKIP() << "runs only as the child of RealRun";
    QApplication::setQuitOnLastWindowClosed(false);
    auto W = TfmMainBlack::New();
    W->OnClose = [](TObject*) { QCoreApplication::quit(); };
    W->Show();

    QSocketNotifier Input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&Input, &QSocketNotifier::activated, [&] {
        char Buf[64];
        const ssize_t N = ::read(STDIN_FILENO, Buf, sizeof Buf);
        // A closed input also ends the run, so that the child never outlives
        // its parent.
        if (N <= 0 || std::string(Buf, static_cast<size_t>(N)).find("quit") != std::string::npos)
            W->Close();
    });
    bool Announced = false;
    QTimer Watch;
    QObject::connect(&Watch, &QTimer::timeout, [&] {
        // Polling begins with the check list's pause; the buttons are usable
        // once the first refresh after it has enabled them.
        if (Announced || W->State != csPolling || !W->btnLights0->Enabled())
            return;
        Announced = true;
        const QPoint Local = Centre(*W->btnLights0);
        const QPoint Global = W->Widget()->mapToGlobal(Local);
        std::printf("POLLING %d %d\n", Global.x(), Global.y());
        std::fflush(stdout);
    });
    Watch.start(20);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    W.reset();
}

class RealRun : public ::testing::Test
{
protected:
    void TearDown() override
    {
        EndProcess(Child);
        X.Stop();
        Sim.Stop();
    }

    TTestRegistry Registry;
    TSimProcess Sim;
    TXServer X;
    QProcess Child;
};

TEST_F(RealRun, PollsOnARealDisplayAndAClickSwitchesTheLight)
{
    if (const std::string Missing = TXServer::MissingTools(); !Missing.empty())
        GTEST_SKIP() << Missing;
    ASSERT_TRUE(X.Start()) << X.Error();

    ASSERT_TRUE(Sim.Start()) << Sim.Error();
    ASSERT_TRUE(Sim.SetPassword());
    Registry.Write(SimulatorValues(Sim, Room));

    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert(RealRunChildVariable, "1");
    Env.insert("DISPLAY", X.Display());
    Env.insert("QT_QPA_PLATFORM", "xcb");
    Env.insert("XDG_CONFIG_HOME", QString::fromStdString(Registry.Folder()));
    // In a sanitizer build: the session bus library that the X platform of Qt
    // loads keeps a buffer to the end; that is not the panel's leak.
    const QString Suppressions = QString::fromStdString(Registry.Folder()) + "/lsan.supp";
    QFile Supp(Suppressions);
    ASSERT_TRUE(Supp.open(QIODevice::WriteOnly));
    Supp.write("leak:libdbus-1.so\n");
    Supp.close();
    Env.insert("LSAN_OPTIONS", "suppressions=" + Suppressions);
    Child.setProcessEnvironment(Env);
    Child.setProcessChannelMode(QProcess::SeparateChannels);
    StartChildTest(Child, "RealRunChild.DISABLED_RunsTheWindow");

    std::string Ready;
    ASSERT_TRUE(WaitForLine(Child, "POLLING", Ready, 30000))
        << "the window did not reach polling: " << Child.readAllStandardError().toStdString();
    int PX = 0;
    int PY = 0;
    ASSERT_EQ(std::sscanf(Ready.c_str(), "POLLING %d %d", &PX, &PY), 2) << Ready;

    const std::string Before = Sim.Value("room_light_0", Room);
    const std::string After = Before == "0" ? "1" : "0";
    bool Clicked = false;
    X.Run("xdotool", {"mousemove", QString::number(PX), QString::number(PY), "click", "1"},
          &Clicked);
    ASSERT_TRUE(Clicked) << "xdotool could not click";
    // The change goes out at the next 100 ms tick; a real run has real time.
    QDeadlineTimer Deadline(10000);
    std::string Now = Sim.Value("room_light_0", Room);
    while (Now != After && !Deadline.hasExpired()) {
        QThread::msleep(20);
        Now = Sim.Value("room_light_0", Room);
    }
    EXPECT_EQ(Now, After);

    std::string ShotError;
    EXPECT_TRUE(
        X.Screenshot("panel-real-run", QString::fromStdString(Registry.Folder()), ShotError))
        << ShotError;

    Child.write("quit\n");
    ASSERT_TRUE(Child.waitForFinished(20000));
    EXPECT_EQ(Child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Child.exitCode(), 0) << Child.readAllStandardOutput().toStdString()
                                   << Child.readAllStandardError().toStdString();
    // Its shutdown saved the window's own settings.
    EXPECT_NE(Registry.Read().find("\"Left\"=dword:"), std::string::npos) << Registry.Read();
}

} // namespace
