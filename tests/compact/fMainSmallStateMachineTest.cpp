// The compact window in the shared state machine, against tavix-sim on
// loopback, on the test clock: its
// table bound to the controller's program for room 3, and its handlers and
// options on their way to the controller, also across OKs in every order
// with new adapters and health checks.

#include "SmallFixture.h"

#include "KeyEvents.h"
#include "OptionsFixture.h"
#include "SimWindowFixture.h"

#include "controller/uRoomProgram.h"
#include "link/hCommunication.h"
#include "panel/fOptions.h"

#include <QCursor>
#include <QFile>
#include <QTemporaryDir>

#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int Room = 3;

class SmallStateMachine : public TSimWindowTest<TfmMainSmall, Room>
{
protected:
    // The window in polling, its timers held: the tests run the update
    // timer's handler themselves.
    void ReachPolling()
    {
        CreateWindow();
        RunUpdateTimer();
        ASSERT_EQ(W->State, csPolling);
    }

    // The next step, one second after the last.
    void Step() { StepAfter(1000); }
};

TEST_F(SmallStateMachine, TheCompactTableBindsToTheRoomsElements)
{
    StartSim();
    ReachPolling();
    // The simulated room moves on every second, the plant's mode among the
    // first; stood still, the next read and the controller's values agree.
    ASSERT_EQ(Sim.Command("stop").rfind("ok", 0), 0u);
    Step();
    for (int P = 0; P < W->GadgetVars->Count(); ++P) {
        const TGadgetVar* G = W->GadgetVars->Items(P);
        SCOPED_TRACE(G->Name);
        ASSERT_NE(G->BoundVar, nullptr);
        const bool Plain = P == gsOutdoorTemperature || P == gsHvacMode;
        EXPECT_EQ(G->Index, Plain ? -1 : Room);
        if (Plain) {
            EXPECT_EQ(G->BoundVar->Count, 1);
            EXPECT_EQ(G->BoundVar->Value.ToString(), SimValue(G->Name, -1));
        } else {
            EXPECT_EQ(G->BoundVar->Index, Room);
            EXPECT_EQ(G->BoundVar->GetAddress(),
                      G->BoundVar->Address + G->BoundVar->Offset + Room * G->BoundVar->ElementSize);
        }
    }
    // The read brought the room's own values.
    EXPECT_EQ(Bound(gsSetpoint)->Value.ToString(), SimValue("room_setpoint"));
    EXPECT_EQ(Bound(gsFanMaxTime)->Value.ToString(), SimValue("fc_max_timer.pt"));
}

// A controller may send more bytes than asked: the compact window reaches
// polling and shows the controller's values all the same.
TEST_F(SmallStateMachine, AControllerThatPadsItsRepliesIsPolledWithItsValues)
{
    for (const auto& Pad : PaddingControllers()) {
        SCOPED_TRACE(Pad[1]);
        RestartSim(Pad);
        ASSERT_EQ(Sim.Command("set room_setpoint[3] 235"), "ok");
        ASSERT_EQ(Sim.Command("set fc_limit[3] 2"), "ok");
        ReachPolling();
        ASSERT_NE(Bound(gsSetpoint), nullptr);
        EXPECT_EQ(Bound(gsSetpoint)->Value.ToInt32(), 235);
        EXPECT_EQ(Bound(gsFanLimit)->Value.ToInt32(), 2);
        W->btnUpmousedown(W->btnUp, mbLeft, 0, 0, 0);
        Step();
        EXPECT_EQ(SimValue("room_setpoint"), "240");
        Step();
        EXPECT_EQ(Bound(gsSetpoint)->Value.ToInt32(), 240);
        EXPECT_EQ(W->State, csPolling);
    }
}

