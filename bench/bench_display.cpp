// What the room display costs the panel:
//
//   BM_UpdateDisplay     one refresh with every room variable bound, so that
//                        every painter and overlay draws; median per refresh,
//                        with the room on and with it off (the dimming layer)
//   BM_IdleDisplayCpu    the panel process against tavix-sim on loopback,
//                        polling on its real timers and refreshing the
//                        display once a second: its CPU use over
//                        QUILLORY_BENCH_IDLE_SECONDS (60 when unset) of real
//                        time, and its resident memory with every picture
//                        loaded
//
// Goals: a refresh under 1 ms median; idle polling with the display under
// 1 % of one core; resident memory under 40 MB.

#include "BenchFigures.h"
#include "SimProcess.h"
#include "panel/fMainBlack.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr double GoalRefreshMs = 1.0;
constexpr double GoalIdleCpuPercent = 1.0;
constexpr double GoalResidentMb = 40.0;
constexpr int Room = 1;

// The process's resident memory in megabytes, from the kernel's account.
double ResidentMb()
{
    std::ifstream Status("/proc/self/status");
    std::string Key;
    while (Status >> Key) {
        if (Key == "VmRSS:") {
            double Kb = 0;
            Status >> Kb;
            return Kb / 1024.0;
        }
        Status.ignore(1 << 16, '\n');
    }
    return 0;
}

// Settings in a registry of the bench's own; Values are the provisioned
// value lines.
bool WriteSettings(const QTemporaryDir& Config, const std::string& Values)
{
    ::setenv("XDG_CONFIG_HOME", Config.path().toLocal8Bit().constData(), 1);
    const QString Folder = Config.path() + "/Marnovex/Sorvane Gadgets";
    QDir().mkpath(Folder);
    QFile F(Folder + "/Quillory.reg");
    if (!F.open(QIODevice::WriteOnly))
        return false;
    const std::string Text =
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Marnovex\\Sorvane Gadgets\\Quillory]\r\n" +
        Values + "\r\n";
    F.write(Text.data(), static_cast<qint64>(Text.size()));
    return true;
}

// A value for each position that makes its painter draw: times within the
// day, temperatures in tenths, switches on.
TVariant BusyValue(int Position)
{
    switch (Position) {
    case gvDaymin:
        return TVariant(static_cast<int32_t>(14 * 60 + 35));
    case gvWorkBeg:
        return TVariant(static_cast<int32_t>(8 * 60));
    case gvWorkEnd:
        return TVariant(static_cast<int32_t>(17 * 60));
    case gvWaterTemperature:
        return TVariant(static_cast<int32_t>(452));
    case gvOutdoorTemperature:
        return TVariant(static_cast<int32_t>(-35));
    case gvOutdoorHumidity:
        return TVariant(static_cast<int32_t>(64));
    case gvOutdoorLightness:
        return TVariant(static_cast<int32_t>(870));
    case gvBioOffset:
        return TVariant(static_cast<int32_t>(-10));
    case gvPresenceTime:
    case gvFanMaxTime:
        return TVariant(static_cast<int32_t>(900));
    case gvPresenceElapsed:
    case gvFanMaxElapsed:
        return TVariant(static_cast<int32_t>(275));
    case gvFanSpeed:
        return TVariant(static_cast<int32_t>(2));
    case gvFanLimit:
        return TVariant(static_cast<int32_t>(3));
    case gvHvacMode:
        return TVariant(static_cast<int32_t>(1));
    case gvRoomTemperature:
        return TVariant(static_cast<int32_t>(216));
    case gvSetpoint:
        return TVariant(static_cast<int32_t>(220));
    default:
        return TVariant(static_cast<int32_t>(1));
    }
}

