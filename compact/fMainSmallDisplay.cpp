// The compact window's check list, display refresh and pictures.

#include "compact/fMainSmall.h"

#include "platform/Clock.h"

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
    if (State != csOptions)
        ReadOptions();
    // An unbound power switch counts as on.
    bool PowerOn = true;
    if (const TGadgetVar* Enable = BoundGadgetVar(gsRoomEnable))
        PowerOn = Enable->BoundVar->Value > TVariant(static_cast<int32_t>(0));

    RefreshTrayTemperature(gsRoomTemperature);

    TBitmap Display;
    if (picBlind != nullptr) {
        Display.SetSize(picBlind->Width(), picBlind->Height());
        // The background enters without its alpha channel.
        Display.Canvas().CopyFrom(0, 0, *picBlind);
    }
    TCanvas& C = Display.Canvas();
    C.Pen.Color = clWhite;
    C.Font.SetColor(clWhite);
    C.Brush.Style = bsClear;

    if (PowerOn)
        EnableButtons();
    else {
        // Only the power button stays usable while the room is off.
        DisableButtons();
        btnPower->SetEnabled(true);
    }

    if (picNoVars != nullptr)
        C.Draw(3, 3, *picNoVars);
    DrawTemperatures(C);
    DrawHvacMode(C);
    DrawLights(C);
    DrawValve(C);
    DrawFanSpeed(C);
    DrawFanMaxTimer(C);
    if (!PowerOn && picOff != nullptr)
        C.Draw(0, 0, *picOff);

    CoolForm1->Picture().Canvas().Draw(SmallDisplayLeft, SmallDisplayTop, Display);
    Repaint();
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
