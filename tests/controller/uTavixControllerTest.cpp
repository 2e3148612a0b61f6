/*
 * Drives TTavixController as a Kelnet station the way a panel does. Each request frame from
 * RequestFrame goes through HandleDatagram, which returns false for no reply or fills a
 * TReplyPlan. The plan holds the reply bytes plus its delay, copy count, split point and sender
 * flag, and ParseReply then decodes the bytes. The fixture rebuilds the controller through Make
 * for each option set, with the minute of the day fixed. The tests cover addressing, status, the
 * code-memory image and program id, and password-guarded writes. They also cover value reads and
 * writes in the panel's grouping, every fault switch, the request log and how the wall-clock tick
 * drives the room program.
 */
#include "controller/uTavixController.h"
#include "RequestFrames.h"
#include "link/hCodeMemory.h"
#include "link/hCommunication.h"
#include "link/uZipFile.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The station the default controller answers as.
constexpr int32_t Station = 2;

// Packs each value little-endian, low byte first, as the request data carries them.
TBytes Le16s(std::initializer_list<uint16_t> Values)
{
    TBytes B;
    for (const uint16_t V : Values)
        AppendLe16(B, V);
    return B;
}

// Read-values or write-values data: the three counts, the addresses, then
// (for a write) the values.
TBytes ValueRequest(const std::vector<uint16_t>& Bytes, const std::vector<uint16_t>& Words,
                    const std::vector<uint16_t>& Longs, const TBytes& Values = {})
{
    // Layout: three little-endian counts (bytes, words, longs), then all addresses group by group
    // in that order, then the raw values for a write.
    TBytes D = Le16s({static_cast<uint16_t>(Bytes.size()), static_cast<uint16_t>(Words.size()),
                      static_cast<uint16_t>(Longs.size())});
    for (const auto* Group : {&Bytes, &Words, &Longs})
        for (const uint16_t A : *Group)
            AppendLe16(D, A);
    D.insert(D.end(), Values.begin(), Values.end());
    return D;
}

class TavixController : public testing::Test
{
protected:
    void SetUp() override { Make({}); }

    // An unset day minute is fixed at 600, so the program never follows the wall clock. Each call
    // replaces the controller, dropping its memory, password and faults.
    void Make(TControllerOptions O)
    {
        O.FixedDayMinute = O.FixedDayMinute.value_or(600);
        C = std::make_unique<TTavixController>(O);
    }

    // A declined datagram gives an empty TParsedReply, so the tests read !Parsed as "no reply was
    // sent".
    TParsedReply Ask(uint8_t Command, const TBytes& Data = {}, int32_t Dest = Station,
                     uint16_t PasswordSum = 0, uint8_t Kind = 0)
    {
        const TBytes Frame = RequestFrame(Command, Data, Dest, PasswordSum, Kind);
        TReplyPlan Plan;
        if (!C->HandleDatagram(Frame.data(), Frame.size(), Plan))
            return {};
        return ParseReply(Plan.Data(), static_cast<size_t>(Plan.Length));
    }

    // Code memory read as the panel reads it: whole pages from their start,
    // the wanted bytes cut out.
    TBytes ReadCode(uint32_t Address, uint32_t Size)
    {
        TBytes Out;
        // Every page touched is read whole from its start. For example, Address 0x1F0 with Size
        // 0x20 reads pages 1 and 2 and keeps bytes 0x1F0 to 0x20F.
        for (uint32_t Page = Address / 256; Page <= (Address + Size - 1) / 256; ++Page) {
            const TParsedReply R = Ask(cmdReadCodePage, Le16s({static_cast<uint16_t>(Page), 256}));
            EXPECT_TRUE(R.Parsed) << "page " << Page;
            // A page that fails or comes back short ends the read with nothing, so the caller's
            // size check fails instead of seeing shifted bytes.
            if (!R.Parsed || R.Payload.size() != 256)
                return {};
            for (uint32_t I = 0; I < 256; ++I) {
                const uint32_t A = Page * 256 + I;
                if (A >= Address && A < Address + Size)
                    Out.push_back(R.Payload[I]);
            }
        }
        return Out;
    }

