// What polling costs the panel, against tavix-sim as its own process on
// loopback:
//
//   BM_PollingStep      one step of the state machine while polling: the write
//                       of a pending change, the read of the 27 bound room
//                       variables and their values taken back; median per step
//   BM_IdlePollingCpu   the panel process's CPU use while its real timers poll
//                       with nothing pending, over QUILLORY_BENCH_IDLE_SECONDS
//                       (60 when unset) of real time
//
// Goals: a step under 2 ms median; idle polling under 1 % of one core.

#include "BenchFigures.h"
#include "SimProcess.h"
#include "TestRegistry.h"
#include "panel/fMainBlack.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double GoalStepMs = 2.0;
constexpr double GoalIdleCpuPercent = 1.0;
constexpr int Room = 1;

// A controller and a panel set up to reach it: the settings in a registry of
// their own, the window made and walked into polling on the real clock.
class TPollingRig
{
public:
    bool Start(std::string& Error)
    {
        if (!FConfig.isValid()) {
            Error = "no temporary folder";
            return false;
        }
        ::setenv("XDG_CONFIG_HOME", FConfig.path().toLocal8Bit().constData(), 1);
        if (!Sim.Start()) {
            Error = Sim.Error();
            return false;
        }
        Sim.SetPassword();
        if (!WriteRegistryFile(FConfig.path().toStdString(),
                               RegistryText(SimulatorValues(Sim, Room)))) {
            Error = "cannot write the settings";
            return false;
        }
        Window = TfmMainBlack::New();
        return true;
    }

    // Lets the window's own timers walk the check list; true once it polls.
    bool WaitForPolling(int TimeoutMs)
    {
        QDeadlineTimer Deadline(TimeoutMs);
        while (Window->State != csPolling && !Deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return Window->State == csPolling;
    }

    int BoundCount() const
    {
        int N = 0;
        for (int P = 0; P < Window->GadgetVars->Count(); ++P)
            N += Window->GadgetVars->Items(P)->BoundVar != nullptr ? 1 : 0;
        return N;
    }

    ~TPollingRig()
    {
        Window.reset();
        Sim.Stop();
    }

    TSimProcess Sim;
    TMainWindowPtr<TfmMainBlack> Window;

private:
    QTemporaryDir FConfig;
};

void BM_PollingStep(benchmark::State& State)
{
    TPollingRig Rig;
    std::string Error;
    if (!Rig.Start(Error)) {
        State.SkipWithError(Error.c_str());
        return;
    }
    TfmMainBlack& W = *Rig.Window;
    // The steps are run by hand here, one after the other.
    if (!Rig.WaitForPolling(10000)) {
        State.SkipWithError("the panel did not reach polling");
        return;
    }
    W.timUpdate->SetEnabled(false);
    W.timPresence->SetEnabled(false);

    std::vector<double> StepsMs;
    for (auto _ : State) {
        // A pending change lets the step run at once.
        W.btnLights0mousedown(W.btnLights0, mbLeft, 0, 0, 0);
        const auto Begin = std::chrono::steady_clock::now();
        W.timUpdateTimer(W.timUpdate.get());
        const auto End = std::chrono::steady_clock::now();
        const double Ms = std::chrono::duration<double, std::milli>(End - Begin).count();
        StepsMs.push_back(Ms);
        State.SetIterationTime(Ms / 1000.0);
        if (W.State != csPolling || W.WritePending) {
            State.SkipWithError("a step failed");
            return;
        }
    }
    const double MedianMs = Median(StepsMs);
    State.counters["bound"] = Rig.BoundCount();
    State.counters["median_ms"] = MedianMs;
    State.counters["goal_met"] = MedianMs < GoalStepMs ? 1 : 0;
    std::printf("polling step: median %.3f ms over %zu steps, %d variables read (goal < %.1f ms)\n",
                MedianMs, StepsMs.size(), Rig.BoundCount(), GoalStepMs);
}
BENCHMARK(BM_PollingStep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2000);

void BM_IdlePollingCpu(benchmark::State& State)
{
    int Seconds = 60;
    if (const char* S = std::getenv("QUILLORY_BENCH_IDLE_SECONDS"))
        Seconds = std::max(1, std::atoi(S));
    TPollingRig Rig;
    std::string Error;
    if (!Rig.Start(Error)) {
        State.SkipWithError(Error.c_str());
        return;
    }
    if (!Rig.WaitForPolling(10000)) {
        State.SkipWithError("the panel did not reach polling");
        return;
    }
    Rig.Sim.Command("log clear");
    double CpuPercent = 0;
    for (auto _ : State) {
        QElapsedTimer Wall;
        const double CpuBefore = CpuSeconds();
        Wall.start();
        QTimer::singleShot(Seconds * 1000, Qt::PreciseTimer, [] { QCoreApplication::quit(); });
        QCoreApplication::exec();
        const double WallSeconds = Wall.nsecsElapsed() / 1e9;
        const double Cpu = CpuSeconds() - CpuBefore;
        CpuPercent = 100.0 * Cpu / WallSeconds;
        State.SetIterationTime(WallSeconds);
    }
    if (Rig.Window->State != csPolling) {
        State.SkipWithError("polling stopped during the run");
        return;
    }
    // Every step reads once; the log counts the reads the controller served.
    const std::string Log = Rig.Sim.Command("log");
    const long Requests = Log.rfind("ok ", 0) == 0 ? std::atol(Log.c_str() + 3) : -1;
    State.counters["cpu_percent"] = CpuPercent;
    State.counters["requests"] = static_cast<double>(Requests);
    State.counters["goal_met"] = CpuPercent < GoalIdleCpuPercent ? 1 : 0;
    std::printf("idle polling: %.3f %% of one core over %d s, %ld requests served "
                "(goal < %.1f %%)\n",
                CpuPercent, Seconds, Requests, GoalIdleCpuPercent);
}
BENCHMARK(BM_IdlePollingCpu)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
