// The compact window's check list, display refresh and pictures.

#include "compact/fMainSmall.h"

#include "platform/core/Clock.h"

#include <span>

void TfmMainSmall::DrawStatus(bool Error)
{
    DrawCheckList({11, fsBold, {SmallDisplayLeft, SmallDisplayTop}, 80, 40, 22, {80, 238}}, Error);
}

void TfmMainSmall::UpdateDisplay()
{
    TBitmap Display;
    bool PowerOn = true;
    if (!BeginDisplay(gsRoomEnable, gsRoomTemperature, {3, 3}, Display, PowerOn))
        return;
    TCanvas& C = Display.Canvas();
    DrawTemperatures(C);
    DrawHvacMode(C);
    DrawLights(C);
    DrawValve(C);
    DrawFanSpeed(C);
    DrawFanMaxTimer(C);
    EndDisplay(PowerOn, Display);
}

std::span<const TfmMainBlack::TDisplayPicture> TfmMainSmall::DisplayPictures() const
{
    // The black window's, in their order, but for the presence symbol and
    // the bio offset caption that lead them.
    return TfmMainBlack::DisplayPictures().subspan(2);
}
