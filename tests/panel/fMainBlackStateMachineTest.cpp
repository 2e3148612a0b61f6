// The connection state machine and the polling against tavix-sim on
// loopback, on the test clock: the walk through the check list, the failures
// of each step and the hold before the next walk, the spacing of the steps,
// the health check, and a user's change on its way to the controller and back.

#include "SimWindowFixture.h"

#include "link/hCommunication.h"

#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int Room = 1;

// The window with its check list observed: every call of DrawStatus is
// recorded with the state it saw, and a test may act at that moment.
class TRecordingWindow : public TfmMainBlack
{
public:
    struct TCall
    {
        uint8_t State;
        bool Error;
        bool operator==(const TCall&) const = default;
    };

    void DrawStatus(bool Error) override
    {
        Calls.push_back({State, Error});
        if (OnDrawStatus)
            OnDrawStatus(State, Error);
        TfmMainBlack::DrawStatus(Error);
    }

    std::vector<TCall> Calls;
    std::function<void(uint8_t State, bool Error)> OnDrawStatus;
};

using TCalls = std::vector<TRecordingWindow::TCall>;

// The states the walk draws, from its start to polling.
const TCalls FullWalk = {{1, false}, {2, false}, {3, false}, {4, false}, {5, false},
                         {6, false}, {8, false}, {7, false}, {10, false}};

std::string WriteFile(const QTemporaryDir& Dir, const std::string& Name, const std::string& Text)
{
    const std::string Path = Dir.path().toStdString() + "/" + Name;
    QFile F(QString::fromStdString(Path));
    if (F.open(QIODevice::WriteOnly))
        F.write(Text.data(), static_cast<qint64>(Text.size()));
    return Path;
}

class StateMachine : public TSimWindowTest<TRecordingWindow, Room>
{
protected:
    // The window as the start-up timer leaves it, its timers held, with
    // nothing drawn yet.
    void CreateWindow()
    {
        TSimWindowTest::CreateWindow();
        W->Calls.clear();
    }

    void Step() { RunUpdateTimer(); }

    void ReachPolling()
    {
        Step();
        ASSERT_EQ(W->Calls, FullWalk);
        ASSERT_EQ(W->State, csPolling);
        W->Calls.clear();
    }
};

TEST_F(StateMachine, OneStepWalksTheCheckListIntoPollingAndChecksTheControllerAtOnce)
{
    StartSim();
    CreateWindow();
    const uint32_t Start = Clock.Now;
    Step();
    EXPECT_EQ(W->Calls, FullWalk);
    EXPECT_EQ(W->State, csPolling);
    EXPECT_FALSE(W->Busy);
    EXPECT_EQ(W->LastStepTick, Start);
    // The health check ran in the same step, timed by its start.
    EXPECT_EQ(W->LastCheckTick, Start);
    EXPECT_EQ(W->FailCount, 0);

    // The controller program declares every room variable.
    for (int P = 0; P < W->GadgetVars->Count(); ++P)
        EXPECT_NE(Bound(P), nullptr) << W->GadgetVars->Items(P)->Name;
    // The simulator's eight rooms keep room_setpoint, two bytes a room, from
    // 0x138 on; room 1's value is the second.
    EXPECT_EQ(Bound(gvSetpoint)->Name, "room_setpoint");
    EXPECT_EQ(Bound(gvSetpoint)->Address, 0x138);
    EXPECT_EQ(Bound(gvSetpoint)->GetAddress(), 0x13A);
    // The read brought the controller's values, and the refresh enabled the
    // buttons of a room that is on. The simulated room moves on every
    // second; stood still, the next read and the controller's values agree.
    ASSERT_EQ(Sim.Command("stop").rfind("ok", 0), 0u);
    ASSERT_TRUE(StepAfter(1000));
    EXPECT_EQ(Bound(gvSetpoint)->Value.ToString(), SimValue("room_setpoint"));
    EXPECT_EQ(Bound(gvRoomTemperature)->Value.ToString(), SimValue("room_temperature"));
    EXPECT_TRUE(W->btnUp->Enabled());
    EXPECT_TRUE(W->btnLights3->Enabled());
    EXPECT_EQ(W->Communicator->TargetIP, "127.0.0.1");
    // Every request went to the station the settings name, none to every
    // station at once.
    std::istringstream Log(Sim.Command("log"));
    std::string Entry;
    Log >> Entry >> Entry;
    int Entries = 0;
    while (Log >> Entry) {
        ++Entries;
        EXPECT_EQ(Entry.substr(Entry.find('@') + 1), std::to_string(Sim.Station())) << Entry;
    }
    EXPECT_GT(Entries, 0);
}

