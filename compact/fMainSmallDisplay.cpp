// The compact window's check list, display refresh and pictures.

#include "compact/fMainSmall.h"

#include "platform/core/Clock.h"

#include <array>
#include <memory>
#include <string>
#include <utility>

void TfmMainSmall::DrawStatus(bool Error)
{
    DrawCheckList({11, fsBold, {SmallDisplayLeft, SmallDisplayTop}, 80, 40, 22, {80, 238}}, Error);
}

void TfmMainSmall::UpdateDisplay()
{
    TBitmap Display;
    const bool PowerOn = BeginDisplay(gsRoomEnable, gsRoomTemperature, {3, 3}, Display);
    TCanvas& C = Display.Canvas();
    DrawTemperatures(C);
    DrawHvacMode(C);
    DrawLights(C);
    DrawValve(C);
    DrawFanSpeed(C);
    DrawFanMaxTimer(C);
    EndDisplay(PowerOn, Display);
}

void TfmMainSmall::LoadPictures()
{
    const std::array<std::pair<std::unique_ptr<TPNGObject>*, const char*>, 13> Pictures = {{
        {&picFanCool, "FANCOOL"},
        {&picFanHeat, "FANHEAT"},
        {&picFanOff, "FANOFF"},
        {&picFanMax, "FANMAX"},
        {&picLight, "LIGHT"},
        {&picValveOpen, "VALVEOPEN"},
        {&picValveClose, "VALVECLOSE"},
        {&picMark, "MARK"},
        {&picFill, "FILL"},
        {&picLightOff, "LIGHTOFF"},
        {&picOff, "OFF"},
        {&picNoVars, "NOVARS"},
        {&picBlind, "BLIND"},
    }};
    for (const auto& [Field, Name] : Pictures)
        *Field = std::make_unique<TPNGObject>();
    for (const auto& [Field, Name] : Pictures)
        (*Field)->LoadFromResourceName(Name);
}

void TfmMainSmall::FreePictures()
{
    for (std::unique_ptr<TPNGObject>* Field :
         {&picFanCool, &picFanHeat, &picFanOff, &picFanMax, &picLight, &picValveOpen,
          &picValveClose, &picMark, &picFill, &picLightOff, &picOff, &picNoVars, &picBlind})
        Field->reset();
}
