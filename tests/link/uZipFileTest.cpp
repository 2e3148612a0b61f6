/*
 * Tests the zip reader against archives written by real tools and against damaged or hand-built
 * bytes. Each case loads bytes through a TMemoryStream into TZipFile::LoadFromStream, then unpacks
 * members by index with GetFileData and checks the parsed header fields, the inflated text and the
 * exception raised. A replacement global operator new refuses any single request above a limit
 * while a TAllocationLimit lives, so a test can show that no claimed size drove an allocation.
 * Helpers patch little-endian fields of the 30-byte local header in place, and LocalEntry builds
 * raw-deflate entries with zlib for members larger than any fixture.
 */
#include "link/uZipFile.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// The reader must never size anything by a header's claim. To see a claim of
// gigabytes obeyed, every allocation of this test program goes through the
// operator below, which refuses any single request above a limit while a test
// has set one. Sanitizer builds keep their own allocator and skip the limit.
#if defined(__SANITIZE_ADDRESS__)
#define ZIP_TEST_LIMITS_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Set to 0 so the replacement operators below are not compiled against the sanitizer's own.
#define ZIP_TEST_LIMITS_ALLOCATIONS 0
#endif
#endif
#ifndef ZIP_TEST_LIMITS_ALLOCATIONS
// No sanitizer was detected, so the limit is active.
#define ZIP_TEST_LIMITS_ALLOCATIONS 1
#endif

namespace {

// SIZE_MAX means no limit. Being thread_local, a limit set by a test binds only allocations made
// on that test's thread.
thread_local size_t AllocationLimit = SIZE_MAX;
// Largest request refused since the last guard was built. It stays 0 when nothing was refused,
// which is what the tests assert.
thread_local size_t LargestRefused = 0;

// Limits single allocations while it lives; what it refused is kept to show.
class TAllocationLimit
{
public:
    // Clears the refusal record as well, so Refused() reports only what happened under this guard.
    explicit TAllocationLimit(size_t Limit)
    {
        AllocationLimit = Limit;
        LargestRefused = 0;
    }
    // Lifts the limit entirely rather than restoring a previous one, so guards are not meant to
    // nest. LargestRefused is left as it was.
    ~TAllocationLimit() { AllocationLimit = SIZE_MAX; }
    // Not copyable, so exactly one destructor lifts the limit.
    TAllocationLimit(const TAllocationLimit&) = delete;
    TAllocationLimit& operator=(const TAllocationLimit&) = delete;

    size_t Refused() const { return LargestRefused; }
};

} // namespace

#if ZIP_TEST_LIMITS_ALLOCATIONS
// Requests above the limit throw before malloc is reached. With the 4 MiB limit, a request for
// 0xFFFFFFF0 bytes throws bad_alloc and records 4294967280 as the largest refused.
void* operator new(std::size_t Size)
{
    if (Size > AllocationLimit) {
        LargestRefused = std::max(LargestRefused, Size);
        throw std::bad_alloc();
    }
    // A zero-byte request asks malloc for 1 byte, since malloc(0) may return null and that would
    // be taken as failure here.
    if (void* P = std::malloc(Size ? Size : 1))
        return P;
    throw std::bad_alloc();
}
// Memory comes from malloc, so both the plain and the sized delete release it with free.
void operator delete(void* P) noexcept
{
    std::free(P);
}
void operator delete(void* P, std::size_t) noexcept
{
    std::free(P);
}
#endif