TEST_F(StateMachine, EachFailedStepIsShownInItsStateAndRetriedAfterTheHold)
{
    QTemporaryDir Dir;
    const std::string BadText =
        WriteFile(Dir, "bad.alc", ";CPU Tavix-2 x\nthis is no allocation line at all\n");

    struct TCase
    {
        const char* Name;
        uint8_t FailsIn;
        std::vector<std::string> SimArgs;
        // Makes the fault once the simulator runs; undoes it.
        std::function<void()> Arrange;
        std::function<void()> Repair;
        // What standard error says, once however often the step fails.
        const char* Says;
    };
    const std::vector<TCase> Cases = {
        {"no settings",
         2,
         {},
         [&] { QFile::remove(QString::fromStdString(Registry.FileName())); },
         [&] { WriteSettings(); },
         "Registry settings: the key"},
        // Reading the static address restarts the walk inside the settings
        // step, so these fail in csRestart.
        {"no room index",
         1,
         {},
         [&] { Registry.Write(SettingsText("lo", "RoomIndex")); },
         [&] { WriteSettings(); },
         "the setting \"RoomIndex\" is missing"},
        {"no password",
         1,
         {},
         [&] { Registry.Write(SettingsText("lo", "Password")); },
         [&] { WriteSettings(); },
         "the setting \"Password\" is missing"},
        {"a negative room index",
         1,
         {},
         [&] {
             Registry.Write(SettingsText("lo", "RoomIndex") + "\"RoomIndex\"=dword:ffffffff\r\n");
         },
         [&] { WriteSettings(); },
         "the setting \"RoomIndex\" is negative"},
        {"a static address that does not resolve",
         4,
         {},
         [&] {
             Registry.Write(SettingsText("lo", "TavixStaticIP") +
                            "\"TavixStaticIP\"=\"nohost.invalid\"\r\n");
         },
         [&] { WriteSettings(); },
         "\"nohost.invalid\" does not resolve"},
        // As the options dialog would choose it.
        {"no adapter",
         3,
         {},
         [&] { W->SetEthernetAdapterID("no-such-adapter9"); },
         [&] { W->SetEthernetAdapterID("lo"); },
         "Network connection: no network adapter \"no-such-adapter9\""},
        {"no controller",
         4,
         {},
         [&] { Sim.Command("no-reply on"); },
         [&] { Sim.Command("no-reply off"); },
         "Tavix connection: no reply from 127.0.0.1:"},
        // The controller answers its ping and then no more: its code header,
        // and so its program, cannot be read.
        {"no program",
         5,
         {},
         [&] {
             W->OnDrawStatus = [&](uint8_t State, bool Error) {
                 if (State == csProgram && !Error)
                     Sim.Command("no-reply on");
             };
         },
         [&] {
             W->OnDrawStatus = nullptr;
             Sim.Command("no-reply off");
         },
         "Tavix plc program: no reply from 127.0.0.1:"},
        {"bad allocation text", 6, {"--alc", BadText}, nullptr, nullptr, "Tavix allocation file: "},
        {"stopped",
         8,
         {},
         [&] { Sim.Command("stop"); },
         [&] { Sim.Command("run"); },
         "Tavix running: the controller's program is not running"},
        {"wrong password",
         7,
         {},
         [&] { Sim.SetPassword("other"); },
         [&] { Sim.SetPassword(); },
         "Kelnet password: no reply to the zero-length write"},
    };

    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        StartSim(C.SimArgs);
        CreateWindow();
        if (C.Arrange)
            C.Arrange();
        testing::internal::CaptureStderr();

        const uint32_t FailedStepStart = Clock.Now;
        Step();
        ASSERT_FALSE(W->Calls.empty());
        // The failing state is the last one drawn, with its error.
        EXPECT_EQ(W->Calls.back(), (TRecordingWindow::TCall{C.FailsIn, true}));
        EXPECT_EQ(W->State, csFailed);
        EXPECT_FALSE(W->Busy);
        EXPECT_EQ(W->LastCheckTick, 0u);

        // Held for 4000 ms from the start of the step that failed, however
        // long that step waited for replies.
        W->Calls.clear();
        Clock.Now = FailedStepStart + 3999;
        Step();
        EXPECT_TRUE(W->Calls.empty());
        EXPECT_EQ(W->State, csFailed);

        if (C.Repair)
            C.Repair();
        Clock.Now = FailedStepStart + 4000;
        Step();
        EXPECT_EQ(W->LastStepTick, FailedStepStart + 4000);
        if (C.Repair) {
            EXPECT_EQ(W->Calls, FullWalk);
            EXPECT_EQ(W->State, csPolling);
        } else {
            EXPECT_EQ(W->Calls.front(), (TRecordingWindow::TCall{1, false}));
            EXPECT_EQ(W->Calls.back(), (TRecordingWindow::TCall{C.FailsIn, true}));
        }
        const std::string Err = testing::internal::GetCapturedStderr();
        size_t Said = 0;
        for (size_t At = Err.find(C.Says); At != std::string::npos; At = Err.find(C.Says, At + 1))
            ++Said;
        EXPECT_EQ(Said, 1u) << Err;
        EXPECT_EQ(Err.find(SimPassword), std::string::npos) << Err;
        W.reset();
        Sim.Stop();
    }
}

TEST_F(StateMachine, AStaticAddressWithAMissingValueShowsNoFailedRow)
{
    StartSim();
    Registry.Write("\"RoomIndex\"=dword:00000001\r\n\"TavixNad\"=dword:00000002\r\n"
                   "\"Password\"=\"" +
                   std::string(SimPassword) +
                   "\"\r\n\"LightCount\"=dword:00000004\r\n"
                   "\"TavixStaticIP\"=\"127.0.0.1:" +
                   std::to_string(Sim.Port()) + "\"\r\n");
    CreateWindow();
    Step();
    // Reading the static address restarts the walk while the settings step
    // still runs, so its failure is reported for csRestart, which has no row.
    EXPECT_EQ(W->Calls, (TCalls{{1, false}, {2, false}, {1, true}}));
    EXPECT_EQ(W->State, csFailed);
}

TEST_F(StateMachine, FiveFailedReadsInARowRestartTheWalkAfterTheHold)
{
    StartSim();
    CreateWindow();
    ReachPolling();
    ASSERT_EQ(Sim.Command("no-reply on"), "ok");
    for (int Fail = 1; Fail <= 4; ++Fail) {
        ASSERT_TRUE(StepAfter(1000));
        EXPECT_EQ(W->FailCount, Fail);
        EXPECT_EQ(W->State, csPolling);
        EXPECT_TRUE(W->Calls.empty());
    }
    const uint32_t FifthStart = W->LastStepTick + 1000;
    ASSERT_TRUE(StepAfter(1000));
    // Polling has no row: the list is drawn with none failed.
    EXPECT_EQ(W->Calls, (TCalls{{10, true}}));
    EXPECT_EQ(W->State, csFailed);
    EXPECT_EQ(W->FailCount, 0);

    Sim.Command("no-reply off");
    W->Calls.clear();
    Clock.Now = FifthStart + 3999;
    Step();
    EXPECT_TRUE(W->Calls.empty());
    Clock.Now = FifthStart + 4000;
    Step();
    EXPECT_EQ(W->Calls, FullWalk);
}

TEST_F(StateMachine, ASuccessfulReadEndsARunOfFailures)
{
    StartSim();
    CreateWindow();
    ReachPolling();
    for (int I = 0; I < 4; ++I) {
        Sim.Command("no-reply on");
        ASSERT_TRUE(StepAfter(1000));
    }
    EXPECT_EQ(W->FailCount, 4);
    Sim.Command("no-reply off");
    ASSERT_TRUE(StepAfter(1000));
    EXPECT_EQ(W->FailCount, 0);
    EXPECT_EQ(W->State, csPolling);
}

