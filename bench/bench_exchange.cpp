// Exchange latency of the controller link: a ping round trip through the
// panel's communicator against tavix-sim running as its own process on
// loopback, beside two baselines measured in the same run and timed the same
// way:
//
//   raw UDP echo        a plain socket pair, a thread echoing datagrams of the
//                       ping frame's size: what loopback itself costs
//   plain-socket ping   the same ping frame sent to tavix-sim from a plain
//                       socket: the simulator's share without the
//                       communicator's wait loop
//
// and, after the ping, the communicator's status read, whose reply is tested
// against what the answer needs and what the link has learnt of strays before
// it ends the wait: the cost of those tests.
//
// The three kinds run in alternating blocks, so that a slow spell of the
// machine falls on all of them alike. Goal: the communicator's median under
// 1 ms and within 10 times the raw round trip.
//
//   bench_exchange [--exchanges N] [--warmup N] [--block N]
//
// Exit status 0 when both goals are met, 1 when one is missed, 2 when the
// measurement could not be made.

#include "BenchFigures.h"
#include "SimProcess.h"
#include "link/uCommunication.h"
#include "link/uKelnet.h"

#include <QCoreApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using TSteady = std::chrono::steady_clock;

constexpr double GoalMedianUs = 1000.0;
constexpr double GoalRatio = 10.0;
// A plain-socket reply that takes longer than this is counted as lost.
constexpr int PlainReplyTimeoutMs = 500;
// However the counts are chosen, the measurement ends after this long.
constexpr auto RunBound = std::chrono::seconds(120);

struct TOptions
{
    int Exchanges = 5000;
    int Warmup = 200;
    int Block = 100;
};

bool ParseCount(const char* Text, int Min, int& Value)
{
    char* End = nullptr;
    const long V = std::strtol(Text, &End, 10);
    if (End == Text || *End != '\0' || V < Min || V > 10'000'000)
        return false;
    Value = static_cast<int>(V);
    return true;
}

bool ParseOptions(int argc, char** argv, TOptions& O)
{
    for (int I = 1; I < argc; ++I) {
        const std::string Name = argv[I];
        int* Target = Name == "--exchanges" ? &O.Exchanges
                      : Name == "--warmup"  ? &O.Warmup
                      : Name == "--block"   ? &O.Block
                                            : nullptr;
        // At least 1,000 exchanges make a p99 that rests on ten samples.
        const int Min = Name == "--exchanges" ? 1000 : Name == "--block" ? 1 : 0;
        if (Target == nullptr || I + 1 >= argc || !ParseCount(argv[I + 1], Min, *Target)) {
            std::fprintf(stderr,
                         "usage: bench_exchange [--exchanges N>=1000] [--warmup N] [--block N]\n");
            return false;
        }
        ++I;
    }
    return true;
}

// A UDP socket on 127.0.0.1 with a port the system chooses.
int LoopbackSocket(sockaddr_in& Bound)
{
    const int Fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (Fd < 0)
        return -1;
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Len = sizeof A;
    if (::bind(Fd, reinterpret_cast<sockaddr*>(&A), sizeof A) != 0 ||
        ::getsockname(Fd, reinterpret_cast<sockaddr*>(&A), &Len) != 0) {
        ::close(Fd);
        return -1;
    }
    Bound = A;
    return Fd;
}

bool ConnectTo(int Fd, const std::string& Address, uint16_t Port)
{
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_port = htons(Port);
    return ::inet_pton(AF_INET, Address.c_str(), &A.sin_addr) == 1 &&
           ::connect(Fd, reinterpret_cast<sockaddr*>(&A), sizeof A) == 0;
}

// Sends one datagram on a connected socket and waits, bounded, for the next
// one to come back.
bool PlainRoundTrip(int Fd, const uint8_t* Data, size_t Size)
{
    if (::send(Fd, Data, Size, 0) != static_cast<ssize_t>(Size))
        return false;
    pollfd P = {Fd, POLLIN, 0};
    if (::poll(&P, 1, PlainReplyTimeoutMs) != 1)
        return false;
    uint8_t Reply[KelnetBufferSize];
    return ::recv(Fd, Reply, sizeof Reply, 0) > 0;
}

// Echoes every datagram back to its sender until told to stop; it looks at
// the flag at least every 50 ms.
class TEchoThread
{
public:
    bool Start()
    {
        FFd = LoopbackSocket(FAddress);
        if (FFd < 0)
            return false;
        FThread = std::thread([this] { Run(); });
        return true;
    }
    ~TEchoThread()
    {
        FStop = true;
        if (FThread.joinable())
            FThread.join();
        if (FFd >= 0)
            ::close(FFd);
    }
    uint16_t Port() const { return ntohs(FAddress.sin_port); }

private:
    void Run()
    {
        uint8_t Buf[KelnetBufferSize];
        while (!FStop) {
            pollfd P = {FFd, POLLIN, 0};
            if (::poll(&P, 1, 50) != 1)
                continue;
            sockaddr_in From{};
            socklen_t FromLen = sizeof From;
            const ssize_t N =
                ::recvfrom(FFd, Buf, sizeof Buf, 0, reinterpret_cast<sockaddr*>(&From), &FromLen);
            if (N > 0)
                ::sendto(FFd, Buf, static_cast<size_t>(N), 0,
                         reinterpret_cast<const sockaddr*>(&From), FromLen);
        }
    }

