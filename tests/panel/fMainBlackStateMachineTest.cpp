// The connection state machine and the polling against tavix-sim on
// loopback, on the test clock: the walk through the check list, the failures
// of each step and the hold before the next walk, the spacing of the steps,
// the health check, and a user's change on its way to the controller and back.

#include "SimWindowFixture.h"

#include "link/hCommunication.h"

#include <QCoreApplication>
#include <QCursor>
#include <QTemporaryDir>
#include <QTimer>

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
        // step, so these fail in state 1.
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
         "Kelnet password: the controller does not accept writes"},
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
    // still runs, so its failure is reported for state 1, which has no row.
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
        for (size_t At = Err.find("writes are not accepted"); At != std::string::npos;
             At = Err.find("writes are not accepted", At + 1))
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
        W.reset();
        Sim.Stop();
        StartSim();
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
            "ALateReadBeforeTheHealthCheck", {}, "delay-cycle 1150,0,1150,0,0,0,0,0", true, false}),
    [](const ::testing::TestParamInfo<TUnsteadyCase>& Info) { return Info.param.Name; });

} // namespace