TEST_F(SmallStateMachine, SetPointPressesReachTheControllerInOneWrite)
{
    StartSim();
    ASSERT_EQ(Sim.Command("set room_setpoint[3] 215"), "ok");
    ReachPolling();
    ASSERT_EQ(Bound(gsSetpoint)->Value, TVariant(static_cast<int32_t>(215)));

    W->btnUpmousedown(W->btnUp, mbLeft, 0, 0, 0);
    Step();
    EXPECT_EQ(SimValue("room_setpoint"), "220");
    W->btnDownmousedown(W->btnDown, mbLeft, 0, 0, 0);
    W->btnDownmousedown(W->btnDown, mbLeft, 0, 0, 0);
    Step();
    EXPECT_EQ(SimValue("room_setpoint"), "210");

    // Three presses before the step: one write, with the sum.
    Sim.Command("log clear");
    Key(*W, Qt::Key_Up);
    Key(*W, Qt::Key_Up);
    Key(*W, Qt::Key_Up);
    // A pending write does not wait for the second's spacing.
    StepAfter(100);
    EXPECT_EQ(SimValue("room_setpoint"), "225");
    EXPECT_EQ(Sim.Served(cmdWriteValues), 1);
    EXPECT_EQ(Bound(gsSetpoint)->Value, TVariant(static_cast<int32_t>(225)));
}

TEST_F(SmallStateMachine, ALightPressIsWrittenAndReadBack)
{
    StartSim();
    ASSERT_EQ(Sim.Command("set room_light_2[3] 0"), "ok");
    ReachPolling();
    Click(*W, 41, 205);
    Step();
    EXPECT_EQ(SimValue("room_light_2"), "1");
    EXPECT_EQ(SimValue("room_light_0"), "0");
    EXPECT_EQ(Bound(gsLight2)->Value.ToString(), "1");
}

TEST_F(SmallStateMachine, PresenceIsReportedOnATickAfterTheMouseMoved)
{
    StartSim();
    ReachPolling();
    W->LastCursorX = 10;
    W->LastCursorY = 10;
    QCursor::setPos(10, 10);
    Sim.Command("log clear");
    W->timPresenceTimer(W->timPresence.get());
    Step();
    EXPECT_EQ(Sim.Served(cmdWriteValues), 0);

    ASSERT_EQ(Sim.Command("set room_presence[3] 0"), "ok");
    QCursor::setPos(200, 150);
    W->timPresenceTimer(W->timPresence.get());
    Step();
    EXPECT_EQ(Sim.Served(cmdWriteValues), 1);
    // The program takes the report at once or at its next second.
    const std::string Preset = SimValue("room_presence_preset");
    const std::string Present = SimValue("room_presence");
    EXPECT_TRUE(Preset == "1" || Present == "1") << Preset << " " << Present;
}

TEST_F(SmallStateMachine, OptionsAreWrittenInTheirOwnStepAndOneMissingIsSkipped)
{
    // The room program without its presence timer.
    std::istringstream Full(TRoomProgram::BuildAllocationText(8));
    std::string Text;
    for (std::string Line; std::getline(Full, Line);)
        if (Line.find("room_presence_timer") == std::string::npos)
            Text += Line + "\n";
    QTemporaryDir Dir;
    const std::string Path = Dir.path().toStdString() + "/compact.alc";
    QFile F(QString::fromStdString(Path));
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write(Text.data(), static_cast<qint64>(Text.size()));
    F.close();

    StartSim({"--alc", Path});
    ASSERT_EQ(Sim.Command("set fc_max_timer.pt[3] 300"), "ok");
    ASSERT_EQ(Sim.Command("set fc_limit[3] 3"), "ok");
    ASSERT_EQ(Sim.Command("set bio_enable[3] 1"), "ok");
    ReachPolling();
    EXPECT_EQ(Bound(gsPresenceTime), nullptr);
    ASSERT_NE(Bound(gsFanMaxTime), nullptr);
    EXPECT_EQ(W->MaxFanTime, 300);

    // What the options dialog leaves when its OK is pressed while polling.
    W->PresenceTime = 1200;
    W->MaxFanTime = 900;
    W->FanSpeedLimit = 1;
    W->BioOffsetEnable = false;
    W->State = csOptions;
    Step();
    EXPECT_EQ(W->State, csPolling);
    EXPECT_EQ(SimValue("fc_max_timer.pt"), "900");
    EXPECT_EQ(SimValue("fc_limit"), "1");
    EXPECT_EQ(SimValue("bio_enable"), "0");
    // The option without its variable keeps the dialog's value.
    EXPECT_EQ(W->PresenceTime, 1200);
    EXPECT_EQ(W->MaxFanTime, 900);
}

