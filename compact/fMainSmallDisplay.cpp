// The compact window's check list, display refresh and pictures.

#include "compact/fMainSmall.h"

#include "platform/Clock.h"

#include <array>
#include <memory>
#include <string>
#include <utility>

namespace {

const std::array<const char*, 7> StepTexts = {
    "Registry settings",     "Network connection", "Tavix connection", "Tavix plc program",
    "Tavix allocation file", "Tavix running",      "Kelnet password",
};

// The finished check list stays this long before the display takes over.
constexpr uint32_t FinishedListMs = 2000;

} // namespace

void TfmMainSmall::DrawStatus(bool Error)
{
    TCanvas& C = Canvas();
    SetDisplayFont(C, 11, fsBold);
    C.Brush.Style = bsClear;
    if (State == 1)
        // The walk starts over: the next refresh draws the tray temperature
        // again.
        LastTrayTemp = 0;
    if (picBlind != nullptr)
        C.Draw(SmallDisplayLeft, SmallDisplayTop, *picBlind);

    const int Step = StateToStep(State);
    for (int I = 1; I <= 7; ++I) {
        TColor Color = clGray;
        if (Step > I)
            Color = clLime;
        if (Step == I)
            Color = Error ? clRed : clYellow;
        if (State == 10 && !Error)
            Color = clLime;
        C.Font.SetColor(Color);
        C.Pen.Color = Color;
        DrawStep(80, 40 + 22 * I, StepTexts[static_cast<size_t>(I - 1)]);
    }
    if (Error)
        State = 12;
    if (State == 10 && !Error) {
        C.Font.SetColor(clLime);
        C.Pen.Color = clLime;
        C.TextOut(80, 238, "Ok, starting...");
        Invalidate();
        // Nothing is processed meanwhile: the finished list stays in view.
        Sleep(FinishedListMs);
    }
}

void TfmMainSmall::UpdateDisplay()
{
    if (State != 9)
        ReadOptions();
    // An unbound power switch counts as on.
    bool PowerOn = true;
    if (const TGadgetVar* Enable = BoundGadgetVar(gsRoomEnable))
        PowerOn = Enable->BoundVar->Value > TVariant(static_cast<int32_t>(0));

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