TEST_F(StateMachine, TheHealthCheckRestartsAChangedOrStoppedControllerWithoutTheHold)
{
    StartSim();
    CreateWindow();
    ReachPolling();
    const uint32_t OldProgram = W->Communicator->ProgramId;

    ASSERT_EQ(Sim.Command("program-id 77").rfind("ok", 0), 0u);
    // Ten seconds after the last check, not before.
    for (int S = 1; S <= 10; ++S) {
        ASSERT_TRUE(StepAfter(1000));
        ASSERT_EQ(W->State, csPolling) << "second " << S;
    }
    ASSERT_TRUE(StepAfter(1000));
    EXPECT_EQ(W->State, csRestart);
    EXPECT_TRUE(W->Calls.empty());

    // The next step comes after the usual second and downloads again.
    EXPECT_FALSE(StepAfter(999));
    ASSERT_TRUE(StepAfter(1000));
    EXPECT_EQ(W->Calls, FullWalk);
    EXPECT_EQ(W->Communicator->ProgramId, 77u);
    EXPECT_NE(OldProgram, 77u);

    // A restart by the health check keeps the time of that check: the next
    // one is due ten seconds after it, nine after the new walk.
    W->Calls.clear();
    Sim.Command("stop");
    for (int S = 1; S <= 9; ++S) {
        ASSERT_TRUE(StepAfter(1000));
        ASSERT_EQ(W->State, csPolling) << "second " << S;
    }
    ASSERT_TRUE(StepAfter(1000));
    EXPECT_EQ(W->State, csRestart);
    EXPECT_TRUE(W->Calls.empty());
}

// A press while the step that finds the program changed waits on the
// controller: its variable goes with the old allocation list, and so does
// the write.
TEST_F(StateMachine, APendingWriteEndsWithTheWalkItBelongedTo)
{
    StartSim();
    CreateWindow();
    ReachPolling();
    ASSERT_EQ(Sim.Command("program-id 77").rfind("ok", 0), 0u);
    for (int S = 1; S <= 10; ++S)
        ASSERT_TRUE(StepAfter(1000));
    const QPoint At = Centre(*W->btnLights0);
    QTimer::singleShot(0, [&] { Click(*W, At.x(), At.y()); });
    ASSERT_TRUE(StepAfter(1000));
    ASSERT_EQ(W->State, csRestart);
    EXPECT_FALSE(W->WritePending);

    // The new walk keeps the usual second, and writes nothing of the old.
    EXPECT_FALSE(StepAfter(100));
    Sim.Command("log clear");
    ASSERT_TRUE(StepAfter(1000));
    EXPECT_EQ(W->Calls, FullWalk);
    EXPECT_EQ(Sim.Served(cmdWriteValues), 0);
}

// A press made during the read that fails the fifth time in a row is kept
// pending across the hold; the walk that follows drops it with the old list.
TEST_F(StateMachine, APressKeptAcrossAFailedPollingIsNotWrittenByTheNextWalk)
{
    StartSim();
    CreateWindow();
    ReachPolling();
    ASSERT_EQ(Sim.Command("no-reply on"), "ok");
    for (int S = 1; S < 5; ++S)
        ASSERT_TRUE(StepAfter(1000));
    const QPoint At = Centre(*W->btnLights0);
    QTimer::singleShot(0, [&] { Click(*W, At.x(), At.y()); });
    ASSERT_TRUE(StepAfter(1000));
    ASSERT_EQ(W->State, csFailed);
    ASSERT_TRUE(W->WritePending) << "the press came during the failing read";
    ASSERT_EQ(Sim.Command("no-reply off"), "ok");
    Sim.Command("log clear");
    W->Calls.clear();
    ASSERT_TRUE(StepAfter(4000));
    EXPECT_EQ(W->Calls, FullWalk);
    EXPECT_FALSE(W->WritePending);
    EXPECT_EQ(Sim.Served(cmdWriteValues), 0);
}

// A controller may send more bytes than asked: every reply that holds its
// answer is taken, and the values polled are the controller's own.
TEST_F(StateMachine, AControllerThatPadsItsRepliesIsPolledWithItsValues)
{
    for (const auto& Pad : PaddingControllers()) {
        SCOPED_TRACE(Pad[1]);
        RestartSim(Pad);
        ASSERT_EQ(Sim.Command("set room_setpoint[1] 215"), "ok");
        ASSERT_EQ(Sim.Command("set room_light_1[1] 1"), "ok");
        ASSERT_EQ(Sim.Command("set fc_limit[1] 2"), "ok");
        CreateWindow();
        ReachPolling();
        ASSERT_NE(Bound(gvSetpoint), nullptr);
        EXPECT_EQ(Bound(gvSetpoint)->Value.ToInt32(), 215);
        EXPECT_EQ(Bound(gvLight1)->Value.ToInt32(), 1);
        EXPECT_EQ(Bound(gvFanLimit)->Value.ToInt32(), 2);
        // And on: a press is written, the next read brings it back.
        W->btnLights0mousedown(W->btnLights1, mbLeft, 0, 0, 0);
        ASSERT_TRUE(StepAfter(100));
        EXPECT_EQ(SimValue("room_light_1"), "0");
        ASSERT_TRUE(StepAfter(1000));
        EXPECT_EQ(Bound(gvLight1)->Value.ToInt32(), 0);
        EXPECT_EQ(W->State, csPolling);
    }
}

// The controller applies a write whose reply is then lost: the link cannot
// tell that from a refusal, and says no more than it knows.
TEST_F(StateMachine, AWriteWhoseReplyIsLostIsNotReportedAsRefused)
{
    StartSim();
    CreateWindow();
    ReachPolling();
    const std::string Before = SimValue("room_light_0");
    const std::string After = Before == "0" ? "1" : "0";
    ASSERT_EQ(Sim.Command("no-write-reply on"), "ok");
    testing::internal::CaptureStderr();
    W->btnLights0mousedown(W->btnLights0, mbLeft, 0, 0, 0);
    ASSERT_TRUE(StepAfter(100));
    const std::string Err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(SimValue("room_light_0"), After) << "applied";
    EXPECT_EQ(Bound(gvLight0)->Value.ToString(), After) << "the read shows it";
    EXPECT_NE(Err.find("a write got no reply (no reply from 127.0.0.1:"), std::string::npos) << Err;
    EXPECT_NE(Err.find("may or may not have been applied"), std::string::npos) << Err;
    for (const char* Claim : {"refus", "not accept", "password"})
        EXPECT_EQ(Err.find(Claim), std::string::npos) << Claim << " in " << Err;
    EXPECT_EQ(W->State, csPolling);
}