// A new adapter chosen with the room options restarts the walk; the options
// reach the compact table's entries once the new walk polls.
TEST_F(SmallStateMachine, OptionsChosenWithANewAdapterAreWrittenOnceTheNewWalkPolls)
{
    StartSim();
    ASSERT_EQ(Sim.Command("set fc_max_timer.pt[3] 300"), "ok");
    ASSERT_EQ(Sim.Command("set fc_limit[3] 3"), "ok");
    ASSERT_EQ(Sim.Command("set bio_enable[3] 1"), "ok");
    ReachPolling();
    TfmOptions Dialog;
    W->fmOptions = &Dialog;
    SetNextModalAnswer([](TForm& F) {
        auto& D = static_cast<TfmOptions&>(F);
        D.heMaxFanTime->SetValue(15);
        D.heFanSpeedLimit->SetValue(1);
        D.cbBioOffsetEnable->SetChecked(false);
        D.cbEthAdapter->SetItemIndex(-1);
        QTest::mouseClick(D.btnOK->Widget(), Qt::LeftButton);
    });
    W->acSetupExecute(nullptr);
    EXPECT_EQ(W->State, csRestart);

    Step();
    ASSERT_EQ(W->State, csOptions);
    EXPECT_EQ(SimValue("fc_max_timer.pt"), "300");
    Step();
    ASSERT_EQ(W->State, csPolling);
    EXPECT_EQ(SimValue("fc_max_timer.pt"), "900");
    EXPECT_EQ(SimValue("fc_limit"), "1");
    EXPECT_EQ(SimValue("bio_enable"), "0");
    EXPECT_EQ(W->MaxFanTime, 900);
    W->fmOptions = nullptr;
}

using SmallOptions = TOptionsWithController<TfmMainSmall, Room>;

TEST_F(SmallOptions, TheLastOkWinsWhateverTheOrderOfOksAdaptersAndHealthChecks)
{
    ExpectTheLastOkToWin();
}

// Every second reply 1300 ms late, on the window's own timers against the
// simulator's real time: the first try's reply comes after the second's and
// after the wait for it. The walk reaches polling, the room's values are
// polled, and presses reach the controller.
TEST_F(SmallStateMachine, AControllerLateOnEverySecondReplyIsPolledAndTakesPresses)
{
    // Installed after the fixture's fake clock, so it is the one in use.
    TRealWaitClock RealClock;
    StartSim({"--rooms", "4", "--delay-cycle", "0,1300"});
    ASSERT_EQ(Sim.Command("set room_setpoint[3] 200"), "ok");
    CreateWindow();
    W->timUpdate->SetEnabled(true);
    const auto Polls = [this](int Setpoint) {
        return W->State == csPolling && Bound(gsSetpoint) != nullptr &&
               Bound(gsSetpoint)->Value.ToInt32() == Setpoint;
    };
    ASSERT_TRUE(RunUntil(90000, [&] { return Polls(200); })) << "state " << int(W->State);

    W->btnUpmousedown(W->btnUp, mbLeft, 0, 0, 0);
    ASSERT_TRUE(RunUntil(10000, [&] { return !W->WritePending; }));
    W->btnUpmousedown(W->btnUp, mbLeft, 0, 0, 0);
    ASSERT_TRUE(RunUntil(20000, [&] { return Polls(210) && !Bound(gsSetpoint)->Changed; }));
    EXPECT_EQ(SimValue("room_setpoint"), "210");
    EXPECT_EQ(W->State, csPolling);
}

} // namespace
