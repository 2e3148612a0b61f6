// The panel against a controller that answers late, on the real clock:
// tavix-sim with "delay MS" on loopback, the window's own timers walking the
// check list, then polling with a press of a light on the way.
//
//   BM_SlowController/600, /900   every reply leaves that late: past the first
//                                 try's 500 ms wait, inside the second's
//
// Reported: the time from the window's creation to polling, the failed walks
// on the way and during polling, the polls served in QUILLORY_BENCH_POLL_SECONDS
// (20 when unset) of polling, and whether the press reached the controller.
// Goal: the walk completes, polling goes on without a restart, no press is
// lost.

#include "SimProcess.h"
#include "TestRegistry.h"
#include "panel/fMainBlack.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int Room = 1;

class TCountingWindow : public TfmMainBlack
{
public:
    void DrawStatus(bool Error) override
    {
        Failures += Error ? 1 : 0;
        TfmMainBlack::DrawStatus(Error);
    }
    int Failures = 0;
};

bool WriteSettings(const QTemporaryDir& Config, const TSimProcess& Sim)
{
    ::setenv("XDG_CONFIG_HOME", Config.path().toLocal8Bit().constData(), 1);
    return WriteRegistryFile(Config.path().toStdString(), RegistryText(SimulatorValues(Sim, Room)));
}

// Lets the window's timers run until Done holds or TimeoutMs have passed.
template <class TDone> bool RunUntil(int TimeoutMs, TDone Done)
{
    QDeadlineTimer Deadline(TimeoutMs);
    while (!Done() && !Deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return Done();
}

void BM_SlowController(benchmark::State& State)
{
    const int DelayMs = static_cast<int>(State.range(0));
    int PollSeconds = 20;
    if (const char* S = std::getenv("QUILLORY_BENCH_POLL_SECONDS"))
        PollSeconds = std::max(2, std::atoi(S));
    for (auto _ : State) {
        QTemporaryDir Config;
        TSimProcess Sim;
        if (!Config.isValid() || !Sim.Start({"--time", "10:00"})) {
            State.SkipWithError("cannot start tavix-sim");
            return;
        }
        Sim.SetPassword();
        Sim.Command("delay " + std::to_string(DelayMs));
        if (!WriteSettings(Config, Sim)) {
            State.SkipWithError("cannot write the settings");
            return;
        }
        QElapsedTimer Clock;
        Clock.start();
        auto W = TfmMainBlack::New<TCountingWindow>();
        const bool Polls = RunUntil(40000, [&] { return W->State == csPolling; });
        const double WalkSeconds = Clock.elapsed() / 1000.0;
        const int WalkFailures = W->Failures;

        Sim.Command("log clear");
        const std::string Light = "get room_light_0[" + std::to_string(Room) + "]";
        const std::string Before = Sim.Command(Light);
        bool Pressed = false;
        const qint64 PollStart = Clock.elapsed();
        RunUntil(PollSeconds * 1000, [&] {
            if (!Pressed && Clock.elapsed() - PollStart > 2000 && W->State == csPolling) {
                W->btnLights0mousedown(W->btnLights0, mbLeft, 0, 0, 0);
                Pressed = true;
            }
            return false;
        });
        const int Requests = static_cast<int>(Sim.RequestsServed());
        const std::string After = Sim.Command(Light);
        const int PollFailures = W->Failures - WalkFailures;
        const bool Reached = Pressed && After != Before;
        State.counters["walk_s"] = WalkSeconds;
        State.counters["walk_failures"] = WalkFailures;
        State.counters["poll_failures"] = PollFailures;
        State.counters["requests"] = Requests;
        State.counters["press_reached"] = Reached ? 1 : 0;
        std::printf("delay %d ms: %s after %.1f s with %d failed walks; %d s of polling: %d "
                    "requests, %d failures, state %d, the press %s (%s -> %s)\n",
                    DelayMs, Polls ? "polling" : "NO polling", WalkSeconds, WalkFailures,
                    PollSeconds, Requests, PollFailures, W->State,
                    Reached ? "reached the controller" : "was LOST", Before.c_str(), After.c_str());
        W.reset();
        Sim.Stop();
    }
}
BENCHMARK(BM_SlowController)->Arg(600)->Arg(900)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
