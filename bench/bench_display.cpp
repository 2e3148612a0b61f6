// What the room display costs the panel:
//
//   BM_UpdateDisplay     one refresh with every room variable bound, so that
//                        every painter and overlay draws; median per refresh,
//                        with the room on and with it off (the dimming layer);
//                        the room's temperature moves a tenth each refresh
//   BM_IdleDisplayCpu    the black program, polling on its real timers and
//                        refreshing the display once a second, side by side
//                        with the minimal Qt panel of bench/minimal (a
//                        638 x 469 frameless window repainted from a picture
//                        once a second, one UDP round trip a second): both on
//                        one X server of their own against one tavix-sim,
//                        over the same QUILLORY_BENCH_IDLE_SECONDS (60 when
//                        unset) of real time, in a room that has settled;
//                        the CPU use and the resident memory of each and
//                        their ratios
//
// Goals: a refresh under 0.3 ms median, room on and off; the panel's idle
// CPU at most the minimal panel's and its resident memory within 1.1 times.

#include "BenchFigures.h"
#include "SimProcess.h"
#include "TestRegistry.h"
#include "XServer.h"
#include "link/hCommunication.h"
#include "link/uKelnet.h"
#include "panel/fMainBlack.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double GoalRefreshMs = 0.3;
constexpr double GoalCpuRatio = 1.0;
constexpr double GoalMemoryRatio = 1.1;
constexpr int Room = 1;

