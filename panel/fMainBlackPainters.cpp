// The display painters and the texts they share with the check list and the
// compact display.
//
// The refresh hands the painters a canvas with a white pen, a white font and
// a clear brush; each painter sets the rest of what it uses (fonts, pen
// widths).

#include "panel/fMainBlack.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <string>

namespace {

// The 388 x 278 overlays all share this corner of the display.
constexpr int OverlayX = 9;
constexpr int OverlayY = 13;

// Minutes of a day; 1440 is midnight at the end of the day.
constexpr int32_t MinutesPerDay = 1440;

bool InDay(int32_t Minutes)
{
    return Minutes >= 0 && Minutes <= MinutesPerDay;
}

// Numerator / Denominator rounded halves to even. The product is formed
// before the division, so that a quotient that is exactly a half stays one
// and goes to the even neighbour; the operands stay far inside the range a
// double holds exactly.
int32_t RoundQuotient(int64_t Numerator, int64_t Denominator)
{
    return RoundHalfEven(static_cast<double>(Numerator) / static_cast<double>(Denominator));
}

void Line(TCanvas& Canvas, int X1, int Y1, int X2, int Y2)
{
    Canvas.MoveTo(X1, Y1);
    Canvas.LineTo(X2, Y2);
}

std::string TwoDigits(int64_t N)
{
    return (N < 10 ? "0" : "") + std::to_string(N);
}

// v div 10 and its point; "-0." for -0.9 to -0.1, whose quotient is 0.
std::string IntegerPart(int32_t Value)
{
    return (Value > -10 && Value < 0 ? "-" : "") + std::to_string(Value / 10) + ".";
}

std::string TenthsDigit(int32_t Value)
{
    return std::to_string(std::abs(Value % 10));
}

// A whole percentage in 22 bold ending at X, then "%" in 16 regular from X,
// its cell's bottom 2 pixels above the large one's.
void DrawPercent(TCanvas& Canvas, int32_t Value, int X, int Y)
{
    SetDisplayFont(Canvas, 22, fsBold);
    const std::string Text = std::to_string(Value);
    const int Height = Canvas.TextHeight(Text);
    Canvas.TextOut(X - Canvas.TextWidth(Text), Y, Text);
    SetDisplayFont(Canvas, 16, 0);
    Canvas.TextOut(X, Y + Height - Canvas.TextHeight("%") - 2, "%");
}

// The day bar's column of minute M of the day (0 to 1440): 290 pixels for
// 24 hours, both midnights at 50.
int DayBarX(int32_t M)
{
    return 50 + RoundQuotient(static_cast<int64_t>(M % MinutesPerDay) * 290, MinutesPerDay);
}

// Working hours from column From to column To, every second column.
void DrawBand(TCanvas& Canvas, int From, int To)
{
    for (int X = From; X <= To; ++X)
        if (X % 2 == 0)
            Line(Canvas, X + 9, 270, X + 9, 263);
}

} // namespace

// ---- Texts shared by every window ---------------------------------------------

void NormalizeFontSize(TFont& Font)
{
    if (Font.PixelsPerInch() <= 0)
        return;
    Font.SetSize(RoundHalfEven(static_cast<double>(Font.Size()) * 96 / Font.PixelsPerInch()));
}

void SetDisplayFont(TCanvas& Canvas, int Size, TFontStyles Style)
{
    Canvas.Font.SetName("Arial");
    Canvas.Font.SetSize(Size);
    NormalizeFontSize(Canvas.Font);
    Canvas.Font.SetStyle(Style);
}

void DrawTenths(TCanvas& Canvas, int32_t Value, int X, int Y, int DigitSize)
{
    const std::string Integer = IntegerPart(Value);
    const std::string Digit = TenthsDigit(Value);
    SetDisplayFont(Canvas, 22, fsBold);
    const int IntegerHeight = Canvas.TextHeight(Integer);
    Canvas.TextOut(X - Canvas.TextWidth(Integer), Y, Integer);
    SetDisplayFont(Canvas, DigitSize, fsBold);
    Canvas.TextOut(X, Y + IntegerHeight - Canvas.TextHeight(Digit) - 2, Digit);
}

