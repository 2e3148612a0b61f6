// The room display: its pictures and its refresh.

#include "panel/fMainBlack.h"

void TfmMainBlack::LoadPictures() {}
void TfmMainBlack::FreePictures() {}
void TfmMainBlack::SetLCDColor(int32_t Value)
{
    // The background of the new colour comes with the display's pictures.
    if (Value == LCDColor)
        return;
    LCDColor = Value;
}
void TfmMainBlack::DrawStep(int, int, const std::string&) {}

void TfmMainBlack::UpdateDisplay()
{
    if (State != csOptions)
        ReadOptions();
    // An unbound power switch counts as on.
    bool PowerOn = true;
    if (const TGadgetVar* Enable = BoundGadgetVar(gvRoomEnable))
        PowerOn = Enable->BoundVar->Value > TVariant(static_cast<int32_t>(0));
    if (PowerOn)
        EnableButtons();
    else {
        // Only the power button stays usable while the room is off.
        DisableButtons();
        btnPower->SetEnabled(true);
    }
}
