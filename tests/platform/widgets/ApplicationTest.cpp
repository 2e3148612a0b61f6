// The application object's end of the run: signals and the session
// manager's quit close the main window as its own close would, and end the
// loop. The signals are real ones, raised in this process.

#include "platform/widgets/Application.h"
#include "platform/core/SignalNotifier.h"
#include "platform/widgets/Forms.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <vector>

namespace {

struct TSignalCase
{
    int Signal;
    const char* Name;
};
const TSignalCase Signals[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};

TEST(SignalNotifier, ASignalBecomesACallFromTheLoopAndGoesBackToItsFormerHandlingAfterwards)
{
    for (const TSignalCase& C : Signals) {
        SCOPED_TRACE(C.Name);
        struct sigaction Before
        {
        };
        ::sigaction(C.Signal, nullptr, &Before);
        std::vector<int> Got;
        {
            TSignalNotifier Notifier({C.Signal}, [&](int S) { Got.push_back(S); });
            ::raise(C.Signal);
            // Nothing happens inside the handler itself.
            EXPECT_TRUE(Got.empty());
            QDeadlineTimer Deadline(5000);
            while (Got.empty() && !Deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            EXPECT_EQ(Got, std::vector<int>{C.Signal});
        }
        struct sigaction After
        {
        };
        ::sigaction(C.Signal, nullptr, &After);
        EXPECT_EQ(After.sa_handler, Before.sa_handler);
    }
}

class ApplicationEnd : public ::testing::Test
{
protected:
    ApplicationEnd() : App(Argc, Argv)
    {
        Form.SetCaption("main");
        Form.OnClose = [this](TObject*) {
            ++Closes;
            App.Terminate();
        };
        App.SetMainForm(&Form);
    }

    // Runs the loop with Request made from inside it; false when the loop
    // did not end by itself.
    bool RunWith(const std::function<void()>& Request)
    {
        QTimer::singleShot(0, Request);
        bool TimedOut = false;
        QTimer::singleShot(10000, [&] {
            TimedOut = true;
            QCoreApplication::exit(1);
        });
        App.Run();
        return !TimedOut;
    }

    int Argc = 1;
    char Name[8] = "test";
    char* Argv[2] = {Name, nullptr};
    TApplication App;
    TForm Form;
    int Closes = 0;
};

TEST_F(ApplicationEnd, ASignalClosesTheMainWindowAndEndsTheRun)
{
    ASSERT_TRUE(RunWith([] { ::raise(SIGTERM); }));
    EXPECT_EQ(Closes, 1);
    EXPECT_FALSE(Form.Visible());
    EXPECT_TRUE(App.Terminated());
}

TEST_F(ApplicationEnd, TheSessionManagersQuitClosesAHiddenMainWindowToo)
{
    ASSERT_TRUE(RunWith([this] {
        // Hidden in the tray: the toolkit alone would close nothing.
        Form.Hide();
        QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
    }));
    EXPECT_EQ(Closes, 1);
}

TEST_F(ApplicationEnd, AWindowWhoseCloseDoesNotEndTheRunStillEndsOnASignal)
{
    Form.OnClose = [this](TObject*) { ++Closes; };
    ASSERT_TRUE(RunWith([] { ::raise(SIGHUP); }));
    EXPECT_EQ(Closes, 1);
}

TEST_F(ApplicationEnd, ASignalBeforeTheLoopEndsTheRunOnceItStarts)
{
    ::raise(SIGINT);
    ASSERT_TRUE(RunWith([] {}));
    EXPECT_EQ(Closes, 1);
}

TEST_F(ApplicationEnd, TerminatedBeforeTheLoopRunsNothing)
{
    App.Terminate();
    App.Run();
    EXPECT_FALSE(Form.Visible());
    EXPECT_EQ(Closes, 0);
}

TEST_F(ApplicationEnd, AnIconThatIsNotThereLeavesTheProgramRunning)
{
    EXPECT_FALSE(App.LoadIcon({"NO_SUCH_ICON_16", "NO_SUCH_ICON_32"}));
    App.SetTitle("Quillory");
    EXPECT_EQ(App.Title(), "Quillory");
    EXPECT_EQ(Application(), &App);
}

} // namespace
