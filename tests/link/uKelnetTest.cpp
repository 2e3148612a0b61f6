/*
 * Tests the Kelnet framing: hex conversion in both directions, the position-weighted checksum, the
 * request layout BuildFrame writes and how ParseFrame reads reply frames from the front of a hex
 * text. MakeReply builds replies field by field. The header is AA 55, a 16-bit length of kind,
 * flag and payload, then 32-bit source and destination, all low byte first. The body follows, then
 * a checksum over everything before it. Parse passes ParseFrame a copy of the text and keeps what
 * remains. Tests then see how much a parsed frame removed and that a failed parse left the text
 * unchanged.
 */
#include "link/uKelnet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using TFrameBytes = std::vector<uint8_t>;

std::string FrameHex(const TFrameBytes& B)
{
    return BytesToHex(B.data(), B.size());
}

// Low byte first, as in the hand-written frames where a length of 5 appears as 05 00.
void PutU16(TFrameBytes& B, uint16_t V)
{
    B.push_back(static_cast<uint8_t>(V));
    B.push_back(static_cast<uint8_t>(V >> 8));
}

// The cast to uint32_t keeps the two's complement bits, so -1 is written as FF FF FF FF.
void PutI32(TFrameBytes& B, int32_t V)
{
    const auto U = static_cast<uint32_t>(V);
    for (int I = 0; I < 4; ++I)
        B.push_back(static_cast<uint8_t>(U >> (8 * I)));
}

// A reply as a controller sends it. LField, when given, sets the length
// field and cuts or pads the bytes it counts to match, with the checksum
// always where that length puts it, so that only the test under way can fail.
TFrameBytes MakeReply(const TFrameBytes& Payload, int32_t Source = 5, int32_t Dest = 1,
                      uint8_t Kind = 1, uint8_t Flag = 0, int LField = -1)
{
    TFrameBytes Body = {Kind, Flag};
    Body.insert(Body.end(), Payload.begin(), Payload.end());
    // resize cuts the body or pads it with zeros to LField bytes. With LField 1 even the flag is
    // cut away, and with 0 the kind is cut too, so frames below the least length can be built.
    if (LField >= 0)
        Body.resize(static_cast<size_t>(LField));
    TFrameBytes B = {0xAA, 0x55};
    // The length counts kind, flag and payload only, never the twelve header bytes or the two
    // checksum bytes.
    PutU16(B, static_cast<uint16_t>(Body.size()));
    PutI32(B, Source);
    PutI32(B, Dest);
    B.insert(B.end(), Body.begin(), Body.end());
    // The checksum starts from 0 and covers the header and body, and is stored low byte first.
    PutU16(B, CalcFrameChecksum(B.data(), static_cast<int>(B.size()), 0));
    return B;
}

// Values wrap past 255 because each one is cast to uint8_t.
TFrameBytes Sequence(size_t N, uint8_t First = 0)
{
    TFrameBytes B(N);
    for (size_t I = 0; I < N; ++I)
        B[I] = static_cast<uint8_t>(First + I);
    return B;
}

struct TParsed
{
    bool Ok = false;
    std::string Rest;
    std::string FrameText;
    int32_t Source = 0;
    int32_t Dest = 0;
    uint8_t Kind = 0;
    uint8_t Flag = 0;
    std::string Payload;
};

// Text is taken by value so the caller's string is never consumed; ParseFrame changes only this
// copy.
TParsed Parse(std::string Text)
{
    TParsed P;
    P.Ok = ParseFrame(Text, P.FrameText, P.Source, P.Dest, P.Kind, P.Flag, P.Payload);
    P.Rest = Text;
    return P;
}

} // namespace

// Each byte becomes two upper-case digits, high nibble first; a null pointer with a count of 0
// gives an empty string.
TEST(BytesToHexTest, UpperCaseHighDigitFirst)
{
    EXPECT_EQ(FrameHex({0xAA, 0x55, 0x0C}), "AA550C");
    EXPECT_EQ(FrameHex({0x00, 0xFF, 0x0A, 0xB1}), "00FF0AB1");
    EXPECT_EQ(BytesToHex(nullptr, 0), "");
}

