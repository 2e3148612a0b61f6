/*
 * Builds the little-endian multi-byte accesses and block copies on the single-byte Get8 and Put8,
 * computing each byte's address in 16 bits so an access past the top wraps to address 0.
 */
#include "controller/uVariableMemory.h"

uint16_t TVariableMemory::Get16(uint16_t Address) const
{
    return static_cast<uint16_t>(Get8(Address) | (Get8(static_cast<uint16_t>(Address + 1)) << 8));
}

uint32_t TVariableMemory::Get32(uint16_t Address) const
{
    // Get32(0xFFFE) reads bytes 0xFFFE, 0xFFFF, 0x0000 and 0x0001, low byte first.
    return static_cast<uint32_t>(Get16(Address)) |
           (static_cast<uint32_t>(Get16(static_cast<uint16_t>(Address + 2))) << 16);
}

void TVariableMemory::Put16(uint16_t Address, uint16_t V)
{
    Put8(Address, static_cast<uint8_t>(V));
    Put8(static_cast<uint16_t>(Address + 1), static_cast<uint8_t>(V >> 8));
}

void TVariableMemory::Put32(uint16_t Address, uint32_t V)
{
    Put16(Address, static_cast<uint16_t>(V));
    Put16(static_cast<uint16_t>(Address + 2), static_cast<uint16_t>(V >> 16));
}

void TVariableMemory::Read(uint16_t Address, uint8_t* Out, size_t Count) const
{
    for (size_t I = 0; I < Count; ++I)
        Out[I] = Get8(static_cast<uint16_t>(Address + I));
}

void TVariableMemory::Write(uint16_t Address, const uint8_t* In, size_t Count)
{
    // With Count above 0x10000, addresses repeat and the later byte wins.
    for (size_t I = 0; I < Count; ++I)
        Put8(static_cast<uint16_t>(Address + I), In[I]);
}
