#include "controller/uTavixServer.h"

#include "link/hCommunication.h"
#include "platform/core/Clock.h"
#include "platform/core/SysUtils.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Bursts from several panels queue up while one pass serves them; a deep
// receive buffer keeps them from being lost in between.
constexpr int SocketBufferBytes = 1 << 20;
// A pass serves at most this many requests before it looks at its other
// inputs again, so that a flood cannot starve the control channel or the tick.
constexpr int MaxRequestsPerPass = 4096;

std::string SystemError(const std::string& What)
{
    return What + ": " + std::strerror(errno);
}

int BoundSocket(const std::string& Address, uint16_t Port, std::string& Error)
{
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_port = htons(Port);
    if (inet_pton(AF_INET, Address.c_str(), &A.sin_addr) != 1) {
        Error = "not a dotted IPv4 address: " + Address;
        return -1;
    }
    const int Fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (Fd < 0) {
        Error = SystemError("socket");
        return -1;
    }
    ::setsockopt(Fd, SOL_SOCKET, SO_RCVBUF, &SocketBufferBytes, sizeof SocketBufferBytes);
    ::setsockopt(Fd, SOL_SOCKET, SO_SNDBUF, &SocketBufferBytes, sizeof SocketBufferBytes);
    if (::bind(Fd, reinterpret_cast<const sockaddr*>(&A), sizeof A) != 0) {
        Error = SystemError("bind " + Address + ":" + std::to_string(Port));
        ::close(Fd);
        return -1;
    }
    return Fd;
}

// True when tick A comes before tick B.
bool Before(uint32_t A, uint32_t B)
{
    return TickDiff(A, B) < 0;
}

} // namespace

TTavixServer::TTavixServer(TTavixController* Controller) : FController(Controller) {}

TTavixServer::~TTavixServer()
{
    if (FFd >= 0)
        ::close(FFd);
    if (FOtherFd >= 0)
        ::close(FOtherFd);
}

void TTavixServer::Open(const std::string& Address, uint16_t Port)
{
    std::string Error;
    const int Fd = BoundSocket(Address, Port, Error);
    if (Fd < 0)
        throw Exception(Error);
    if (FFd >= 0)
        ::close(FFd);
    FFd = Fd;
}

bool TTavixServer::OpenOtherSender(const std::string& Address, std::string& Error)
{
    const int Fd = BoundSocket(Address, 0, Error);
    if (Fd < 0)
        return false;
    if (FOtherFd >= 0)
        ::close(FOtherFd);
    FOtherFd = Fd;
    return true;
}

std::string TTavixServer::LocalAddress() const
{
    sockaddr_in A{};
    socklen_t Len = sizeof A;
    if (FFd < 0 || ::getsockname(FFd, reinterpret_cast<sockaddr*>(&A), &Len) != 0)
        return {};
    char Text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &A.sin_addr, Text, sizeof Text);
    return Text;
}

uint16_t TTavixServer::LocalPort() const
{
    sockaddr_in A{};
    socklen_t Len = sizeof A;
    if (FFd < 0 || ::getsockname(FFd, reinterpret_cast<sockaddr*>(&A), &Len) != 0)
        return 0;
    return ntohs(A.sin_port);
}

void TTavixServer::RunOnce(uint32_t MaxWaitMs, std::span<pollfd> Extra)
{
    uint32_t Now = GetTickCount();
    FController->Tick(Now);
    SendDue(Now);

    uint32_t Wait = std::min({MaxWaitMs, FController->MsToNextTick(Now), SendUnsolicited(Now)});
    if (!FPending.empty())
        Wait = std::min(Wait, Before(Now, FPending.front().Due) ? FPending.front().Due - Now : 0);

    // The request socket first, then the caller's descriptors.
    pollfd Fds[8];
    const size_t NExtra = std::min(Extra.size(), std::size(Fds) - 1);
    Fds[0] = {FFd, POLLIN, 0};
    for (size_t I = 0; I < NExtra; ++I)
        Fds[1 + I] = {Extra[I].fd, Extra[I].events, 0};
    const int N = ::poll(Fds, 1 + NExtra, static_cast<int>(Wait));
    for (size_t I = 0; I < NExtra; ++I)
        Extra[I].revents = N > 0 ? Fds[1 + I].revents : 0;
    if (N > 0 && (Fds[0].revents & POLLIN))
        ReceiveAll();

    Now = GetTickCount();
    FController->Tick(Now);
    SendDue(Now);
    SendUnsolicited(Now);
}

