// Any text into a small buffer and into a frame buffer, with and without
// padding: nothing may be written past the buffer, and the count is always
// the number of whole digit pairs that fit.

#include "link/uKelnet.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string Text(reinterpret_cast<const char*>(Data), Size);
    const auto Digits = static_cast<size_t>(
        std::count_if(Text.begin(), Text.end(), [](char C) { return C != ' '; }));
    for (const size_t BufSize : {size_t{3}, size_t{KelnetBufferSize}}) {
        for (const bool Pad : {false, true}) {
            // Exactly sized on the heap, so that the sanitizer sees any stray write.
            std::vector<uint8_t> Buf(BufSize, 0xEE);
            int Count = -1;
            HexToBytes(Text, Buf, Pad, Count);
            const size_t Pairs = (Digits + (Pad ? Digits % 2 : 0)) / 2;
            if (Count != static_cast<int>(std::min(Pairs, BufSize)))
                __builtin_trap();
            if (std::any_of(Buf.begin() + Count, Buf.end(), [](uint8_t B) { return B != 0; }))
                __builtin_trap();
        }
    }
    return 0;
}
