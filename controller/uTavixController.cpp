#include "controller/uTavixController.h"

#include "controller/uZipWriter.h"
#include "link/hCommunication.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/Clock.h"

#include <zlib.h>

#include <algorithm>
#include <ctime>

namespace {

// The noise that the prefix switch puts before a frame. Its hex text holds no
// "AA55" at any character position, also not together with the frame's
// first byte, so a receiver that looks for the start bytes in the text finds
// the real ones.
constexpr uint8_t PrefixNoise[TReplyPlan::PrefixSize] = {0x01, 0x02, 0x03};

constexpr uint32_t TickMs = 1000;
// After a stall (a suspended process, a debugger) the program does not race
// through the lost seconds: it catches up a few and then carries on from now.
constexpr int MaxCatchUpSeconds = 5;
// Size of the program code that stands in code memory before the archive.
constexpr size_t ProgramCodeSize = 700;

uint32_t TextCrc(const std::string& Text)
{
    return static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(Text.data()), static_cast<uInt>(Text.size())));
}

// Stand-in for the compiled program: bytes that look like code and differ
// from one program to the next.
std::string ProgramCode(uint32_t Seed)
{
    std::string Code = "TAVIX-2";
    Code.push_back('\0');
    uint32_t X = Seed | 1;
    while (Code.size() < ProgramCodeSize) {
        X = X * 1103515245u + 12345u;
        Code.push_back(static_cast<char>(X >> 24));
    }
    return Code;
}

// The three value groups of a read or write request: counts, then the
// address table behind them.
struct TValueGroups
{
    int N1 = 0;
    int N2 = 0;
    int N4 = 0;
    int Addresses() const { return N1 + N2 + N4; }
    int ValueBytes() const { return N1 + 2 * N2 + 4 * N4; }
};

bool ReadGroups(const TKelnetRequest& R, TValueGroups& G)
{
    if (R.DataLen < 6)
        return false;
    G.N1 = GetLE16(R.Data);
    G.N2 = GetLE16(R.Data + 2);
    G.N4 = GetLE16(R.Data + 4);
    return 6 + 2 * G.Addresses() <= R.DataLen;
}

} // namespace

TTavixController::TTavixController(const TControllerOptions& Options)
    : FStation(Options.Station), FRunning(Options.Running), FPasswordSum(Options.PasswordSum),
      FFixedDayMinute(Options.FixedDayMinute), FFaults(Options.Faults), FStartTick(GetTickCount())
{
    std::string Text = Options.AllocationText.empty()
                           ? TRoomProgram::BuildAllocationText(Options.Rooms)
                           : Options.AllocationText;
    uint32_t Id = Options.ProgramId.value_or(TextCrc(Text));
    // Id 0 is what a panel holds before its first download; a program never
    // carries it, so that a panel cannot take an unread program for its own.
    if (!Options.ProgramId && Id == 0)
        Id = 1;
    FCode.LoadProgram(
        Id, {{"prog.bin", ProgramCode(Id)}, {AllocationFileName, ZipOneMember("alc.txt", Text)}});
    FProgram = std::make_unique<TRoomProgram>(std::move(Text), &FMemory);
    FProgram->LoadDemoValues(DayMinute());
}