    // A copy of the variable with Index set gives that element's address, cut to the 16 bits a
    // value request carries.
    uint16_t AddressOf(const std::string& Name, int Index = 0)
    {
        TTavixVar V;
        V.Assign(C->Program().FindVariable(Name));
        V.Index = Index;
        return static_cast<uint16_t>(V.GetAddress());
    }

    std::unique_ptr<TTavixController> C;
};

// The reply comes from the controller's own station and goes to station 1, the panel, with an
// empty payload.
TEST_F(TavixController, AnswersPingWithAnEmptyReplyFromItsStationToThePanel)
{
    const TParsedReply R = Ask(cmdPing);
    ASSERT_TRUE(R.Parsed);
    EXPECT_EQ(R.Source, Station);
    EXPECT_EQ(R.Dest, 1);
    EXPECT_EQ(R.Kind, KelnetKindReply);
    EXPECT_EQ(R.Flag, 0);
    EXPECT_TRUE(R.Payload.empty());
}

TEST_F(TavixController, AnswersOnlyRequestsForItsStationOrForEveryStation)
{
    struct TCase
    {
        int32_t Dest;
        uint8_t Kind;
        bool Answered;
    };
    // Only the own station and -1 are answered, and only for kind 0. Kind 1 is a reply and kind 2
    // is refused even for -1. Rebuilding with station 77 moves the answer to 77.
    const TCase Cases[] = {
        {Station, 0, true}, {-1, 0, true}, {3, 0, false},
        {1, 0, false},      {0, 0, false}, {Station, 1, false}, // a reply is no request
        {-1, 2, false},
    };
    for (const TCase& T : Cases) {
        SCOPED_TRACE(testing::Message() << "dest " << T.Dest << " kind " << int{T.Kind});
        EXPECT_EQ(Ask(cmdPing, {}, T.Dest, 0, T.Kind).Parsed, T.Answered);
    }
    Make({.Station = 77});
    EXPECT_TRUE(Ask(cmdPing, {}, 77).Parsed);
    EXPECT_FALSE(Ask(cmdPing, {}, Station).Parsed);
}

TEST_F(TavixController, IgnoresFramesThatFailTheirChecksumAndUnknownCommands)
{
    // Flipping one bit of the last byte breaks the checksum. A null pointer with length 0 and the
    // unknown command 0x77 are also declined.
    TBytes Frame = RequestFrame(cmdPing);
    Frame.back() ^= 1;
    TReplyPlan Plan;
    EXPECT_FALSE(C->HandleDatagram(Frame.data(), Frame.size(), Plan));
    EXPECT_FALSE(C->HandleDatagram(nullptr, 0, Plan));
    EXPECT_FALSE(Ask(0x77).Parsed);
}

TEST_F(TavixController, StatusSaysRunningOrStopped)
{
    // The second byte is 2 while running and 3 when stopped, whether stopped by SetRunning or by
    // the option at build time.
    EXPECT_EQ(Ask(cmdReadStatus).Payload, (TBytes{1, 2}));
    C->SetRunning(false);
    EXPECT_EQ(Ask(cmdReadStatus).Payload, (TBytes{1, 3}));
    Make({.Running = false});
    EXPECT_EQ(Ask(cmdReadStatus).Payload, (TBytes{1, 3}));
}