void DrawCountdownText(TCanvas& Canvas, int32_t Preset, int32_t Elapsed, int Anchor, int Y,
                       int Size)
{
    // In 64 bits: a preset and an elapsed time of opposite signs may differ
    // by more than 32 bits hold.
    const int64_t Remaining = static_cast<int64_t>(Preset) - Elapsed;
    int64_t Minutes = Remaining / 60;
    int64_t Seconds = std::abs(Remaining % 60);
    // A countdown a minute or more past its end has a negative minute count,
    // which the unsigned form would print as some four thousand million
    // minutes; it is over, and shows as 0:00.
    if (Minutes < 0) {
        Minutes = 0;
        Seconds = 0;
    }
    SetDisplayFont(Canvas, Size, fsBold);
    const std::string Label = std::to_string(Minutes) + ":";
    Canvas.TextOut(Anchor - Canvas.TextWidth(Label), Y, Label + TwoDigits(Seconds));
}

void DrawCountdownBar(TCanvas& Canvas, int32_t Preset, int32_t Elapsed, int Left, int Right)
{
    if (Preset <= 0)
        return;
    // How far the top has come down, 0 to 148 rows; limiting before the
    // rounding gives what limiting the rounded row would.
    int32_t Down = 0;
    if (Elapsed >= Preset)
        Down = 148;
    else if (Elapsed > 0)
        Down = RoundQuotient(static_cast<int64_t>(Elapsed) * 148, Preset);
    Canvas.Pen.Width = 1;
    for (int Y = 65 + Down; Y <= 212; ++Y)
        if (Y % 2 != 0)
            Line(Canvas, Left, Y + 13, Right, Y + 13);
}

void DrawMarker(int A, int B, TCanvas& Canvas)
{
    for (int I = 0; I <= 9; ++I)
        Line(Canvas, A - I - 1, B - I, A + I, B - I);
    Line(Canvas, A - 10, B - 10, A + 9, B - 10);
}

void DrawPicture(TCanvas& Canvas, int X, int Y, const std::unique_ptr<TPNGObject>& Picture)
{
    if (Picture != nullptr)
        Canvas.Draw(X, Y, *Picture);
}

// ---- The painters -------------------------------------------------------------

void TfmMainBlack::DrawClock(TCanvas& Canvas)
{
    const std::optional<int32_t> Now = IntOf(BoundGadgetVar(gvDaymin));
    if (!Now || !InDay(*Now))
        return;
    const int32_t H = *Now / 60;
    const int32_t M = *Now % 60;
    constexpr double Pi = std::numbers::pi;
    // Clockwise from the positive x axis, as y grows downwards; 12 o'clock
    // is at -pi/2.
    const double HourAngle = ((H + M / 60.0) / 12 * 360) * Pi / 180 - Pi / 2;
    const double MinuteAngle = (M / 60.0 * 360) * Pi / 180 - Pi / 2;
    const auto At = [](double Radius, double Angle) {
        return TPoint{163 + RoundHalfEven(Radius * std::cos(Angle)),
                      189 + RoundHalfEven(Radius * std::sin(Angle))};
    };
    const TPoint HourFrom = At(20, HourAngle), HourTo = At(5, HourAngle);
    Canvas.Pen.Width = 3;
    Line(Canvas, HourFrom.X, HourFrom.Y, HourTo.X, HourTo.Y);
    const TPoint MinuteFrom = At(5, MinuteAngle), MinuteTo = At(30, MinuteAngle);
    Canvas.Pen.Width = 2;
    Line(Canvas, MinuteFrom.X, MinuteFrom.Y, MinuteTo.X, MinuteTo.Y);

    SetDisplayFont(Canvas, 12, fsBold);
    const std::string Label = std::to_string(H) + ":";
    Canvas.TextOut(167 - Canvas.TextWidth(Label), 231, Label + TwoDigits(M));
}

