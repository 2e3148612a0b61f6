#include "uControllerFrames.h"

#include <cstring>

namespace {

// Start bytes, L, the two stations and the checksum: a frame is L plus these.
constexpr int FrameOverhead = 14;

uint16_t Get16(const uint8_t* P)
{
    return static_cast<uint16_t>(P[0] | (P[1] << 8));
}

int32_t Get32(const uint8_t* P)
{
    return static_cast<int32_t>(static_cast<uint32_t>(P[0]) | (static_cast<uint32_t>(P[1]) << 8) |
                                (static_cast<uint32_t>(P[2]) << 16) |
                                (static_cast<uint32_t>(P[3]) << 24));
}

void Put16(uint8_t* P, uint16_t V)
{
    P[0] = static_cast<uint8_t>(V);
    P[1] = static_cast<uint8_t>(V >> 8);
}

void Put32(uint8_t* P, int32_t V)
{
    const auto U = static_cast<uint32_t>(V);
    for (int I = 0; I < 4; ++I)
        P[I] = static_cast<uint8_t>(U >> (8 * I));
}

} // namespace

bool ParseRequestFrame(const uint8_t* Bytes, size_t Size, TKelnetRequest& Request)
{
    // L is read first and checked against the request limits before anything
    // behind it is touched; only then is the datagram known to hold the frame.
    if (Bytes == nullptr || Size < static_cast<size_t>(FrameOverhead + KelnetMinRequestLen))
        return false;
    if (Bytes[0] != 0xAA || Bytes[1] != 0x55)
        return false;
    const int L = Get16(Bytes + 2);
    if (L < KelnetMinRequestLen || L > KelnetMaxRequestLen)
        return false;
    if (Size < static_cast<size_t>(L + FrameOverhead))
        return false;
    if (Get16(Bytes + L + 12) != CalcFrameChecksum(Bytes, L + 12, 0))
        return false;

    Request.Source = Get32(Bytes + 4);
    Request.Dest = Get32(Bytes + 8);
    Request.Kind = Bytes[12];
    Request.Flag = Bytes[13];
    Request.Command = Bytes[14];
    Request.DataLen = L - KelnetMinRequestLen;
    Request.Data = Bytes + 15;
    Request.PasswordSum = Get16(Bytes + 15 + Request.DataLen);
    return true;
}

int FinishReplyFrame(uint8_t* Frame, int PayloadLen, int32_t Source, int32_t Dest, uint8_t Kind,
                     uint8_t Flag)
{
    if (Frame == nullptr || PayloadLen < 0 || PayloadLen > KelnetMaxReplyPayload)
        return 0;
    const int L = PayloadLen + 2;
    Frame[0] = 0xAA;
    Frame[1] = 0x55;
    Put16(Frame + 2, static_cast<uint16_t>(L));
    Put32(Frame + 4, Source);
    Put32(Frame + 8, Dest);
    Frame[12] = Kind;
    Frame[13] = Flag;
    Put16(Frame + L + 12, CalcFrameChecksum(Frame, L + 12, 0));
    return L + FrameOverhead;
}

int BuildReplyFrame(int32_t Source, int32_t Dest, uint8_t Kind, uint8_t Flag,
                    const uint8_t* Payload, int PayloadLen, uint8_t* Frame)
{
    if (Frame == nullptr || PayloadLen < 0 || PayloadLen > KelnetMaxReplyPayload ||
        (PayloadLen > 0 && Payload == nullptr))
        return 0;
    if (PayloadLen > 0)
        std::memmove(Frame + KelnetReplyPayloadOffset, Payload, static_cast<size_t>(PayloadLen));
    return FinishReplyFrame(Frame, PayloadLen, Source, Dest, Kind, Flag);
}