// Spaces are skipped but tabs are not, so "A\tB" reads as the digits A, 0, B. Letters outside 0-9
// and A-F read as 0. With Pad set, an odd last digit becomes a byte of its own ("ABC" gives AB
// 0C); without Pad it is dropped. Filling the buffer with 0xEE and Count with -1 first shows that
// both are always written.
TEST(HexToBytesTest, ConvertsByTheRules)
{
    struct Case
    {
        const char* Name;
        std::string Text;
        bool Pad;
        TFrameBytes Want;
    } Cases[] = {
        {"lower case and a space", "aa 55", false, {0xAA, 0x55}},
        {"odd text padded", "ABC", true, {0xAB, 0x0C}},
        {"odd text, lone digit dropped", "ABC", false, {0xAB}},
        {"spaces join digits", " A B  C D ", false, {0xAB, 0xCD}},
        {"spaces do not count towards odd length", "A B C", true, {0xAB, 0x0C}},
        {"single digit padded", "7", true, {0x07}},
        {"empty", "", true, {}},
        {"only spaces", "   ", true, {}},
        {"non-hex digits read as 0", "G1zZ", false, {0x01, 0x00}},
        {"a tab is not a space", "A\tB", true, {0xA0, 0x0B}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TKelnetBuffer Buf;
        Buf.fill(0xEE);
        int Count = -1;
        HexToBytes(C.Text, Buf, C.Pad, Count);
        ASSERT_EQ(Count, static_cast<int>(C.Want.size()));
        EXPECT_TRUE(std::equal(C.Want.begin(), C.Want.end(), Buf.begin()));
        // The whole buffer is cleared, not just the bytes written.
        EXPECT_TRUE(std::all_of(Buf.begin() + Count, Buf.end(), [](uint8_t B) { return B == 0; }));
    }
}

// Guard bytes of 0xEE after the span must survive. "AABBC" with Pad fills three bytes as AA BB 0C
// when it has room, and only two when the span holds two.
TEST(HexToBytesTest, NeverWritesPastItsBuffer)
{
    struct Case
    {
        std::string Text;
        bool Pad;
        size_t Size;
        int WantCount;
    } Cases[] = {
        {"AABBCCDD", false, 2, 2}, {"AABBC", true, 2, 2},   {"AABBC", true, 3, 3},
        {"AABB", false, 0, 0},     {"AABBCC", false, 3, 3},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text + " into " + std::to_string(C.Size));
        TFrameBytes Store(C.Size + 4, 0xEE);
        int Count = -1;
        HexToBytes(C.Text, std::span<uint8_t>(Store.data(), C.Size), C.Pad, Count);
        EXPECT_EQ(Count, C.WantCount);
        EXPECT_TRUE(std::all_of(Store.begin() + static_cast<long>(C.Size), Store.end(),
                                [](uint8_t B) { return B == 0xEE; }));
    }
}

// Every byte value from 0 to 255 must come back unchanged after BytesToHex.
TEST(HexToBytesTest, UndoesBytesToHexForEveryByte)
{
    const TFrameBytes All = Sequence(256);
    std::array<uint8_t, 256> Buf{};
    int Count = 0;
    HexToBytes(FrameHex(All), Buf, false, Count);
    ASSERT_EQ(Count, 256);
    EXPECT_TRUE(std::equal(All.begin(), All.end(), Buf.begin()));
}

// Each byte is XORed with 0xA5, multiplied by the weight for its position and added to the initial
// value modulo 65536. For "ab": 0xC4 * 3 + 0xC7 * 0x107 = 0x024C + 0xCC71 = 0xCEBD.
TEST(ChecksumTest, MatchesHandComputedValues)
{
    // (0x41 ^ 0xA5) * 3 = 0xE4 * 3.
    EXPECT_EQ(CalcTextChecksum("A", 1, 0), 0x02AC);
    EXPECT_EQ(CalcTextChecksum("ab", 2, 0), 0xCEBD);
    EXPECT_EQ(CalcTextChecksum("secret", 6, 0), 0x0F72);
    const TFrameBytes Zero = {0x00};
    EXPECT_EQ(CalcFrameChecksum(Zero.data(), 1, 0x1000), 0x1000 + 0xA5 * 3);
}