bool TTavixController::HandleDatagram(const uint8_t* Data, size_t Size, TReplyPlan& Plan)
{
    TKelnetRequest R;
    if (!ParseRequestFrame(Data, Size, R))
        return false;
    if (R.Kind != KelnetKindRequest)
        return false;
    if (R.Dest != FStation && R.Dest != KelnetNoNad)
        return false;
    Record(R.Command, R.Dest);

    uint8_t* Payload = Plan.Payload();
    int PayloadLen = -1;
    switch (R.Command) {
    case cmdPing:
        PayloadLen = Ping(R, Payload);
        break;
    case cmdReadStatus:
        PayloadLen = ReadStatus(R, Payload);
        break;
    case cmdReadCodePage:
        PayloadLen = ReadCodePage(R, Payload);
        break;
    case cmdWriteMemory:
        PayloadLen = WriteMemory(R, Payload);
        break;
    case cmdReadValues:
        PayloadLen = ReadValues(R, Payload);
        break;
    case cmdWriteValues:
        PayloadLen = WriteValues(R, Payload);
        break;
    default:
        break;
    }
    if (PayloadLen < 0 || FFaults.NoReply)
        return false;
    if (FFaults.NoWriteReply && (R.Command == cmdWriteMemory || R.Command == cmdWriteValues))
        return false;
    const int Pad = std::min<int>(FFaults.Pad[R.Command], KelnetMaxReplyPayload - PayloadLen);
    if (Pad > 0) {
        std::fill(Payload + PayloadLen, Payload + PayloadLen + Pad, 0);
        PayloadLen += Pad;
    }
    ++FReplies;
    if (FFaults.DropEvery > 0 && FReplies % FFaults.DropEvery == 0)
        return false;

    const int FrameLen =
        FinishReplyFrame(Plan.Frame(), PayloadLen, FStation, FFaults.ReplyDest, KelnetKindReply, 0);
    if (FrameLen == 0)
        return false;
    if (FFaults.BadChecksum)
        Plan.Frame()[FrameLen - 2] ^= 0x5A;
    Plan.Start = TReplyPlan::PrefixSize;
    Plan.Length = FrameLen;
    if (FFaults.Prefix) {
        std::copy(std::begin(PrefixNoise), std::end(PrefixNoise), Plan.Bytes.begin());
        Plan.Start = 0;
        Plan.Length += TReplyPlan::PrefixSize;
    }
    // Cut inside the frame but behind its start bytes, so that the first part
    // is recognised as the beginning of a frame and the second completes it.
    Plan.SplitAt = FFaults.Split ? Plan.Length / 2 : 0;
    Plan.DelayMs = FFaults.DelayCycle.empty()
                       ? FFaults.DelayMs
                       : FFaults.DelayCycle[FCycled++ % FFaults.DelayCycle.size()];
    Plan.Copies = FFaults.Twice ? 2 : 1;
    Plan.FromOtherSender = FFaults.OtherSender;
    return true;
}

void TTavixController::UnsolicitedFrame(bool Parsable, TReplyPlan& Plan) const
{
    Plan = TReplyPlan{};
    Plan.Payload()[0] = 0xC0;
    Plan.Length =
        FinishReplyFrame(Plan.Frame(), 1, FStation, FFaults.ReplyDest, KelnetKindReply, 0);
    if (!Parsable)
        Plan.Frame()[Plan.Length - 2] ^= 0x5A;
}

int TTavixController::Ping(const TKelnetRequest&, uint8_t*)
{
    return 0;
}

int TTavixController::ReadStatus(const TKelnetRequest&, uint8_t* Payload)
{
    Payload[0] = TavixStatusLoaded;
    Payload[1] = FRunning ? TavixStatusRunning : TavixStatusStopped;
    return 2;
}

int TTavixController::ReadCodePage(const TKelnetRequest& R, uint8_t* Payload)
{
    // data: page (2), byte count (2, at most one page)
    if (R.DataLen < 4)
        return -1;
    const uint32_t Page = GetLE16(R.Data);
    const int Count = GetLE16(R.Data + 2);
    if (Count > KelnetCodePageSize)
        return -1;
    FCode.Read(Page * KelnetCodePageSize, Payload, static_cast<size_t>(Count));
    return Count;
}

int TTavixController::WriteMemory(const TKelnetRequest& R, uint8_t*)
{
    // data: address (2), byte count (2), the bytes
    if (R.PasswordSum != FPasswordSum || R.DataLen < 4)
        return -1;
    const uint16_t Address = GetLE16(R.Data);
    const int Count = GetLE16(R.Data + 2);
    if (4 + Count > R.DataLen)
        return -1;
    FMemory.Write(Address, R.Data + 4, static_cast<size_t>(Count));
    return 0;
}

