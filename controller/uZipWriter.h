#pragma once

// Writes the plain zip archive that the controller keeps its allocation list
// in: one deflated member whose sizes and CRC-32 stand in its local header
// (no data descriptor), then the central directory and the end record. That
// is the form a reader that walks the archive from its first byte expects.

#include <cstdint>
#include <string>

// DOS time and date of the member: 2 seconds resolution, years from 1980.
struct TZipTimestamp
{
    uint16_t Time = 0;
    uint16_t Date = (44 << 9) | (1 << 5) | 1; // 2024-01-01
};

// The whole archive. Raises Exception when the data cannot be deflated or the
// name is longer than a zip header can state.
std::string ZipOneMember(const std::string& Name, const std::string& Data,
                         TZipTimestamp Stamp = {});
