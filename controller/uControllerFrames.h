#pragma once

// The controller's side of the Kelnet frame: a request recognised at the
// head of a received datagram, and a reply frame built around its payload.
// Plain routines over caller-owned buffers, so that serving a request
// allocates nothing.
//
// Request frame as the controller reads it (n data bytes):
//
//   offset  size  field
//   0       2     AA 55
//   2       2     L = n + 5, from 5 (no data) to 1026 (the most a frame buffer carries)
//   4       4     source station
//   8       4     destination station (this controller's, or -1 for every one)
//   12      1     kind (0 = request)
//   13      1     flag
//   14      1     command
//   15      n     data
//   15+n    2     password checksum
//   17+n    2     frame checksum over bytes 0 .. 16+n
//
// Reply frame (p payload bytes, 0 to 1022): AA 55, L = p + 2, source,
// destination, kind 1, flag, payload at offset 14, frame checksum.

#include "link/uKelnet.h"

#include <cstddef>
#include <cstdint>

constexpr int KelnetMinRequestLen = 5;
constexpr int KelnetMaxRequestLen = KelnetMaxDataLen + 5;
constexpr int KelnetReplyPayloadOffset = KelnetHeaderSize;
constexpr int KelnetMaxReplyPayload = KelnetMaxReplyLen - 2;
constexpr int KelnetMaxReplyFrame = KelnetMaxReplyLen + KelnetFrameOverhead;

// The header's fields (L, the stations, kind and flag), then the request's own.
struct TKelnetRequest : TKelnetHeader
{
    uint8_t Command = 0;
    // Points into the datagram that was parsed.
    const uint8_t* Data = nullptr;
    int DataLen = 0;
    uint16_t PasswordSum = 0;
};

// True when Bytes begin with a whole frame of request length whose frame
// checksum holds; bytes behind the frame are not looked at. The kind is
// returned, not tested.
bool ParseRequestFrame(const uint8_t* Bytes, size_t Size, TKelnetRequest& Request);

// Completes a reply frame whose PayloadLen payload bytes already stand at
// Frame + KelnetReplyPayloadOffset: header in front, checksum behind. Returns
// the frame's length, or 0 (nothing written) when PayloadLen is outside 0 to
// KelnetMaxReplyPayload. Frame holds at least PayloadLen + 16 bytes.
int FinishReplyFrame(uint8_t* Frame, int PayloadLen, int32_t Source, int32_t Dest, uint8_t Kind,
                     uint8_t Flag);

// The same with the payload copied in from elsewhere.
int BuildReplyFrame(int32_t Source, int32_t Dest, uint8_t Kind, uint8_t Flag,
                    const uint8_t* Payload, int PayloadLen, uint8_t* Frame);