// The header gives the magic, the program id and a directory of at least two entries. The
// allocation file must not be the first entry and must start inside a page, so ReadCode has to cut
// it across page bounds. The archive must be a zip of exactly one file equal to the program's
// allocation text.
TEST_F(TavixController, CodeMemoryHoldsHeaderDirectoryAndTheArchiveOfTheAllocationText)
{
    const TBytes HeaderBytes = ReadCode(CodeHeaderAddress, CodeHeaderSize);
    ASSERT_EQ(HeaderBytes.size(), static_cast<size_t>(CodeHeaderSize));
    const TCodeHeader H = TCodeHeader::FromBytes(HeaderBytes.data());
    EXPECT_EQ(H.Reserved, 0);
    EXPECT_EQ(H.Magic, CodeHeaderMagic);
    EXPECT_EQ(H.ProgramId, C->ProgramId());
    ASSERT_GE(H.DirCount, 2);

    const TBytes Dir = ReadCode(H.DirAddress, H.DirCount * CodeDirEntrySize);
    ASSERT_EQ(Dir.size(), static_cast<size_t>(H.DirCount * CodeDirEntrySize));
    int ArchiveAt = -1;
    TCodeDirEntry Archive;
    for (int I = 0; I < H.DirCount; ++I) {
        const TCodeDirEntry E = TCodeDirEntry::FromBytes(Dir.data() + I * CodeDirEntrySize);
        ASSERT_TRUE(E.IsUsable()) << "entry " << I;
        if (E.FileName() == AllocationFileName && ArchiveAt < 0) {
            ArchiveAt = I;
            Archive = E;
        }
    }
    ASSERT_GE(ArchiveAt, 1) << "another file stands before the archive";
    EXPECT_NE(Archive.Address % 256, 0u) << "the archive starts inside a page";

    const TBytes Zip = ReadCode(Archive.Address, static_cast<uint32_t>(Archive.Size));
    ASSERT_EQ(Zip.size(), static_cast<size_t>(Archive.Size));
    TMemoryStream Stream(std::string(Zip.begin(), Zip.end()));
    TZipFile File;
    File.LoadFromStream(Stream);
    ASSERT_EQ(File.FileCount(), 1);
    std::string Text;
    File.GetFileData(0, Text);
    EXPECT_EQ(Text, C->Program().AllocationText());
}

TEST_F(TavixController, CodePageReadsCheckTheirCount)
{
    // Up to one page is read; outside the image there are zeros.
    EXPECT_EQ(Ask(cmdReadCodePage, Le16s({0x200, 256})).Payload.size(), 256u);
    EXPECT_EQ(Ask(cmdReadCodePage, Le16s({0x200, 0})).Payload.size(), 0u);
    EXPECT_EQ(Ask(cmdReadCodePage, Le16s({0xFFFF, 256})).Payload, TBytes(256, 0));
    EXPECT_EQ(Ask(cmdReadCodePage, Le16s({0x0000, 16})).Payload, TBytes(16, 0));
    // Counts above 256 are refused, as are data too short to hold both 16-bit fields.
    EXPECT_FALSE(Ask(cmdReadCodePage, Le16s({0x200, 257})).Parsed);
    EXPECT_FALSE(Ask(cmdReadCodePage, Le16s({0x200, 0xFFFF})).Parsed);
    EXPECT_FALSE(Ask(cmdReadCodePage, {0x00, 0x02, 0x50}).Parsed) << "count cut short";
    EXPECT_FALSE(Ask(cmdReadCodePage).Parsed);
}

// The first three pages read before and after the change differ in 1 to 4 bytes, the width of the
// 32-bit id, so nothing else in the image moves.
TEST_F(TavixController, ANewProgramIdShowsInTheHeaderAlone)
{
    const TBytes Before = ReadCode(CodeHeaderAddress, 256 * 3);
    C->SetProgramId(0xCAFE0001);
    const TBytes After = ReadCode(CodeHeaderAddress, 256 * 3);
    EXPECT_EQ(TCodeHeader::FromBytes(After.data()).ProgramId, 0xCAFE0001u);
    size_t Differ = 0;
    for (size_t I = 0; I < Before.size(); ++I)
        Differ += Before[I] != After[I];
    EXPECT_LE(Differ, 4u);
    EXPECT_GT(Differ, 0u);
}

