// The room display: its pictures and its refresh, and the temperature the
// tray icon shows.

#include "panel/fMainBlack.h"

#include "platform/widgets/Desktop.h"
#include "platform/widgets/ShellApi.h"

#include <cmath>
#include <string>
#include <utility>

namespace {

// Where the overlays of the display stand in it.
constexpr int OverlayLeft = 9;
constexpr int OverlayTop = 13;

const char* BlindResource(int32_t Colour)
{
    switch (Colour) {
    case 1:
        return "BLIND_BLACK";
    case 2:
        return "BLIND_GREEN";
    case 3:
        return "BLIND_OLIVE";
    case 4:
        return "BLIND_WOOD";
    default:
        return "BLIND";
    }
}

// The room temperature in whole degrees from its tenths, halves to the even
// neighbour; false when the value has no 32-bit whole number, which leaves
// the tray as it is.
bool WholeDegrees(const TVariant& Tenths, int32_t& Degrees)
{
    int32_t Value = 0;
    try {
        Value = Tenths.ToInt32();
    } catch (const EVariantError&) {
        return false;
    }
    // The default rounding mode rounds halves to even.
    Degrees = static_cast<int32_t>(std::nearbyint(static_cast<double>(Value) / 10.0));
    return true;
}

} // namespace

void TfmMainBlack::LoadPictures()
{
    picPresence = std::make_unique<TPNGObject>();
    picBioOffset = std::make_unique<TPNGObject>();
    picFanCool = std::make_unique<TPNGObject>();
    picFanHeat = std::make_unique<TPNGObject>();
    picFanOff = std::make_unique<TPNGObject>();
    picFanMax = std::make_unique<TPNGObject>();
    picLight = std::make_unique<TPNGObject>();
    picValveOpen = std::make_unique<TPNGObject>();
    picValveClose = std::make_unique<TPNGObject>();
    picMark = std::make_unique<TPNGObject>();
    picFill = std::make_unique<TPNGObject>();
    picLightOff = std::make_unique<TPNGObject>();
    picOff = std::make_unique<TPNGObject>();
    picNoVars = std::make_unique<TPNGObject>();
    picBlind = std::make_unique<TPNGObject>();

    const std::pair<TPNGObject*, const char*> Pictures[] = {
        {picPresence.get(), "PRESENCE"},
        {picBioOffset.get(), "BIOOFFSET"},
        {picFanCool.get(), "FANCOOL"},
        {picFanHeat.get(), "FANHEAT"},
        {picFanOff.get(), "FANOFF"},
        {picFanMax.get(), "FANMAX"},
        {picLight.get(), "LIGHT"},
        {picValveOpen.get(), "VALVEOPEN"},
        {picValveClose.get(), "VALVECLOSE"},
        {picMark.get(), "MARK"},
        {picFill.get(), "FILL"},
        {picLightOff.get(), "LIGHTOFF"},
        {picOff.get(), "OFF"},
        {picNoVars.get(), "NOVARS"},
        // Always the default here; the stored colour follows with the
        // settings.
        {picBlind.get(), "BLIND"},
    };
    for (const auto& [Picture, Name] : Pictures)
        Picture->LoadFromResourceName(Name);
}

void TfmMainBlack::FreePictures()
{
    picPresence.reset();
    picBioOffset.reset();
    picFanCool.reset();
    picFanHeat.reset();
    picFanOff.reset();
    picFanMax.reset();
    picLight.reset();
    picValveOpen.reset();
    picValveClose.reset();
    picMark.reset();
    picFill.reset();
    picLightOff.reset();
    picOff.reset();
    picNoVars.reset();
    picBlind.reset();
}

void TfmMainBlack::SetLCDColor(int32_t Value)
{
    if (Value == LCDColor)
        return;
    LCDColor = Value;
    // Shown from the next refresh or check list on.
    if (picBlind == nullptr)
        picBlind = std::make_unique<TPNGObject>();
    picBlind->LoadFromResourceName(BlindResource(Value));
}

void TfmMainBlack::UpdateDisplay()
{
    TBitmap Display;
    // 1 to 9: the fixed captions and scales come with the background.
    const bool PowerOn =
        BeginDisplay(gvRoomEnable, gvRoomTemperature, {OverlayLeft, OverlayTop}, Display);
    TCanvas& C = Display.Canvas();

    // 10. A later painter covers an earlier one where they meet.
    DrawClock(C);
    DrawTemperatures(C);
    DrawDayBar(C);
    DrawPresence(C);
    DrawBioOffset(C);
    DrawHvacMode(C);
    DrawFanMaxTimer(C);
    DrawLights(C);
    DrawValve(C);
    DrawFanSpeed(C);

    // 11 to 13.
    EndDisplay(PowerOn, Display);
}