// Position 1037 uses weight 1037 % 16 = 13, that is 0x6535.
TEST(ChecksumTest, WeightsStartAgainAtByteSixteen)
{
    // The protocol's weights, written out: the other end of the link sums
    // with these, whatever the code's own table says.
    constexpr uint16_t Weights[16] = {0x0003, 0x0107, 0x0A0B, 0x1D0D, 0x0011, 0x3113,
                                      0x0517, 0x7F1D, 0x001F, 0x4B25, 0x0929, 0x262B,
                                      0x002F, 0x6535, 0x013B, 0x5A3D};
    // A byte equal to the mask (0xA5) contributes nothing, so a buffer of mask
    // bytes with one bit changed at position P sums exactly to the weight
    // used at P.
    for (const size_t Pos : {0u,  1u,  2u,  3u,  4u,  5u,  6u,  7u,  8u,  9u,   10u,
                             11u, 12u, 13u, 14u, 15u, 16u, 17u, 31u, 32u, 1037u}) {
        SCOPED_TRACE(Pos);
        // Every byte equals the mask except the changed one, whose XOR with 0xA5 is 1, so the sum
        // is that position's weight times 1.
        TFrameBytes B(Pos + 1, 0xA5);
        B[Pos] ^= 1;
        EXPECT_EQ(CalcFrameChecksum(B.data(), static_cast<int>(B.size()), 0), Weights[Pos % 16]);
    }
    // Seventeen zero bytes: every weight once, then the first again, each
    // times 0xA5, modulo 65536.
    const TFrameBytes Zeros(17, 0);
    EXPECT_EQ(CalcFrameChecksum(Zeros.data(), 17, 0), 0x1355);
}

// A null pointer, a zero count or a negative count all return the initial value unchanged.
TEST(ChecksumTest, NothingToSumGivesTheInitialValue)
{
    EXPECT_EQ(CalcTextChecksum("", 0, 0), 0);
    EXPECT_EQ(CalcTextChecksum(nullptr, 4, 0x1234), 0x1234);
    EXPECT_EQ(CalcTextChecksum("abc", 0, 0x1234), 0x1234);
    EXPECT_EQ(CalcTextChecksum("abc", -1, 0x1234), 0x1234);
    const TFrameBytes B = {1, 2};
    EXPECT_EQ(CalcFrameChecksum(B.data(), 0, 0x4321), 0x4321);
    EXPECT_EQ(CalcFrameChecksum(B.data(), -5, 0x4321), 0x4321);
}

// Position weights make reordered bytes sum differently. The text and frame forms must agree on
// the same bytes, including 0xE4 above 0x7F, so the signedness of char must not change the sum.
TEST(ChecksumTest, PasswordOrderMatters)
{
    EXPECT_NE(CalcTextChecksum("ab", 2, 0), CalcTextChecksum("ba", 2, 0));
    EXPECT_NE(CalcTextChecksum("secret", 6, 0), CalcTextChecksum("secert", 6, 0));
    // The password and the frame share one checksum.
    const std::string Pw = "p\xE4ss";
    TFrameBytes B(Pw.begin(), Pw.end());
    EXPECT_EQ(CalcTextChecksum(Pw.data(), 4, 0), CalcFrameChecksum(B.data(), 4, 0));
}

// Len carries the data length in and the frame length out. Expected bytes: AA 55, length 5, source
// 1, destination -1 as FF FF FF FF, the two zero arguments, command 0x10, the password checksum
// 0x1234 as 34 12, then the frame checksum. That gives 12 + 5 + 2 = 19 bytes.
TEST(BuildFrameTest, PingToUnknownControllerByteForByte)
{
    TKelnetBuffer Buf{};
    uint16_t Len = 0;
    ASSERT_TRUE(BuildFrame(1, -1, 0x10, 0, 0, Buf, Len, 0x1234));
    const TFrameBytes Want = {0xAA, 0x55, 0x05, 0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF,
                              0xFF, 0xFF, 0x00, 0x00, 0x10, 0x34, 0x12, 0xF2, 0x48};
    ASSERT_EQ(Len, 19);
    EXPECT_EQ(FrameHex(TFrameBytes(Buf.begin(), Buf.begin() + Len)), FrameHex(Want));
}

// The three data bytes move from the front of Buf to offset 15, behind the command, so both the
// length field and the total grow by 3: 8 and 22.
TEST(BuildFrameTest, DataSitsBehindTheCommand)
{
    TKelnetBuffer Buf{};
    Buf[0] = 1;
    Buf[1] = 2;
    Buf[2] = 3;
    uint16_t Len = 3;
    ASSERT_TRUE(BuildFrame(1, 5, 0x33, 0, 0, Buf, Len, 0));
    const TFrameBytes Want = {0xAA, 0x55, 0x08, 0x00, 0x01, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00,
                              0x00, 0x00, 0x00, 0x33, 0x01, 0x02, 0x03, 0x00, 0x00, 0xA2, 0x1E};
    ASSERT_EQ(Len, 22);
    EXPECT_EQ(FrameHex(TFrameBytes(Buf.begin(), Buf.begin() + Len)), FrameHex(Want));
}