void TfmMainBlack::DrawTemperatures(TCanvas& Canvas)
{
    if (const std::optional<int32_t> Room = IntOf(BoundGadgetVar(gvRoomTemperature))) {
        // One row a tenth of a degree, every second row drawn, from 13.4
        // degrees (row 249) up to 30.4 (row 79).
        Canvas.Pen.Width = 1;
        const int64_t Top = std::max<int64_t>(236 - (static_cast<int64_t>(*Room) - 134), 66);
        for (int64_t Y = Top; Y <= 236; ++Y)
            if (Y % 2 == 0)
                Line(Canvas, 364, static_cast<int>(Y) + 13, 372, static_cast<int>(Y) + 13);
        DrawTenths(Canvas, *Room, 319, 73);
    }
    if (const std::optional<int32_t> Setpoint = IntOf(BoundGadgetVar(gvSetpoint)))
        DrawTenths(Canvas, *Setpoint, 319, 13);
    if (const std::optional<int32_t> Water = IntOf(BoundGadgetVar(gvWaterTemperature)))
        DrawTenths(Canvas, *Water, 112, 13);
    if (const std::optional<int32_t> Outdoor = IntOf(BoundGadgetVar(gvOutdoorTemperature)))
        DrawTenths(Canvas, *Outdoor, 179, 13);
    if (const std::optional<int32_t> Humidity = IntOf(BoundGadgetVar(gvOutdoorHumidity)))
        DrawPercent(Canvas, *Humidity, 241, 13);
    if (const std::optional<int32_t> Lightness = IntOf(BoundGadgetVar(gvOutdoorLightness)))
        DrawPercent(Canvas, *Lightness, 171, 73);
}

void TfmMainBlack::DrawDayBar(TCanvas& Canvas)
{
    const TGadgetVar* Daymin = BoundGadgetVar(gvDaymin);
    if (Daymin == nullptr)
        return;
    Canvas.Pen.Width = 1;
    if (const std::optional<int32_t> Now = IntOf(Daymin); Now && InDay(*Now))
        DrawMarker(DayBarX(*Now) + 9, 272, Canvas);

    const std::optional<int32_t> Begin = IntOf(BoundGadgetVar(gvWorkBeg));
    const std::optional<int32_t> End = IntOf(BoundGadgetVar(gvWorkEnd));
    if (!Begin || !End || !InDay(*Begin) || !InDay(*End))
        return;
    const int Xb = DayBarX(*Begin), Xe = DayBarX(*End);
    if (Xe > Xb)
        DrawBand(Canvas, Xb, Xe);
    else {
        // Past midnight, or both ends on one pixel: then the whole day.
        DrawBand(Canvas, Xb, 340);
        DrawBand(Canvas, 50, Xe);
    }
}

void TfmMainBlack::DrawPresence(TCanvas& Canvas)
{
    if (const std::optional<int32_t> Present = IntOf(BoundGadgetVar(gvPresence));
        Present && *Present > 0)
        DrawPicture(Canvas, OverlayX, OverlayY, picPresence);
    const std::optional<int32_t> Elapsed = IntOf(BoundGadgetVar(gvPresenceElapsed));
    const std::optional<int32_t> Preset = IntOf(BoundGadgetVar(gvPresenceTime));
    if (Elapsed && Preset && *Preset > 0) {
        DrawCountdownBar(Canvas, *Preset, *Elapsed, 64, 74);
        DrawCountdownText(Canvas, *Preset, *Elapsed, 71, 231, 12);
    }
}

