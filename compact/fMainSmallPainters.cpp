// The compact display's painters: the black window's painters with the
// compact table's positions and the smaller display's coordinates.

#include "compact/fMainSmall.h"

#include <algorithm>
#include <optional>

namespace {

// The overlays of the compact display share one corner.
constexpr int OverlayLeft = 3;
constexpr int OverlayTop = 3;
// The value texts' tenths digit is a size smaller than the black window's.
constexpr int TenthsDigitSize = 15;

} // namespace

void TfmMainSmall::DrawTemperatures(TCanvas& Canvas)
{
    if (const std::optional<int32_t> Room = IntOf(BoundGadgetVar(gsRoomTemperature))) {
        // One row per tenth of a degree from 16.4 degrees, a dash on every
        // other row, full at 26.4 degrees: the thermometer of the fixed layer.
        Canvas.Pen.Color = clWhite;
        Canvas.Pen.Width = 1;
        const int64_t Top = std::max<int64_t>(169 - (static_cast<int64_t>(*Room) - 164), 69);
        for (int64_t N = 169; N >= Top; --N) {
            if (N % 2 == 0)
                continue;
            const int Y = static_cast<int>(N) + 3;
            Canvas.MoveTo(143, Y);
            Canvas.LineTo(149, Y);
        }
        DrawTenths(Canvas, *Room, 100, 62, TenthsDigitSize);
    }
    if (const std::optional<int32_t> Setpoint = IntOf(BoundGadgetVar(gsSetpoint)))
        DrawTenths(Canvas, *Setpoint, 162, 9, TenthsDigitSize);
    if (const std::optional<int32_t> Outdoor = IntOf(BoundGadgetVar(gsOutdoorTemperature)))
        DrawTenths(Canvas, *Outdoor, 100, 9, TenthsDigitSize);
}

void TfmMainSmall::DrawHvacMode(TCanvas& Canvas)
{
    const TVariant* Mode = ValueOf(BoundGadgetVar(gsHvacMode));
    if (Mode == nullptr)
        return;
    if (EqualTo(*Mode, 0))
        DrawPicture(Canvas, OverlayLeft, OverlayTop, picFanOff);
    else if (EqualTo(*Mode, 1))
        DrawPicture(Canvas, OverlayLeft, OverlayTop, picFanHeat);
    else if (EqualTo(*Mode, 2))
        DrawPicture(Canvas, OverlayLeft, OverlayTop, picFanCool);
}

void TfmMainSmall::DrawLights(TCanvas& Canvas)
{
    for (int N = 0; N < 4; ++N) {
        const TGadgetVar* Light = BoundGadgetVar(gsLight0 + N);
        if (Light != nullptr)
            DrawPicture(Canvas, 10, 60 + 36 * N, AboveZero(Light) ? picLight : picLightOff);
    }
}

void TfmMainSmall::DrawValve(TCanvas& Canvas)
{
    const TGadgetVar* Valve = BoundGadgetVar(gsValve);
    if (Valve != nullptr)
        DrawPicture(Canvas, OverlayLeft, OverlayTop,
                    AboveZero(Valve) ? picValveOpen : picValveClose);
}

void TfmMainSmall::DrawFanSpeed(TCanvas& Canvas)
{
    // Three step boxes, speed 1 at the bottom.
    if (const std::optional<int32_t> Speed = IntOf(BoundGadgetVar(gsFanSpeed))) {
        const int N = std::clamp<int32_t>(*Speed, 0, 3);
        for (int K = 1; K <= N; ++K)
            DrawPicture(Canvas, 63, 164 - 20 * (K - 1), picFill);
    }
    // The marks cover the steps above the limit, from the top down.
    if (const std::optional<int32_t> Limit = IntOf(BoundGadgetVar(gsFanLimit))) {
        const int M = 3 - std::clamp<int32_t>(*Limit, 0, 3);
        for (int K = 1; K <= M; ++K)
            DrawPicture(Canvas, 63, 124 + 20 * (K - 1), picMark);
    }
}

void TfmMainSmall::DrawFanMaxTimer(TCanvas& Canvas)
{
    // Unlike the black window, the countdown shows only while fan maximum is
    // on, and there is no bar.
    if (!AboveZero(BoundGadgetVar(gsFanMax)))
        return;
    DrawPicture(Canvas, OverlayLeft, OverlayTop, picFanMax);
    const std::optional<int32_t> Preset = IntOf(BoundGadgetVar(gsFanMaxTime));
    const std::optional<int32_t> Elapsed = IntOf(BoundGadgetVar(gsFanMaxElapsed));
    if (Preset && Elapsed && *Preset > 0)
        DrawCountdownText(Canvas, *Preset, *Elapsed, 110, 133, 11);
}
