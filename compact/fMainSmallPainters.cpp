// The compact display's painters: the black window's painters with the
// compact table's positions and the smaller display's coordinates.

#include "compact/fMainSmall.h"

#include <algorithm>

namespace {

const TVariant Zero(static_cast<int32_t>(0));

// The value as a signed 32-bit number; false for one that has no such form,
// which is then left undrawn, as an unbound one is.
bool WholeValue(const TGadgetVar& Gadget, int32_t& Value)
{
    try {
        Value = Gadget.BoundVar->Value.ToInt32();
        return true;
    } catch (const EVariantError&) {
        return false;
    }
}

bool Above0(const TGadgetVar& Gadget)
{
    return Gadget.BoundVar->Value > Zero;
}

// The overlays of the compact display share one corner.
constexpr int OverlayLeft = 3;
constexpr int OverlayTop = 3;
// The value texts' tenths digit is a size smaller than the black window's.
constexpr int TenthsDigitSize = 15;

} // namespace

void TfmMainSmall::DrawTemperatures(TCanvas& Canvas)
{
    int32_t V = 0;
    if (const TGadgetVar* Room = BoundGadgetVar(gsRoomTemperature); Room && WholeValue(*Room, V)) {
        // One row per tenth of a degree from 16.4 degrees, a dash on every
        // other row, full at 26.4 degrees: the thermometer of the fixed layer.
        Canvas.Pen.Color = clWhite;
        Canvas.Pen.Width = 1;
        const int64_t Top = std::max<int64_t>(169 - (static_cast<int64_t>(V) - 164), 69);
        for (int64_t N = 169; N >= Top; --N) {
            if (N % 2 == 0)
                continue;
            const int Y = static_cast<int>(N) + 3;
            Canvas.MoveTo(143, Y);
            Canvas.LineTo(149, Y);
        }
        DrawTenths(Canvas, V, 100, 62, TenthsDigitSize);
    }
    if (const TGadgetVar* Setpoint = BoundGadgetVar(gsSetpoint);
        Setpoint && WholeValue(*Setpoint, V))
        DrawTenths(Canvas, V, 162, 9, TenthsDigitSize);
    if (const TGadgetVar* Outdoor = BoundGadgetVar(gsOutdoorTemperature);
        Outdoor && WholeValue(*Outdoor, V))
        DrawTenths(Canvas, V, 100, 9, TenthsDigitSize);
}

void TfmMainSmall::DrawHvacMode(TCanvas& Canvas)
{
    const TGadgetVar* Mode = BoundGadgetVar(gsHvacMode);
    if (Mode == nullptr)
        return;
    const TVariant& V = Mode->BoundVar->Value;
    const TPNGObject* Picture = nullptr;
    if (V == TVariant(static_cast<int32_t>(0)))
        Picture = picFanOff.get();
    else if (V == TVariant(static_cast<int32_t>(1)))
        Picture = picFanHeat.get();
    else if (V == TVariant(static_cast<int32_t>(2)))
        Picture = picFanCool.get();
    if (Picture != nullptr)
        Canvas.Draw(OverlayLeft, OverlayTop, *Picture);
}

void TfmMainSmall::DrawLights(TCanvas& Canvas)
{
    for (int N = 0; N < 4; ++N) {
        const TGadgetVar* Light = BoundGadgetVar(gsLight0 + N);
        if (Light == nullptr)
            continue;
        const TPNGObject* Picture = Above0(*Light) ? picLight.get() : picLightOff.get();
        if (Picture != nullptr)
            Canvas.Draw(10, 60 + 36 * N, *Picture);
    }
}

void TfmMainSmall::DrawValve(TCanvas& Canvas)
{
    const TGadgetVar* Valve = BoundGadgetVar(gsValve);
    if (Valve == nullptr)
        return;
    const TPNGObject* Picture = Above0(*Valve) ? picValveOpen.get() : picValveClose.get();
    if (Picture != nullptr)
        Canvas.Draw(OverlayLeft, OverlayTop, *Picture);
}

void TfmMainSmall::DrawFanSpeed(TCanvas& Canvas)
{
    int32_t V = 0;
    // Three step boxes, speed 1 at the bottom.
    if (const TGadgetVar* Speed = BoundGadgetVar(gsFanSpeed);
        Speed && picFill && WholeValue(*Speed, V)) {
        const int N = std::clamp(V, 0, 3);
        for (int K = 1; K <= N; ++K)
            Canvas.Draw(63, 164 - 20 * (K - 1), *picFill);
    }
    // The marks cover the steps above the limit, from the top down.
    if (const TGadgetVar* Limit = BoundGadgetVar(gsFanLimit);
        Limit && picMark && WholeValue(*Limit, V)) {
        const int M = 3 - std::clamp(V, 0, 3);
        for (int K = 1; K <= M; ++K)
            Canvas.Draw(63, 124 + 20 * (K - 1), *picMark);
    }
}

void TfmMainSmall::DrawFanMaxTimer(TCanvas& Canvas)
{
    // Unlike the black window, the countdown shows only while fan maximum is
    // on, and there is no bar.
    const TGadgetVar* FanMax = BoundGadgetVar(gsFanMax);
    if (FanMax == nullptr || !Above0(*FanMax))
        return;
    if (picFanMax != nullptr)
        Canvas.Draw(OverlayLeft, OverlayTop, *picFanMax);
    const TGadgetVar* Preset = BoundGadgetVar(gsFanMaxTime);
    const TGadgetVar* Elapsed = BoundGadgetVar(gsFanMaxElapsed);
    int32_t P = 0;
    int32_t E = 0;
    if (Preset && Elapsed && WholeValue(*Preset, P) && WholeValue(*Elapsed, E) && P > 0)
        DrawCountdownText(Canvas, P, E, 110, 133, 11);
}