TEST_F(StateMachine, StepsComeOnceASecondAndAtOnceForAPendingWrite)
{
    StartSim();
    CreateWindow();
    ReachPolling();
    EXPECT_FALSE(StepAfter(999));
    EXPECT_TRUE(StepAfter(1000));

    const uint32_t Last = W->LastStepTick;
    Clock.Now = Last + 100;
    W->btnLights0mousedown(W->btnLights0, mbLeft, 0, 0, 0);
    Step();
    EXPECT_EQ(W->LastStepTick, Last + 100);
    EXPECT_FALSE(W->WritePending);

    // A step in progress keeps the timer out.
    W->Busy = true;
    Clock.Now = W->LastStepTick + 5000;
    const uint32_t Before = W->LastStepTick;
    Step();
    EXPECT_EQ(W->LastStepTick, Before);
    W->Busy = false;
}

TEST_F(StateMachine, AWrapOfTheTickCountNeitherDelaysNorHurriesAStep)
{
    StartSim();
    Clock.Now = 0xFFFFFFFFu - 1500;
    CreateWindow();
    ReachPolling();
    ASSERT_TRUE(StepAfter(1000));
    // The next second lies beyond the wrap.
    const uint32_t Last = W->LastStepTick;
    Clock.Now = Last + 999;
    ASSERT_LT(Clock.Now, Last);
    Step();
    EXPECT_EQ(W->LastStepTick, Last);
    Clock.Now = Last + 1000;
    Step();
    EXPECT_EQ(W->LastStepTick, Last + 1000);

    // So does the hold after a failure.
    Sim.Command("no-reply on");
    W->FailCount = 4;
    ASSERT_TRUE(StepAfter(1000));
    ASSERT_EQ(W->State, csFailed);
    Sim.Command("no-reply off");
    const uint32_t Failed = W->LastStepTick;
    Clock.Now = Failed + 3999;
    Step();
    EXPECT_EQ(W->State, csFailed);
    Clock.Now = Failed + 4000;
    Step();
    EXPECT_EQ(W->State, csPolling);
}

TEST_F(StateMachine, ALightPressedReachesTheControllerAndComesBack)
{
    StartSim();
    CreateWindow();
    ReachPolling();
    const std::string Before = SimValue("room_light_0");
    const std::string After = Before == "0" ? "1" : "0";

    const QPoint At = Centre(*W->btnLights0);
    Click(*W, At.x(), At.y());
    ASSERT_TRUE(W->WritePending);
    Sim.Command("log clear");
    ASSERT_TRUE(StepAfter(100));
    EXPECT_EQ(Sim.Served(cmdWriteValues), 1);
    EXPECT_EQ(SimValue("room_light_0"), After);
    EXPECT_EQ(Bound(21)->Value.ToString(), After);
    EXPECT_FALSE(Bound(21)->Changed);

    // Two presses before the step give one write, of the last value.
    Click(*W, At.x(), At.y());
    Click(*W, At.x(), At.y());
    Sim.Command("log clear");
    ASSERT_TRUE(StepAfter(100));
    EXPECT_EQ(Sim.Served(cmdWriteValues), 1);
    EXPECT_EQ(SimValue("room_light_0"), After);

    // A step without a change writes nothing.
    Sim.Command("log clear");
    ASSERT_TRUE(StepAfter(1000));
    EXPECT_EQ(Sim.Served(cmdWriteValues), 0);
    EXPECT_EQ(Sim.Served(cmdReadValues), 1);
}

// The controller refuses writes once its password changed; reads go on.
TEST_F(StateMachine, AFailedWriteIsLostAndTheSameStepsReadShowsTheControllersValue)
{
    StartSim();
    CreateWindow();
    ReachPolling();
    const std::string Before = SimValue("room_light_2");
    ASSERT_TRUE(Sim.SetPassword("other"));
    W->btnLights0mousedown(W->btnLights2, mbLeft, 0, 0, 0);
    ASSERT_TRUE(W->WritePending);
    // The exchange itself tries again for a reply; the step does not.
    ASSERT_TRUE(StepAfter(100));
    EXPECT_EQ(SimValue("room_light_2"), Before);
    EXPECT_EQ(Bound(23)->Value.ToString(), Before);
    EXPECT_FALSE(Bound(23)->Changed);
    EXPECT_FALSE(W->WritePending);
    EXPECT_EQ(W->State, csPolling);

    Sim.Command("log clear");
    ASSERT_TRUE(StepAfter(1000));
    EXPECT_EQ(Sim.Served(cmdWriteValues), 0);
}

TEST_F(StateMachine, ThreeQuickSetPointPressesSendTheirSum)
{
    StartSim();
    CreateWindow();
    ReachPolling();
    ASSERT_EQ(Sim.Command("set room_setpoint[1] 215"), "ok");
    ASSERT_TRUE(StepAfter(1000));
    ASSERT_EQ(Bound(26)->Value.ToInt32(), 215);

    const QPoint Up = Centre(*W->btnUp);
    for (int I = 0; I < 3; ++I)
        Click(*W, Up.x(), Up.y() - 10);
    Sim.Command("log clear");
    ASSERT_TRUE(StepAfter(100));
    EXPECT_EQ(Sim.Served(cmdWriteValues), 1);
    EXPECT_EQ(SimValue("room_setpoint"), "230");
}

TEST_F(StateMachine, APressOutsidePollingIsDropped)
{
    StartSim();
    CreateWindow();
    ReachPolling();
    const std::string Before = SimValue("room_light_1");
    Sim.Command("no-reply on");
    W->FailCount = 4;
    ASSERT_TRUE(StepAfter(1000));
    ASSERT_EQ(W->State, csFailed);
    Sim.Command("no-reply off");

    W->btnLights0mousedown(W->btnLights1, mbLeft, 0, 0, 0);
    Key(*W, Qt::Key_Space);
    EXPECT_FALSE(W->WritePending);
    Sim.Command("log clear");
    ASSERT_TRUE(StepAfter(4000));
    ASSERT_EQ(W->State, csPolling);
    EXPECT_EQ(Sim.Served(cmdWriteValues), 0);
    EXPECT_EQ(SimValue("room_light_1"), Before);
}