bool TfmMainBlack::BeginDisplay(int PowerPosition, int TemperaturePosition, TPoint NoVarsAt,
                                TBitmap& Display)
{
    // In state 9 the window's options are the dialog's, not yet written.
    // Options kept across a new adapter's walk wait for its first read, so
    // that they are written where they differ from what the controller holds.
    if (State == csPolling && FKeptOptions)
        TakeKeptOptions();
    else if (State != csOptions)
        ReadOptions();

    // An unbound power switch counts as on.
    bool PowerOn = true;
    if (const TGadgetVar* Enable = BoundGadgetVar(PowerPosition))
        PowerOn = Enable->BoundVar->Value > TVariant(static_cast<int32_t>(0));

    RefreshTrayTemperature(TemperaturePosition);

    // The background of the display colour, without its alpha channel, and
    // the fixed layer over it; the painters draw on a copy.
    Display.Assign(DisplayBase(NoVarsAt));

    // What the painters start from.
    TCanvas& C = Display.Canvas();
    C.Pen.Color = clWhite;
    C.Font.SetColor(clWhite);
    C.Brush.Style = bsClear;

    // While the room is off only its power button stays usable.
    if (PowerOn)
        EnableButtons();
    else {
        DisableButtons();
        btnPower->SetEnabled(true);
    }
    return PowerOn;
}

const TBitmap& TfmMainBlack::DisplayBase(TPoint NoVarsAt)
{
    const int64_t Blind = picBlind != nullptr ? picBlind->ContentKey() : 0;
    const int64_t NoVars = picNoVars != nullptr ? picNoVars->ContentKey() : 0;
    if (Blind == FBaseBlind && NoVars == FBaseNoVars && NoVarsAt == FBaseAt)
        return FDisplayBase;
    FBaseBlind = Blind;
    FBaseNoVars = NoVars;
    FBaseAt = NoVarsAt;
    FDisplayBase.Clear();
    if (picBlind != nullptr && !picBlind->Empty()) {
        FDisplayBase.SetSize(picBlind->Width(), picBlind->Height(), clBlack);
        FDisplayBase.Canvas().CopyFrom(0, 0, *picBlind);
    }
    if (picNoVars != nullptr)
        FDisplayBase.Canvas().Draw(NoVarsAt.X, NoVarsAt.Y, *picNoVars);
    return FDisplayBase;
}

void TfmMainBlack::EndDisplay(bool PowerOn, TBitmap& Display)
{
    // Everything drawn, then dimmed.
    if (!PowerOn && picOff != nullptr)
        Display.Canvas().Draw(0, 0, *picOff);

    // Into the window's background, where it stays until the next refresh or
    // check list, and on the screen at once.
    const TPoint At = DisplayOrigin();
    CoolForm1->Picture().Canvas().Draw(At.X, At.Y, Display);
    Update();
}

void TfmMainBlack::RefreshTrayTemperature(int Position)
{
    // White figures on blue, the blue made transparent. The figures are not
    // smoothed: the icon's mask keeps every pixel that is not the key, and a
    // blend of white and blue would stay as a blue edge on any tray.
    const int IconW = GetSystemMetrics(SM_CXSMICON);
    const int IconH = GetSystemMetrics(SM_CYSMICON);
    TBitmap Tray(IconW, IconH);
    TCanvas& T = Tray.Canvas();
    T.Pen.Color = clWhite;
    T.Font.SetName("Tahoma");
    T.Font.SetSize(8);
    T.Font.SetColor(clWhite);
    T.Font.SetStyle(0);
    T.Font.SetQuality(fqNonAntialiased);
    T.Brush.Color = clBlue;
    T.FillRect(Rect(0, 0, IconW, IconH));

    // Only a new whole-degree temperature renews the icon; the shell keeps
    // its own copy of it.
    int32_t Degrees = 0;
    const TGadgetVar* Temperature = BoundGadgetVar(Position);
    if (Temperature == nullptr || !WholeDegrees(Temperature->BoundVar->Value, Degrees) ||
        Degrees == LastTrayTemp)
        return;
    LastTrayTemp = Degrees;
    T.TextOut(0, 1, std::to_string(Degrees) + "\u00B0");
    const std::unique_ptr<TIcon> Icon = CreateTrayIcon(Tray);
    TrayIconData.hIcon = Icon->Handle();
    Shell_NotifyIcon(NIM_MODIFY, TrayIconData);
}
