// The communicator's read handler takes datagrams from anyone on the network.
// The input is a script of steps: datagrams cut from it, the start of a new
// wait, and a change between broadcast discovery and a known controller.
// After every step the handler must keep its promises: the collected text
// stays within one frame buffer, the state is one of the four, a datagram
// that must be ignored changes nothing, and an accepted reply is whole.
//
//   step byte, low two bits:
//     0  a datagram: one length byte, then that many bytes
//     1  a datagram: two length bytes (little-endian, up to 4095), then the bytes
//     2  a new wait begins
//     3  TargetIP switches between empty and 127.0.0.1
//   bit 2 of a datagram's step byte: it comes from 127.0.0.2 instead of 127.0.0.1

#include "link/uCommunication.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void Check(bool Condition)
{
    if (!Condition)
        __builtin_trap();
}

bool StartsWithFrameStart(const std::string& Text)
{
    return Text.compare(0, 4, "AA55") == 0;
}

struct TSnapshot
{
    uint8_t State;
    std::string RxText;
    std::string PayloadText;
    std::string SenderIP;

    explicit TSnapshot(const TCommunicator& C)
        : State(C.State), RxText(C.RxText), PayloadText(C.PayloadText), SenderIP(C.SenderIP)
    {
    }
    bool operator==(const TSnapshot&) const = default;
};

void CheckInvariants(const TCommunicator& C)
{
    Check(C.RxText.size() <= static_cast<size_t>(KelnetMaxRxTextLen));
    Check(C.State == rxIdle || C.State == rxEnded || C.State == rxWaitStart ||
          C.State == rxCollecting);
    // While no frame start was seen nothing is collected; once one was, the
    // text begins with it.
    if (C.State == rxWaitStart)
        Check(C.RxText.empty());
    if (C.State == rxCollecting)
        Check(StartsWithFrameStart(C.RxText));
    if (!C.PayloadText.empty() || !C.SenderIP.empty()) {
        Check(C.State == rxEnded && C.ReplyKind == KelnetKindReply &&
              C.ReplyDest == KelnetPanelNad);
        Check(StartsWithFrameStart(C.FrameText));
        Check(C.FrameText.size() == C.PayloadText.size() + 32);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TCommunicator Comm;
    size_t Pos = 0;
    while (Pos < Size) {
        const uint8_t Step = Data[Pos++];
        switch (Step & 3) {
        case 0:
        case 1: {
            size_t Len = 0;
            if ((Step & 3) == 0) {
                if (Pos >= Size)
                    return 0;
                Len = Data[Pos++];
            } else {
                if (Pos + 1 >= Size)
                    return 0;
                Len = (Data[Pos] | (Data[Pos + 1] << 8)) & 0x0FFF;
                Pos += 2;
            }
            if (Len > Size - Pos)
                Len = Size - Pos;
            const std::string From = (Step & 4) ? "127.0.0.2" : "127.0.0.1";
            const uint16_t FromPort = (Step & 8) ? KelnetDefaultPort + 1 : KelnetDefaultPort;
            const TSnapshot Before(Comm);
            const bool MustBeIgnored =
                Len > static_cast<size_t>(KelnetDatagramBufferSize) ||
                (Comm.State != rxWaitStart && Comm.State != rxCollecting) ||
                (!Comm.TargetIP.empty() && (From != Comm.TargetIP || FromPort != Comm.Port));
            Comm.DoUDPRead(Data + Pos, Len, From, FromPort);
            Pos += Len;
            if (MustBeIgnored)
                Check(TSnapshot(Comm) == Before);
            break;
        }
        case 2:
            Comm.BeginWait();
            Check(Comm.State == rxWaitStart && Comm.RxText.empty() && Comm.PayloadText.empty() &&
                  Comm.SenderIP.empty() && Comm.FrameText.empty());
            break;
        default:
            Comm.TargetIP = Comm.TargetIP.empty() ? "127.0.0.1" : "";
            break;
        }
        CheckInvariants(Comm);
    }
    return 0;
}