// The largest data length fills the buffer exactly: 15 bytes up to the command, the data, then two
// bytes of password checksum (EF BE) and two of frame checksum.
TEST(BuildFrameTest, LargestDataFillsTheBuffer)
{
    TKelnetBuffer Buf{};
    std::fill(Buf.begin(), Buf.begin() + KelnetMaxDataLen, 0x5A);
    uint16_t Len = KelnetMaxDataLen;
    ASSERT_TRUE(BuildFrame(1, 2, 0x34, 0, 0, Buf, Len, 0xBEEF));
    ASSERT_EQ(Len, KelnetBufferSize);
    EXPECT_EQ(Buf[14], 0x34);
    EXPECT_EQ(Buf[15], 0x5A);
    EXPECT_EQ(Buf[15 + KelnetMaxDataLen - 1], 0x5A);
    EXPECT_EQ(Buf[15 + KelnetMaxDataLen], 0xEF);
    EXPECT_EQ(Buf[16 + KelnetMaxDataLen], 0xBE);
    const uint16_t Sum = CalcFrameChecksum(Buf.data(), KelnetBufferSize - 2, 0);
    EXPECT_EQ(Buf[KelnetBufferSize - 2], Sum & 0xFF);
    EXPECT_EQ(Buf[KelnetBufferSize - 1], Sum >> 8);
}

// One byte too many returns false before anything is written, so both Buf and Len keep their
// values.
TEST(BuildFrameTest, RefusesTooMuchDataAndChangesNothing)
{
    TKelnetBuffer Buf;
    Buf.fill(0x77);
    const TKelnetBuffer Before = Buf;
    uint16_t Len = KelnetMaxDataLen + 1;
    EXPECT_FALSE(BuildFrame(1, 2, 0x34, 0, 0, Buf, Len, 0));
    EXPECT_EQ(Len, KelnetMaxDataLen + 1);
    EXPECT_EQ(Buf, Before);
}

// The password checksum 0xABCD appears in the payload as CD AB.
TEST(BuildFrameTest, RequestParsesBackAsAFrame)
{
    // A request has the outer layout of every frame: what ParseFrame calls
    // the payload is the command, the data and the password checksum.
    TKelnetBuffer Buf{};
    Buf[0] = 0xC0;
    Buf[1] = 0xDE;
    uint16_t Len = 2;
    ASSERT_TRUE(BuildFrame(1, 0x01020304, 0x21, 0, 0, Buf, Len, 0xABCD));
    const TParsed P = Parse(BytesToHex(Buf.data(), Len));
    ASSERT_TRUE(P.Ok);
    EXPECT_EQ(P.Source, 1);
    EXPECT_EQ(P.Dest, 0x01020304);
    EXPECT_EQ(P.Payload, "21C0DECDAB");
}

// A negative source survives the round trip, and FrameText is exactly the text consumed.
TEST(ParseFrameTest, ReadsTheFieldsOfAReply)
{
    const TParsed P = Parse(FrameHex(MakeReply({0x01, 0x02, 0xFE}, -2, 1, 1, 0)));
    ASSERT_TRUE(P.Ok);
    EXPECT_EQ(P.Source, -2);
    EXPECT_EQ(P.Dest, 1);
    EXPECT_EQ(P.Kind, 1);
    EXPECT_EQ(P.Flag, 0);
    EXPECT_EQ(P.Payload, "0102FE");
    EXPECT_EQ(P.FrameText, FrameHex(MakeReply({0x01, 0x02, 0xFE}, -2, 1, 1, 0)));
    EXPECT_EQ(P.Rest, "");
}

