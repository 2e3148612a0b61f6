// Received text as the transport collects it, and worse: raw bytes taken as
// text, the same bytes in the transport's hex encoding, and a request built
// around them, which must always parse back.

#include "link/uKelnet.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Consumes every frame at the head of Text and checks that a false result
// left the text alone and a true one removed exactly the frame.
void ParseAll(std::string Text)
{
    for (;;) {
        const std::string Before = Text;
        std::string FrameText;
        std::string Payload;
        int32_t Source = 0;
        int32_t Dest = 0;
        uint8_t Kind = 0;
        uint8_t Flag = 0;
        if (!ParseFrame(Text, FrameText, Source, Dest, Kind, Flag, Payload)) {
            if (Text != Before)
                __builtin_trap();
            return;
        }
        if (FrameText + Text != Before || FrameText.size() < 32 ||
            Payload.size() + 32 != FrameText.size() ||
            FrameText.compare(28, Payload.size(), Payload) != 0)
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    ParseAll(std::string(reinterpret_cast<const char*>(Data), Size));
    ParseAll(BytesToHex(Data, Size));

    if (Size >= 1) {
        TKelnetBuffer Buf{};
        // The largest requests are longer than any reply may be, so stay within
        // the reply limit: L counts the command, the data and the password sum.
        const size_t N = std::min<size_t>(Size - 1, KelnetMaxReplyLen - 5);
        std::memcpy(Buf.data(), Data + 1, N);
        auto Len = static_cast<uint16_t>(N);
        if (!BuildFrame(1, static_cast<int32_t>(Size), Data[0], 0, 0, Buf, Len, 0x5AA5))
            __builtin_trap();
        std::string Text = BytesToHex(Buf.data(), Len);
        std::string FrameText;
        std::string Payload;
        int32_t Source = 0;
        int32_t Dest = 0;
        uint8_t Kind = 0;
        uint8_t Flag = 0;
        if (!ParseFrame(Text, FrameText, Source, Dest, Kind, Flag, Payload) || !Text.empty() ||
            Source != 1 || Dest != static_cast<int32_t>(Size) ||
            Payload != BytesToHex(Data, 1) + BytesToHex(Data + 1, N) + "A55A")
            __builtin_trap();
    }
    return 0;
}
