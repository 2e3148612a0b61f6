#include "link/uKelnet.h"

#include "platform/ByteOrder.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

// The reply header up to the payload: start bytes, L, source, destination,
// kind and flag. Less text than this cannot even be told apart from noise.
constexpr size_t ReplyHeaderLen = 14;
// L counts from the kind byte, so the frame is L plus the start bytes, L, the
// two addresses and the checksum.
constexpr size_t FrameOverhead = 14;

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
    const size_t N = std::min(Hex.size() / 2, Out.size());
    for (size_t I = 0; I < N; ++I)
        Out[I] =
            static_cast<uint8_t>(HexDigitValue(Hex[2 * I]) * 16 + HexDigitValue(Hex[2 * I + 1]));
    return N;
}

// Little-endian fields read one after the other from a decoded frame; every
// read first checks that the field lies inside the frame.
class TFrameReader
{
public:
    explicit TFrameReader(std::span<const uint8_t> Bytes) : FBytes(Bytes) {}

    bool Skip(size_t N)
    {
        if (!Has(N))
            return false;
        FPos += N;
        return true;
    }

    bool ReadU8(uint8_t& V)
    {
        if (!Has(1))
            return false;
        V = FBytes[FPos++];
        return true;
    }

    bool ReadU16(uint16_t& V)
    {
        if (!Has(2))
            return false;
        V = static_cast<uint16_t>(FBytes[FPos] | FBytes[FPos + 1] << 8);
        FPos += 2;
        return true;
    }

    bool ReadI32(int32_t& V)
    {
        if (!Has(4))
            return false;
        uint32_t U = 0;
        for (size_t I = 0; I < 4; ++I)
            U |= static_cast<uint32_t>(FBytes[FPos + I]) << (8 * I);
        V = static_cast<int32_t>(U);
        FPos += 4;
        return true;
    }

private:
    bool Has(size_t N) const { return N <= FBytes.size() - FPos; }

    std::span<const uint8_t> FBytes;
    size_t FPos = 0;
};

} // namespace

std::string BytesToHex(const uint8_t* Buf, size_t Count)
{
    std::string Text(2 * Count, '0');
    for (size_t I = 0; I < Count; ++I) {
        Text[2 * I] = HexDigits[Buf[I] >> 4];
        Text[2 * I + 1] = HexDigits[Buf[I] & 0x0F];
    }
    return Text;
}

void HexToBytes(const std::string& Text, std::span<uint8_t> Buf, bool Pad, int& Count)
{
    std::string Digits;
    Digits.reserve(Text.size() + 1);
    std::copy_if(Text.begin(), Text.end(), std::back_inserter(Digits),
                 [](char C) { return C != ' '; });
    if (Pad && Digits.size() % 2 != 0)
        Digits.insert(Digits.size() - 1, 1, '0');
    std::fill(Buf.begin(), Buf.end(), uint8_t{0});
    Count = static_cast<int>(ConvertPairs(Digits, Buf));
}

void AddChecksumByte(uint8_t B, uint16_t& Sum, uint8_t Index)
{
    const auto Term = static_cast<uint16_t>(
        (B ^ KelnetChecksumMask) * KelnetChecksumWeights[Index % KelnetChecksumWeights.size()]);
    Sum = static_cast<uint16_t>(Sum + Term);
}

uint16_t CalcFrameChecksum(const uint8_t* Buf, int Count, uint16_t Init)
{
    uint16_t Sum = Init;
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

bool BuildFrame(int32_t Source, int32_t Dest, uint8_t Command, uint8_t Kind, uint8_t Flag,
                TKelnetBuffer& Buf, uint16_t& Len, uint16_t PasswordSum)
{
    if (Len > KelnetMaxDataLen)
        return false;
    // The data moves from the head of Buf to offset 15, so the frame is built
    // beside it.
    TKelnetBuffer Frame{};
    const auto L = static_cast<uint16_t>(Len + 5);
    Frame[0] = 0xAA;
    Frame[1] = 0x55;
    PutLE16(&Frame[2], L);
    PutLE32(&Frame[4], Source);
    PutLE32(&Frame[8], Dest);
    Frame[12] = Kind;
    Frame[13] = Flag;
    Frame[14] = Command;
    std::memcpy(&Frame[15], Buf.data(), Len);
    PutLE16(&Frame[15 + Len], PasswordSum);
    PutLE16(&Frame[L + 12], CalcFrameChecksum(Frame.data(), L + 12, 0));
    Len = static_cast<uint16_t>(L + FrameOverhead);
    std::memcpy(Buf.data(), Frame.data(), Len);
    return true;
}

bool ParseFrame(std::string& Text, std::string& FrameText, int32_t& Source, int32_t& Dest,
                uint8_t& Kind, uint8_t& Flag, std::string& Payload)
{
    if (Text.size() < 2 * ReplyHeaderLen)
        return false;
    if (Text.compare(0, 4, "AA55") != 0)
        return false;

    // L first, from the header alone: nothing behind it is looked at before L
    // is known to be a reply length.
    std::array<uint8_t, 4> Head{};
    ConvertPairs(std::string_view(Text).substr(0, 2 * Head.size()), Head);
    uint16_t L = 0;
    TFrameReader HeadReader(Head);
    if (!HeadReader.Skip(2) || !HeadReader.ReadU16(L))
        return false;
    if (L < KelnetMinReplyLen || L > KelnetMaxReplyLen)
        return false;

    const size_t FrameLen = L + FrameOverhead;
    const size_t FrameChars = 2 * FrameLen;
    if (Text.size() < FrameChars)
        return false;

    TKelnetBuffer Bytes{};
    if (FrameLen > Bytes.size())
        return false;
    const std::span<uint8_t> Frame(Bytes.data(), FrameLen);
    ConvertPairs(std::string_view(Text).substr(0, FrameChars), Frame);

    int32_t FrameSource = 0;
    int32_t FrameDest = 0;
    uint8_t FrameKind = 0;
    uint8_t FrameFlag = 0;
    uint16_t Stored = 0;
    TFrameReader Reader(Frame);
    if (!Reader.Skip(4) || !Reader.ReadI32(FrameSource) || !Reader.ReadI32(FrameDest) ||
        !Reader.ReadU8(FrameKind) || !Reader.ReadU8(FrameFlag) || !Reader.Skip(L - 2u) ||
        !Reader.ReadU16(Stored))
        return false;
    if (Stored != CalcFrameChecksum(Frame.data(), L + 12, 0))
        return false;

    Source = FrameSource;
    Dest = FrameDest;
    Kind = FrameKind;
    Flag = FrameFlag;
    Payload = Text.substr(2 * ReplyHeaderLen, 2 * (L - 2u));
    FrameText = Text.substr(0, FrameChars);
    Text.erase(0, FrameChars);
    return true;
}