// Settings in a registry of the bench's own; Values are the provisioned
// value lines.
bool WriteSettings(const QTemporaryDir& Config, const std::string& Values)
{
    ::setenv("XDG_CONFIG_HOME", Config.path().toLocal8Bit().constData(), 1);
    return WriteRegistryFile(Config.path().toStdString(), RegistryText(Values));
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
    if (!Config.isValid() || !WriteSettings(Config, ProvisionedValues(1, 1))) {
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
    KeepPicture(W->CoolForm1->Picture().Image(), RoomOff ? "black-room-off" : "black-room-on");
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

// A child process's CPU time so far, the sum of what the kernel counts to the
// nanosecond for each of its threads, and its resident memory; false once it
// is gone. A thread that ends takes its own time along, so the programs'
// long-lived threads are what is measured (the clock ticks of /proc/PID/stat
// would keep it, at 10 ms a tick: too coarse for a program that uses some
// 50 ms a minute).
bool ProcessFigures(qint64 Pid, double& CpuSeconds, double& ResidentMb)
{
    const std::string Proc = "/proc/" + std::to_string(Pid);
    QDir Tasks(QString::fromStdString(Proc + "/task"));
    const QStringList Threads = Tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (Threads.isEmpty())
        return false;
    CpuSeconds = 0;
    for (const QString& T : Threads) {
        std::ifstream Sched(Proc + "/task/" + T.toStdString() + "/schedstat");
        double Ns = 0;
        if (Sched >> Ns)
            CpuSeconds += Ns / 1e9;
    }
    ResidentMb = 0;
    std::ifstream Status(Proc + "/status");
    std::string Key;
    while (Status >> Key) {
        if (Key == "VmRSS:") {
            double Kb = 0;
            Status >> Kb;
            ResidentMb = Kb / 1024.0;
            return true;
        }
        Status.ignore(1 << 16, '\n');
    }
    return false;
}

// True once the simulator's last three requests are reads of values, a
// second apart: the panel is past its check list and polls.
bool Polling(TSimProcess& Sim)
{
    std::istringstream Log(Sim.Command("log"));
    std::vector<std::string> Entries(std::istream_iterator<std::string>(Log), {});
    if (Entries.size() < 5 || Entries[0] != "ok")
        return false;
    for (size_t I = Entries.size() - 3; I < Entries.size(); ++I)
        if (Entries[I].find(":33@") == std::string::npos)
            return false;
    return true;
}

void Stop(QProcess& P)
{
    P.terminate();
    if (!P.waitForFinished(5000)) {
        P.kill();
        P.waitForFinished(5000);
    }
}

void BM_IdleDisplayCpu(benchmark::State& State)
{
    int Seconds = 60;
    if (const char* S = std::getenv("QUILLORY_BENCH_IDLE_SECONDS"))
        Seconds = std::max(1, std::atoi(S));
    // Both on one X server of their own, against one simulator.
    TXServer X;
    if (!X.Start()) {
        State.SkipWithError(("no X server: " + X.Error()).c_str());
        return;
    }
    TSimProcess Sim;
    QTemporaryDir Config;
    if (!Config.isValid() || !Sim.Start()) {
        State.SkipWithError(("tavix-sim did not start: " + Sim.Error()).c_str());
        return;
    }
    Sim.SetPassword();
    if (!WriteSettings(Config, SimulatorValues(Sim, Room))) {
        State.SkipWithError("cannot write the settings");
        return;
    }
    // The very frame the panel's link sends for a ping, for the baseline's
    // round trip.
    TKelnetBuffer Ping{};
    uint16_t PingLen = 0;
    if (!BuildFrame(KelnetPanelNad, Sim.Station(), cmdPing, KelnetKindRequest, 0, Ping, PingLen,
                    0)) {
        State.SkipWithError("cannot build the ping frame");
        return;
    }

    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert("DISPLAY", X.Display());
    Env.insert("QT_QPA_PLATFORM", "xcb");
    Env.insert("XDG_CONFIG_HOME", Config.path());
    QProcess Panel, Minimal;
    for (QProcess* P : {&Panel, &Minimal}) {
        P->setProcessEnvironment(Env);
        P->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        P->setStandardOutputFile(QProcess::nullDevice());
    }
    Panel.start(QUILLORY_BLACK_PROGRAM, {});
    QDeadlineTimer Deadline(30000);
    bool Ready = Panel.waitForStarted(10000);
    while (Ready && !Polling(Sim) && !Deadline.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Ready = Ready && !Deadline.hasExpired();
    Minimal.start(QUILLORY_MINIMAL_PANEL,
                  {QString::fromStdString(Sim.Address()), QString::number(Sim.Port()),
                   QByteArray(reinterpret_cast<const char*>(Ping.data()), PingLen).toHex()});
    Ready = Ready && Minimal.waitForStarted(10000);
    if (!Ready) {
        Stop(Minimal);
        Stop(Panel);
        State.SkipWithError("the panel did not reach polling, or the baseline did not start");
        return;
    }
    // The baseline's start is over before the measure begins. The room then
    // settles as an idle one is: twenty minutes of the room program run at
    // once, so that the presence hold the panel's start reported runs out
    // and the heating water has reached its temperature; from then on only
    // the clock moves, once a minute.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    Sim.Command("tick 1200");
    Sim.Command("log clear");

    double PanelCpu = 0, PanelMb = 0, MinimalCpu = 0, MinimalMb = 0;
    bool Alive = true;
    for (auto _ : State) {
        double PanelBefore = 0, MinimalBefore = 0;
        Alive = ProcessFigures(Panel.processId(), PanelBefore, PanelMb) &&
                ProcessFigures(Minimal.processId(), MinimalBefore, MinimalMb);
        QElapsedTimer Wall;
        Wall.start();
        std::this_thread::sleep_for(std::chrono::seconds(Seconds));
        Alive = Alive && ProcessFigures(Panel.processId(), PanelCpu, PanelMb) &&
                ProcessFigures(Minimal.processId(), MinimalCpu, MinimalMb);
        const double WallSeconds = Wall.nsecsElapsed() / 1e9;
        PanelCpu = 100.0 * (PanelCpu - PanelBefore) / WallSeconds;
        MinimalCpu = 100.0 * (MinimalCpu - MinimalBefore) / WallSeconds;
        State.SetIterationTime(WallSeconds);
    }
    const std::string Log = Sim.Command("log");
    const long Requests = Log.rfind("ok ", 0) == 0 ? std::atol(Log.c_str() + 3) : -1;
    Stop(Minimal);
    Stop(Panel);
    Sim.Stop();
    if (!Alive || MinimalCpu <= 0 || MinimalMb <= 0) {
        State.SkipWithError("a program ended during the run");
        return;
    }
    const double CpuRatio = PanelCpu / MinimalCpu;
    const double MemoryRatio = PanelMb / MinimalMb;
    State.counters["panel_cpu_percent"] = PanelCpu;
    State.counters["minimal_cpu_percent"] = MinimalCpu;
    State.counters["cpu_ratio"] = CpuRatio;
    State.counters["panel_resident_mb"] = PanelMb;
    State.counters["minimal_resident_mb"] = MinimalMb;
    State.counters["memory_ratio"] = MemoryRatio;
    State.counters["requests"] = static_cast<double>(Requests);
    State.counters["goal_met"] = CpuRatio <= GoalCpuRatio && MemoryRatio <= GoalMemoryRatio;
    std::printf("idle polling over %d s, one X display, one tavix-sim (%ld requests of both):\n"
                "  the panel            %.3f %% of one core, resident %.1f MB\n"
                "  the minimal Qt panel %.3f %% of one core, resident %.1f MB\n"
                "  ratio                CPU %.2f x (goal <= %.1f), memory %.2f x (goal <= %.1f)\n",
                Seconds, Requests, PanelCpu, PanelMb, MinimalCpu, MinimalMb, CpuRatio, GoalCpuRatio,
                MemoryRatio, GoalMemoryRatio);
}
BENCHMARK(BM_IdleDisplayCpu)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
