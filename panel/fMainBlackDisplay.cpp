// The room display: its pictures and its refresh, and the temperature the
// tray icon shows.

#include "panel/fMainBlack.h"

#include "platform/widgets/Desktop.h"
#include "platform/widgets/ShellApi.h"

#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <utility>

namespace {

// Where the overlays of the display stand in it.
constexpr int OverlayLeft = 9;
constexpr int OverlayTop = 13;

// The tray temperature's place in the icon, and the colour of the edge
// around its white figures: black, which the icon keeps opaque.
constexpr int TrayTextLeft = 1;
constexpr int TrayTextTop = 1;
constexpr TColor TrayFigureEdge = clBlack;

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

std::span<const TfmMainBlack::TDisplayPicture> TfmMainBlack::DisplayPictures() const
{
    // The compact window's are these without the first two.
    static constexpr TDisplayPicture Pictures[] = {
        {&TfmMainBlack::picPresence, "PRESENCE"},
        {&TfmMainBlack::picBioOffset, "BIOOFFSET"},
        {&TfmMainBlack::picFanCool, "FANCOOL"},
        {&TfmMainBlack::picFanHeat, "FANHEAT"},
        {&TfmMainBlack::picFanOff, "FANOFF"},
        {&TfmMainBlack::picFanMax, "FANMAX"},
        {&TfmMainBlack::picLight, "LIGHT"},
        {&TfmMainBlack::picValveOpen, "VALVEOPEN"},
        {&TfmMainBlack::picValveClose, "VALVECLOSE"},
        {&TfmMainBlack::picMark, "MARK"},
        {&TfmMainBlack::picFill, "FILL"},
        {&TfmMainBlack::picLightOff, "LIGHTOFF"},
        {&TfmMainBlack::picOff, "OFF"},
        {&TfmMainBlack::picNoVars, "NOVARS"},
        // Always the default here; the stored colour follows with the
        // settings.
        {&TfmMainBlack::picBlind, "BLIND"},
    };
    return Pictures;
}

void TfmMainBlack::LoadPictures()
{
    const std::span<const TDisplayPicture> Pictures = DisplayPictures();
    for (const TDisplayPicture& P : Pictures)
        this->*P.Field = std::make_unique<TPNGObject>();
    for (const TDisplayPicture& P : Pictures)
        (this->*P.Field)->LoadFromResourceName(P.Resource);
}

void TfmMainBlack::FreePictures()
{
    for (const TDisplayPicture& P : DisplayPictures())
        (this->*P.Field).reset();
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
    // The fixed captions and scales come with the background.
    bool PowerOn = true;
    if (!BeginDisplay(gvRoomEnable, gvRoomTemperature, {OverlayLeft, OverlayTop}, Display, PowerOn))
        return;
    TCanvas& C = Display.Canvas();

    // The painters: a later one covers an earlier one where they meet.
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

    // The room off dims it; into the skin and on the screen.
    EndDisplay(PowerOn, Display);
}

bool TfmMainBlack::BeginDisplay(int PowerPosition, int TemperaturePosition, TPoint NoVarsAt,
                                TBitmap& Display, bool& PowerOn)
{
    // In csOptions the window's options are the dialog's, not yet written.
    // Options kept across a new adapter's walk wait for its first read, so
    // that they are written where they differ from what the controller holds.
    if (State == csPolling && FKeptOptions)
        TakeKeptOptions();
    else if (State != csOptions)
        ReadOptions();

    // An unbound power switch counts as on.
    PowerOn = true;
    if (const TGadgetVar* Enable = BoundGadgetVar(PowerPosition))
        PowerOn = Enable->BoundVar->Value > TVariant(static_cast<int32_t>(0));

    RefreshTrayTemperature(TemperaturePosition);

    // While the room is off only its power button stays usable.
    if (PowerOn)
        EnableButtons();
    else {
        DisableButtons();
        btnPower->SetEnabled(true);
    }

    // A quiet room asks for the same display second after second.
    FDrawnInputs = DisplayInputs(PowerOn, NoVarsAt);
    if (FShownDisplay.has_value() && FShownDisplay->Inputs == FDrawnInputs &&
        FShownDisplay->Skin == CoolForm1->Picture().ContentKey())
        return false;

    // The background of the display colour, without its alpha channel, and
    // the fixed layer over it; the painters draw on a copy.
    Display.Assign(DisplayBase(NoVarsAt));

    // What the painters start from.
    TCanvas& C = Display.Canvas();
    C.Pen.Color = clWhite;
    C.Font.SetColor(clWhite);
    C.Brush.Style = bsClear;
    return true;
}

TfmMainBlack::TDisplayInputs TfmMainBlack::DisplayInputs(bool PowerOn, TPoint NoVarsAt) const
{
    TDisplayInputs Inputs;
    const int Count = GadgetVars != nullptr ? GadgetVars->Count() : 0;
    Inputs.Values.reserve(static_cast<size_t>(Count));
    for (int P = 0; P < Count; ++P) {
        const TGadgetVar* G = BoundGadgetVar(P);
        if (G == nullptr) {
            Inputs.Values.emplace_back();
            continue;
        }
        TReading R;
        R.Whole = IntOf(G);
        R.AboveZero = AboveZero(G);
        R.Exact = R.Whole.has_value() && EqualTo(G->BoundVar->Value, *R.Whole);
        Inputs.Values.push_back(R);
    }
    const std::span<const TDisplayPicture> Pictures = DisplayPictures();
    Inputs.Pictures.reserve(Pictures.size());
    for (const TDisplayPicture& P : Pictures) {
        const TPNGObject* Picture = (this->*P.Field).get();
        Inputs.Pictures.push_back(Picture != nullptr ? Picture->ContentKey() : 0);
    }
    Inputs.PowerOn = PowerOn;
    Inputs.NoVarsAt = NoVarsAt;
    return Inputs;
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
    // Composed, they are not drawn again until one of them changes (the
    // check list draws the background again at a new walk).
    for (TPNGObject* Composed : {picBlind.get(), picNoVars.get()})
        if (Composed != nullptr)
            Composed->ReleasePixels();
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
    // Only the pictures of the room's present state stay decoded: the others
    // are decoded again once it needs them.
    for (const TDisplayPicture& P : DisplayPictures())
        if (TPNGObject* Picture = (this->*P.Field).get())
            Picture->ReleaseIfUnused();
    FShownDisplay = TShownDisplay{std::move(FDrawnInputs), CoolForm1->Picture().ContentKey()};
}

void TfmMainBlack::RefreshTrayTemperature(int Position)
{
    // White figures with a dark edge on blue, the blue made transparent:
    // the white reads on a dark tray, the edge on a light one, where white
    // alone cannot be seen. The figures are not smoothed: the icon's mask
    // keeps every pixel that is not the key, and a blend of white and blue
    // would stay as a blue edge on any tray.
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
    const std::string Text = std::to_string(Degrees) + "\u00B0";
    // The edge is the figures drawn one pixel off in every direction below
    // them; they start a pixel in, so that the first figure has its edge
    // on the left too. Over the filled background each text draws only its
    // strokes, or the white one would fill its cell over the edge.
    T.Brush.Style = bsClear;
    T.Font.SetColor(TrayFigureEdge);
    for (int Dy = -1; Dy <= 1; ++Dy)
        for (int Dx = -1; Dx <= 1; ++Dx)
            if (Dx != 0 || Dy != 0)
                T.TextOut(TrayTextLeft + Dx, TrayTextTop + Dy, Text);
    T.Font.SetColor(clWhite);
    T.TextOut(TrayTextLeft, TrayTextTop, Text);
    const std::unique_ptr<TIcon> Icon = CreateTrayIcon(Tray);
    TrayIconData.hIcon = Icon->Handle();
    Shell_NotifyIcon(NIM_MODIFY, TrayIconData);
}
