/*
 * Lays out a byte image of a program in memory, with the header first, then the file directory,
 * then each file's bytes, and serves reads of any address range from it. LoadProgram rebuilds the
 * image and directory in that order. SetProgramId rewrites only the header. Read returns zeros
 * wherever the image has no bytes. Every write goes through Place, which grows the image as
 * needed.
 */
#include "controller/uCodeMemory.h"

#include "platform/core/SysUtils.h"

#include <algorithm>
#include <cstring>

namespace {

// The directory follows the header at once, and every file follows the one
// before it without alignment: a reader must cope with data that begins and
// ends in the middle of a page.
constexpr uint32_t DirectoryAddress = CodeHeaderAddress + CodeHeaderSize;

} // namespace

void TCodeMemory::LoadProgram(uint32_t ProgramId, const std::vector<TCodeFile>& Files)
{
    FImage.clear();
    FDirectory.clear();
    // Files start right after the directory. For 3 files, the first file lands at DirectoryAddress
    // + 3 * CodeDirEntrySize, and each later file follows the one before it.
    uint32_t Next = DirectoryAddress + static_cast<uint32_t>(Files.size() * CodeDirEntrySize);
    for (const TCodeFile& File : Files) {
        if (File.Name.empty() || File.Name.size() > static_cast<size_t>(CodeDirNameSize))
            throw Exception("Code file name must have 1 to 32 characters: " + File.Name);
        TCodeDirEntry Entry;
        std::memcpy(Entry.Name, File.Name.data(), File.Name.size());
        Entry.NameLength = static_cast<uint16_t>(File.Name.size());
        Entry.Address = Next;
        Entry.Size = static_cast<int32_t>(File.Data.size());
        FDirectory.push_back(Entry);
        Place(Next, File.Data.data(), File.Data.size());
        Next += static_cast<uint32_t>(File.Data.size());
    }
    // The header and directory are written only after the files are placed, because they need the
    // final count and addresses.
    FHeader = TCodeHeader{};
    FHeader.Magic = CodeHeaderMagic;
    FHeader.ProgramId = ProgramId;
    FHeader.DirAddress = DirectoryAddress;
    FHeader.DirCount = static_cast<uint16_t>(FDirectory.size());
    WriteHeader();
    uint8_t Bytes[CodeDirEntrySize];
    for (size_t I = 0; I < FDirectory.size(); ++I) {
        FDirectory[I].ToBytes(Bytes);
        Place(DirectoryAddress + static_cast<uint32_t>(I * CodeDirEntrySize), Bytes, sizeof Bytes);
    }
}

void TCodeMemory::SetProgramId(uint32_t ProgramId)
{
    FHeader.ProgramId = ProgramId;
    WriteHeader();
}

void TCodeMemory::Read(uint32_t Address, uint8_t* Out, size_t Count) const
{
    // Out is zeroed first, so any part past the image's end reads as 0. For a 100-byte image,
    // Read(96, Out, 8) copies 4 bytes and leaves the other 4 as zeros.
    std::fill_n(Out, Count, uint8_t{0});
    if (Address >= FImage.size())
        return;
    const size_t N = std::min(Count, FImage.size() - Address);
    std::memcpy(Out, FImage.data() + Address, N);
}

void TCodeMemory::Place(uint32_t Address, const void* Bytes, size_t Count)
{
    // The resize fills the new bytes with zeros. Any gap left before Address therefore reads as 0
    // too.
    if (FImage.size() < Address + Count)
        FImage.resize(Address + Count);
    if (Count > 0)
        std::memcpy(FImage.data() + Address, Bytes, Count);
}

void TCodeMemory::WriteHeader()
{
    uint8_t Bytes[CodeHeaderSize];
    FHeader.ToBytes(Bytes);
    Place(CodeHeaderAddress, Bytes, sizeof Bytes);
}