// The 8-room and 4-room texts give different default ids; an id given in the options is used as it
// is.
TEST_F(TavixController, TheDefaultProgramIdFollowsTheAllocationText)
{
    const uint32_t Eight = C->ProgramId();
    Make({.Rooms = 4});
    EXPECT_NE(C->ProgramId(), Eight);
    Make({.ProgramId = 1234});
    EXPECT_EQ(C->ProgramId(), 1234u);
}

// Write-memory data are a 16-bit address, a 16-bit count and that many bytes, guarded by the
// request's password sum from CalcTextChecksum. {0x00, 0x90, 2, 0, 0x11, 0x22} puts 0x11 and 0x22
// at 0x9000, which reads back little-endian as 0x2211.
TEST_F(TavixController, WriteMemoryNeedsThePasswordAndChecksItsLength)
{
    C->SetPassword("secret");
    const uint16_t Sum = CalcTextChecksum("secret", 6, 0);
    ASSERT_NE(Sum, 0);
    const uint16_t A = 0x9000;

    EXPECT_FALSE(Ask(cmdWriteMemory, {0x00, 0x90, 2, 0, 0x11, 0x22}, Station, 0).Parsed);
    EXPECT_FALSE(Ask(cmdWriteMemory, {0x00, 0x90, 2, 0, 0x11, 0x22}, Station, Sum + 1).Parsed);
    EXPECT_EQ(C->Memory().Get16(A), 0) << "a refused write changes nothing";

    EXPECT_TRUE(Ask(cmdWriteMemory, {0x00, 0x00, 0, 0}, Station, Sum).Parsed)
        << "the panel's password proof: address 0, no bytes";
    EXPECT_FALSE(Ask(cmdWriteMemory, {0x00, 0x90, 3, 0, 0x11, 0x22}, Station, Sum).Parsed)
        << "count beyond the data";
    // Three bytes cannot hold the count, so the request is refused.
    EXPECT_FALSE(Ask(cmdWriteMemory, {0x00, 0x90, 0}, Station, Sum).Parsed);
    EXPECT_EQ(C->Memory().Get16(A), 0);

    EXPECT_TRUE(Ask(cmdWriteMemory, {0x00, 0x90, 2, 0, 0x11, 0x22}, Station, Sum).Parsed);
    EXPECT_EQ(C->Memory().Get16(A), 0x2211);

    // With no password only a zero sum passes; the old sum is then refused.
    C->SetPassword("");
    EXPECT_TRUE(Ask(cmdWriteMemory, {0x00, 0x00, 0, 0}, Station, 0).Parsed)
        << "no password: checksum 0";
    EXPECT_FALSE(Ask(cmdWriteMemory, {0x00, 0x00, 0, 0}, Station, Sum).Parsed);
}

TEST_F(TavixController, ReadValuesAnswersInTheRequestsGrouping)
{
    // The 0x8020 long 0x41AC0000 sits as 00 00 AC 41. The word put at 0xFFFF lays its low byte EF
    // there and its high byte BE at 0x0000.
    TVariableMemory& M = C->Memory();
    M.Put8(0x8000, 0x5A);
    M.Put8(0x8001, 0xA5);
    M.Put16(0x8010, 0xFFFE);
    M.Put16(0x8012, 0x1234);
    M.Put32(0x8020, 0x41AC0000);
    M.Put16(0xFFFF, 0xBEEF); // wraps to address 0

    const TParsedReply R =
        Ask(cmdReadValues, ValueRequest({0x8001, 0x8000}, {0x8012, 0x8010, 0xFFFF}, {0x8020}));
    ASSERT_TRUE(R.Parsed);
    EXPECT_EQ(R.Payload,
              (TBytes{0xA5, 0x5A, 0x34, 0x12, 0xFE, 0xFF, 0xEF, 0xBE, 0x00, 0x00, 0xAC, 0x41}));

    EXPECT_EQ(Ask(cmdReadValues, ValueRequest({}, {}, {})).Payload, TBytes{})
        << "an empty list is answered with an empty payload";
    // A repeated address is answered once per request entry.
    EXPECT_EQ(Ask(cmdReadValues, ValueRequest({0x8000, 0x8000}, {}, {})).Payload,
              (TBytes{0x5A, 0x5A}));
}

