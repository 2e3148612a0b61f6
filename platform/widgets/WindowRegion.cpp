/*
 * Reads the length-prefixed little-endian region block into rectangles. Every size field is
 * checked against the block before any rectangle is read: the whole length, the header size, the
 * kind, and that count times 16 equals the list size and that header plus list fill the block.
 */
#include "platform/widgets/WindowRegion.h"

#include "platform/core/ByteOrder.h"

namespace {

int32_t ReadI32(const uint8_t* P)
{
    return static_cast<int32_t>(GetLE32(P));
}

} // namespace

bool ParseWindowRegion(const std::vector<uint8_t>& Block, std::vector<TRect>& Rects)
{
    Rects.clear();
    constexpr uint32_t HeaderSize = 32;
    constexpr uint32_t RectKind = 1;
    constexpr uint32_t RectSize = 16;
    if (Block.size() < 4)
        return false;
    // N must match the bytes after the prefix exactly; for two rectangles N = 32 + 32 = 64 and the
    // block holds 68 bytes.
    const uint32_t N = GetLE32(Block.data() + 0);
    if (Block.size() - 4 != N)
        return false;
    if (N == 0)
        return true;
    if (N < HeaderSize || GetLE32(Block.data() + 4) != HeaderSize ||
        GetLE32(Block.data() + 8) != RectKind)
        return false;
    // Read as 64-bit so Count * 16 cannot wrap: 0x10000000 * 16 would be 0 in 32 bits and pass
    // against a zero list size.
    const uint64_t Count = GetLE32(Block.data() + 12);
    const uint64_t ListSize = GetLE32(Block.data() + 16);
    if (Count * RectSize != ListSize || HeaderSize + ListSize != N)
        return false;
    std::vector<TRect> Result;
    Result.reserve(static_cast<size_t>(Count));
    for (uint64_t I = 0; I < Count; ++I) {
        const size_t At = 4 + HeaderSize + static_cast<size_t>(I) * RectSize;
        const TRect R = Rect(ReadI32(Block.data() + At), ReadI32(Block.data() + At + 4),
                             ReadI32(Block.data() + At + 8), ReadI32(Block.data() + At + 12));
        // One inverted rectangle rejects the whole block; empty ones are dropped.
        if (R.Right < R.Left || R.Bottom < R.Top)
            return false;
        if (!R.IsEmpty())
            Result.push_back(R);
    }
    // Rects was cleared at the start, so a failed parse leaves it empty.
    Rects = std::move(Result);
    return true;
}