    int FFd = -1;
    sockaddr_in FAddress{};
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

struct TKind
{
    const char* Name;
    std::function<bool()> Exchange;
    std::vector<double> SamplesUs;
    int Failures = 0;
};

// One timed exchange: the clock is read just before and just after it.
void TimeOne(TKind& K, bool Record)
{
    const auto Begin = TSteady::now();
    const bool Ok = K.Exchange();
    const auto End = TSteady::now();
    if (!Record)
        return;
    if (Ok)
        K.SamplesUs.push_back(std::chrono::duration<double, std::micro>(End - Begin).count());
    else
        ++K.Failures;
}

} // namespace

int main(int argc, char** argv)
{
    TOptions Options;
    if (!ParseOptions(argc, argv, Options))
        return 2;
    // The communicator's socket reports its datagrams through the event loop.
    QCoreApplication App(argc, argv);

    TSimProcess Sim;
    if (!Sim.Start()) {
        std::fprintf(stderr, "bench_exchange: %s\n", Sim.Error().c_str());
        return 2;
    }
    TCommunicator Comm;
    if (!Comm.Open("lo")) {
        std::fprintf(stderr, "bench_exchange: cannot open the link on the loopback adapter\n");
        return 2;
    }
    Comm.TargetIP = Sim.Address();
    Comm.Port = Sim.Port();
    Comm.Nad = Sim.Station();

    // The very frame the communicator sends for a ping.
    TKelnetBuffer Ping{};
    uint16_t PingLen = 0;
    if (!BuildFrame(KelnetPanelNad, Comm.Nad, cmdPing, KelnetKindRequest, 0, Ping, PingLen,
                    Comm.PasswordSum)) {
        std::fprintf(stderr, "bench_exchange: cannot build the ping frame\n");
        return 2;
    }

    TEchoThread Echo;
    sockaddr_in Unused{};
    const int EchoClient = LoopbackSocket(Unused);
    const int SimClient = LoopbackSocket(Unused);
    if (!Echo.Start() || EchoClient < 0 || SimClient < 0 ||
        !ConnectTo(EchoClient, "127.0.0.1", Echo.Port()) ||
        !ConnectTo(SimClient, Sim.Address(), Sim.Port())) {
        std::fprintf(stderr, "bench_exchange: cannot set up the loopback sockets: %s\n",
                     std::strerror(errno));
        return 2;
    }

    std::vector<TKind> Kinds;
    Kinds.push_back(
        {"raw UDP echo", [&] { return PlainRoundTrip(EchoClient, Ping.data(), PingLen); }, {}, 0});
    Kinds.push_back({"plain-socket ping, tavix-sim",
                     [&] { return PlainRoundTrip(SimClient, Ping.data(), PingLen); },
                     {},
                     0});
    Kinds.push_back({"TCommunicator::Ping, tavix-sim", [&] { return Comm.Ping(); }, {}, 0});
    uint8_t Status1 = 0;
    uint8_t Status2 = 0;
    Kinds.push_back({"TCommunicator::ReadStatus, tavix-sim",
                     [&] { return Comm.ReadStatus(Status1, Status2); },
                     {},
                     0});

    for (int I = 0; I < Options.Warmup; ++I)
        for (TKind& K : Kinds)
            TimeOne(K, false);

    const auto Deadline = TSteady::now() + RunBound;
    bool Cut = false;
    for (int Done = 0; Done < Options.Exchanges && !Cut; Done += Options.Block) {
        const int N = std::min(Options.Block, Options.Exchanges - Done);
        for (TKind& K : Kinds)
            for (int I = 0; I < N; ++I)
                TimeOne(K, true);
        Cut = TSteady::now() > Deadline;
    }
    ::close(EchoClient);
    ::close(SimClient);
    Comm.Close();
    Sim.Stop();

    const double RawMedian = Median(Kinds[0].SamplesUs);
    std::printf("Round trips on loopback, %u-byte request frames, %d warm-up exchanges each\n\n",
                static_cast<unsigned>(PingLen), Options.Warmup);
    std::printf("%-38s %8s %8s %12s %10s %12s\n", "exchange", "count", "failed", "median us",
                "p99 us", "ratio to raw");
    for (const TKind& K : Kinds) {
        const double KindMedian = Median(K.SamplesUs);
        std::printf("%-38s %8zu %8d %12.1f %10.1f %12.2f\n", K.Name, K.SamplesUs.size(), K.Failures,
                    KindMedian, Percentile(K.SamplesUs, 0.99),
                    RawMedian > 0 ? KindMedian / RawMedian : 0.0);
    }
    std::printf("\n");
    if (Cut)
        std::printf("note: the run was cut short after %lld s\n",
                    static_cast<long long>(RunBound.count()));

    const TKind& Link = Kinds[2];
    const double LinkMedian = Median(Link.SamplesUs);
    const double Ratio = RawMedian > 0 ? LinkMedian / RawMedian : 0.0;
    const bool Measured = !Link.SamplesUs.empty() && RawMedian > 0;
    const bool FastEnough = Measured && LinkMedian < GoalMedianUs;
    const bool CloseToRaw = Measured && Ratio <= GoalRatio;
    std::printf("median under %.0f us: %.1f us: goal %s\n", GoalMedianUs, LinkMedian,
                FastEnough ? "met" : "missed");
    std::printf("within %.0f times the raw round trip: %.2f times: goal %s\n", GoalRatio, Ratio,
                CloseToRaw ? "met" : "missed");
    if (Link.Failures > 0)
        std::printf("%d communicator pings failed\n", Link.Failures);
    return FastEnough && CloseToRaw ? 0 : 1;
}