TEST_F(TavixController, ReadValuesWithCountsThatDoNotFitItsDataGetsNoReply)
{
    // Refused: an address missing its last byte, only two of the three counts, and counts far
    // beyond the data.
    TBytes OneShort = ValueRequest({0x8000}, {0x8010}, {0x8020});
    OneShort.pop_back();
    EXPECT_FALSE(Ask(cmdReadValues, OneShort).Parsed);
    EXPECT_FALSE(Ask(cmdReadValues, Le16s({0, 0})).Parsed);
    EXPECT_FALSE(Ask(cmdReadValues, Le16s({0xFFFF, 0xFFFF, 0xFFFF})).Parsed);

    // 256 double words fit a request but their values do not fit a reply.
    std::vector<uint16_t> Many(256, 0x8020);
    // 256 longs make 1024 reply bytes, more than a reply carries, so there is no reply.
    // KelnetMaxReplyPayload / 4 longs fill it exactly and are answered.
    EXPECT_FALSE(Ask(cmdReadValues, ValueRequest({}, {}, Many)).Parsed);
    Many.resize(KelnetMaxReplyPayload / 4);
    EXPECT_EQ(Ask(cmdReadValues, ValueRequest({}, {}, Many)).Payload.size(), Many.size() * 4);
}

TEST_F(TavixController, WriteValuesWritesEveryGroupAndReadsBackTheSame)
{
    // Values in request order: bytes 01 and FF, word FE FF, then the long. The read back in the
    // same grouping returns the same bytes.
    TBytes Values = {0x01, 0xFF};
    AppendLe16(Values, 0xFFFE);
    AppendLe32(Values, 0x41AC0000);
    ASSERT_TRUE(
        Ask(cmdWriteValues, ValueRequest({0x8000, 0x8001}, {0x8010}, {0x8020}, Values)).Parsed);
    EXPECT_EQ(Ask(cmdReadValues, ValueRequest({0x8000, 0x8001}, {0x8010}, {0x8020})).Payload,
              Values);

    // The room program's own variables are where the list says.
    TBytes Setpoint;
    AppendLe16(Setpoint, 235);
    // A protocol write at the address the list gives for room_setpoint[3] is what ReadValue by
    // name then sees.
    ASSERT_TRUE(Ask(cmdWriteValues, ValueRequest({}, {AddressOf("room_setpoint", 3)}, {}, Setpoint))
                    .Parsed);
    TVariant V;
    std::string Why;
    ASSERT_TRUE(C->Program().ReadValue("room_setpoint", 3, V, Why));
    EXPECT_EQ(V.ToInt32(), 235);
}

TEST_F(TavixController, WriteValuesRefusedWholeWhenShortOrWithoutThePassword)
{
    TBytes Values = {0x01};
    AppendLe16(Values, 0x1234);
    const TBytes Request = ValueRequest({0x8000}, {0x8010}, {}, Values);
    TBytes Short = Request;
    Short.pop_back();
    // The whole request is checked before anything is written, so even the byte whose value was
    // complete stays 0.
    EXPECT_FALSE(Ask(cmdWriteValues, Short).Parsed);
    EXPECT_EQ(C->Memory().Get8(0x8000), 0) << "not even the byte before the missing value";

    C->SetPassword("pw");
    // Once a password is set, a write-values request needs the same sum as write-memory.
    EXPECT_FALSE(Ask(cmdWriteValues, Request).Parsed);
    EXPECT_EQ(C->Memory().Get8(0x8000), 0);
    EXPECT_TRUE(Ask(cmdWriteValues, Request, Station, CalcTextChecksum("pw", 2, 0)).Parsed);
    EXPECT_EQ(C->Memory().Get16(0x8010), 0x1234);
}

