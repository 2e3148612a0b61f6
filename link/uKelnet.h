#pragma once

// The Kelnet wire format: request frames built around a command and its
// data, reply frames recognised at the head of the received hex text, and the
// 16-bit weighted checksum that protects every frame and turns the controller
// password into the checksum that every request carries.
//
// Request frame (n data bytes), all fields little-endian:
//
//   offset  size  field
//   0       2     AA 55
//   2       2     L = n + 5 (bytes from offset 12 to the frame checksum)
//   4       4     source station (the panel is 1)
//   8       4     destination station
//   12      1     kind (0 = request)
//   13      1     flag (0)
//   14      1     command
//   15      n     data
//   15+n    2     password checksum
//   17+n    2     frame checksum over bytes 0 .. 16+n
//
// Reply frame (p payload bytes): AA 55, L = p + 2 (2 to 1024), source,
// destination, kind (1 = reply), flag, payload, frame checksum. A reply has
// no command echo and no password checksum.
//
// Both kinds share the header of offsets 0 to 13 and the frame checksum at
// L + 12; the routines below are the one place that writes and reads them, for
// the panel and for the controller alike.

#include <array>
#include <cstdint>
#include <span>
#include <string>

// Every frame buffer of the link has this size: the largest reply frame
// (1038 bytes) fits, and a request carries at most 1021 data bytes.
constexpr int KelnetBufferSize = 1040;
constexpr int KelnetMaxDataLen = 1021;
constexpr int KelnetMinReplyLen = 2;
constexpr int KelnetMaxReplyLen = 1024;

using TKelnetBuffer = std::array<uint8_t, KelnetBufferSize>;

// The start bytes, L, source, destination, kind and flag: a reply's payload
// and a request's command begin behind them.
constexpr int KelnetHeaderSize = 14;
// L counts from the kind byte to the frame checksum, so a frame is L plus the
// start bytes, L, the two stations and the checksum.
constexpr int KelnetFrameOverhead = 14;
constexpr uint8_t KelnetStart0 = 0xAA;
constexpr uint8_t KelnetStart1 = 0x55;

struct TKelnetHeader
{
    uint16_t L = 0;
    int32_t Source = 0;
    int32_t Dest = 0;
    uint8_t Kind = 0;
    uint8_t Flag = 0;
};

// Writes the header into Frame[0 .. KelnetHeaderSize - 1].
void PutFrameHeader(uint8_t* Frame, const TKelnetHeader& Header);
// Reads the fields of a header that stands whole in Frame; the start bytes
// are not tested.
TKelnetHeader GetFrameHeader(const uint8_t* Frame);
// The frame checksum over Frame[0 .. L + 11], written at L + 12 or tested
// there; Frame holds L + KelnetFrameOverhead bytes.
void PutFrameChecksum(uint8_t* Frame, uint16_t L);
bool FrameChecksumHolds(const uint8_t* Frame, uint16_t L);

// The protocol constants of the checksum, shared by both ends of a link and by
// the frame and the password checksum: every byte b at position i adds
// (b XOR KelnetChecksumMask) * KelnetChecksumWeights[i mod 16], modulo 65536.
constexpr uint8_t KelnetChecksumMask = 0xA5;
constexpr std::array<uint16_t, 16> KelnetChecksumWeights = {
    0x0003, 0x0107, 0x0A0B, 0x1D0D, 0x0011, 0x3113, 0x0517, 0x7F1D,
    0x001F, 0x4B25, 0x0929, 0x262B, 0x002F, 0x6535, 0x013B, 0x5A3D};

// The transport's encoding of received bytes: upper-case hex, two characters
// per byte, high digit first.
std::string BytesToHex(const uint8_t* Buf, size_t Count);

// Removes spaces, pads an odd text when asked, zero-fills Buf and converts the
// digit pairs into it; Count is the number of bytes written. Never writes past
// Buf: pairs beyond its end are not converted. A character that is not a hex
// digit converts as 0; unpadded, a lone last digit is left over.
void HexToBytes(const std::string& Text, std::span<uint8_t> Buf, bool Pad, int& Count);

void AddChecksumByte(uint8_t B, uint16_t& Sum, uint8_t Index);
uint16_t CalcFrameChecksum(const uint8_t* Buf, int Count, uint16_t Init);
uint16_t CalcTextChecksum(const char* Text, int Len, uint16_t Init);

// On entry Buf[0 .. Len-1] hold the command's data; on success they hold the
// whole frame and Len is its length. False (nothing changed) when the data is
// longer than KelnetMaxDataLen.
bool BuildFrame(int32_t Source, int32_t Dest, uint8_t Command, uint8_t Kind, uint8_t Flag,
                TKelnetBuffer& Buf, uint16_t& Len, uint16_t PasswordSum);

// True when a whole, valid frame stands at the head of Text; it is then removed
// from Text, and the outputs describe it. False leaves Text and the outputs
// untouched. Digits read as HexToBytes reads them.
bool ParseFrame(std::string& Text, std::string& FrameText, int32_t& Source, int32_t& Dest,
                uint8_t& Kind, uint8_t& Flag, std::string& Payload);
