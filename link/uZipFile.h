#pragma once

// A reader of the plain zip archives that the controller keeps: local entries
// from the start of the stream, each deflated, then the central directory and
// the end record, all read sequentially.

#include "platform/core/Classes.h"
#include "platform/core/SysUtils.h"

#include <cstdint>
#include <string>
#include <vector>

class EZipFileCRCError : public Exception
{
public:
    using Exception::Exception;
};

struct TLocalFile
{
    uint32_t Signature = 0;
    uint16_t VersionNeeded = 0;
    uint16_t Flags = 0;
    uint16_t CompressionMethod = 0;
    uint16_t LastModTime = 0;
    uint16_t LastModDate = 0;
    uint32_t Crc32 = 0;
    uint32_t CompressedSize = 0;
    uint32_t UncompressedSize = 0;
    uint16_t FileNameLength = 0;
    uint16_t ExtraFieldLength = 0;
    std::string FileName;
    std::string ExtraField;
    std::string CompressedData;
};

struct TFileHeader
{
    uint32_t Signature = 0;
    uint16_t VersionMadeBy = 0;
    uint16_t VersionNeeded = 0;
    uint16_t Flags = 0;
    uint16_t CompressionMethod = 0;
    uint16_t LastModTime = 0;
    uint16_t LastModDate = 0;
    uint32_t Crc32 = 0;
    uint32_t CompressedSize = 0;
    uint32_t UncompressedSize = 0;
    uint16_t FileNameLength = 0;
    uint16_t ExtraFieldLength = 0;
    uint16_t FileCommentLength = 0;
    uint16_t DiskNumberStart = 0;
    uint16_t InternalAttributes = 0;
    uint32_t ExternalAttributes = 0;
    uint32_t LocalHeaderOffset = 0;
    std::string FileName;
    std::string ExtraField;
    std::string FileComment;
};

struct TEndRecord
{
    uint32_t Signature = 0;
    uint16_t DiskNumber = 0;
    uint16_t CentralDirDisk = 0;
    uint16_t EntriesOnDisk = 0;
    uint16_t EntriesTotal = 0;
    uint32_t CentralDirSize = 0;
    uint32_t CentralDirOffset = 0;
    uint16_t CommentLength = 0;
};

uint32_t CalcCRC32(const std::string& S);

class TZipFile
{
public:
    // Reads the archive from the stream's start; malformed data yields fewer
    // entries, never an error of its own. Size fields are taken as claims:
    // nothing read is larger than what the stream still holds.
    void LoadFromStream(TStream& Stream);
    int FileCount() const { return static_cast<int>(LocalFiles.size()); }
    // Raises Exception("Index out of range."), EZipFileCRCError or the
    // inflate error (an Exception). The member grows only as far as its data
    // really inflates, never to its stated size up front.
    void GetFileData(int Index, std::string& Data) const;

    std::vector<TLocalFile> LocalFiles;
    std::vector<TFileHeader> CentralDirectory;
    TEndRecord EndRecord;
    std::string ZipComment;
};
