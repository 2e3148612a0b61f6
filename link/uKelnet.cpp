/*
 * Builds Kelnet request frames in raw bytes and reads reply frames from the hex text the transport
 * gives. BuildFrame lays a request around data already in the caller's buffer, using
 * PutFrameHeader and PutFrameChecksum. ParseFrame first converts only the header's digits to learn
 * L, then converts the whole frame, tests its checksum with the same routines and cuts it from the
 * head of the text. Both checksum routines count positions from 0 on each call and add every byte
 * through AddChecksumByte.
 */
#include "link/uKelnet.h"

#include "platform/core/ByteOrder.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

// Lower-case digits are read too, so that a converted text means the same
// whatever case it came in; anything else reads as 0.
uint8_t HexDigitValue(char C)
{
    if (C >= '0' && C <= '9')
        return static_cast<uint8_t>(C - '0');
    if (C >= 'A' && C <= 'F')
        return static_cast<uint8_t>(C - 'A' + 10);
    if (C >= 'a' && C <= 'f')
        return static_cast<uint8_t>(C - 'a' + 10);
    return 0;
}

// Converts the digit pairs of Hex into Out, as many as both hold; a lone
// last digit is left over. Returns the number of bytes written.
size_t ConvertPairs(std::string_view Hex, std::span<uint8_t> Out)
{
    // Half the text, rounded down, bounds the pairs: five digits and a four-byte Out give N = 2,
    // and the fifth digit is not read.
    const size_t N = std::min(Hex.size() / 2, Out.size());
    for (size_t I = 0; I < N; ++I)
        Out[I] =
            static_cast<uint8_t>(HexDigitValue(Hex[2 * I]) * 16 + HexDigitValue(Hex[2 * I + 1]));
    return N;
}

} // namespace

std::string BytesToHex(const uint8_t* Buf, size_t Count)
{
    // Every byte gives two upper-case digits, high nibble first: 0x3C gives '3' from 0x3C >> 4 and
    // 'C' from 0x0C.
    std::string Text(2 * Count, '0');
    for (size_t I = 0; I < Count; ++I) {
        Text[2 * I] = HexDigits[Buf[I] >> 4];
        Text[2 * I + 1] = HexDigits[Buf[I] & 0x0F];
    }
    return Text;
}

void HexToBytes(const std::string& Text, std::span<uint8_t> Buf, bool Pad, int& Count)
{
    // Only the space is dropped; a tab or other character stays in and takes the place of one
    // digit.
    std::string Digits;
    Digits.reserve(Text.size() + 1);
    std::copy_if(Text.begin(), Text.end(), std::back_inserter(Digits),
                 [](char C) { return C != ' '; });
    // The pad goes in front of the last digit, so "ABC" becomes "AB0C" and gives AB 0C: the lone
    // digit becomes a low nibble.
    if (Pad && Digits.size() % 2 != 0)
        Digits.insert(Digits.size() - 1, 1, '0');
    std::fill(Buf.begin(), Buf.end(), uint8_t{0});
    Count = static_cast<int>(ConvertPairs(Digits, Buf));
}

void AddChecksumByte(uint8_t B, uint16_t& Sum, uint8_t Index)
{
    // The product fits an int and is cut to 16 bits. Worked: 0xAA at position 0 adds (0xAA XOR
    // 0xA5) * 3 = 0x0F * 3 = 45.
    const auto Term = static_cast<uint16_t>(
        (B ^ KelnetChecksumMask) * KelnetChecksumWeights[Index % KelnetChecksumWeights.size()]);
    Sum = static_cast<uint16_t>(Sum + Term);
}

uint16_t CalcFrameChecksum(const uint8_t* Buf, int Count, uint16_t Init)
{
    uint16_t Sum = Init;
    // A null buffer, or a Count of 0 or less, returns Init unchanged. Passing one call's result as
    // the next call's Init gives the same sum as one pass over both parts when the first part's
    // length is a multiple of 16.
    if (Buf == nullptr)
        return Sum;
    // Only the position modulo the 16 weights matters, so a byte index is enough.
    for (int I = 0; I < Count; ++I)
        AddChecksumByte(Buf[I], Sum, static_cast<uint8_t>(I));
    return Sum;
}

uint16_t CalcTextChecksum(const char* Text, int Len, uint16_t Init)
{
    uint16_t Sum = Init;
    if (Text == nullptr)
        return Sum;
    for (int I = 0; I < Len; ++I)
        AddChecksumByte(static_cast<uint8_t>(Text[I]), Sum, static_cast<uint8_t>(I));
    return Sum;
}

