/*
 * Recognises a request frame at the head of a received datagram, and closes reply frames inside
 * caller-owned buffers. ParseRequestFrame checks the start bytes, the L limits, the datagram size
 * and the checksum, in that order. BuildReplyFrame copies a payload to its offset and leaves the
 * header and checksum to FinishReplyFrame.
 */
#include "controller/uControllerFrames.h"

#include "platform/core/ByteOrder.h"

#include <cstring>

bool ParseRequestFrame(const uint8_t* Bytes, size_t Size, TKelnetRequest& Request)
{
    // L is read first and checked against the request limits before anything
    // behind it is touched; only then is the datagram known to hold the frame.
    if (Bytes == nullptr || Size < static_cast<size_t>(KelnetFrameOverhead + KelnetMinRequestLen))
        return false;
    if (Bytes[0] != KelnetStart0 || Bytes[1] != KelnetStart1)
        return false;
    const TKelnetHeader Header = GetFrameHeader(Bytes);
    if (Header.L < KelnetMinRequestLen || Header.L > KelnetMaxRequestLen)
        return false;
    if (Size < static_cast<size_t>(Header.L + KelnetFrameOverhead))
        return false;
    if (!FrameChecksumHolds(Bytes, Header.L))
        return false;

    static_cast<TKelnetHeader&>(Request) = Header;
    Request.Command = Bytes[KelnetHeaderSize];
    // L counts the command byte and the two checksums (5 bytes) besides the data, so L = 5 gives
    // DataLen 0.
    Request.DataLen = Header.L - KelnetMinRequestLen;
    Request.Data = Bytes + KelnetHeaderSize + 1;
    // The password checksum follows the data directly: with DataLen 0 it is read at offset 15.
    Request.PasswordSum = GetLE16(Request.Data + Request.DataLen);
    return true;
}

int FinishReplyFrame(uint8_t* Frame, int PayloadLen, int32_t Source, int32_t Dest, uint8_t Kind,
                     uint8_t Flag)
{
    if (Frame == nullptr || PayloadLen < 0 || PayloadLen > KelnetMaxReplyPayload)
        return 0;
    // With 10 payload bytes, L = 12.
    const auto L = static_cast<uint16_t>(PayloadLen + 2);
    PutFrameHeader(Frame, {L, Source, Dest, Kind, Flag});
    // The header goes in first because the frame checksum covers the header bytes as well.
    PutFrameChecksum(Frame, L);
    return L + KelnetFrameOverhead;
}

int BuildReplyFrame(int32_t Source, int32_t Dest, uint8_t Kind, uint8_t Flag,
                    const uint8_t* Payload, int PayloadLen, uint8_t* Frame)
{
    if (Frame == nullptr || PayloadLen < 0 || PayloadLen > KelnetMaxReplyPayload ||
        (PayloadLen > 0 && Payload == nullptr))
        return 0;
    // memmove still copies correctly when the payload overlaps the frame buffer.
    if (PayloadLen > 0)
        std::memmove(Frame + KelnetReplyPayloadOffset, Payload, static_cast<size_t>(PayloadLen));
    return FinishReplyFrame(Frame, PayloadLen, Source, Dest, Kind, Flag);
}
