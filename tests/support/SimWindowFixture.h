#pragma once

// A window against tavix-sim on loopback, on the test clock: the simulator
// started with the panel's password, the settings of room RoomIndex that
// lead to it, and the window of class TWindow as the start-up timer leaves
// it, its timers held so that the test runs the steps. The state machine's
// tests of each window and the options dialog's tests against the
// controller derive from it.

#include "FakeClock.h"
#include "PanelFixture.h"
#include "SimProcess.h"

#include <cstdint>
#include <string>
#include <vector>

template <class TWindow, int RoomIndex> class TSimWindowTest : public ::testing::Test
{
protected:
    static constexpr int Room = RoomIndex;

    void TearDown() override
    {
        W.reset();
        Sim.Stop();
    }

    // Starts the simulator with Args, gives it the password the settings
    // hold, and writes the settings that lead to it, with the lines Extra.
    void StartSim(const std::vector<std::string>& Args = {}, const std::string& Extra = "")
    {
        ASSERT_TRUE(Sim.Start(Args)) << Sim.Error();
        ASSERT_TRUE(Sim.SetPassword());
        WriteSettings(Extra);
    }

    // The window closed and the simulator started again with Args, for a
    // test that goes through several controllers.
    void RestartSim(const std::vector<std::string>& Args)
    {
        W.reset();
        Sim.Stop();
        StartSim(Args);
    }

    // The switches of a controller that sends more than is asked: some
    // commands padded by their own counts, and every reply by the same.
    static std::vector<std::vector<std::string>> PaddingControllers()
    {
        return {{"--pad", "status:1,page:4,read:2"}, {"--pad", "3"}};
    }

    void WriteSettings(const std::string& Extra = "", const std::string& Adapter = "lo")
    {
        Registry.Write(SettingsText(Adapter) + Extra);
    }

    // The provisioned values that lead to the simulator, with the line of
    // Without left out.
    std::string SettingsText(const std::string& Adapter = "lo", const std::string& Without = "")
    {
        std::string Text = SimulatorValues(Sim, Room, Adapter);
        if (!Without.empty()) {
            const size_t At = Text.find("\"" + Without + "\"=");
            if (At != std::string::npos)
                Text.erase(At, Text.find('\n', At) + 1 - At);
        }
        return Text;
    }

    // The window as the start-up timer leaves it, with its timers held: the
    // tests run the update timer's handler themselves.
    void CreateWindow()
    {
        W = TfmMainBlack::New<TWindow>();
        W->Show();
        W->timStartupTimer(W->timStartup.get());
        W->timUpdate->SetEnabled(false);
        W->timPresence->SetEnabled(false);
    }

    // The update timer's handler, at the tick the clock stands at.
    void RunUpdateTimer() { W->timUpdateTimer(W->timUpdate.get()); }

    // Runs the update timer at the tick LastStepTick + Ms; true when a step
    // started then.
    bool StepAfter(uint32_t Ms)
    {
        const uint32_t At = W->LastStepTick + Ms;
        Clock.Now = At;
        RunUpdateTimer();
        return W->LastStepTick == At;
    }

    // The controller's value of Name, of the room's element unless Index
    // says another, or none when it is negative.
    std::string SimValue(const std::string& Name, int Index = Room)
    {
        return Sim.Value(Name, Index);
    }

    // The controller variable a download bound to the table's entry at
    // Position; none when the download found none.
    TTavixVar* Bound(int Position) { return W->GadgetVars->Items(Position)->BoundVar; }

    TTestRegistry Registry;
    TFakeClock Clock{100000};
    TSimProcess Sim;
    TMainWindowPtr<TWindow> W;
};
