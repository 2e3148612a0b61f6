// Throughput of tavix-sim: read-values requests of a full address table (101
// of the room program's variables, grouped by width as the panel groups
// them) from several clients at once, each a thread with its own plain UDP
// socket that keeps a window of requests outstanding and sends a new one for
// every reply. The run is bounded in time and in requests sent. Goal: at
// least 20,000 replies per second.
//
//   bench_sim_throughput [--clients N] [--window N] [--seconds S] [--max-requests N]
//
// Exit status 0 when the goal is met, 1 when it is missed, 2 when the
// measurement could not be made.

#include "AllocationDownload.h"
#include "SimProcess.h"
#include "link/uCommunication.h"
#include "link/uKelnet.h"
#include "link/uTavixVars.h"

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
#include <string>
#include <thread>
#include <vector>

namespace {

using TSteady = std::chrono::steady_clock;

constexpr double GoalPerSecond = 20000.0;
// Requests of a window that bring no reply within this time count as lost,
// and the window is filled again.
constexpr int LostAfterMs = 200;
// After the sending time is over, the replies still on their way are awaited
// this long at most.
constexpr int DrainMs = 200;

struct TOptions
{
    int Clients = 4;
    int Window = 8;
    int Seconds = 5;
    long long MaxRequests = 10'000'000;
};

bool ParseNumber(const char* Text, long long Min, long long Max, long long& Value)
{
    char* End = nullptr;
    const long long V = std::strtoll(Text, &End, 10);
    if (End == Text || *End != '\0' || V < Min || V > Max)
        return false;
    Value = V;
    return true;
}

bool ParseOptions(int argc, char** argv, TOptions& O)
{
    struct TOption
    {
        const char* Name;
        long long Min;
        long long Max;
    };
    const TOption Table[] = {{"--clients", 1, 64},
                             {"--window", 1, 256},
                             {"--seconds", 1, 60},
                             {"--max-requests", 1, 1'000'000'000}};
    for (int I = 1; I < argc; I += 2) {
        const std::string Name = argv[I];
        const TOption* Found = nullptr;
        for (const TOption& T : Table)
            if (Name == T.Name)
                Found = &T;
        long long Value = 0;
        if (Found == nullptr || I + 1 >= argc ||
            !ParseNumber(argv[I + 1], Found->Min, Found->Max, Value)) {
            std::fprintf(stderr, "usage: bench_sim_throughput [--clients N] [--window N] "
                                 "[--seconds S] [--max-requests N]\n");
            return false;
        }
        if (Name == "--clients")
            O.Clients = static_cast<int>(Value);
        else if (Name == "--window")
            O.Window = static_cast<int>(Value);
        else if (Name == "--seconds")
            O.Seconds = static_cast<int>(Value);
        else
            O.MaxRequests = Value;
    }
    return true;
}

void Put16(uint8_t* P, uint32_t V)
{
    P[0] = static_cast<uint8_t>(V);
    P[1] = static_cast<uint8_t>(V >> 8);
}

uint16_t Get16(const uint8_t* P)
{
    return static_cast<uint16_t>(P[0] | (P[1] << 8));
}

// A full read-values request: the exchangeable variables of the list taken in
// list order (again from the first when the list has fewer than a table
// holds), then grouped by width, bytes first, as the panel sends them.
struct TRequest
{
    TKelnetBuffer Frame{};
    uint16_t Length = 0;
    int N1 = 0;
    int N2 = 0;
    int N4 = 0;
    int ReplyLength() const { return 16 + N1 + 2 * N2 + 4 * N4; }
};

bool BuildReadValues(const TTavixVarList& List, int32_t Nad, TRequest& R)
{
    std::vector<const TTavixVar*> Usable;
    for (int I = 0; I < List.Count(); ++I) {
        const uint8_t T = List.Items(I)->Type;
        if (T == typeBit || T == typeWord || T == typeInt || T == typeLong || T == typeReal)
            Usable.push_back(List.Items(I));
    }
    if (Usable.empty())
        return false;
    std::vector<const TTavixVar*> Chosen;
    for (size_t I = 0; Chosen.size() < static_cast<size_t>(KelnetMaxValueAddresses); ++I)
        Chosen.push_back(Usable[I % Usable.size()]);
    auto Width = [](const TTavixVar* V) {
        return V->Type == typeBit ? 1 : V->Type == typeWord || V->Type == typeInt ? 2 : 4;
    };
    std::stable_sort(Chosen.begin(), Chosen.end(),
                     [&](const TTavixVar* A, const TTavixVar* B) { return Width(A) < Width(B); });
    for (const TTavixVar* V : Chosen)
        (Width(V) == 1 ? R.N1 : Width(V) == 2 ? R.N2 : R.N4)++;

    //   offset  size  field
    //   0       2     N1, byte addresses
    //   2       2     N2, word addresses
    //   4       2     N4, double-word addresses
    //   6       2A    the addresses, byte group first
    uint8_t* D = R.Frame.data();
    Put16(D, static_cast<uint32_t>(R.N1));
    Put16(D + 2, static_cast<uint32_t>(R.N2));
    Put16(D + 4, static_cast<uint32_t>(R.N4));
    for (size_t I = 0; I < Chosen.size(); ++I)
        Put16(D + 6 + 2 * I, static_cast<uint32_t>(Chosen[I]->GetAddress()));
    R.Length = static_cast<uint16_t>(6 + 2 * Chosen.size());
    return BuildFrame(KelnetPanelNad, Nad, cmdReadValues, KelnetKindRequest, 0, R.Frame, R.Length,
                      0);
}

// A reply counts when it is a whole reply frame of the expected length whose
// checksum holds.
bool GoodReply(const uint8_t* B, ssize_t N, const TRequest& R)
{
    if (N != R.ReplyLength() || B[0] != 0xAA || B[1] != 0x55 || B[12] != KelnetKindReply)
        return false;
    const int L = Get16(B + 2);
    return L + 14 == N && Get16(B + L + 12) == CalcFrameChecksum(B, L + 12, 0);
}

struct TClientResult
{
    long long Sent = 0;
    long long Replies = 0;
    long long Bad = 0;
    long long Lost = 0;
    TSteady::time_point LastReply{};
    std::string Error;
};

class TClient
{
public:
    TClient(const TRequest& Request, const sockaddr_in& To, int Window)
        : FRequest(Request), FTo(To), FWindow(Window)
    {
    }

    // Sends until SendUntil or until Budget runs out, then awaits the
    // outstanding replies for a bounded time.
    void Run(TSteady::time_point SendUntil, std::atomic<long long>& Budget, TClientResult& R)
    {
        const int Fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (Fd < 0 || ::connect(Fd, reinterpret_cast<const sockaddr*>(&FTo), sizeof FTo) != 0) {
            R.Error = std::string("socket: ") + std::strerror(errno);
            if (Fd >= 0)
                ::close(Fd);
            return;
        }
        int Outstanding = 0;
        bool Sending = true;
        TSteady::time_point DrainUntil{};
        uint8_t Buf[KelnetBufferSize];
        for (;;) {
            const auto Now = TSteady::now();
            if (Sending && (Now >= SendUntil || Budget.load(std::memory_order_relaxed) <= 0)) {
                Sending = false;
                DrainUntil = Now + std::chrono::milliseconds(DrainMs);
            }
            if (!Sending && (Outstanding == 0 || Now >= DrainUntil))
                break;
            while (Sending && Outstanding < FWindow &&
                   Budget.fetch_sub(1, std::memory_order_relaxed) > 0) {
                if (::send(Fd, FRequest.Frame.data(), FRequest.Length, 0) != FRequest.Length) {
                    R.Error = std::string("send: ") + std::strerror(errno);
                    break;
                }
                ++R.Sent;
                ++Outstanding;
            }
            if (!R.Error.empty())
                break;
            const auto Limit = Sending ? SendUntil : DrainUntil;
            const auto LeftMs =
                std::chrono::duration_cast<std::chrono::milliseconds>(Limit - Now).count();
            pollfd P = {Fd, POLLIN, 0};
            const int Ready =
                ::poll(&P, 1, static_cast<int>(std::clamp<long long>(LeftMs + 1, 1, LostAfterMs)));
            if (Ready == 0 && LeftMs >= LostAfterMs) {
                R.Lost += Outstanding;
                Outstanding = 0;
                continue;
            }
            for (;;) {
                const ssize_t N = ::recv(Fd, Buf, sizeof Buf, MSG_DONTWAIT);
                if (N < 0)
                    break;
                if (GoodReply(Buf, N, FRequest)) {
                    ++R.Replies;
                    R.LastReply = TSteady::now();
                } else {
                    ++R.Bad;
                }
                // A reply written off as lost may still come; it does not
                // open the window further.
                if (Outstanding > 0)
                    --Outstanding;
            }
        }
        R.Lost += Outstanding;
        ::close(Fd);
    }

private:
    const TRequest& FRequest;
    sockaddr_in FTo;
    int FWindow;
};

} // namespace

int main(int argc, char** argv)
{
    TOptions Options;
    if (!ParseOptions(argc, argv, Options))
        return 2;
    // The download goes through the communicator, whose socket reports its
    // datagrams through the event loop.
    QCoreApplication App(argc, argv);

    TSimProcess Sim;
    if (!Sim.Start()) {
        std::fprintf(stderr, "bench_sim_throughput: %s\n", Sim.Error().c_str());
        return 2;
    }
    TRequest Request;
    {
        TCommunicator Comm;
        if (!Comm.Open("lo")) {
            std::fprintf(stderr, "bench_sim_throughput: cannot open the link on loopback\n");
            return 2;
        }
        Comm.TargetIP = Sim.Address();
        Comm.Port = Sim.Port();
        Comm.Nad = Sim.Station();
        TTavixVarList List;
        if (const std::string Error = DownloadAllocation(Comm, List); !Error.empty()) {
            std::fprintf(stderr, "bench_sim_throughput: %s\n", Error.c_str());
            return 2;
        }
        if (!BuildReadValues(List, Comm.Nad, Request)) {
            std::fprintf(stderr, "bench_sim_throughput: no exchangeable variable in the list\n");
            return 2;
        }
    }

    sockaddr_in To{};
    To.sin_family = AF_INET;
    To.sin_port = htons(Sim.Port());
    if (::inet_pton(AF_INET, Sim.Address().c_str(), &To.sin_addr) != 1) {
        std::fprintf(stderr, "bench_sim_throughput: bad address %s\n", Sim.Address().c_str());
        return 2;
    }
    const long long ServedBefore = Sim.RequestsServed();

    std::atomic<long long> Budget{Options.MaxRequests};
    std::vector<TClientResult> Results(static_cast<size_t>(Options.Clients));
    std::vector<std::thread> Threads;
    const auto Start = TSteady::now();
    const auto SendUntil = Start + std::chrono::seconds(Options.Seconds);
    for (int I = 0; I < Options.Clients; ++I)
        Threads.emplace_back([&, I] {
            TClient(Request, To, Options.Window)
                .Run(SendUntil, Budget, Results[static_cast<size_t>(I)]);
        });
    for (std::thread& T : Threads)
        T.join();

    TClientResult Total;
    Total.LastReply = Start;
    for (const TClientResult& R : Results) {
        Total.Sent += R.Sent;
        Total.Replies += R.Replies;
        Total.Bad += R.Bad;
        Total.Lost += R.Lost;
        Total.LastReply = std::max(Total.LastReply, R.LastReply);
        if (Total.Error.empty())
            Total.Error = R.Error;
    }
    const long long ServedAfter = Sim.RequestsServed();
    Sim.Stop();

    const double Seconds = std::chrono::duration<double>(Total.LastReply - Start).count();
    const double PerSecond = Seconds > 0 ? static_cast<double>(Total.Replies) / Seconds : 0.0;
    std::printf("tavix-sim read-values throughput on loopback: %d clients, window %d each, "
                "%d s\n",
                Options.Clients, Options.Window, Options.Seconds);
    std::printf("request: %d addresses (%d bytes, %d words, %d double words), %u-byte frame, "
                "%d-byte reply\n\n",
                Request.N1 + Request.N2 + Request.N4, Request.N1, Request.N2, Request.N4,
                static_cast<unsigned>(Request.Length), Request.ReplyLength());
    std::printf("%-28s %12lld\n", "requests sent", Total.Sent);
    if (ServedBefore >= 0 && ServedAfter >= 0)
        std::printf("%-28s %12lld\n", "requests served by the sim", ServedAfter - ServedBefore);
    std::printf("%-28s %12lld\n", "replies received", Total.Replies);
    std::printf("%-28s %12lld\n", "bad replies", Total.Bad);
    std::printf("%-28s %12lld\n", "requests lost", Total.Lost);
    std::printf("%-28s %12.3f\n", "seconds to the last reply", Seconds);
    std::printf("%-28s %12.0f\n\n", "replies per second", PerSecond);
    if (!Total.Error.empty())
        std::printf("client error: %s\n", Total.Error.c_str());
    const bool Met = Total.Error.empty() && PerSecond >= GoalPerSecond;
    std::printf("at least %.0f replies per second: goal %s\n", GoalPerSecond,
                Met ? "met" : "missed");
    return Met ? 0 : 1;
}
