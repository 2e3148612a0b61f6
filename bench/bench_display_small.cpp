// What a refresh of the compact display costs, without a controller:
//
//   BM_SmallUpdateDisplay   TfmMainSmall::UpdateDisplay with every entry of
//                           the compact table bound and a value that draws
//                           something: the background, the fixed layer,
//                           three temperatures with the thermometer, mode,
//                           four lights, valve, fan steps and marks, the fan
//                           maximum with its countdown; the room's
//                           temperature moves a tenth each refresh, so that
//                           every refresh draws; median per refresh
//
// Goal: a refresh under 0.2 ms median.

#include "BenchFigures.h"
#include "compact/fMainSmall.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double GoalRefreshMs = 0.2;

void BM_SmallUpdateDisplay(benchmark::State& State)
{
    // A registry of its own, so that the user's settings stay untouched.
    QTemporaryDir Config;
    ::setenv("XDG_CONFIG_HOME", Config.path().toLocal8Bit().constData(), 1);
    TMainWindowPtr<TfmMainSmall> W;
    try {
        W = TfmMainBlack::New<TfmMainSmall>();
    } catch (const std::exception& E) {
        State.SkipWithError(E.what());
        return;
    }
    W->timStartup->SetEnabled(false);
    W->Show();

    // Values that make every painter draw.
    const int32_t Values[18] = {85, 1, 2, 1, 2, 1, 1, 1, 0, 1, 0, 225, 215, 0, 900, 300, 120, 1};
    for (int P = 0; P < W->GadgetVars->Count(); ++P) {
        TGadgetVar* G = W->GadgetVars->Items(P);
        auto Var = std::make_unique<TTavixVar>(G->Name, 0x100 + 8 * P, 4, 8, 0, scopeGlobal,
                                               typeLong, "", TVariant(Values[P]));
        G->Bind(Var.get());
        W->AllocationVars->Add(std::move(Var));
    }
    W->State = csPolling;

    std::vector<double> RefreshMs;
    int32_t Tenths = 200;
    for (auto _ : State) {
        Tenths = Tenths >= 260 ? 200 : Tenths + 1;
        W->GadgetVars->Items(gsRoomTemperature)->BoundVar->Value = TVariant(Tenths);
        const auto Begin = std::chrono::steady_clock::now();
        W->UpdateDisplay();
        const auto End = std::chrono::steady_clock::now();
        const double Ms = std::chrono::duration<double, std::milli>(End - Begin).count();
        RefreshMs.push_back(Ms);
        State.SetIterationTime(Ms / 1000.0);
    }
    KeepPicture(W->CoolForm1->Picture().Image(), "compact");
    const double MedianMs = Median(RefreshMs);
    State.counters["median_ms"] = MedianMs;
    State.counters["goal_met"] = MedianMs < GoalRefreshMs ? 1 : 0;
    std::printf("compact refresh: median %.3f ms over %zu refreshes (goal < %.1f ms)\n", MedianMs,
                RefreshMs.size(), GoalRefreshMs);
    W->GadgetVars->UnbindAll();
}
BENCHMARK(BM_SmallUpdateDisplay)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(RefreshCount());

} // namespace