void BM_UpdateDisplay(benchmark::State& State)
{
    QTemporaryDir Config;
    if (!Config.isValid() ||
        !WriteSettings(Config, "\"UserName\"=\"Bench\"\r\n\"RoomIndex\"=dword:00000001\r\n"
                               "\"TavixNad\"=dword:00000001\r\n\"Password\"=\"secret\"\r\n"
                               "\"LightCount\"=dword:00000004\r\n")) {
        State.SkipWithError("cannot write the settings");
        return;
    }
    const bool RoomOff = State.range(0) != 0;
    auto W = TfmMainBlack::New();
    W->Show();
    W->State = csPolling;
    for (int P = 0; P < W->GadgetVars->Count(); ++P) {
        TGadgetVar* G = W->GadgetVars->Items(P);
        TVariant Value = BusyValue(P);
        if (P == gvRoomEnable)
            Value = TVariant(static_cast<int32_t>(RoomOff ? 0 : 1));
        auto Var = std::make_unique<TTavixVar>(G->Name, 0x100 + 8 * P, 4, 8, 0, scopeGlobal,
                                               typeLong, "", Value);
        G->Bind(Var.get());
        W->AllocationVars->Add(std::move(Var));
    }

    std::vector<double> Ms;
    int32_t Tenths = 200;
    for (auto _ : State) {
        // A new whole degree every tenth refresh renews the tray icon too,
        // as a drifting room does.
        Tenths = Tenths >= 260 ? 200 : Tenths + 1;
        W->GadgetVars->Items(gvRoomTemperature)->BoundVar->Value = TVariant(Tenths);
        const auto Begin = std::chrono::steady_clock::now();
        W->UpdateDisplay();
        const auto End = std::chrono::steady_clock::now();
        const double D = std::chrono::duration<double, std::milli>(End - Begin).count();
        Ms.push_back(D);
        State.SetIterationTime(D / 1000.0);
    }
    const double MedianMs = Median(Ms);
    State.counters["median_ms"] = MedianMs;
    State.counters["goal_met"] = MedianMs < GoalRefreshMs ? 1 : 0;
    std::printf("display refresh, room %s: median %.3f ms over %zu refreshes (goal < %.1f ms)\n",
                RoomOff ? "off" : "on", MedianMs, Ms.size(), GoalRefreshMs);
}
BENCHMARK(BM_UpdateDisplay)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(RefreshCount());

void BM_IdleDisplayCpu(benchmark::State& State)
{
    int Seconds = 60;
    if (const char* S = std::getenv("QUILLORY_BENCH_IDLE_SECONDS"))
        Seconds = std::max(1, std::atoi(S));
    TSimProcess Sim;
    QTemporaryDir Config;
    if (!Config.isValid() || !Sim.Start()) {
        State.SkipWithError(("tavix-sim did not start: " + Sim.Error()).c_str());
        return;
    }
    Sim.Command("password secret");
    char Values[512];
    std::snprintf(Values, sizeof Values,
                  "\"UserName\"=\"Bench\"\r\n\"RoomIndex\"=dword:%08x\r\n"
                  "\"TavixNad\"=dword:%08x\r\n\"Password\"=\"secret\"\r\n"
                  "\"LightCount\"=dword:00000004\r\n"
                  "\"TavixStaticIP\"=\"127.0.0.1:%u\"\r\n\"EthernetAdapterID\"=\"lo\"\r\n",
                  Room, Sim.Station(), Sim.Port());
    if (!WriteSettings(Config, Values)) {
        State.SkipWithError("cannot write the settings");
        return;
    }
    auto W = TfmMainBlack::New();
    W->Show();
    // The walk's own pause and steps on the real clock.
    QDeadlineTimer Deadline(15000);
    while (W->State != 10 && !Deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (W->State != 10) {
        State.SkipWithError("the panel did not reach polling");
        return;
    }
    Sim.Command("log clear");
    double CpuPercent = 0;
    for (auto _ : State) {
        QElapsedTimer Wall;
        const double CpuBefore = CpuSeconds();
        Wall.start();
        QTimer::singleShot(Seconds * 1000, Qt::PreciseTimer, [] { QCoreApplication::quit(); });
        QCoreApplication::exec();
        const double WallSeconds = Wall.nsecsElapsed() / 1e9;
        CpuPercent = 100.0 * (CpuSeconds() - CpuBefore) / WallSeconds;
        State.SetIterationTime(WallSeconds);
    }
    if (W->State != 10) {
        State.SkipWithError("polling stopped during the run");
        return;
    }
    const double Mb = ResidentMb();
    // Every step reads once and refreshes the display once.
    const std::string Log = Sim.Command("log");
    const long Refreshes = Log.rfind("ok ", 0) == 0 ? std::atol(Log.c_str() + 3) : -1;
    State.counters["refreshes"] = static_cast<double>(Refreshes);
    State.counters["cpu_percent"] = CpuPercent;
    State.counters["resident_mb"] = Mb;
    State.counters["goal_met"] = CpuPercent < GoalIdleCpuPercent && Mb < GoalResidentMb ? 1 : 0;
    std::printf("idle polling with the display: %.3f %% of one core over %d s, %ld reads "
                "and refreshes (goal < %.1f %%); resident %.1f MB with every picture loaded "
                "(goal < %.0f MB)\n",
                CpuPercent, Seconds, Refreshes, GoalIdleCpuPercent, Mb, GoalResidentMb);
    W.reset();
    Sim.Stop();
}
BENCHMARK(BM_IdleDisplayCpu)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    App.setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