// A length field must hold at least kind and flag (2) and at most KelnetMaxReplyLen. The 2200
// trailing zeros mean no case fails for lack of text, and each rejection leaves the whole text in
// place.
TEST(ParseFrameTest, LengthFieldLimits)
{
    struct Case
    {
        const char* Name;
        int L;
        bool Ok;
    } Cases[] = {
        {"below the least", 1, false},
        {"least: empty payload", 2, true},
        {"largest", KelnetMaxReplyLen, true},
        {"one past the largest", KelnetMaxReplyLen + 1, false},
        {"zero", 0, false},
        {"all bits", 0xFFFF, false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Payload as long as L claims, checksum right, and plenty behind it,
        // so that only the limit can decide.
        const TFrameBytes Payload = Sequence(static_cast<size_t>(std::max(C.L - 2, 0)), 0x30);
        const std::string Text =
            FrameHex(MakeReply(Payload, 5, 1, 1, 0, C.L)) + std::string(2200, '0');
        const TParsed P = Parse(Text);
        EXPECT_EQ(P.Ok, C.Ok);
        if (C.Ok) {
            EXPECT_EQ(P.Payload, FrameHex(Payload));
            EXPECT_EQ(P.Rest, std::string(2200, '0'));
        } else {
            EXPECT_EQ(P.Rest, Text);
        }
    }
}

TEST(ParseFrameTest, WaitsForTheLastCharacter)
{
    for (const size_t N : {0u, 1u, 20u, 1022u}) {
        SCOPED_TRACE(N);
        const std::string Full = FrameHex(MakeReply(Sequence(N)));
        // 12 header bytes plus 2 checksum bytes make 28 characters, and the body's N + 2 bytes
        // take two characters each.
        ASSERT_EQ(Full.size(), 2 * (N + 2) + 28);
        const std::string Short = Full.substr(0, Full.size() - 1);
        EXPECT_FALSE(Parse(Short).Ok);
        EXPECT_EQ(Parse(Short).Rest, Short);
        EXPECT_TRUE(Parse(Full).Ok);
    }
}

// One call takes one frame; the second frame and the partial start "AA5" after it stay for later
// calls.
TEST(ParseFrameTest, KeepsExactlyWhatFollowsTheFrame)
{
    const std::string First = FrameHex(MakeReply({0x11}));
    const std::string Second = FrameHex(MakeReply({0x22, 0x33}));
    TParsed P = Parse(First + Second + "AA5");
    ASSERT_TRUE(P.Ok);
    EXPECT_EQ(P.FrameText, First);
    EXPECT_EQ(P.Rest, Second + "AA5");
    P = Parse(P.Rest);
    ASSERT_TRUE(P.Ok);
    EXPECT_EQ(P.Payload, "2233");
    EXPECT_EQ(P.Rest, "AA5");
}

TEST(ParseFrameTest, RejectsWhatIsNotAValidFrame)
{
    const std::string Good = FrameHex(MakeReply({0x01, 0x02}));
    std::string BadSum = Good;
    // Characters 24 to 27 hold kind and flag, so index 29 is the low digit of the first payload
    // byte.
    BadSum[29] = BadSum[29] == '0' ? '1' : '0';
    std::string BadStoredSum = Good;
    BadStoredSum.back() = BadStoredSum.back() == '0' ? '1' : '0';
    // The start must be upper-case "AA55" at the very front: a frame behind noise is not searched
    // for, and 27 characters fall short of a header.
    struct Case
    {
        const char* Name;
        std::string Text;
    } Cases[] = {
        {"empty", ""},
        {"shorter than a header", "AA55" + std::string(23, '0')},
        {"wrong start", "AB" + Good.substr(2)},
        {"start in lower case", "aa55" + Good.substr(4)},
        {"payload changed", BadSum},
        {"stored checksum changed", BadStoredSum},
        {"frame behind noise", "00" + Good},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TParsed P = Parse(C.Text);
        EXPECT_FALSE(P.Ok);
        EXPECT_EQ(P.Rest, C.Text);
    }
}

// A fixed seed keeps the rounds repeatable. Rounds 0 and 1 force payloads of 0 and 1022 bytes, and
// the rest use random lengths below 1023 with random header fields.
TEST(ParseFrameTest, EveryFrameParsesBackAndEveryTruncationFails)
{
    std::mt19937 Rng(20240611);
    for (int Round = 0; Round < 40; ++Round) {
        const size_t N = Round == 0 ? 0 : Round == 1 ? 1022 : Rng() % 1023;
        TFrameBytes Payload(N);
        for (auto& B : Payload)
            B = static_cast<uint8_t>(Rng());
        const auto Source = static_cast<int32_t>(Rng());
        const auto Dest = static_cast<int32_t>(Rng());
        const auto Kind = static_cast<uint8_t>(Rng());
        const auto Flag = static_cast<uint8_t>(Rng());
        const std::string Text = FrameHex(MakeReply(Payload, Source, Dest, Kind, Flag));
        SCOPED_TRACE("payload " + std::to_string(N));

        const TParsed P = Parse(Text);
        ASSERT_TRUE(P.Ok);
        EXPECT_EQ(P.Source, Source);
        EXPECT_EQ(P.Dest, Dest);
        EXPECT_EQ(P.Kind, Kind);
        EXPECT_EQ(P.Flag, Flag);
        EXPECT_EQ(P.Payload, FrameHex(Payload));

        // Every prefix is checked in the first four rounds and every seventh one after that; each
        // must fail and leave the text untouched.
        for (size_t Cut = 0; Cut < Text.size(); Cut += (Round < 4 ? 1 : 7)) {
            const TParsed T = Parse(Text.substr(0, Cut));
            ASSERT_FALSE(T.Ok) << "cut at " << Cut;
            ASSERT_EQ(T.Rest, Text.substr(0, Cut));
        }
    }
}
