/*
 * Holds the simulator's frame codec to the panel's format. Requests are built with the panel's own
 * BuildFrame through RequestFrame and read by ParseRequestFrame, which must return every field and
 * refuse any truncated, altered or out-of-range frame. Replies made by BuildReplyFrame and
 * FinishReplyFrame are read back through the panel's parser by ParseReply, so a change on either
 * end that breaks the other shows up here.
 */
#include "controller/uControllerFrames.h"
#include "RequestFrames.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

// Bytes 7, 8, 9 and so on, wrapping past 255, so that a shifted or reordered payload differs from
// the expected one.
TBytes Counting(size_t N)
{
    TBytes B(N);
    std::iota(B.begin(), B.end(), uint8_t{7});
    return B;
}

// Rewrites L and the frame checksum of a request, so that only L is wrong.
TBytes WithLength(TBytes Frame, uint16_t L)
{
    // L is stored little-endian in bytes 2 and 3. The frame is cut or zero-padded to L + 14 bytes,
    // and the checksum over its first L + 12 bytes is stored little-endian in the last two; for L
    // = 6 that is 20 bytes with the checksum at 18 and 19.
    Frame[2] = static_cast<uint8_t>(L);
    Frame[3] = static_cast<uint8_t>(L >> 8);
    Frame.resize(L + 14u, 0);
    const uint16_t Sum = CalcFrameChecksum(Frame.data(), L + 12, 0);
    Frame[L + 12u] = static_cast<uint8_t>(Sum);
    Frame[L + 13u] = static_cast<uint8_t>(Sum >> 8);
    return Frame;
}

TEST(ParseRequestFrame, ReadsEveryFieldOfWhatThePanelBuilds)
{
    struct TCase
    {
        const char* Name;
        size_t DataLen;
        int32_t Dest;
        uint16_t PasswordSum;
    };
    const TCase Cases[] = {
        {"no data", 0, 2, 0},
        {"some data, broadcast station", 6, -1, 0xBEEF},
        {"the most data a frame buffer carries", KelnetMaxDataLen, 7, 1},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TBytes Data = Counting(C.DataLen);
        const TBytes Frame = RequestFrame(0x33, Data, C.Dest, C.PasswordSum);
        // A request is 19 bytes longer than its data: 19 bytes with no data.
        ASSERT_EQ(Frame.size(), C.DataLen + 19);
        TKelnetRequest R;
        ASSERT_TRUE(ParseRequestFrame(Frame.data(), Frame.size(), R));
        EXPECT_EQ(R.Source, 1);
        EXPECT_EQ(R.Dest, C.Dest);
        EXPECT_EQ(R.Kind, 0);
        EXPECT_EQ(R.Command, 0x33);
        EXPECT_EQ(R.PasswordSum, C.PasswordSum);
        ASSERT_EQ(R.DataLen, static_cast<int>(C.DataLen));
        EXPECT_TRUE(std::equal(Data.begin(), Data.end(), R.Data));
    }
}

TEST(ParseRequestFrame, RejectsEveryTruncationAndEveryAlteredByte)
{
    const TBytes Frame = RequestFrame(0x21, {0x00, 0x02, 0x50, 0x00}, 2, 0x1234);
    TKelnetRequest R;
    // Every proper prefix is refused, down to zero bytes.
    for (size_t N = 0; N < Frame.size(); ++N)
        EXPECT_FALSE(ParseRequestFrame(Frame.data(), N, R)) << "first " << N << " bytes";
    for (size_t I = 0; I < Frame.size(); ++I) {
        TBytes Bad = Frame;
        // Flipping bit 0x10 in any byte, checksum bytes included, must make the frame fail.
        Bad[I] ^= 0x10;
        EXPECT_FALSE(ParseRequestFrame(Bad.data(), Bad.size(), R)) << "byte " << I;
    }
}

TEST(ParseRequestFrame, TakesTheFrameAndIgnoresBytesBehindIt)
{
    TBytes Frame = RequestFrame(0x10);
    // The trailing bytes start with AA 55, the same start as a frame, yet only the first frame is
    // read.
    Frame.insert(Frame.end(), {0xAA, 0x55, 0xFF});
    TKelnetRequest R;
    ASSERT_TRUE(ParseRequestFrame(Frame.data(), Frame.size(), R));
    EXPECT_EQ(R.DataLen, 0);
}