void TfmMainBlack::DrawBioOffset(TCanvas& Canvas)
{
    if (!AboveZero(BoundGadgetVar(gvBioEnable)))
        return;
    DrawPicture(Canvas, OverlayX, OverlayY, picBioOffset);
    const std::optional<int32_t> Offset = IntOf(BoundGadgetVar(gvBioOffset));
    if (!Offset)
        return;
    const std::string Integer = (*Offset > 0 ? "+" : "") + IntegerPart(*Offset);
    SetDisplayFont(Canvas, 16, fsBold);
    Canvas.TextOut(371 - Canvas.TextWidth(Integer), 21, Integer);
    Canvas.TextOut(371, 21, TenthsDigit(*Offset));
}

void TfmMainBlack::DrawHvacMode(TCanvas& Canvas)
{
    const TVariant* Mode = ValueOf(BoundGadgetVar(gvHvacMode));
    if (Mode == nullptr)
        return;
    if (EqualTo(*Mode, 0))
        DrawPicture(Canvas, OverlayX, OverlayY, picFanOff);
    else if (EqualTo(*Mode, 1))
        DrawPicture(Canvas, OverlayX, OverlayY, picFanHeat);
    else if (EqualTo(*Mode, 2))
        DrawPicture(Canvas, OverlayX, OverlayY, picFanCool);
}

void TfmMainBlack::DrawFanMaxTimer(TCanvas& Canvas)
{
    const TGadgetVar* PresetVar = BoundGadgetVar(gvFanMaxTime);
    const TGadgetVar* ElapsedVar = BoundGadgetVar(gvFanMaxElapsed);
    if (PresetVar == nullptr || ElapsedVar == nullptr)
        return;
    if (AboveZero(BoundGadgetVar(gvFanMax)))
        DrawPicture(Canvas, OverlayX, OverlayY, picFanMax);
    const std::optional<int32_t> Preset = IntOf(PresetVar);
    const std::optional<int32_t> Elapsed = IntOf(ElapsedVar);
    if (Preset && Elapsed && *Preset > 0) {
        DrawCountdownBar(Canvas, *Preset, *Elapsed, 231, 241);
        DrawCountdownText(Canvas, *Preset, *Elapsed, 239, 231, 12);
    }
}

void TfmMainBlack::DrawLights(TCanvas& Canvas)
{
    const int Positions[] = {gvLight0, gvLight1, gvLight2, gvLight3};
    for (int N = 0; N < 4; ++N) {
        const TGadgetVar* Light = BoundGadgetVar(Positions[N]);
        if (Light != nullptr)
            DrawPicture(Canvas, 13, 74 + 40 * N, AboveZero(Light) ? picLight : picLightOff);
    }
}

void TfmMainBlack::DrawValve(TCanvas& Canvas)
{
    const TGadgetVar* Valve = BoundGadgetVar(gvValve);
    if (Valve != nullptr)
        DrawPicture(Canvas, OverlayX, OverlayY, AboveZero(Valve) ? picValveOpen : picValveClose);
}

void TfmMainBlack::DrawFanSpeed(TCanvas& Canvas)
{
    // The boxes of speeds 1, 2 and 3, bottom up.
    constexpr int BoxX = 278;
    constexpr int BoxY[] = {207, 187, 167};
    if (const std::optional<int32_t> Speed = IntOf(BoundGadgetVar(gvFanSpeed))) {
        const int N = std::clamp<int32_t>(*Speed, 0, 3);
        for (int I = 0; I < N; ++I)
            DrawPicture(Canvas, BoxX, BoxY[I], picFill);
    }
    if (const std::optional<int32_t> Limit = IntOf(BoundGadgetVar(gvFanLimit))) {
        // The boxes above the limit, top first; a mark covers a fill.
        const int L = std::clamp<int32_t>(*Limit, 0, 3);
        for (int I = 2; I >= L; --I)
            DrawPicture(Canvas, BoxX, BoxY[I], picMark);
    }
}
