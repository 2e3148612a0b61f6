// The compact window's buttons, keys and presence report, and the room
// options and button enabling of its state machine.

#include "compact/fMainSmall.h"

#include <array>

namespace {

// Tenths of a degree per press of a set-point button.
constexpr int32_t SetpointStep = 5;

} // namespace

void TfmMainSmall::btnUpmousedown(TObject*, TMouseButton, TShiftState, int, int)
{
    StepVar(gsSetpoint, SetpointStep);
}

void TfmMainSmall::btnDownmousedown(TObject*, TMouseButton, TShiftState, int, int)
{
    StepVar(gsSetpoint, -SetpointStep);
}

void TfmMainSmall::btnLights0mousedown(TObject* Sender, TMouseButton, TShiftState, int, int)
{
    // One handler serves the four buttons; the sender tells them apart.
    const std::array<TObject*, 4> Lights = {btnLights0, btnLights1, btnLights2, btnLights3};
    for (int N = 0; N < 4; ++N)
        if (Sender == Lights[static_cast<size_t>(N)])
            ToggleVar(gsLight0 + N);
}

void TfmMainSmall::btnMaxmousedown(TObject*, TMouseButton, TShiftState, int, int)
{
    ToggleVar(gsFanMax);
}

void TfmMainSmall::btnPowermousedown(TObject*, TMouseButton, TShiftState, int, int)
{
    ToggleVar(gsRoomEnable);
}

void TfmMainSmall::timPresenceTimer(TObject*)
{
    ReportPresence(gsPresencePreset);
}

bool TfmMainSmall::WriteOptions()
{
    WriteOptionsAt({gsPresenceTime, gsFanMaxTime, gsFanLimit, gsBioEnable});
    return true;
}

void TfmMainSmall::ReadOptions()
{
    ReadOptionsAt({gsPresenceTime, gsFanMaxTime, gsFanLimit, gsBioEnable});
}

void TfmMainSmall::EnableLinkedButtons()
{
    btnUp->SetEnabled(BoundGadgetVar(gsSetpoint) != nullptr);
    btnDown->SetEnabled(btnUp->Enabled());
    btnMax->SetEnabled(BoundGadgetVar(gsFanMax) != nullptr);
    btnPower->SetEnabled(BoundGadgetVar(gsRoomEnable) != nullptr);
    btnLights0->SetEnabled(BoundGadgetVar(gsLight0) != nullptr);
    btnLights1->SetEnabled(BoundGadgetVar(gsLight1) != nullptr);
    btnLights2->SetEnabled(BoundGadgetVar(gsLight2) != nullptr);
    btnLights3->SetEnabled(BoundGadgetVar(gsLight3) != nullptr);
}
