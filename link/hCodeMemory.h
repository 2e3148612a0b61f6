#pragma once

#include "platform/core/ByteOrder.h"

#include <cstdint>
#include <cstring>
#include <string_view>

// The layout of the controller's code memory that the panel reads: constants
// and the two records, with their little-endian encodings, which both the
// panel and the controller use.

constexpr int32_t CodeHeaderAddress = 0x20000;
constexpr int32_t CodeHeaderSize = 80;
constexpr uint16_t CodeHeaderMagic = 0x7AB7;
constexpr int32_t CodeDirEntrySize = 46;
constexpr int32_t CodeDirNameSize = 32;
constexpr const char* AllocationFileName = "alc.zip";

// The 80-byte header at CodeHeaderAddress, little-endian:
//
//   offset  size  field
//   0       2     Reserved (0)
//   2       2     Magic (0x7AB7)
//   4       8     -
//   12      4     ProgramId
//   16      48    -
//   64      4     DirAddress (code address of the file directory)
//   68      2     DirCount (46-byte entries)
//   70      10    -
struct TCodeHeader
{
    uint16_t Reserved = 0;
    uint16_t Magic = 0;
    uint32_t ProgramId = 0;
    uint32_t DirAddress = 0;
    uint16_t DirCount = 0;

    // Decodes the 80 header bytes.
    static TCodeHeader FromBytes(const uint8_t* Bytes)
    {
        TCodeHeader H;
        H.Reserved = GetLE16(Bytes);
        H.Magic = GetLE16(Bytes + 2);
        H.ProgramId = GetLE32(Bytes + 12);
        H.DirAddress = GetLE32(Bytes + 64);
        H.DirCount = GetLE16(Bytes + 68);
        return H;
    }
    // Encodes into 80 bytes; the bytes the panel does not read become 0.
    void ToBytes(uint8_t* Bytes) const
    {
        std::memset(Bytes, 0, CodeHeaderSize);
        PutLE16(Bytes, Reserved);
        PutLE16(Bytes + 2, Magic);
        PutLE32(Bytes + 12, ProgramId);
        PutLE32(Bytes + 64, DirAddress);
        PutLE16(Bytes + 68, DirCount);
    }
    bool HoldsProgram() const { return Reserved == 0 && Magic == CodeHeaderMagic; }
};

// One 46-byte directory entry:
//
//   offset  size  field
//   0       32    Name (only the first NameLength bytes count)
//   32      2     NameLength (1 to 32 for a usable entry)
//   34      4     Address
//   38      4     Size (signed; above 0 for a usable entry)
//   42      4     -
struct TCodeDirEntry
{
    uint8_t Name[32] = {};
    uint16_t NameLength = 0;
    uint32_t Address = 0;
    int32_t Size = 0;

    static TCodeDirEntry FromBytes(const uint8_t* Bytes)
    {
        TCodeDirEntry E;
        std::memcpy(E.Name, Bytes, sizeof E.Name);
        E.NameLength = GetLE16(Bytes + 32);
        E.Address = GetLE32(Bytes + 34);
        E.Size = static_cast<int32_t>(GetLE32(Bytes + 38));
        return E;
    }
    void ToBytes(uint8_t* Bytes) const
    {
        std::memset(Bytes, 0, CodeDirEntrySize);
        std::memcpy(Bytes, Name, sizeof Name);
        PutLE16(Bytes + 32, NameLength);
        PutLE32(Bytes + 34, Address);
        PutLE32(Bytes + 38, static_cast<uint32_t>(Size));
    }
    bool IsUsable() const { return NameLength >= 1 && NameLength <= 32 && Size > 0; }
    // The name's first NameLength bytes; meaningful only for a usable entry.
    std::string_view FileName() const
    {
        return {reinterpret_cast<const char*>(Name), NameLength <= 32 ? NameLength : 0u};
    }
};
