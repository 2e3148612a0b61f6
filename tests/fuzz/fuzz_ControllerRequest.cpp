// Arbitrary datagrams into the controller's request handler, under every
// combination of the reply faults, with and without a password, and with the
// room program running on whatever the datagrams wrote into its memory. The
// first byte chooses the switches; the rest is the datagram. A mutated frame
// almost never keeps a valid checksum, so one switch mends it first: that
// lets the fuzzer reach the commands behind the checksum test.

#include "controller/uTavixController.h"
#include "link/uKelnet.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

TControllerOptions FuzzOptions()
{
    TControllerOptions O;
    O.Rooms = 3;
    O.FixedDayMinute = 600;
    return O;
}

void Check(bool Condition)
{
    if (!Condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    static TTavixController Controller(FuzzOptions());
    static TReplyPlan Plan;
    if (Size < 1)
        return 0;
    const uint8_t Config = Data[0];
    TFaultSwitches F;
    F.Split = (Config & 0x01) != 0;
    F.Prefix = (Config & 0x02) != 0;
    F.BadChecksum = (Config & 0x04) != 0;
    F.DropEvery = (Config & 0x08) ? 3 : 0;
    F.ReplyDest = (Config & 0x10) ? 2 : 1;
    Controller.SetFaults(F);
    Controller.SetPassword((Config & 0x20) ? "pw" : "");

    // A copy of exactly the datagram's size, so that a read past its end is
    // still caught.
    std::vector<uint8_t> Datagram(Data + 1, Data + Size);
    if ((Config & 0x80) && Datagram.size() >= 4) {
        const size_t L = Datagram[2] | (Datagram[3] << 8);
        if (L + 14 <= Datagram.size()) {
            const uint16_t Sum = CalcFrameChecksum(Datagram.data(), static_cast<int>(L + 12), 0);
            Datagram[L + 12] = static_cast<uint8_t>(Sum);
            Datagram[L + 13] = static_cast<uint8_t>(Sum >> 8);
        }
    }

    if (Controller.HandleDatagram(Datagram.data(), Datagram.size(), Plan)) {
        Check(Plan.Start >= 0 && Plan.Length >= 16);
        Check(static_cast<size_t>(Plan.Start + Plan.Length) <= Plan.Bytes.size());
        Check(Plan.SplitAt >= 0 && Plan.SplitAt < Plan.Length);
        // What leaves must be a frame that the panel's own parser accepts.
        const int Skip = F.Prefix ? TReplyPlan::PrefixSize : 0;
        std::string Text = BytesToHex(Plan.Data() + Skip, static_cast<size_t>(Plan.Length - Skip));
        std::string FrameText;
        std::string Payload;
        int32_t Source = 0;
        int32_t Dest = 0;
        uint8_t Kind = 0;
        uint8_t Flag = 0;
        const bool Parsed = ParseFrame(Text, FrameText, Source, Dest, Kind, Flag, Payload);
        Check(Parsed == !F.BadChecksum);
        Check(!Parsed || (Kind == 1 && Flag == 0 && Dest == F.ReplyDest && Text.empty()));
    }
    if (Config & 0x40)
        Controller.TickSeconds(1);
    return 0;
}