void PutFrameHeader(uint8_t* Frame, const TKelnetHeader& Header)
{
    Frame[0] = KelnetStart0;
    Frame[1] = KelnetStart1;
    PutLE16(Frame + 2, Header.L);
    PutLE32(Frame + 4, static_cast<uint32_t>(Header.Source));
    PutLE32(Frame + 8, static_cast<uint32_t>(Header.Dest));
    Frame[12] = Header.Kind;
    Frame[13] = Header.Flag;
}

TKelnetHeader GetFrameHeader(const uint8_t* Frame)
{
    TKelnetHeader Header;
    Header.L = GetLE16(Frame + 2);
    Header.Source = static_cast<int32_t>(GetLE32(Frame + 4));
    Header.Dest = static_cast<int32_t>(GetLE32(Frame + 8));
    Header.Kind = Frame[12];
    Header.Flag = Frame[13];
    return Header;
}

void PutFrameChecksum(uint8_t* Frame, uint16_t L)
{
    // For n data bytes L is n + 5, so the sum covers bytes 0 to 16 + n and is written at 17 + n,
    // right behind them.
    PutLE16(Frame + L + 12, CalcFrameChecksum(Frame, L + 12, 0));
}

bool FrameChecksumHolds(const uint8_t* Frame, uint16_t L)
{
    return GetLE16(Frame + L + 12) == CalcFrameChecksum(Frame, L + 12, 0);
}

bool BuildFrame(int32_t Source, int32_t Dest, uint8_t Command, uint8_t Kind, uint8_t Flag,
                TKelnetBuffer& Buf, uint16_t& Len, uint16_t PasswordSum)
{
    // The largest data, 1021 bytes, gives L = 1026 and a frame of 1040 bytes, which is the
    // buffer's whole size.
    if (Len > KelnetMaxDataLen)
        return false;
    // The data moves from the head of Buf to behind the command, so the frame
    // is built beside it.
    TKelnetBuffer Frame{};
    // L counts kind, flag, command, the n data bytes and the password checksum: 1 + 1 + 1 + n + 2.
    const auto L = static_cast<uint16_t>(Len + 5);
    PutFrameHeader(Frame.data(), {L, Source, Dest, Kind, Flag});
    Frame[KelnetHeaderSize] = Command;
    std::memcpy(&Frame[KelnetHeaderSize + 1], Buf.data(), Len);
    PutLE16(&Frame[KelnetHeaderSize + 1 + Len], PasswordSum);
    PutFrameChecksum(Frame.data(), L);
    Len = static_cast<uint16_t>(L + KelnetFrameOverhead);
    std::memcpy(Buf.data(), Frame.data(), Len);
    return true;
}

bool ParseFrame(std::string& Text, std::string& FrameText, int32_t& Source, int32_t& Dest,
                uint8_t& Kind, uint8_t& Flag, std::string& Payload)
{
    // 28 characters, the hex of the header, are needed before L can be read; a shorter text is
    // left as it is.
    if (Text.size() < 2 * static_cast<size_t>(KelnetHeaderSize))
        return false;
    if (Text.compare(0, 4, "AA55") != 0)
        return false;

    // L first, from the header alone: nothing behind it is looked at before L
    // is known to be a reply length.
    std::array<uint8_t, KelnetHeaderSize> Head{};
    ConvertPairs(std::string_view(Text).substr(0, 2 * Head.size()), Head);
    const uint16_t L = GetFrameHeader(Head.data()).L;
    if (L < KelnetMinReplyLen || L > KelnetMaxReplyLen)
        return false;

    const size_t FrameLen = L + static_cast<size_t>(KelnetFrameOverhead);
    const size_t FrameChars = 2 * FrameLen;
    if (Text.size() < FrameChars)
        return false;

    TKelnetBuffer Bytes{};
    if (FrameLen > Bytes.size())
        return false;
    ConvertPairs(std::string_view(Text).substr(0, FrameChars),
                 std::span<uint8_t>(Bytes.data(), FrameLen));
    if (!FrameChecksumHolds(Bytes.data(), L))
        return false;

    const TKelnetHeader Header = GetFrameHeader(Bytes.data());
    Source = Header.Source;
    Dest = Header.Dest;
    Kind = Header.Kind;
    Flag = Header.Flag;
    // Payload stays hex text. For L = 6 the frame is 20 bytes, or 40 characters, and the payload
    // is characters 28 to 35: the L - 2 = 4 bytes ahead of the checksum at 36 to 39.
    Payload = Text.substr(2 * static_cast<size_t>(KelnetHeaderSize), 2 * (L - 2u));
    FrameText = Text.substr(0, FrameChars);
    Text.erase(0, FrameChars);
    return true;
}