TEST(ParseRequestFrame, RejectsLengthsOutsideARequestEvenWithAValidChecksum)
{
    const TBytes Ping = RequestFrame(0x10);
    TKelnetRequest R;
    // The shortest and the longest request length are both accepted once the checksum matches
    // them.
    const TBytes Shortest = WithLength(Ping, KelnetMinRequestLen);
    EXPECT_TRUE(ParseRequestFrame(Shortest.data(), Shortest.size(), R));
    const TBytes Longest = WithLength(Ping, KelnetMaxRequestLen);
    EXPECT_TRUE(ParseRequestFrame(Longest.data(), Longest.size(), R));
    // L of 4 leaves no room for the password checksum; 1027 would overrun a
    // frame buffer.
    for (const uint16_t L :
         {uint16_t{0}, uint16_t{2}, uint16_t{4}, uint16_t{1027}, uint16_t{0xFFFF}}) {
        const TBytes Bad = WithLength(Ping, L);
        EXPECT_FALSE(ParseRequestFrame(Bad.data(), Bad.size(), R)) << "L = " << L;
    }
}

TEST(BuildReplyFrame, GivesFramesThatThePanelParserAccepts)
{
    // The sizes include no payload and the largest one that a reply frame holds.
    for (const int P : {0, 1, 2, 404, KelnetMaxReplyPayload}) {
        SCOPED_TRACE(P);
        const TBytes Payload = Counting(static_cast<size_t>(P));
        TBytes Frame(KelnetMaxReplyFrame + 8);
        const int Len = BuildReplyFrame(2, 1, 1, 0, Payload.data(), P, Frame.data());
        // A reply frame is 16 bytes longer than its payload.
        ASSERT_EQ(Len, P + 16);
        const TParsedReply R = ParseReply(Frame.data(), static_cast<size_t>(Len));
        ASSERT_TRUE(R.Parsed);
        EXPECT_EQ(R.Source, 2);
        EXPECT_EQ(R.Dest, 1);
        EXPECT_EQ(R.Kind, 1);
        EXPECT_EQ(R.Flag, 0);
        EXPECT_EQ(R.Payload, Payload);
        EXPECT_TRUE(R.Rest.empty());
    }
}

TEST(BuildReplyFrame, RefusesAPayloadThatNoReplyFrameHolds)
{
    TBytes Payload(KelnetMaxReplyPayload + 1);
    // The 0xEE fill shows whether anything was written into the buffer.
    TBytes Frame(KelnetMaxReplyFrame + 8, 0xEE);
    EXPECT_EQ(BuildReplyFrame(2, 1, 1, 0, Payload.data(), KelnetMaxReplyPayload + 1, Frame.data()),
              0);
    // A negative payload size is refused in the same way.
    EXPECT_EQ(BuildReplyFrame(2, 1, 1, 0, Payload.data(), -1, Frame.data()), 0);
    EXPECT_EQ(Frame[0], 0xEE) << "nothing is written";
}

TEST(FinishReplyFrame, BuildsAroundAPayloadAlreadyInPlace)
{
    TBytes Frame(64);
    Frame[KelnetReplyPayloadOffset] = 0x01;
    Frame[KelnetReplyPayloadOffset + 1] = 0x02;
    // The payload of 2 bytes is already at KelnetReplyPayloadOffset; the arguments are payload
    // length 2, source 9, destination -5, then 1, and flag 3, matched by the checks below.
    const int Len = FinishReplyFrame(Frame.data(), 2, 9, -5, 1, 3);
    const TParsedReply R = ParseReply(Frame.data(), static_cast<size_t>(Len));
    ASSERT_TRUE(R.Parsed);
    EXPECT_EQ(R.Source, 9);
    EXPECT_EQ(R.Dest, -5);
    EXPECT_EQ(R.Flag, 3);
    EXPECT_EQ(R.Payload, (TBytes{0x01, 0x02}));
}

} // namespace
