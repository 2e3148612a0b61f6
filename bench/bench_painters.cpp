// What the ten display painters cost on one refresh, every room value bound
// and shown (clock, six values with the thermometer, day bar with marker and
// band, both countdowns, bio offset, mode, lights, valve, fan speed):
//
//   BM_Painters   a 403 x 297 display bitmap taken from its background, then
//                 the ten painters in the refresh's order; time per display
//
// Goal: under 5 ms a display, so that the refresh once a second stays a small
// part of the main thread's time.

#include "panel/fMainBlack.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr double GoalMs = 5.0;

std::unique_ptr<TPNGObject> Overlay(int Width, int Height)
{
    QImage Image(Width, Height, QImage::Format_ARGB32);
    Image.fill(qRgba(0, 0, 0, 0));
    for (int Y = 0; Y < Height; Y += 7)
        for (int X = 0; X < Width; X += 5)
            Image.setPixel(X, Y, qRgba(255, 255, 255, 200));
    auto Picture = std::make_unique<TPNGObject>();
    Picture->SetImage(Image);
    return Picture;
}

void BM_Painters(benchmark::State& State)
{
    TfmMainBlack W;
    W.AllocationVars = std::make_unique<TTavixVarList>();
    W.GadgetVars = std::make_unique<TGadgetVarList>();
    W.RegisterGadgetVars();
    const int32_t Values[] = {605, 480, 1020, 452, -37, 55,  70, 1, 5, 1, 900, 450, 900, 1,
                              2,   1,   1,    1,   900, 120, 1,  1, 0, 1, 0,   225, 215};
    for (int P = 0; P < W.GadgetVars->Count(); ++P) {
        auto Var = std::make_unique<TTavixVar>(W.GadgetVars->Items(P)->Name, 0x100 + 4 * P, 4, 1, 0,
                                               scopeGlobal, typeLong, "", TVariant(Values[P]));
        W.GadgetVars->Items(P)->Bind(Var.get());
        W.AllocationVars->Add(std::move(Var));
    }
    for (auto* Picture : {&W.picPresence, &W.picBioOffset, &W.picFanCool, &W.picFanHeat,
                          &W.picFanOff, &W.picFanMax, &W.picValveOpen, &W.picValveClose})
        *Picture = Overlay(388, 278);
    W.picLight = Overlay(36, 37);
    W.picLightOff = Overlay(36, 37);
    W.picMark = Overlay(20, 20);
    W.picFill = Overlay(20, 20);
    TBitmap Background(403, 297, RGB(20, 40, 120));

    for (auto _ : State) {
        TBitmap Display;
        Display.Assign(Background);
        TCanvas& Cv = Display.Canvas();
        Cv.Pen.Color = clWhite;
        Cv.Font.SetColor(clWhite);
        Cv.Brush.Style = bsClear;
        W.DrawClock(Cv);
        W.DrawTemperatures(Cv);
        W.DrawDayBar(Cv);
        W.DrawPresence(Cv);
        W.DrawBioOffset(Cv);
        W.DrawHvacMode(Cv);
        W.DrawFanMaxTimer(Cv);
        W.DrawLights(Cv);
        W.DrawValve(Cv);
        W.DrawFanSpeed(Cv);
        benchmark::DoNotOptimize(Display.Pixels(200, 150));
    }
    State.SetLabel("goal under " + std::to_string(static_cast<int>(GoalMs)) + " ms a display");
}
BENCHMARK(BM_Painters)->Unit(benchmark::kMillisecond);

} // namespace