namespace {

// Far above anything the fixtures need, far below a claimed size field.
constexpr size_t Limit = 4 * 1024 * 1024;

// Fixed part of a local header: signature at 0, version at 4, flags at 6, method at 8, time at 10,
// date at 12, then the fields below, all little-endian. The name and extra field follow byte 30.
constexpr size_t LocalHeaderSize = 30;
constexpr size_t CrcOffset = 14;
constexpr size_t CompressedSizeOffset = 18;
constexpr size_t UncompressedSizeOffset = 22;
constexpr size_t NameLengthOffset = 26;

// Reads the file in binary mode. A missing fixture records a non-fatal failure and yields an empty
// string, so the test goes on with an empty archive.
std::string Fixture(const std::string& Name)
{
    std::ifstream In(std::string(QUILLORY_SOURCE_DIR) + "/tests/link/data/" + Name,
                     std::ios::binary);
    EXPECT_TRUE(In) << "fixture " << Name << " is missing";
    std::ostringstream S;
    S << In.rdbuf();
    return S.str();
}

const std::string& AlcText()
{
    // Read once and shared by every test that compares against it.
    static const std::string Text = Fixture("alc.txt");
    return Text;
}

// The stream is destroyed on return, so every later GetFileData call works only from what
// LoadFromStream stored in the TZipFile.
TZipFile Load(const std::string& Bytes)
{
    TMemoryStream Stream(Bytes);
    TZipFile Zip;
    Zip.LoadFromStream(Stream);
    return Zip;
}

// Writes the low byte first. For example, 0x04034B50 at offset 0 becomes 50 4B 03 04.
void PutDWord(std::string& Bytes, size_t Offset, uint32_t V)
{
    for (int I = 0; I < 4; ++I)
        Bytes[Offset + I] = static_cast<char>(V >> (8 * I));
}

void PutWord(std::string& Bytes, size_t Offset, uint16_t V)
{
    Bytes[Offset] = static_cast<char>(V);
    Bytes[Offset + 1] = static_cast<char>(V >> 8);
}

// A local entry as a zip tool writes it, deflated with zlib's raw deflate, for
// members larger than any fixture.
std::string LocalEntry(const std::string& Name, const std::string& Text)
{
    // Zero-initialised, so zalloc, zfree and opaque are null and zlib uses its default allocator.
    z_stream Z{};
    // Negative window bits (-15) give raw deflate with no zlib header or trailer, the form zip
    // method 8 stores. Level 9, memory level 8.
    EXPECT_EQ(deflateInit2(&Z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound is an upper bound on the output, so one deflate call with Z_FINISH completes
    // the stream in a single pass.
    std::string Packed(deflateBound(&Z, static_cast<uLong>(Text.size())), '\0');
    Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Text.data()));
    Z.avail_in = static_cast<uInt>(Text.size());
    Z.next_out = reinterpret_cast<Bytef*>(Packed.data());
    Z.avail_out = static_cast<uInt>(Packed.size());
    EXPECT_EQ(deflate(&Z, Z_FINISH), Z_STREAM_END);
    // Trims the buffer to the bytes deflate actually wrote.
    Packed.resize(Z.total_out);
    deflateEnd(&Z);

    // Flags, time, date and extra length stay 0. No central directory or end record is written, so
    // an archive built from these is only consecutive local entries.
    std::string Entry(LocalHeaderSize, '\0');
    PutDWord(Entry, 0, 0x04034B50);
    PutWord(Entry, 4, 20);
    PutWord(Entry, 8, 8);
    PutDWord(Entry, CrcOffset, CalcCRC32(Text));
    PutDWord(Entry, CompressedSizeOffset, static_cast<uint32_t>(Packed.size()));
    PutDWord(Entry, UncompressedSizeOffset, static_cast<uint32_t>(Text.size()));
    PutWord(Entry, NameLengthOffset, static_cast<uint16_t>(Name.size()));
    return Entry + Name + Packed;
}

// Unpacks every member; any error but the reader's own escapes and fails the
// calling test.
void UnpackAll(const TZipFile& Zip)
{
    // Exceptions of the reader's own Exception type are expected from damaged members and
    // swallowed. Anything else, such as bad_alloc from the allocation limit, propagates and gtest
    // fails the test.
    for (int I = 0; I < Zip.FileCount(); ++I) {
        std::string Data;
        try {
            Zip.GetFileData(I, Data);
        } catch (const Exception&) {
        }
    }
}

// Returns the message of the reader's exception, or "no error" when unpacking succeeds.
std::string ErrorOf(const TZipFile& Zip, int Index)
{
    std::string Data;
    try {
        Zip.GetFileData(Index, Data);
    } catch (const Exception& E) {
        return E.Message();
    }
    return "no error";
}

TEST(ZipFileTest, UnpacksArchivesOfRealTools)
{
    struct Member
    {
        std::string Name;
        std::string Data;
    };
    const struct Case
    {
        const char* File;
        std::vector<Member> Members;
    } Cases[] = {
        {"zip-file.zip", {{"alc.txt", AlcText()}}},
        {"python.zip", {{"alc.txt", AlcText()}}},
        {"two-members.zip", {{"alc.txt", AlcText()}, {"empty.txt", ""}}},
        // Data descriptors: the local header claims no data and a CRC of 0,
        // so the member comes out empty and without error.
        {"zip-stdin.zip", {{"-", ""}}},
        {"bsdtar.zip", {{"alc.txt", ""}}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.File);
        const TZipFile Zip = Load(Fixture(C.File));
        // ASSERT ends the whole test, not just this case, when the member count differs.
        ASSERT_EQ(Zip.FileCount(), static_cast<int>(C.Members.size()));
        for (size_t I = 0; I < C.Members.size(); ++I) {
            EXPECT_EQ(Zip.LocalFiles[I].FileName, C.Members[I].Name);
            // Starting from "stale" shows that GetFileData replaces the output rather than
            // appending to it, even for an empty member.
            std::string Data = "stale";
            EXPECT_NO_THROW(Zip.GetFileData(static_cast<int>(I), Data));
            EXPECT_EQ(Data, C.Members[I].Data);
        }
    }
}

TEST(ZipFileTest, ReadsEveryHeaderFieldInItsPlace)
{
    const std::string Bytes = Fixture("zip-file.zip");
    const TZipFile Zip = Load(Bytes);
    ASSERT_EQ(Zip.FileCount(), 1);

    const TLocalFile& L = Zip.LocalFiles[0];
    EXPECT_EQ(L.Signature, 0x04034B50u);
    EXPECT_EQ(L.VersionNeeded, 20);
    EXPECT_EQ(L.Flags, 0);
    EXPECT_EQ(L.CompressionMethod, 8);
    // The script sets the file's time to 2024-03-01 12:00:00.
    EXPECT_EQ(L.LastModTime, 0x6000);
    EXPECT_EQ(L.LastModDate, 0x5861);
    EXPECT_EQ(L.Crc32, CalcCRC32(AlcText()));
    EXPECT_EQ(L.UncompressedSize, AlcText().size());
    EXPECT_EQ(L.CompressedSize, L.CompressedData.size());
    EXPECT_EQ(L.FileNameLength, 7);
    EXPECT_EQ(L.ExtraFieldLength, L.ExtraField.size());
    EXPECT_EQ(L.ExtraField.substr(0, 2), "UT");

    ASSERT_EQ(Zip.CentralDirectory.size(), 1u);
    const TFileHeader& H = Zip.CentralDirectory[0];
    EXPECT_EQ(H.Signature, 0x02014B50u);
    EXPECT_EQ(H.VersionMadeBy >> 8, 3) << "made on Unix";
    EXPECT_EQ(H.VersionNeeded, L.VersionNeeded);
    EXPECT_EQ(H.CompressionMethod, 8);
    EXPECT_EQ(H.LastModTime, L.LastModTime);
    EXPECT_EQ(H.LastModDate, L.LastModDate);
    EXPECT_EQ(H.Crc32, L.Crc32);
    EXPECT_EQ(H.CompressedSize, L.CompressedSize);
    EXPECT_EQ(H.UncompressedSize, L.UncompressedSize);
    EXPECT_EQ(H.FileName, "alc.txt");
    EXPECT_EQ(H.ExtraField.size(), 24u);
    EXPECT_EQ(H.ExtraField.substr(0, 2), "UT");
    EXPECT_EQ(H.FileCommentLength, 0);
    EXPECT_EQ(H.DiskNumberStart, 0);
    // The upper 16 bits of the external attributes hold the Unix mode; the mask keeps the
    // permission bits only.
    EXPECT_EQ(H.ExternalAttributes >> 16 & 0777, 0644u);
    EXPECT_EQ(H.LocalHeaderOffset, 0u);

    // The first occurrence of each signature is taken as the directory and end record of this
    // single-member fixture.
    const size_t DirOffset = Bytes.find("PK\x01\x02");
    const size_t EndOffset = Bytes.find("PK\x05\x06");
    const TEndRecord& E = Zip.EndRecord;
    EXPECT_EQ(E.Signature, 0x06054B50u);
    EXPECT_EQ(E.DiskNumber, 0);
    EXPECT_EQ(E.CentralDirDisk, 0);
    EXPECT_EQ(E.EntriesOnDisk, 1);
    EXPECT_EQ(E.EntriesTotal, 1);
    EXPECT_EQ(E.CentralDirOffset, DirOffset);
    EXPECT_EQ(E.CentralDirSize, EndOffset - DirOffset);
    EXPECT_EQ(E.CommentLength, Zip.ZipComment.size());
    EXPECT_EQ(Zip.ZipComment, "Room program allocation list");
}

TEST(ZipFileTest, ReadsMemberAndArchiveComments)
{
    const TZipFile Zip = Load(Fixture("python.zip"));
    ASSERT_EQ(Zip.FileCount(), 1);
    EXPECT_EQ(Zip.LocalFiles[0].ExtraFieldLength, 0);
    ASSERT_EQ(Zip.CentralDirectory.size(), 1u);
    EXPECT_EQ(Zip.CentralDirectory[0].FileComment, "allocation");
    EXPECT_EQ(Zip.CentralDirectory[0].ExternalAttributes, 0644u << 16);
    EXPECT_EQ(Zip.ZipComment, "made by zipfile");
}

TEST(ZipFileTest, DataDescriptorEndsTheEntries)
{
    for (const char* File : {"zip-stdin.zip", "bsdtar.zip"}) {
        SCOPED_TRACE(File);
        const TZipFile Zip = Load(Fixture(File));
        ASSERT_EQ(Zip.FileCount(), 1);
        const TLocalFile& L = Zip.LocalFiles[0];
        EXPECT_EQ(L.Flags & 0x0008, 0x0008);
        EXPECT_EQ(L.Crc32, 0u);
        EXPECT_EQ(L.CompressedSize, 0u);
        EXPECT_TRUE(L.CompressedData.empty());
        // The deflate data behind the header is no signature: neither the
        // central directory nor the end record is reached.
        ASSERT_EQ(Zip.CentralDirectory.size(), 1u);
        // One central entry is present but left zeroed, which its signature of 0 shows, and the
        // end record is never filled.
        EXPECT_EQ(Zip.CentralDirectory[0].Signature, 0u);
        EXPECT_EQ(Zip.EndRecord.Signature, 0u);
    }
}

TEST(ZipFileTest, SignatureCountsOnlyOnFourByteBoundaries)
{
    const std::string Good = Fixture("zip-file.zip");
    const struct Case
    {
        size_t Prefix;
        int Count;
    } Cases[] = {{0, 1}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {6, 0}, {8, 1}};
    for (const auto& C : Cases) {
        SCOPED_TRACE("prefix " + std::to_string(C.Prefix));
        const TZipFile Zip = Load(std::string(C.Prefix, 'x') + Good);
        ASSERT_EQ(Zip.FileCount(), C.Count);
        if (C.Count == 1) {
            std::string Data;
            Zip.GetFileData(0, Data);
            EXPECT_EQ(Data, AlcText());
            // The directory and comment are still read even though the end record's offsets no
            // longer match the shifted bytes.
            EXPECT_EQ(Zip.ZipComment, "Room program allocation list");
        }
    }
}

TEST(ZipFileTest, BadIndexIsOutOfRange)
{
    const std::string One = Fixture("zip-file.zip");
    const std::string Two = Fixture("two-members.zip");
    const struct Case
    {
        const char* Name;
        std::string Bytes;
        int Index;
    } Cases[] = {
        {"empty stream", "", 0},       {"no signature", "this is plain text, not an archive", 0},
        {"below 0", One, -1},          {"lowest int", One, INT_MIN},
        {"file count of one", One, 1}, {"file count of two", Two, 2},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TZipFile Zip = Load(C.Bytes);
        std::string Data;
        try {
            Zip.GetFileData(C.Index, Data);
            ADD_FAILURE() << "no exception";
        } catch (const EZipFileCRCError& E) {
            ADD_FAILURE() << "CRC error: " << E.what();
        } catch (const Exception& E) {
            EXPECT_STREQ(E.what(), "Index out of range.");
        }
    }
}

TEST(ZipFileTest, AlteredLocalCrcNamesTheMember)
{
    std::string Bytes = Fixture("zip-file.zip");
    // Flips the low bit of the first CRC byte. The data is untouched, so only the check against
    // the local header's CRC fails.
    Bytes[CrcOffset] ^= 1;
    const TZipFile Zip = Load(Bytes);
    ASSERT_EQ(Zip.FileCount(), 1);
    std::string Data;
    try {
        Zip.GetFileData(0, Data);
        ADD_FAILURE() << "no exception";
    } catch (const EZipFileCRCError& E) {
        EXPECT_STREQ(E.what(), "CRC Error in \"alc.txt\".");
    }
}

TEST(ZipFileTest, CentralDirectoryCrcIsNotUsed)
{
    std::string Bytes = Fixture("zip-file.zip");
    // Offset 16 in a central header is its CRC field. Changing it has no effect on unpacking, so
    // only the local header's CRC is checked.
    Bytes[Bytes.find("PK\x01\x02") + 16] ^= 1;
    const TZipFile Zip = Load(Bytes);
    std::string Data;
    EXPECT_NO_THROW(Zip.GetFileData(0, Data));
    EXPECT_EQ(Data, AlcText());
}

TEST(ZipFileTest, StoredMemberIsInflatedAnyway)
{
    const TZipFile Zip = Load(Fixture("stored.zip"));
    ASSERT_EQ(Zip.FileCount(), 1);
    EXPECT_EQ(Zip.LocalFiles[0].CompressionMethod, 0);
    std::string Data;
    try {
        Zip.GetFileData(0, Data);
        ADD_FAILURE() << "no exception";
    } catch (const EZipFileCRCError& E) {
        ADD_FAILURE() << "CRC error: " << E.what();
    } catch (const Exception& E) {
        // Method 0 is not honoured: the stored text goes to the inflater, and zlib's own message
        // is quoted after the member name.
        EXPECT_STREQ(E.what(), "Inflate error in \"stored.txt\": invalid block type.");
    }
}

TEST(ZipFileTest, InflatesLargeMembersWhole)
{
    // The member is inflated in chunks. Repeated lines give matches that reach
    // back across a chunk's edge; a run of one letter packs so tightly that
    // zlib has taken all the data while the last match still waits for room.
    std::string Lines;
    // Repeats every 977 and 31 lines give deflate back-references, some of which reach across
    // chunk edges.
    for (int I = 0; Lines.size() < 400000; ++I)
        Lines += std::to_string(I % 977) + " - 1 0 4 global real room_value_" +
                 std::to_string(I % 31) + " Value\r\n";
    const struct Case
    {
        const char* Name;
        std::string Text;
    } Cases[] = {
        {"just below a chunk", Lines.substr(0, 16383)},
        {"one chunk", Lines.substr(0, 16384)},
        {"just above a chunk", Lines.substr(0, 16385)},
        {"several chunks", Lines.substr(0, 65536 + 7)},
        {"many chunks", Lines},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The small entry after the big one checks that the reader finds the next header right
        // after the first member's data.
        const TZipFile Zip = Load(LocalEntry("big.txt", C.Text) + LocalEntry("b.txt", "b"));
        ASSERT_EQ(Zip.FileCount(), 2);
        std::string Data;
        Zip.GetFileData(0, Data);
        EXPECT_TRUE(Data == C.Text) << "got " << Data.size() << " bytes";
        Zip.GetFileData(1, Data);
        EXPECT_EQ(Data, "b");
    }
    // Runs of 16385 to 16684 of one letter compress to a few bytes. Stepping by one byte makes
    // some size leave the final match waiting for output room. ASSERT stops at the first size that
    // fails.
    for (size_t Size = 16384 + 1; Size <= 16384 + 300; ++Size) {
        const std::string Run(Size, 'z');
        const TZipFile Zip = Load(LocalEntry("run.txt", Run));
        std::string Data;
        Zip.GetFileData(0, Data);
        ASSERT_TRUE(Data == Run) << "run of " << Size << ": got " << Data.size() << " bytes";
    }
}

TEST(ZipFileTest, InflatingStopsAtTheStatedSize)
{
    // Claims of gigabytes are met by what the data really holds: a member
    // that inflates to 2 MB under a claim of 0xFFFFFFF0 comes out empty.
    const std::string Text(2 * 1024 * 1024, 'z');
    std::string Bytes = LocalEntry("zeros.txt", Text);
    // The claim is patched after deflating, so the data and the CRC still describe the real 2 MB
    // text.
    PutDWord(Bytes, UncompressedSizeOffset, 0xFFFFFFF0);
    // Under the guard, any single request above 4 MiB throws. A reader that reserved the claimed
    // 0xFFFFFFF0 bytes would leave Refused() nonzero.
    TAllocationLimit Guard(Limit);
    const TZipFile Zip = Load(Bytes);
    std::string Data = "stale";
    EXPECT_THROW(Zip.GetFileData(0, Data), EZipFileCRCError);
    EXPECT_EQ(Guard.Refused(), 0u);

    // A claim below what the data holds gives that many bytes, then the CRC
    // of the whole member fails on them.
    PutDWord(Bytes, UncompressedSizeOffset, 1000);
    const TZipFile Short = Load(Bytes);
    EXPECT_THROW(Short.GetFileData(0, Data), EZipFileCRCError);
    EXPECT_EQ(Data, Text.substr(0, 1000));
}

TEST(ZipFileTest, ZeroSizeMemberIsNotInflated)
{
    // Any data at all would fail to inflate, as the stored text does; a member
    // of size 0 must not even try.
    std::string Bytes = Fixture("stored.zip");
    // A CRC of 0 is the CRC of the empty string (see KnownValues), so an empty result with no
    // inflating passes the check.
    PutDWord(Bytes, CrcOffset, 0);
    PutDWord(Bytes, UncompressedSizeOffset, 0);
    const TZipFile Zip = Load(Bytes);
    std::string Data = "stale";
    EXPECT_NO_THROW(Zip.GetFileData(0, Data));
    EXPECT_EQ(Data, "");
}

TEST(ZipFileTest, EveryTruncationFailsCleanly)
{
    const std::string Good = Fixture("zip-file.zip");
    const TZipFile Whole = Load(Good);
    const TLocalFile& L = Whole.LocalFiles[0];
    // Header, name, extra field and compressed data: the first byte past this member.
    const size_t MemberEnd =
        LocalHeaderSize + L.FileName.size() + L.ExtraField.size() + L.CompressedData.size();
    for (size_t Length = 0; Length < Good.size(); ++Length) {
        SCOPED_TRACE("length " + std::to_string(Length));
        const TZipFile Zip = Load(Good.substr(0, Length));
        // Lengths 0 to 3 cannot hold a whole signature, so no entry exists. From length 4 on, the
        // signature alone yields one entry.
        ASSERT_EQ(Zip.FileCount(), Length >= 4 ? 1 : 0);
        if (Zip.FileCount() == 0)
            continue;
        // A cut member fails, or comes out as its header (as far as it was
        // read) describes it; with the header whole that is the text itself,
        // even when only the bits after its last byte are missing.
        const TLocalFile& Cut = Zip.LocalFiles[0];
        std::string Data;
        try {
            Zip.GetFileData(0, Data);
            EXPECT_EQ(Data.size(), Cut.UncompressedSize);
            EXPECT_EQ(CalcCRC32(Data), Cut.Crc32);
            // Only with all 30 header bytes present are the size and CRC the real ones, so only
            // then must the text be exact.
            if (Length >= LocalHeaderSize) {
                EXPECT_EQ(Data, AlcText());
            }
        } catch (const Exception& E) {
            // A failure is allowed only when the cut falls inside the member itself.
            EXPECT_LT(Length, MemberEnd) << E.what();
        }
    }
}

TEST(ZipFileTest, HugeSizeFieldsStayWithinTheArchive)
{
    const std::string Good = Fixture("zip-file.zip");
    const struct Case
    {
        const char* Name;
        std::vector<size_t> Offsets;
        bool CrcError;
    } Cases[] = {
        // The data ends long before the claimed size: empty, then the CRC.
        {"uncompressed size", {UncompressedSizeOffset}, true},
        // The data swallows the rest of the archive; inflating then reads the
        // central directory where a zlib trailer would stand.
        {"compressed size", {CompressedSizeOffset}, false},
        {"both sizes", {CompressedSizeOffset, UncompressedSizeOffset}, false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::string Bytes = Good;
        for (const size_t Offset : C.Offsets)
            PutDWord(Bytes, Offset, 0xFFFFFFF0);
        TAllocationLimit Guard(Limit);
        TZipFile Zip;
        TMemoryStream Stream(Bytes);
        // Loading must not throw despite the impossible sizes.
        ASSERT_NO_THROW(Zip.LoadFromStream(Stream));
        ASSERT_EQ(Zip.FileCount(), 1);
        // Compressed data is capped at what the stream actually holds, whatever the header claims.
        EXPECT_LE(Zip.LocalFiles[0].CompressedData.size(), Bytes.size());
        std::string Data;
        try {
            Zip.GetFileData(0, Data);
            ADD_FAILURE() << "no exception";
        } catch (const EZipFileCRCError& E) {
            EXPECT_TRUE(C.CrcError) << E.what();
        } catch (const Exception& E) {
            EXPECT_FALSE(C.CrcError) << E.what();
        }
        EXPECT_EQ(Guard.Refused(), 0u);
    }
}

TEST(ZipFileTest, StreamingZip64SizesStayWithinTheArchive)
{
    // zip streaming without -fz- claims 0xFFFFFFFF for both sizes and keeps
    // the real ones in records that this reader does not support.
    const std::string Bytes = Fixture("zip-stdin-zip64.zip");
    TAllocationLimit Guard(Limit);
    TZipFile Zip;
    TMemoryStream Stream(Bytes);
    ASSERT_NO_THROW(Zip.LoadFromStream(Stream));
    ASSERT_EQ(Zip.FileCount(), 1);
    const TLocalFile& L = Zip.LocalFiles[0];
    EXPECT_EQ(L.CompressedSize, 0xFFFFFFFFu);
    EXPECT_EQ(L.UncompressedSize, 0xFFFFFFFFu);
    // With 0xFFFFFFFF as the compressed size, the data runs from the end of the extra field to the
    // end of the stream.
    EXPECT_EQ(L.CompressedData.size(),
              Bytes.size() - LocalHeaderSize - L.FileName.size() - L.ExtraField.size());
    EXPECT_NE(ErrorOf(Zip, 0), "no error");
    EXPECT_EQ(Guard.Refused(), 0u);
}

TEST(ZipFileTest, AbsurdNameLengthSwallowsTheRest)
{
    std::string Bytes = Fixture("zip-file.zip");
    // A name length of 65535 exceeds the archive, so the name takes every byte after the 30-byte
    // header and nothing is left for data.
    PutWord(Bytes, NameLengthOffset, 0xFFFF);
    TAllocationLimit Guard(Limit);
    const TZipFile Zip = Load(Bytes);
    ASSERT_EQ(Zip.FileCount(), 1);
    const TLocalFile& L = Zip.LocalFiles[0];
    EXPECT_EQ(L.FileName, Bytes.substr(LocalHeaderSize));
    EXPECT_TRUE(L.ExtraField.empty());
    EXPECT_TRUE(L.CompressedData.empty());
    EXPECT_EQ(Zip.EndRecord.Signature, 0u);
    std::string Data;
    // The header still claims the text's size and CRC. The empty result cannot match that CRC.
    EXPECT_THROW(Zip.GetFileData(0, Data), EZipFileCRCError);
    EXPECT_EQ(Guard.Refused(), 0u);
}

TEST(ZipFileTest, ExtraCentralHeadersAreReadPast)
{
    const std::string Good = Fixture("zip-file.zip");
    const size_t DirOffset = Good.find("PK\x01\x02");
    const size_t EndOffset = Good.find("PK\x05\x06");
    const std::string Header = Good.substr(DirOffset, EndOffset - DirOffset);
    // Two surplus copies of the central header are placed before the end record. The directory
    // still keeps one entry for the one member, and the end record is found after the copies.
    const std::string Bytes = Good.substr(0, EndOffset) + Header + Header + Good.substr(EndOffset);
    const TZipFile Zip = Load(Bytes);
    ASSERT_EQ(Zip.FileCount(), 1);
    ASSERT_EQ(Zip.CentralDirectory.size(), 1u);
    EXPECT_EQ(Zip.CentralDirectory[0].FileName, "alc.txt");
    EXPECT_EQ(Zip.EndRecord.Signature, 0x06054B50u);
    EXPECT_EQ(Zip.ZipComment, "Room program allocation list");
}

TEST(ZipFileTest, LoadingAgainReplacesTheArchive)
{
    TZipFile Zip;
    TMemoryStream Two(Fixture("two-members.zip"));
    Zip.LoadFromStream(Two);
    ASSERT_EQ(Zip.FileCount(), 2);
    TMemoryStream One(Fixture("python.zip"));
    // Not at its start: loading reads from the start all the same.
    One.SetPosition(10);
    Zip.LoadFromStream(One);
    EXPECT_EQ(Zip.FileCount(), 1);
    EXPECT_EQ(Zip.CentralDirectory.size(), 1u);
    EXPECT_EQ(Zip.ZipComment, "made by zipfile");
    std::string Data;
    Zip.GetFileData(0, Data);
    EXPECT_EQ(Data, AlcText());
}

TEST(ZipFileTest, RandomDamageNeverEscapesTheReader)
{
    const std::string Good = Fixture("two-members.zip");
    // A fixed seed makes every round repeat exactly, so a failing round can be reproduced from its
    // number.
    std::mt19937 Random(20240301);
    std::uniform_int_distribution<size_t> Position(0, Good.size() - 1);
    std::uniform_int_distribution<int> Byte(0, 255);
    std::uniform_int_distribution<int> Hits(1, 4);
    TAllocationLimit Guard(Limit);
    for (int Round = 0; Round < 2000; ++Round) {
        std::string Bytes = Good;
        // One to four bytes at random positions are replaced with random values; a position may be
        // hit twice.
        for (int N = Hits(Random); N > 0; --N)
            Bytes[Position(Random)] = static_cast<char>(Byte(Random));
        const TZipFile Zip = Load(Bytes);
        // Every entry stands on its 4-byte signature and 26 header bytes.
        ASSERT_LE(static_cast<size_t>(Zip.FileCount()) * LocalHeaderSize,
                  Bytes.size() + LocalHeaderSize - 4)
            << "round " << Round;
        UnpackAll(Zip);
    }
    // The guard spans all rounds, so a refusal in any round shows here even if UnpackAll let its
    // bad_alloc through.
    EXPECT_EQ(Guard.Refused(), 0u);
}

TEST(CalcCRC32Test, KnownValues)
{
    const struct Case
    {
        std::string Text;
        uint32_t Crc;
    } Cases[] = {
        {"", 0},
        {"abc", 0x352441C2},
        {"123456789", 0xCBF43926},
        {std::string(1, '\0'), 0xD202EF8D},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        EXPECT_EQ(CalcCRC32(C.Text), C.Crc);
    }
}

TEST(CalcCRC32Test, AgreesWithZlib)
{
    // All 256 byte values, so every entry of a table-driven CRC is used.
    std::string Every;
    for (int B = 0; B < 256; ++B)
        Every += static_cast<char>(B);
    std::mt19937 Random(7);
    std::vector<std::string> Texts = {Every, AlcText()};
    for (int N = 0; N < 20; ++N) {
        std::string S(static_cast<size_t>(Random() % 300), '\0');
        for (char& Ch : S)
            Ch = static_cast<char>(Random());
        Texts.push_back(S);
    }
    for (const auto& S : Texts) {
        // zlib's crc32 started from 0 computes the same CRC-32 that zip stores.
        const uint32_t Expected = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(S.data()), static_cast<uInt>(S.size())));
        EXPECT_EQ(CalcCRC32(S), Expected) << "length " << S.size();
    }
}

} // namespace
