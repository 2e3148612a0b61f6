#pragma once

// Frames as the panel's codec builds and reads them, for the controller's
// tests: requests go in as bytes, replies are read back through the panel's
// own parser, so that both ends of the link are held to one format.

#include "link/uKelnet.h"

#include <cstdint>
#include <string>
#include <vector>

using TBytes = std::vector<uint8_t>;

inline void AppendLe16(TBytes& B, uint16_t V)
{
    B.push_back(static_cast<uint8_t>(V));
    B.push_back(static_cast<uint8_t>(V >> 8));
}

inline void AppendLe32(TBytes& B, uint32_t V)
{
    AppendLe16(B, static_cast<uint16_t>(V));
    AppendLe16(B, static_cast<uint16_t>(V >> 16));
}

inline TBytes RequestFrame(uint8_t Command, const TBytes& Data = {}, int32_t Dest = 2,
                           uint16_t PasswordSum = 0, uint8_t Kind = 0)
{
    TKelnetBuffer Buf{};
    std::copy(Data.begin(), Data.end(), Buf.begin());
    auto Len = static_cast<uint16_t>(Data.size());
    if (!BuildFrame(1, Dest, Command, Kind, 0, Buf, Len, PasswordSum))
        return {};
    return TBytes(Buf.begin(), Buf.begin() + Len);
}

struct TParsedReply
{
    bool Parsed = false;
    int32_t Source = 0;
    int32_t Dest = 0;
    uint8_t Kind = 0;
    uint8_t Flag = 0;
    TBytes Payload;
    // Hex text left behind the frame.
    std::string Rest;
};

inline TParsedReply ParseReply(const uint8_t* Data, size_t Size)
{
    TParsedReply R;
    std::string Text = BytesToHex(Data, Size);
    const size_t Start = Text.find("AA55");
    if (Start == std::string::npos)
        return R;
    Text.erase(0, Start);
    std::string FrameText;
    std::string PayloadText;
    R.Parsed = ParseFrame(Text, FrameText, R.Source, R.Dest, R.Kind, R.Flag, PayloadText);
    if (R.Parsed) {
        TKelnetBuffer Buf{};
        int Count = 0;
        HexToBytes(PayloadText, Buf, false, Count);
        R.Payload.assign(Buf.begin(), Buf.begin() + Count);
        R.Rest = Text;
    }
    return R;
}

inline TParsedReply ParseReply(const TBytes& Bytes)
{
    return ParseReply(Bytes.data(), Bytes.size());
}