int TTavixController::ReadValues(const TKelnetRequest& R, uint8_t* Payload)
{
    TValueGroups G;
    if (!ReadGroups(R, G) || G.ValueBytes() > KelnetMaxReplyPayload)
        return -1;
    const uint8_t* A = R.Data + 6;
    uint8_t* P = Payload;
    for (int I = 0; I < G.N1; ++I, A += 2)
        *P++ = FMemory.Get8(GetLE16(A));
    for (int I = 0; I < G.N2; ++I, A += 2, P += 2)
        PutLE16(P, FMemory.Get16(GetLE16(A)));
    for (int I = 0; I < G.N4; ++I, A += 2, P += 4)
        PutLE32(P, FMemory.Get32(GetLE16(A)));
    return G.ValueBytes();
}

int TTavixController::WriteValues(const TKelnetRequest& R, uint8_t*)
{
    TValueGroups G;
    if (R.PasswordSum != FPasswordSum || !ReadGroups(R, G))
        return -1;
    // Every value must be there before the first is written: a short request
    // changes nothing.
    if (6 + 2 * G.Addresses() + G.ValueBytes() > R.DataLen)
        return -1;
    const uint8_t* A = R.Data + 6;
    const uint8_t* V = A + 2 * G.Addresses();
    for (int I = 0; I < G.N1; ++I, A += 2)
        FMemory.Put8(GetLE16(A), *V++);
    for (int I = 0; I < G.N2; ++I, A += 2, V += 2)
        FMemory.Put16(GetLE16(A), GetLE16(V));
    for (int I = 0; I < G.N4; ++I, A += 2, V += 4)
        FMemory.Put32(GetLE16(A), GetLE32(V));
    return 0;
}

void TTavixController::Tick(uint32_t NowMs)
{
    if (!FTickStarted) {
        FTickStarted = true;
        FLastTick = NowMs;
        return;
    }
    int Done = 0;
    while (NowMs - FLastTick >= TickMs) {
        if (++Done > MaxCatchUpSeconds) {
            FLastTick = NowMs;
            break;
        }
        FLastTick += TickMs;
        TickSeconds(1);
    }
}

uint32_t TTavixController::MsToNextTick(uint32_t NowMs) const
{
    if (!FTickStarted)
        return 0;
    const uint32_t Elapsed = NowMs - FLastTick;
    return Elapsed >= TickMs ? 0 : TickMs - Elapsed;
}

void TTavixController::TickSeconds(int Seconds)
{
    // A stopped program does nothing, so its values stand still.
    for (int I = 0; I < Seconds && FRunning; ++I)
        FProgram->TickSecond(DayMinute());
}

void TTavixController::SetPassword(const std::string& Text)
{
    FPasswordSum = CalcTextChecksum(Text.data(), static_cast<int>(Text.size()), 0);
}

int TTavixController::DayMinute() const
{
    if (FFixedDayMinute)
        return *FFixedDayMinute;
    const std::time_t Now = std::time(nullptr);
    std::tm Local{};
    localtime_r(&Now, &Local);
    return Local.tm_hour * 60 + Local.tm_min;
}

void TTavixController::SetFaults(const TFaultSwitches& Faults)
{
    // A new drop rate counts from the next reply.
    if (Faults.DropEvery != FFaults.DropEvery)
        FReplies = 0;
    // And a new delay cycle from its first entry.
    if (Faults.DelayCycle != FFaults.DelayCycle)
        FCycled = 0;
    FFaults = Faults;
}

void TTavixController::Record(uint8_t Command, int32_t Dest)
{
    FLog[FRequestCount % LogSize] = {GetTickCount() - FStartTick, Command, Dest};
    ++FRequestCount;
}

std::vector<TRequestLogEntry> TTavixController::RecentRequests() const
{
    const size_t N = std::min(FRequestCount, LogSize);
    std::vector<TRequestLogEntry> Entries;
    Entries.reserve(N);
    for (size_t I = FRequestCount - N; I < FRequestCount; ++I)
        Entries.push_back(FLog[I % LogSize]);
    return Entries;
}

void TTavixController::ClearLog()
{
    FRequestCount = 0;
}
