#include "controller/uControllerFrames.h"

#include "platform/ByteOrder.h"

#include <cstring>

namespace {

// Start bytes, L, the two stations and the checksum: a frame is L plus these.
constexpr int FrameOverhead = 14;

} // namespace

bool ParseRequestFrame(const uint8_t* Bytes, size_t Size, TKelnetRequest& Request)
{
    // L is read first and checked against the request limits before anything
    // behind it is touched; only then is the datagram known to hold the frame.
    if (Bytes == nullptr || Size < static_cast<size_t>(FrameOverhead + KelnetMinRequestLen))
        return false;
    if (Bytes[0] != 0xAA || Bytes[1] != 0x55)
        return false;
    const int L = GetLE16(Bytes + 2);
    if (L < KelnetMinRequestLen || L > KelnetMaxRequestLen)
        return false;
    if (Size < static_cast<size_t>(L + FrameOverhead))
        return false;
    if (GetLE16(Bytes + L + 12) != CalcFrameChecksum(Bytes, L + 12, 0))
        return false;

    Request.Source = GetLE32(Bytes + 4);
    Request.Dest = GetLE32(Bytes + 8);
    Request.Kind = Bytes[12];
    Request.Flag = Bytes[13];
    Request.Command = Bytes[14];
    Request.DataLen = L - KelnetMinRequestLen;
    Request.Data = Bytes + 15;
    Request.PasswordSum = GetLE16(Bytes + 15 + Request.DataLen);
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
    PutLE16(Frame + 2, static_cast<uint16_t>(L));
    PutLE32(Frame + 4, Source);
    PutLE32(Frame + 8, Dest);
    Frame[12] = Kind;
    Frame[13] = Flag;
    PutLE16(Frame + L + 12, CalcFrameChecksum(Frame, L + 12, 0));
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