uint32_t TTavixServer::SendUnsolicited(uint32_t NowMs)
{
    const TFaultSwitches& F = FController->Faults();
    const uint32_t Every[2] = {F.UnsolicitedMs, F.UnparsableMs};
    uint32_t Next = UINT32_MAX;
    for (int Kind = 0; Kind < 2; ++Kind) {
        // A new period counts from now, not from a due time long past.
        if (Every[Kind] != FUnsolicitedEvery[Kind]) {
            FUnsolicitedEvery[Kind] = Every[Kind];
            FUnsolicitedDue[Kind] = NowMs + Every[Kind];
        }
        if (Every[Kind] == 0)
            continue;
        if (!Before(NowMs, FUnsolicitedDue[Kind])) {
            if (FAsked) {
                TReplyPlan Plan;
                FController->UnsolicitedFrame(Kind == 0, Plan);
                Send(Plan.Data(), Plan.Length, 0, 1, false, FLastAsker);
            }
            FUnsolicitedDue[Kind] = NowMs + Every[Kind];
        }
        Next = std::min(Next, FUnsolicitedDue[Kind] - NowMs);
    }
    return Next;
}

void TTavixServer::ReceiveAll()
{
    if (FFd < 0)
        return;
    // One buffer beyond the largest request: a datagram that does not fit is
    // no request and is dropped whole, which MSG_TRUNC tells apart.
    uint8_t Buf[KelnetDatagramBufferSize];
    for (int I = 0; I < MaxRequestsPerPass; ++I) {
        sockaddr_in From{};
        socklen_t FromLen = sizeof From;
        const ssize_t N = ::recvfrom(FFd, Buf, sizeof Buf, MSG_TRUNC,
                                     reinterpret_cast<sockaddr*>(&From), &FromLen);
        if (N < 0) {
            if (errno == EINTR)
                continue;
            return; // nothing more waiting, or an error the next pass sees again
        }
        if (static_cast<size_t>(N) > sizeof Buf || From.sin_family != AF_INET)
            continue;
        FLastAsker = From;
        FAsked = true;
        if (!FController->HandleDatagram(Buf, static_cast<size_t>(N), FPlan))
            continue;
        if (FPlan.DelayMs > 0)
            Queue(FPlan, From, GetTickCount());
        else
            Send(FPlan.Data(), FPlan.Length, FPlan.SplitAt, FPlan.Copies, FPlan.FromOtherSender,
                 From);
    }
}

void TTavixServer::Queue(const TReplyPlan& Plan, const sockaddr_in& To, uint32_t NowMs)
{
    if (FPending.size() >= MaxPendingReplies)
        return;
    TPending P;
    P.Due = NowMs + Plan.DelayMs;
    P.To = To;
    P.Bytes.assign(Plan.Data(), Plan.Data() + Plan.Length);
    P.SplitAt = Plan.SplitAt;
    P.Copies = Plan.Copies;
    P.FromOtherSender = Plan.FromOtherSender;
    // The delay may change between requests, so keep the queue in due order.
    const auto At =
        std::upper_bound(FPending.begin(), FPending.end(), P.Due,
                         [](uint32_t Due, const TPending& Q) { return Before(Due, Q.Due); });
    FPending.insert(At, std::move(P));
}

void TTavixServer::SendDue(uint32_t NowMs)
{
    while (!FPending.empty() && !Before(NowMs, FPending.front().Due)) {
        const TPending P = std::move(FPending.front());
        FPending.pop_front();
        Send(P.Bytes.data(), static_cast<int>(P.Bytes.size()), P.SplitAt, P.Copies,
             P.FromOtherSender, P.To);
    }
}

void TTavixServer::Send(const uint8_t* Bytes, int Length, int SplitAt, int Copies,
                        bool FromOtherSender, const sockaddr_in& To)
{
    // Without the second socket an other-sender reply is lost rather than
    // sent from the right address, which would hide the fault under test.
    const int Fd = FromOtherSender ? FOtherFd : FFd;
    if (Fd < 0)
        return;
    const auto* Addr = reinterpret_cast<const sockaddr*>(&To);
    // A full send buffer loses the reply, as a lost datagram on a network
    // would; the panel's retry covers it.
    for (int Copy = 0; Copy < Copies; ++Copy) {
        if (SplitAt > 0 && SplitAt < Length) {
            ::sendto(Fd, Bytes, static_cast<size_t>(SplitAt), 0, Addr, sizeof To);
            ::sendto(Fd, Bytes + SplitAt, static_cast<size_t>(Length - SplitAt), 0, Addr,
                     sizeof To);
        } else {
            ::sendto(Fd, Bytes, static_cast<size_t>(Length), 0, Addr, sizeof To);
        }
    }
}