TEST_F(TavixController, FaultSwitchesShapeTheReply)
{
    const TBytes Ping = RequestFrame(cmdPing);
    const TBytes Status = RequestFrame(cmdReadStatus);
    struct TCase
    {
        const char* Name;
        TFaultSwitches Faults;
    };
    // Each case turns on one switch, or two together. Default switches reply to destination 1,
    // matching the ping reply above, so R.Dest equals ReplyDest in every case.
    const TCase Cases[] = {
        {"none", {}},
        {"split", {.Split = true}},
        {"prefix", {.Prefix = true}},
        {"split and prefix", {.Split = true, .Prefix = true}},
        {"delay", {.DelayMs = 700}},
        {"twice", {.Twice = true}},
        {"other sender", {.OtherSender = true}},
        {"destination 2", {.ReplyDest = 2}},
    };
    for (const TCase& T : Cases) {
        SCOPED_TRACE(T.Name);
        C->SetFaults(T.Faults);
        TReplyPlan Plan;
        ASSERT_TRUE(C->HandleDatagram(Status.data(), Status.size(), Plan));
        const TBytes Sent(Plan.Data(), Plan.Data() + Plan.Length);
        // A normal reply starts with 0xAA; the prefix puts other bytes in front, which ParseReply
        // still gets past.
        EXPECT_EQ(Sent[0] == 0xAA, !T.Faults.Prefix);
        EXPECT_EQ(Plan.DelayMs, T.Faults.DelayMs);
        EXPECT_EQ(Plan.Copies, T.Faults.Twice ? 2 : 1);
        EXPECT_EQ(Plan.FromOtherSender, T.Faults.OtherSender);
        if (T.Faults.Split) {
            // The first part carries the start bytes, the second completes the frame.
            ASSERT_GT(Plan.SplitAt, 2 + (T.Faults.Prefix ? 3 : 0));
            ASSERT_LT(Plan.SplitAt, Plan.Length);
            EXPECT_FALSE(ParseReply(Sent.data(), static_cast<size_t>(Plan.SplitAt)).Parsed);
        } else {
            EXPECT_EQ(Plan.SplitAt, 0);
        }
        const TParsedReply R = ParseReply(Sent);
        ASSERT_TRUE(R.Parsed);
        EXPECT_EQ(R.Dest, T.Faults.ReplyDest);
        EXPECT_EQ(R.Payload, (TBytes{1, 2}));
    }

    // A bad checksum still sends a reply, one that fails to parse; NoReply sends none at all.
    C->SetFaults({.BadChecksum = true});
    TReplyPlan Plan;
    ASSERT_TRUE(C->HandleDatagram(Ping.data(), Ping.size(), Plan));
    EXPECT_FALSE(ParseReply(Plan.Data(), static_cast<size_t>(Plan.Length)).Parsed);

    C->SetFaults({.NoReply = true});
    EXPECT_FALSE(C->HandleDatagram(Ping.data(), Ping.size(), Plan));
}

TEST_F(TavixController, PaddedRepliesCarryZeroBytesBehindTheirPayload)
{
    TFaultSwitches F;
    // Padding adds zero bytes after the payload: status grows from {1, 2} to five bytes. Ping,
    // padded by the maximum, stops at KelnetMaxReplyPayload.
    F.Pad[cmdReadStatus] = 3;
    F.Pad[cmdPing] = KelnetMaxReplyPayload;
    C->SetFaults(F);
    TReplyPlan Plan;
    const TBytes Status = RequestFrame(cmdReadStatus);
    ASSERT_TRUE(C->HandleDatagram(Status.data(), Status.size(), Plan));
    EXPECT_EQ(ParseReply(Plan.Data(), static_cast<size_t>(Plan.Length)).Payload,
              (TBytes{1, 2, 0, 0, 0}));
    // Never past the largest payload a frame carries.
    const TBytes Ping = RequestFrame(cmdPing);
    ASSERT_TRUE(C->HandleDatagram(Ping.data(), Ping.size(), Plan));
    EXPECT_EQ(ParseReply(Plan.Data(), static_cast<size_t>(Plan.Length)).Payload.size(),
              static_cast<size_t>(KelnetMaxReplyPayload));
}

