#pragma once

// The controller's code memory as the panel reads it: the program header at
// CodeHeaderAddress, the file directory behind it and the program's files
// behind that. Everything outside the image reads as 0.

#include "link/hCodeMemory.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TCodeFile
{
    std::string Name;
    std::string Data;
};

class TCodeMemory
{
public:
    // Lays out a new program image with its files in the given order. Raises
    // Exception for a file name that a directory entry cannot hold.
    void LoadProgram(uint32_t ProgramId, const std::vector<TCodeFile>& Files);
    // Rewrites the header alone, as loading another build of the same program does.
    void SetProgramId(uint32_t ProgramId);
    uint32_t ProgramId() const { return FHeader.ProgramId; }
    const TCodeHeader& Header() const { return FHeader; }

    // Count bytes from Address into Out.
    void Read(uint32_t Address, uint8_t* Out, size_t Count) const;

private:
    void Place(uint32_t Address, const void* Bytes, size_t Count);
    void WriteHeader();

    std::vector<uint8_t> FImage;
    TCodeHeader FHeader;
    std::vector<TCodeDirEntry> FDirectory;
};
