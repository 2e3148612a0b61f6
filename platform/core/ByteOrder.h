#pragma once

// Every multi-byte field on the wire and in controller memory is
// little-endian; these are the one place that says how.

#include <cstdint>

inline uint16_t GetLE16(const uint8_t* P)
{
    return static_cast<uint16_t>(P[0] | (P[1] << 8));
}

inline uint32_t GetLE32(const uint8_t* P)
{
    return static_cast<uint32_t>(P[0]) | (static_cast<uint32_t>(P[1]) << 8) |
           (static_cast<uint32_t>(P[2]) << 16) | (static_cast<uint32_t>(P[3]) << 24);
}

inline void PutLE16(uint8_t* P, uint16_t V)
{
    P[0] = static_cast<uint8_t>(V);
    P[1] = static_cast<uint8_t>(V >> 8);
}

inline void PutLE32(uint8_t* P, uint32_t V)
{
    for (int I = 0; I < 4; ++I)
        P[I] = static_cast<uint8_t>(V >> (8 * I));
}

// Appends to a growing buffer of bytes (a std::string or a byte vector).
template <class TBytes> void AppendLE16(TBytes& B, uint16_t V)
{
    using TByte = typename TBytes::value_type;
    B.push_back(static_cast<TByte>(V & 0xFF));
    B.push_back(static_cast<TByte>(V >> 8));
}

template <class TBytes> void AppendLE32(TBytes& B, uint32_t V)
{
    AppendLE16(B, static_cast<uint16_t>(V));
    AppendLE16(B, static_cast<uint16_t>(V >> 16));
}