TEST_F(TavixController, NoWriteReplyAppliesWritesButAnswersOnlyTheRest)
{
    // Both write commands are applied but left unanswered; status is still answered.
    C->SetFaults({.NoWriteReply = true});
    TBytes Values = {0x01};
    TReplyPlan Plan;
    const TBytes Write = RequestFrame(cmdWriteValues, ValueRequest({0x8000}, {}, {}, Values));
    EXPECT_FALSE(C->HandleDatagram(Write.data(), Write.size(), Plan));
    EXPECT_EQ(C->Memory().Get8(0x8000), 1) << "applied";
    const TBytes Memory = RequestFrame(cmdWriteMemory, {0, 0, 0, 0});
    EXPECT_FALSE(C->HandleDatagram(Memory.data(), Memory.size(), Plan));
    const TBytes Status = RequestFrame(cmdReadStatus);
    EXPECT_TRUE(C->HandleDatagram(Status.data(), Status.size(), Plan));
}

TEST_F(TavixController, UnsolicitedFramesParseOrNotAsAsked)
{
    TReplyPlan Plan;
    // The parsable unsolicited frame goes to the panel's station with a one-byte payload. The
    // unparsable one still starts with AA 55, so it looks like a frame until it is parsed.
    C->UnsolicitedFrame(true, Plan);
    const TParsedReply R = ParseReply(Plan.Data(), static_cast<size_t>(Plan.Length));
    ASSERT_TRUE(R.Parsed);
    EXPECT_EQ(R.Dest, TavixPanelStation);
    EXPECT_EQ(R.Payload.size(), 1u) << "shorter than any answer the panel reads";
    C->UnsolicitedFrame(false, Plan);
    ASSERT_GE(Plan.Length, 2);
    EXPECT_EQ(Plan.Data()[0], 0xAA);
    EXPECT_EQ(Plan.Data()[1], 0x55);
    EXPECT_FALSE(ParseReply(Plan.Data(), static_cast<size_t>(Plan.Length)).Parsed);
}

TEST_F(TavixController, NoReplyStillServesTheRequest)
{
    // NoReply only stops the answer; the write is applied and counted.
    C->SetFaults({.NoReply = true});
    TBytes Values = {0x42};
    EXPECT_FALSE(Ask(cmdWriteValues, ValueRequest({0x8000}, {}, {}, Values)).Parsed);
    EXPECT_EQ(C->Memory().Get8(0x8000), 0x42);
    EXPECT_EQ(C->RequestCount(), 1u);
}

TEST_F(TavixController, DropEveryLosesEveryNthReply)
{
    // Every third reply is lost, giving the pattern rr-rr-r. 1 loses every reply, and clearing the
    // switches answers again.
    C->SetFaults({.DropEvery = 3});
    std::string Pattern;
    for (int I = 0; I < 7; ++I)
        Pattern += Ask(cmdPing).Parsed ? 'r' : '-';
    EXPECT_EQ(Pattern, "rr-rr-r");
    C->SetFaults({.DropEvery = 1});
    EXPECT_FALSE(Ask(cmdPing).Parsed);
    C->SetFaults({});
    EXPECT_TRUE(Ask(cmdPing).Parsed);
}