// The exchanges of a step pump messages, so presses arrive in the middle of
// them. One posted before the step is delivered by its first pumping: inside
// the write's wait when a change is pending, else inside the read's.
TEST_F(StateMachine, APressDuringAnExchangeKeepsItsValueAndGoesOutWithTheNextStep)
{
    StartSim();
    CreateWindow();
    ReachPolling();
    for (const bool DuringWrite : {true, false}) {
        SCOPED_TRACE(DuringWrite ? "during the write" : "during the read");
        const std::string Light1 = SimValue("room_light_1");
        const std::string Pressed = Light1 == "0" ? "1" : "0";
        if (DuringWrite)
            W->btnLights0mousedown(W->btnLights0, mbLeft, 0, 0, 0);

        const QPoint At = Centre(*W->btnLights1);
        QWidget* Widget = W->Widget();
        QCoreApplication::postEvent(Widget, new QMouseEvent(QEvent::MouseButtonPress, QPointF(At),
                                                            Widget->mapToGlobal(QPointF(At)),
                                                            Qt::LeftButton, Qt::LeftButton,
                                                            Qt::NoModifier));
        QCoreApplication::postEvent(Widget,
                                    new QMouseEvent(QEvent::MouseButtonRelease, QPointF(At),
                                                    Widget->mapToGlobal(QPointF(At)),
                                                    Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        ASSERT_TRUE(StepAfter(DuringWrite ? 100 : 1000));
        EXPECT_TRUE(W->WritePending);
        EXPECT_TRUE(Bound(22)->Changed);
        EXPECT_EQ(Bound(22)->Value.ToString(), Pressed);
        EXPECT_EQ(SimValue("room_light_1"), Light1);

        ASSERT_TRUE(StepAfter(100));
        EXPECT_FALSE(W->WritePending);
        EXPECT_EQ(SimValue("room_light_1"), Pressed);
        EXPECT_EQ(Bound(22)->Value.ToString(), Pressed);
    }
}

TEST_F(StateMachine, PresenceIsWrittenOnlyWhenTheMouseMoved)
{
    StartSim();
    CreateWindow();
    ReachPolling();
    QCursor::setPos(W->LastCursorX + 40, W->LastCursorY + 30);
    W->timPresenceTimer(W->timPresence.get());
    ASSERT_TRUE(W->WritePending);
    Sim.Command("log clear");
    ASSERT_TRUE(StepAfter(100));
    EXPECT_EQ(Sim.Served(cmdWriteValues), 1);

    W->timPresenceTimer(W->timPresence.get());
    EXPECT_FALSE(W->WritePending);
    Sim.Command("log clear");
    ASSERT_TRUE(StepAfter(1000));
    EXPECT_EQ(Sim.Served(cmdWriteValues), 0);
}

TEST_F(StateMachine, OptionsAcceptedInTheDialogAreWrittenInTheNextStep)
{
    StartSim();
    CreateWindow();
    ReachPolling();
    const int Preset = std::stoi(SimValue("fc_max_timer.pt"));
    W->MaxFanTime = Preset + 60;
    W->State = csOptions;
    ASSERT_TRUE(StepAfter(1000));
    EXPECT_EQ(W->State, csPolling);
    EXPECT_EQ(SimValue("fc_max_timer.pt"), std::to_string(Preset + 60));
    EXPECT_EQ(W->MaxFanTime, Preset + 60);

    // Later the controller's values win again.
    Sim.Command("set fc_max_timer.pt[1] " + std::to_string(Preset));
    ASSERT_TRUE(StepAfter(1000));
    EXPECT_EQ(W->MaxFanTime, Preset);
}

TEST_F(StateMachine, OnlyExactNamesOfGlobalVariablesWithTheRoomsElementAreBound)
{
    QTemporaryDir Dir;
    const std::string Alc =
        WriteFile(Dir, "room.alc",
                  ";CPU Tavix-2 x\n"
                  "0100 x 8 0 2 global int room_setpoint set point of every room\n"
                  "0120 x 8 0 1 global bit Room_Light_0 another letter case\n"
                  "0130 x 1 0 1 global bit room_light_1 room 1 has no element here\n"
                  "0140 x 8 0 1 global bit room_light_2 first of two\n"
                  "0150 x 8 0 1 global bit room_light_2 second of two\n"
                  "0160 x 1 0 2 global int outdoor_temperature a plain variable\n"
                  "0170 x 8 0 1 local bit room_light_3 not visible from outside\n");
    StartSim({"--alc", Alc});
    CreateWindow();
    ReachPolling();
    EXPECT_NE(Bound(26), nullptr);
    EXPECT_EQ(Bound(21), nullptr);
    EXPECT_EQ(Bound(22), nullptr);
    ASSERT_NE(Bound(23), nullptr);
    EXPECT_EQ(Bound(23)->Address, 0x150);
    EXPECT_EQ(Bound(23)->Index, Room);
    ASSERT_NE(Bound(4), nullptr);
    EXPECT_EQ(Bound(4)->Index, 0);
    EXPECT_EQ(Bound(24), nullptr);
    // Only what is bound has its button.
    W->EnableButtons();
    W->EnableLinkedButtons();
    EXPECT_FALSE(W->btnLights0->Enabled());
    EXPECT_TRUE(W->btnLights2->Enabled());
}

TEST_F(StateMachine, AnErrorInsideAStepIsReportedAndTheMachineGoesOn)
{
    StartSim();
    CreateWindow();
    bool Thrown = false;
    W->OnDrawStatus = [&](uint8_t State, bool) {
        if (State == csConnect && !Thrown) {
            Thrown = true;
            throw Exception("the drawing failed");
        }
    };
    testing::internal::CaptureStderr();
    Step();
    const std::string Err = testing::internal::GetCapturedStderr();
    EXPECT_NE(Err.find("the drawing failed"), std::string::npos) << Err;
    EXPECT_FALSE(W->Busy);
    EXPECT_EQ(W->State, csConnect);

    W->Calls.clear();
    ASSERT_TRUE(StepAfter(1000));
    EXPECT_EQ(W->Calls.back(), (TRecordingWindow::TCall{10, false}));
    EXPECT_EQ(W->State, csPolling);
}

TEST_F(StateMachine, TheAllocationDownloadIsTriedThreeTimes)
{
    StartSim();
    CreateWindow();
    W->OnDrawStatus = [&](uint8_t State, bool Error) {
        if (State == csAllocation && !Error) {
            Sim.Command("no-reply on");
            Sim.Command("log clear");
        }
    };
    Step();
    EXPECT_EQ(W->Calls.back(), (TRecordingWindow::TCall{csAllocation, true}));
    // Each download stops at its first page, asked three times.
    EXPECT_EQ(Sim.Served(cmdReadCodePage), 3 * 3);
}

TEST_F(StateMachine, NoHealthCheckWhileReadsFail)
{
    StartSim();
    CreateWindow();
    ReachPolling();
    ASSERT_EQ(Sim.Command("no-reply on"), "ok");
    Sim.Command("log clear");
    // Long past the check's ten seconds, but the read has just failed.
    ASSERT_TRUE(StepAfter(20000));
    EXPECT_EQ(W->FailCount, 1);
    EXPECT_EQ(W->State, csPolling);
    EXPECT_EQ(Sim.Served(cmdReadStatus), 0);
    EXPECT_EQ(Sim.Served(cmdReadCodePage), 0);
}

TEST_F(StateMachine, ARunOfRefusedWritesIsReportedOnceUntilAWriteGoesThrough)
{
    StartSim();
    CreateWindow();
    ReachPolling();
    const auto Press = [&] {
        W->btnLights0mousedown(W->btnLights0, mbLeft, 0, 0, 0);
        ASSERT_TRUE(W->WritePending);
        ASSERT_TRUE(StepAfter(1000));
    };
    const auto Count = [](const std::string& Err) {
        size_t N = 0;
        for (size_t At = Err.find("a write got no reply"); At != std::string::npos;
             At = Err.find("a write got no reply", At + 1))
            ++N;
        return N;
    };
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Sim.SetPassword("changed"));
    Press();
    Press();
    ASSERT_TRUE(Sim.SetPassword());
    Press();
    ASSERT_TRUE(Sim.SetPassword("changed"));
    Press();
    const std::string Err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Count(Err), 2u) << Err;
    EXPECT_EQ(Err.find(SimPassword), std::string::npos) << Err;
    EXPECT_EQ(W->State, csPolling) << "reads go on";
}

