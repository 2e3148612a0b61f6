#pragma once

// The controller's variable memory: 64 KiB addressed by the 16-bit addresses
// of the value exchange, multi-byte values little-endian. Addresses wrap at
// the end, as a 16-bit address does, so no access can leave the memory.

#include <array>
#include <cstddef>
#include <cstdint>

class TVariableMemory
{
public:
    static constexpr size_t Size = 0x10000;

    uint8_t Get8(uint16_t Address) const { return FBytes[Address]; }
    uint16_t Get16(uint16_t Address) const;
    uint32_t Get32(uint16_t Address) const;
    void Put8(uint16_t Address, uint8_t V) { FBytes[Address] = V; }
    void Put16(uint16_t Address, uint16_t V);
    void Put32(uint16_t Address, uint32_t V);

    void Read(uint16_t Address, uint8_t* Out, size_t Count) const;
    void Write(uint16_t Address, const uint8_t* In, size_t Count);
    void Clear() { FBytes.fill(0); }

private:
    std::array<uint8_t, Size> FBytes{};
};