TEST_F(TavixController, ADelayCycleGivesTheRepliesThatLeaveItsDelaysInTurn)
{
    const auto Delays = [this](int Replies) {
        std::string Seen;
        for (int I = 0; I < Replies; ++I) {
            const TBytes Frame = RequestFrame(cmdPing);
            TReplyPlan Plan;
            Seen += C->HandleDatagram(Frame.data(), Frame.size(), Plan)
                        ? std::to_string(Plan.DelayMs) + " "
                        : "- ";
        }
        return Seen;
    };
    // The cycle replaces the steady 700 ms delay, one value per reply sent.
    C->SetFaults({.DelayMs = 700, .DelayCycle = {0, 1150, 30}});
    EXPECT_EQ(Delays(7), "0 1150 30 0 1150 30 0 ") << "in place of the steady delay";
    // A lost reply takes no place in the cycle.
    C->SetFaults({.DropEvery = 2, .DelayCycle = {0, 1150, 30}});
    EXPECT_EQ(Delays(6), "1150 - 30 - 0 - ") << "the same cycle goes on";
    // A different cycle restarts at its first value.
    C->SetFaults({.DelayCycle = {5, 6}});
    EXPECT_EQ(Delays(3), "5 6 5 ") << "a new cycle starts from its first delay";
    C->SetFaults({.DelayMs = 40});
    EXPECT_EQ(Delays(2), "40 40 ");
}

TEST_F(TavixController, LogsTheRequestsItServes)
{
    // Requests for another station are neither counted nor logged.
    Ask(cmdPing);
    Ask(cmdReadStatus, {}, -1);
    Ask(cmdPing, {}, 9); // not for this station
    ASSERT_EQ(C->RequestCount(), 2u);
    const auto Log = C->RecentRequests();
    ASSERT_EQ(Log.size(), 2u);
    EXPECT_EQ(Log[0].Command, cmdPing);
    EXPECT_EQ(Log[1].Command, cmdReadStatus);
    EXPECT_EQ(Log[0].Dest, C->Station());
    EXPECT_EQ(Log[1].Dest, -1);
    EXPECT_LE(Log[0].TimeMs, Log[1].TimeMs);
    // The log keeps only the last LogSize requests; ClearLog empties it and resets the count.
    for (size_t I = 0; I < TTavixController::LogSize + 5; ++I)
        Ask(cmdPing);
    EXPECT_EQ(C->RecentRequests().size(), TTavixController::LogSize);
    C->ClearLog();
    EXPECT_EQ(C->RequestCount(), 0u);
    EXPECT_TRUE(C->RecentRequests().empty());
}

TEST_F(TavixController, RunsItsProgramOncePerSecondOfTheClockWhileRunning)
{
    TVariant Uptime;
    std::string Why;
    auto UptimeNow = [&] {
        EXPECT_TRUE(C->Program().ReadValue("plc_uptime", 0, Uptime, Why)) << Why;
        return Uptime.ToInt32();
    };
    // The first Tick only sets the start, with the next second 1000 ms away. At 5999 no second has
    // passed and 1 ms is left; at 7000 two seconds have run.
    C->Tick(5000); // starts the count
    EXPECT_EQ(C->MsToNextTick(5000), 1000u);
    C->Tick(5999);
    EXPECT_EQ(UptimeNow(), 0);
    EXPECT_EQ(C->MsToNextTick(5999), 1u);
    C->Tick(7000);
    EXPECT_EQ(UptimeNow(), 2);
    // A long stall catches up only a few seconds.
    C->Tick(7000 + 3600 * 1000);
    EXPECT_LE(UptimeNow(), 10);
    C->SetRunning(false);
    const int Stopped = UptimeNow();
    // While stopped, neither Tick nor TickSeconds runs the program.
    C->Tick(7000 + 3700 * 1000);
    C->TickSeconds(5);
    EXPECT_EQ(UptimeNow(), Stopped);
}

TEST_F(TavixController, TheTickCountMayWrap)
{
    // Unsigned subtraction across the wrap: 0x100 - 0xFFFFFC00 is 0x400 + 0x100 = 1280 ms, which
    // is one whole second.
    C->Tick(0xFFFFFC00u);
    C->Tick(0x00000100u); // 1280 ms later
    TVariant Uptime;
    std::string Why;
    ASSERT_TRUE(C->Program().ReadValue("plc_uptime", 0, Uptime, Why));
    EXPECT_EQ(Uptime.ToInt32(), 1);
}

} // namespace
