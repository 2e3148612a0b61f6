#pragma once

// The options dialog against tavix-sim, shared by the windows' tests: the
// window of class TWindow for room RoomIndex against the simulator
// (TSimWindowTest), its timers held so that the test runs the steps; the dialog
// answered as a user answers it, between steps or in the middle of one; and
// the room's four options as the controller and the window hold them.

#include "KeyEvents.h"
#include "SimWindowFixture.h"
#include "panel/fOptions.h"

#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// What the user confirms in the dialog.
struct TOptionsChoice
{
    // Typed into the presence time's edit, in place of its text.
    const char* PresenceMinutes;
    int32_t MaxFanMinutes;
    int32_t FanSpeedLimit;
    bool BioOffsetEnable;
    // An adapter other than the one in use: none when it is "lo", else "lo".
    bool NewAdapter = false;

    // The four options as the controller holds them once written.
    std::vector<std::string> Written() const
    {
        return {std::to_string(std::stoi(PresenceMinutes) * 60), std::to_string(MaxFanMinutes * 60),
                std::to_string(FanSpeedLimit), BioOffsetEnable ? "1" : "0"};
    }
};

template <class TWindow, int RoomIndex>
class TOptionsWithController : public TSimWindowTest<TWindow, RoomIndex>
{
protected:
    using TBase = TSimWindowTest<TWindow, RoomIndex>;
    using TBase::Registry;
    using TBase::Room;
    using TBase::Sim;
    using TBase::SimValue;
    using TBase::StepAfter;
    using TBase::W;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TBase::StartSim());
        TBase::CreateWindow();
        NewDialog();
    }

    void TearDown() override
    {
        Moment.stop();
        W.reset();
        Dialog.reset();
        TBase::TearDown();
    }

    // A fresh dialog: offscreen, a dialog shown a second time is not made
    // active, and its edits' focus needs that.
    void NewDialog()
    {
        Dialog = std::make_unique<TfmOptions>();
        W->fmOptions = Dialog.get();
    }

    // Runs the setup action with Answer in place of the user.
    void Setup(const std::function<void(TfmOptions&)>& Answer)
    {
        NewDialog();
        SetNextModalAnswer([=](TForm& F) { Answer(static_cast<TfmOptions&>(F)); });
        W->acSetupExecute(nullptr);
    }

    // Runs the dialog: the choice made, then OK.
    void ChooseOptions(const TOptionsChoice& C)
    {
        const bool Lo = W->EthernetAdapterID == "lo";
        Setup([=](TfmOptions& D) {
            D.hePresenceTime->SetFocus();
            D.hePresenceTime->SelectAll();
            TypeText(D.Widget(), C.PresenceMinutes);
            D.heMaxFanTime->SetValue(C.MaxFanMinutes);
            D.heFanSpeedLimit->SetValue(C.FanSpeedLimit);
            D.cbBioOffsetEnable->SetChecked(C.BioOffsetEnable);
            if (C.NewAdapter)
                D.cbEthAdapter->SetItemIndex(Lo ? -1 : D.Adapters->IndexOfID("lo"));
            QTest::mouseClick(D.btnOK->Widget(), Qt::LeftButton);
        });
    }

    // The exchanges of a step let the window's messages through, and with
    // them the user's: the choice is confirmed at the first of them that
    // finds When true.
    void ChooseDuringAStep(std::function<bool()> When, const TOptionsChoice& C)
    {
        Moment.setInterval(0);
        QObject::disconnect(&Moment, nullptr, nullptr, nullptr);
        QObject::connect(&Moment, &QTimer::timeout, [this, When, C] {
            if (!W->Busy || !When())
                return;
            Moment.stop();
            ChooseOptions(C);
        });
        Moment.start();
    }
    bool ChoseDuringTheStep() const { return !Moment.isActive(); }

    // The room's four options as the controller holds them.
    std::vector<std::string> ControllerOptions()
    {
        return {SimValue("room_presence_timer.pt"), SimValue("fc_max_timer.pt"),
                SimValue("fc_limit"), SimValue("bio_enable")};
    }
    std::vector<std::string> WindowOptions() const
    {
        return {std::to_string(W->PresenceTime), std::to_string(W->MaxFanTime),
                std::to_string(W->FanSpeedLimit), W->BioOffsetEnable ? "1" : "0"};
    }

    // OKs with and without a new adapter, in either order, and OKs while the
    // health check waits for the controller: whatever the order, the
    // options of the last OK are those the controller ends up with, and no
    // older ones are written after them.
    void ExpectTheLastOkToWin()
    {
        W->timUpdateTimer(W->timUpdate.get());
        ASSERT_EQ(W->State, csPolling);
        const TOptionsChoice A{"12", 5, 2, true};
        const TOptionsChoice B{"7", 9, 1, false};
        const auto WithNewAdapter = [](TOptionsChoice C) {
            C.NewAdapter = true;
            return C;
        };
        const auto Polling = [this] { return W->State == csPolling; };
        const auto Checking = [this] { return W->State == csHealthCheck; };
        // The health check is due ten seconds after the last one.
        const uint32_t CheckDue = 11000;
        struct TSequence
        {
            const char* Name;
            std::function<void()> Run;
            TOptionsChoice Last;
        };
        const TSequence Sequences[] = {
            {"a new adapter, then an OK before the new walk's first refresh",
             [&] {
                 ChooseOptions(WithNewAdapter(A));
                 ChooseDuringAStep(Polling, B);
                 StepAfter(1000);
             },
             B},
            {"a new adapter, then an OK after the new walk's first refresh",
             [&] {
                 ChooseOptions(WithNewAdapter(A));
                 StepAfter(1000);
                 ChooseOptions(B);
             },
             B},
            {"a new adapter, then another before the new walk's first refresh",
             [&] {
                 ChooseOptions(WithNewAdapter(A));
                 ChooseDuringAStep(Polling, WithNewAdapter(B));
                 StepAfter(1000);
             },
             B},
            {"an OK, then a new adapter before the next step",
             [&] {
                 ChooseOptions(A);
                 ChooseOptions(WithNewAdapter(B));
             },
             B},
            {"an OK, then a new adapter while the next step writes",
             [&] {
                 ChooseOptions(A);
                 ChooseDuringAStep(Polling, WithNewAdapter(B));
                 StepAfter(1000);
             },
             B},
            {"an OK, then a new adapter during the next step's health check",
             [&] {
                 ChooseOptions(A);
                 ChooseDuringAStep(Checking, WithNewAdapter(B));
                 StepAfter(CheckDue);
                 EXPECT_EQ(W->State, csRestart);
             },
             B},
            {"an OK during the health check",
             [&] {
                 ChooseDuringAStep(Checking, A);
                 StepAfter(CheckDue);
                 EXPECT_EQ(W->State, csPolling);
             },
             A},
            {"a new adapter during the health check, which then restarts the walk",
             [&] {
                 ChooseDuringAStep(Checking, WithNewAdapter(A));
                 StepAfter(CheckDue);
                 EXPECT_EQ(W->State, csRestart);
             },
             A},
        };
        for (const TSequence& S : Sequences) {
            SCOPED_TRACE(S.Name);
            ASSERT_EQ(Sim.Command("set room_presence_timer.pt[" + std::to_string(Room) + "] 300"),
                      "ok");
            ASSERT_EQ(Sim.Command("set fc_max_timer.pt[" + std::to_string(Room) + "] 600"), "ok");
            ASSERT_EQ(Sim.Command("set fc_limit[" + std::to_string(Room) + "] 3"), "ok");
            ASSERT_EQ(Sim.Command("set bio_enable[" + std::to_string(Room) + "] 0"), "ok");
            StepAfter(1000);
            ASSERT_EQ(W->State, csPolling);
            ASSERT_EQ(WindowOptions(), (std::vector<std::string>{"300", "600", "3", "0"}));

            S.Run();
            EXPECT_TRUE(ChoseDuringTheStep());
            Moment.stop();
            // Long enough for a new walk, its first refresh and the write,
            // and for any older choice to come after.
            for (int Step = 0; Step < 5; ++Step)
                StepAfter(1000);
            EXPECT_EQ(ControllerOptions(), S.Last.Written());
            EXPECT_EQ(WindowOptions(), S.Last.Written());
            EXPECT_EQ(W->State, csPolling);
        }
    }

    std::unique_ptr<TfmOptions> Dialog;
    // Confirms a choice during a step (ChooseDuringAStep).
    QTimer Moment;
};