TEST_F(StateMachine, ARoomBeyondTheControllersArraysLeavesItsEntriesUnboundAndSaysSo)
{
    StartSim({"--rooms", "2"});
    Registry.Write(SettingsText("lo", "RoomIndex") + "\"RoomIndex\"=dword:00000005\r\n");
    testing::internal::CaptureStderr();
    CreateWindow();
    Step();
    ASSERT_TRUE(StepAfter(20000));
    W->ReportError();
    ASSERT_TRUE(StepAfter(4000));
    const std::string Err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(W->State, csPolling);
    EXPECT_EQ(Bound(gvSetpoint), nullptr);
    EXPECT_EQ(Bound(gvRoomEnable), nullptr);
    EXPECT_NE(Bound(gvDaymin), nullptr) << "plain variables still bind";
    const std::string Says = "\"RoomIndex\" (5) is beyond the controller's arrays";
    const size_t First = Err.find(Says);
    EXPECT_NE(First, std::string::npos) << Err;
    EXPECT_EQ(Err.find(Says, First + 1), std::string::npos) << "once: " << Err;
}

// Presses while a slow or lossy controller keeps the steps waiting, on the
// window's own update timer: the exchanges take the controller's real time,
// while the ten seconds to the next health check are skipped so that the
// check falls inside the presses, as it does every ten seconds for a person
// who presses on.
class SlowController : public StateMachine
{
protected:
    // Lets the window's timers and the presses run until Done holds or
    // TimeoutMs of real time have passed.
    // Presses btnUp (or the up key) Presses times, EveryMs apart, on the
    // window's running timers, and waits until every press has been written.
    bool PressUp(int Presses, int EveryMs, bool ByKey)
    {
        const QPoint Up = Centre(*W->btnUp);
        int Made = 0;
        QTimer Presser;
        Presser.setInterval(EveryMs);
        QObject::connect(&Presser, &QTimer::timeout, [&] {
            if (ByKey)
                Key(*W, Qt::Key_Up);
            else
                Click(*W, Up.x(), Up.y() - 10);
            if (++Made == Presses)
                Presser.stop();
        });
        Presser.start();
        return RunUntil(30000, [&] {
            return Made == Presses && !W->WritePending && Bound(gvSetpoint) != nullptr &&
                   !Bound(gvSetpoint)->Changed;
        });
    }

    // Installed after the fixture's fake clock, so it is the one in use.
    TRealWaitClock RealClock;
};

TEST_F(SlowController, EveryPressOfABurstAndOfASlowSeriesReachesTheController)
{
    struct TCase
    {
        const char* Fault;
        int Presses;
        int EveryMs;
        bool ByKey;
    };
    const TCase Cases[] = {
        {"delay 450", 6, 300, false},    {"delay 450", 4, 1000, true},
        {"delay 900", 6, 300, true},     {"delay 900", 4, 1500, false},
        {"drop-every 2", 6, 300, false}, {"drop-every 2", 4, 1000, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(std::string(C.Fault) + ", " + std::to_string(C.Presses) + " presses " +
                     std::to_string(C.EveryMs) + " ms apart by " + (C.ByKey ? "key" : "button"));
        // A controller of its own for each case: none owes a late reply from
        // the case before.
        RestartSim({});
        CreateWindow();
        ReachPolling();
        ASSERT_EQ(Sim.Command("set room_setpoint[1] 200"), "ok");
        RealClock.Advance(1000);
        Step();
        ASSERT_EQ(Bound(gvSetpoint)->Value.ToInt32(), 200);
        ASSERT_EQ(Sim.Command(C.Fault).rfind("ok", 0), 0u);

        // The next step checks the controller's health.
        RealClock.Advance(10000);
        W->timUpdate->SetEnabled(true);
        ASSERT_TRUE(PressUp(C.Presses, C.EveryMs, C.ByKey));
        EXPECT_EQ(SimValue("room_setpoint"), std::to_string(200 + 5 * C.Presses));
        EXPECT_EQ(W->State, csPolling);
        EXPECT_TRUE(W->Calls.empty()) << "the walk started again";
    }
}

// Controllers whose replies come more than once or later than their wait,
// on the window's own timers against the real time of the simulator: the
// walk reaches polling, the values polled are the controller's own, presses
// reach it, and polling goes on without a new walk. Each case is a test of
// its own, so that they run side by side.
struct TUnsteadyCase
{
    const char* Name;
    std::vector<std::string> SimArgs;
    // Switched on once polling has begun, just before the step that checks
    // the controller's health.
    const char* BeforeHealthCheck;
    // The walk succeeds at its first try.
    bool OneWalk;
    // The steps of a quiet second are counted.
    bool ReadsOnceASecond;
};

// A failing case names itself, not its bytes.
void PrintTo(const TUnsteadyCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

class UnsteadyController : public SlowController,
                           public ::testing::WithParamInterface<TUnsteadyCase>
{
};

TEST_P(UnsteadyController, ReachesPollingPollsItsValuesAndTakesEveryPress)
{
    const TUnsteadyCase& C = GetParam();
    StartSim(C.SimArgs);
    CreateWindow();
    W->timUpdate->SetEnabled(true);
    ASSERT_TRUE(RunUntil(90000, [&] { return W->State == csPolling && !W->Busy; }))
        << "state " << int(W->State);
    if (C.OneWalk) {
        EXPECT_EQ(W->Calls, FullWalk);
    }
    W->timUpdate->SetEnabled(false);
    W->Calls.clear();

    ASSERT_EQ(Sim.Command("set room_setpoint[1] 200"), "ok");
    if (C.BeforeHealthCheck != nullptr) {
        ASSERT_EQ(Sim.Command(C.BeforeHealthCheck), "ok");
    }
    RealClock.Advance(10000);
    W->timUpdate->SetEnabled(true);
    // A press before the read brought 200 would count from another value.
    // Unbound while a new walk downloads again.
    const auto Polled = [this](int Position, int Value) {
        return [this, Position, Value] {
            return Bound(Position) != nullptr && Bound(Position)->Value.ToInt32() == Value;
        };
    };
    ASSERT_TRUE(RunUntil(10000, Polled(gvSetpoint, 200)));
    ASSERT_TRUE(PressUp(4, 300, false));
    EXPECT_EQ(SimValue("room_setpoint"), "220");

    const int Light = Bound(gvLight1)->Value.ToInt32() == 0 ? 1 : 0;
    ASSERT_EQ(Sim.Command("set room_light_1[1] " + std::to_string(Light)), "ok");
    EXPECT_TRUE(RunUntil(10000, Polled(gvLight1, Light)));
    EXPECT_EQ(Bound(gvSetpoint)->Value.ToInt32(), 220);

    if (C.ReadsOnceASecond) {
        ASSERT_EQ(Sim.Command("log clear"), "ok");
        RunUntil(3000, [] { return false; });
        const int Reads = Sim.Served(cmdReadValues);
        EXPECT_GE(Reads, 2);
        EXPECT_LE(Reads, 4);
    }
    EXPECT_EQ(W->State, csPolling);
    EXPECT_TRUE(W->Calls.empty()) << "the walk started again";
}

INSTANTIATE_TEST_SUITE_P(
    Replies, UnsteadyController,
    ::testing::Values(
        TUnsteadyCase{"Healthy", {}, nullptr, true, true},
        TUnsteadyCase{"EveryReplyTwice", {"--twice"}, nullptr, true, false},
        // The first try's reply comes after the second try's, and after the
        // wait for it: the download's pages would take each other's.
        TUnsteadyCase{"EverySecondReply1150MsLate",
                      {"--rooms", "2", "--delay-cycle", "0,1150"},
                      nullptr,
                      false,
                      false},
        // The read before the health check and the status's first try are
        // late: the read's second reply would come during the status's wait.
        TUnsteadyCase{
            "ALateReadBeforeTheHealthCheck", {}, "delay-cycle 1150,0,1150,0,0,0,0,0", true, false},
        // Replies longer than asked, late or twice: the lengths the link
        // learns and the copies' bytes tell the strays, never the length
        // alone.
        TUnsteadyCase{"PaddedAndEverySecondReply1150MsLate",
                      {"--rooms", "2", "--pad", "2", "--delay-cycle", "0,1150"},
                      nullptr,
                      false,
                      false},
        TUnsteadyCase{"PaddedAndEveryReplyTwice", {"--pad", "2", "--twice"}, nullptr, true, false},
        TUnsteadyCase{"PaddedAndALateReadBeforeTheHealthCheck",
                      {"--pad", "status:1,page:4,read:2"},
                      "delay-cycle 1150,0,1150,0,0,0,0,0",
                      true,
                      false}),
    [](const ::testing::TestParamInfo<TUnsteadyCase>& Info) { return Info.param.Name; });

// The requests the simulator has served, as its log lists them: the time in
// its own milliseconds and the command, in order. Gathered across many looks
// at the log, which keeps only its latest entries.
class TSimRequestLog
{
public:
    struct TEntry
    {
        uint32_t Ms;
        int Command;
    };
    explicit TSimRequestLog(TSimProcess& ASim) : FSim(ASim) {}
    // Starts a new count: what was served before is not gathered.
    void Clear()
    {
        FSim.Command("log clear");
        FSeen = 0;
        Entries.clear();
    }
    // Takes the entries served since the last look.
    void Look()
    {
        std::istringstream In(FSim.Command("log"));
        std::string Ok;
        long long Count = 0;
        In >> Ok >> Count;
        std::vector<TEntry> Listed;
        for (std::string Item; In >> Item;) {
            unsigned Ms = 0;
            unsigned Command = 0;
            int Dest = 0;
            if (std::sscanf(Item.c_str(), "%u:%x@%d", &Ms, &Command, &Dest) == 3)
                Listed.push_back({Ms, static_cast<int>(Command)});
        }
        const long long New = std::min<long long>(Count - FSeen, Listed.size());
        for (long long I = static_cast<long long>(Listed.size()) - New;
             I < static_cast<long long>(Listed.size()); ++I)
            Entries.push_back(Listed[static_cast<size_t>(I)]);
        FSeen = Count;
    }
    std::vector<uint32_t> Times(int Command) const
    {
        std::vector<uint32_t> T;
        for (const TEntry& E : Entries)
            if (E.Command == Command)
                T.push_back(E.Ms);
        return T;
    }
    std::vector<TEntry> Entries;

private:
    TSimProcess& FSim;
    long long FSeen = 0;
};

// Frames that answer nothing reach the panel every 900 ms, between its
// exchanges and now and then inside one: they cost the walk and the presses
// nothing. Each case is a test of its own, so that they run side by side.
struct TChattyCase
{
    const char* Name;
    const char* Switch;
};

void PrintTo(const TChattyCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

class ChattyController : public SlowController, public ::testing::WithParamInterface<TChattyCase>
{
};

TEST_P(ChattyController, PressesArriveAtOnceAndTheNextWalkIsNotHeldApart)
{
    StartSim({"--rooms", "2", GetParam().Switch, "900"});
    CreateWindow();
    W->timUpdate->SetEnabled(true);
    ASSERT_TRUE(RunUntil(20000, [&] { return W->State == csPolling && !W->Busy; }));

    // Presses reach the controller within half a second of the click, while
    // the frames keep coming between the exchanges and now and then inside
    // one.
    std::vector<qint64> Took;
    for (int Press = 0; Press < 5; ++Press) {
        ASSERT_TRUE(RunUntil(3000, [&] { return Bound(gvSetpoint) != nullptr; }));
        const std::string Want = std::to_string(std::stoi(SimValue("room_setpoint")) + 5);
        QElapsedTimer Since;
        Since.start();
        W->btnUpmousedown(W->btnUp, mbLeft, 0, 0, 0);
        ASSERT_TRUE(RunUntil(5000, [&] { return SimValue("room_setpoint") == Want; }));
        Took.push_back(Since.elapsed());
        RunUntil(700, [] { return false; });
    }
    std::sort(Took.begin(), Took.end());
    EXPECT_LE(Took[Took.size() / 2], 500)
        << "median of " << Took.size() << " presses, the last " << Took.back() << " ms";

    // A new walk on what the link has learnt by now: its requests follow
    // each other as their replies come, a few milliseconds apart; a link
    // that took the frames for copies holds each of them apart by the wait
    // for one.
    ASSERT_TRUE(RunUntil(3000, [&] { return !W->Busy; }));
    W->timUpdate->SetEnabled(false);
    W->State = csRestart;
    W->Calls.clear();
    TSimRequestLog Log(Sim);
    Log.Clear();
    W->timUpdate->SetEnabled(true);
    ASSERT_TRUE(RunUntil(20000, [&] { return W->State == csPolling && !W->Busy; }));
    W->timUpdate->SetEnabled(false);
    Log.Look();
    EXPECT_EQ(W->Calls, FullWalk);
    std::vector<uint32_t> Gaps;
    for (size_t I = 1; I < Log.Entries.size() && Log.Entries[I].Command != cmdWriteMemory; ++I)
        Gaps.push_back(Log.Entries[I].Ms - Log.Entries[I - 1].Ms);
    ASSERT_GE(Gaps.size(), 4u);
    std::sort(Gaps.begin(), Gaps.end());
    EXPECT_LT(Gaps[Gaps.size() / 2], 100u) << "median gap of " << Gaps.size();
    EXPECT_EQ(W->State, csPolling);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, ChattyController,
    ::testing::Values(TChattyCase{"AFrameEvery900Ms", "--unsolicited"},
                      TChattyCase{"UnparsableBytesEvery900Ms", "--unparsable"}),
    [](const ::testing::TestParamInfo<TChattyCase>& Info) { return Info.param.Name; });

// Seconds of replies 1.5 to 2.5 s late, then a controller that answers at once
// again: once polling runs again, the link is back to a read a second within
// four seconds, and a press reaches the controller at once.
TEST_F(SlowController, ARecoveredControllerIsPolledOnceASecondWithinFourSeconds)
{
    StartSim({"--rooms", "2"});
    CreateWindow();
    W->timUpdate->SetEnabled(true);
    ASSERT_TRUE(RunUntil(20000, [&] { return W->State == csPolling && !W->Busy; }));
    ASSERT_EQ(Sim.Command("delay-cycle 1500,2100,1800,2500,1600,2300,1900,2200,1700,2400,2000"),
              "ok");
    RunUntil(20000, [] { return false; });
    ASSERT_EQ(Sim.Command("delay 0"), "ok");
    TSimRequestLog Log(Sim);
    Log.Clear();
    // Until the reads span nine seconds from the first one after the mend.
    QElapsedTimer LastLook;
    LastLook.start();
    const auto Spanned = [&] {
        if (LastLook.elapsed() >= 100) {
            Log.Look();
            LastLook.restart();
        }
        const auto Reads = Log.Times(cmdReadValues);
        return !Reads.empty() && Reads.back() - Reads.front() >= 9000;
    };
    ASSERT_TRUE(RunUntil(40000, Spanned)) << "state " << int(W->State);
    const auto Reads = Log.Times(cmdReadValues);
    std::vector<uint32_t> Late;
    for (size_t I = 1; I < Reads.size(); ++I)
        if (Reads[I - 1] - Reads.front() >= 4000 && Reads[I] - Reads[I - 1] > 1300)
            Late.push_back(Reads[I] - Reads[I - 1]);
    EXPECT_TRUE(Late.empty()) << Late.size() << " gaps over 1.3 s after the first four seconds, "
                              << "the first " << Late.front() << " ms";
    EXPECT_EQ(W->State, csPolling);

    QElapsedTimer Since;
    Since.start();
    const std::string Want = std::to_string(std::stoi(SimValue("room_setpoint")) + 5);
    W->btnUpmousedown(W->btnUp, mbLeft, 0, 0, 0);
    ASSERT_TRUE(RunUntil(5000, [&] { return SimValue("room_setpoint") == Want; }));
    EXPECT_LE(Since.elapsed(), 500);
}

} // namespace
