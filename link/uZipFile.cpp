#include "link/uZipFile.h"

#include "platform/core/ByteOrder.h"

#include <zlib.h>

#include <algorithm>
#include <array>

namespace {

constexpr uint32_t LocalFileSignature = 0x04034B50;
constexpr uint32_t FileHeaderSignature = 0x02014B50;
constexpr uint32_t EndRecordSignature = 0x06054B50;

// The fixed parts that follow each signature.
constexpr size_t LocalFileFixedSize = 26;
constexpr size_t FileHeaderFixedSize = 42;
constexpr size_t EndRecordFixedSize = 18;

// How much is inflated per call: the member grows by at most this much beyond
// what its data has really produced, whatever its header claims.
constexpr size_t InflateChunkSize = 16 * 1024;

constexpr std::array<uint32_t, 256> MakeCrcTable()
{
    std::array<uint32_t, 256> Table{};
    for (uint32_t N = 0; N < 256; ++N) {
        uint32_t C = N;
        for (int K = 0; K < 8; ++K)
            C = (C & 1) ? 0xEDB88320u ^ (C >> 1) : C >> 1;
        Table[N] = C;
    }
    return Table;
}

constexpr std::array<uint32_t, 256> CrcTable = MakeCrcTable();

// Reads the next four bytes as a little-endian value; what a short read
// leaves unfilled stays 0, so a cut signature never matches. Says whether all
// four bytes were there.
bool ReadSignature(TStream& Stream, uint32_t& Signature)
{
    std::array<uint8_t, 4> B{};
    const bool Whole = Stream.Read(B.data(), 4) == 4;
    Signature = GetLE32(B.data());
    return Whole;
}

// Reads up to Count bytes, never more than the stream still holds: a length
// field is only a claim, and the string must not be sized by it before the
// bytes are known to be there.
std::string ReadBytes(TStream& Stream, uint32_t Count)
{
    const int64_t Left = std::max<int64_t>(0, Stream.Size() - Stream.Position());
    std::string S(static_cast<size_t>(std::min<int64_t>(Count, Left)), '\0');
    const int64_t Got = Stream.Read(S.data(), static_cast<int64_t>(S.size()));
    S.resize(static_cast<size_t>(std::max<int64_t>(0, Got)));
    return S;
}

// The fixed part of a header, read whole; bytes that the stream cannot give
// read as 0, as if the field had never been written.
template <size_t N> class THeaderFields
{
public:
    explicit THeaderFields(TStream& Stream) { Stream.Read(FBytes.data(), N); }

    uint16_t Word()
    {
        const uint16_t V = GetLE16(FBytes.data() + FPos);
        FPos += 2;
        return V;
    }
    uint32_t DWord()
    {
        const uint32_t V = GetLE32(FBytes.data() + FPos);
        FPos += 4;
        return V;
    }

private:
    std::array<uint8_t, N> FBytes{};
    size_t FPos = 0;
};

// The fields that a local header and a central header share, in the order
// both give them.
template <size_t N, class TMember> void ReadMemberFields(THeaderFields<N>& H, TMember& F)
{
    F.VersionNeeded = H.Word();
    F.Flags = H.Word();
    F.CompressionMethod = H.Word();
    F.LastModTime = H.Word();
    F.LastModDate = H.Word();
    F.Crc32 = H.DWord();
    F.CompressedSize = H.DWord();
    F.UncompressedSize = H.DWord();
    F.FileNameLength = H.Word();
    F.ExtraFieldLength = H.Word();
}

void ReadLocalFile(TStream& Stream, TLocalFile& F)
{
    THeaderFields<LocalFileFixedSize> H(Stream);
    ReadMemberFields(H, F);
    F.FileName = ReadBytes(Stream, F.FileNameLength);
    F.ExtraField = ReadBytes(Stream, F.ExtraFieldLength);
    F.CompressedData = ReadBytes(Stream, F.CompressedSize);
}

void ReadFileHeader(TStream& Stream, TFileHeader& F)
{
    THeaderFields<FileHeaderFixedSize> H(Stream);
    F.VersionMadeBy = H.Word();
    ReadMemberFields(H, F);
    F.FileCommentLength = H.Word();
    F.DiskNumberStart = H.Word();
    F.InternalAttributes = H.Word();
    F.ExternalAttributes = H.DWord();
    F.LocalHeaderOffset = H.DWord();
    F.FileName = ReadBytes(Stream, F.FileNameLength);
    F.ExtraField = ReadBytes(Stream, F.ExtraFieldLength);
    F.FileComment = ReadBytes(Stream, F.FileCommentLength);
}

void ReadEndRecord(TStream& Stream, TEndRecord& E)
{
    THeaderFields<EndRecordFixedSize> H(Stream);
    E.DiskNumber = H.Word();
    E.CentralDirDisk = H.Word();
    E.EntriesOnDisk = H.Word();
    E.EntriesTotal = H.Word();
    E.CentralDirSize = H.DWord();
    E.CentralDirOffset = H.DWord();
    E.CommentLength = H.Word();
}

// Ends the decompression on every path out of Inflate.
class TInflater
{
public:
    TInflater() = default;
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;
    // Harmless when inflateInit failed: zlib then left no state to free.
    ~TInflater() { inflateEnd(&Z); }

    z_stream Z{};
};

[[noreturn]] void RaiseInflateError(const TLocalFile& File, const z_stream& Z, int Code)
{
    const char* Why = Z.msg ? Z.msg : zError(Code);
    throw Exception("Inflate error in \"" + File.FileName + "\": " + Why + ".");
}

// Feeds zlib a source of the two bytes 78 9C followed by the member's raw
// deflate data: the header, a 32 KB window at the default level, is what makes
// zlib take the data, and as no Adler-32 trailer follows, inflating stops
// when the stated size is reached or the data runs out.
class TInflateSource
{
public:
    explicit TInflateSource(const std::string& Data) : FData(Data) {}

    // Gives zlib its next part once it has used up the last one; parts are
    // kept within what zlib's 32-bit counter holds.
    void Feed(z_stream& Z)
    {
        if (Z.avail_in != 0)
            return;
        if (!FHeaderGiven) {
            Z.next_in = const_cast<Bytef*>(ZlibHeader.data());
            Z.avail_in = static_cast<uInt>(ZlibHeader.size());
            FHeaderGiven = true;
            return;
        }
        const size_t N = std::min(FData.size() - FGiven, MaxPart);
        Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(FData.data() + FGiven));
        Z.avail_in = static_cast<uInt>(N);
        FGiven += N;
    }
    bool Ended(const z_stream& Z) const
    {
        return FHeaderGiven && FGiven == FData.size() && Z.avail_in == 0;
    }

private:
    static constexpr std::array<Bytef, 2> ZlibHeader = {0x78, 0x9C};
    static constexpr size_t MaxPart = size_t(1) << 30;

    const std::string& FData;
    bool FHeaderGiven = false;
    size_t FGiven = 0;
};

// Gives "" when the data ends before the stated size: a member cut short is
// no member, and its CRC then decides.
std::string Inflate(const TLocalFile& File)
{
    TInflater Inflater;
    z_stream& Z = Inflater.Z;
    TInflateSource Source(File.CompressedData);
    Source.Feed(Z);
    if (const int Code = inflateInit(&Z); Code != Z_OK)
        RaiseInflateError(File, Z, Code);

    const size_t Wanted = File.UncompressedSize;
    std::string Data;
    std::array<Bytef, InflateChunkSize> Chunk;
    while (Data.size() < Wanted) {
        Source.Feed(Z);
        const size_t Ask = std::min(Chunk.size(), Wanted - Data.size());
        Z.next_out = Chunk.data();
        Z.avail_out = static_cast<uInt>(Ask);
        const int Code = inflate(&Z, Z_NO_FLUSH);
        Data.append(reinterpret_cast<const char*>(Chunk.data()), Ask - Z.avail_out);
        // Z_BUF_ERROR: nothing left to take or give. Z_STREAM_END only when
        // the bytes after the deflate data happen to be a valid trailer.
        if (Code == Z_STREAM_END || Code == Z_BUF_ERROR)
            break;
        if (Code != Z_OK)
            RaiseInflateError(File, Z, Code);
        // Room was left and all data taken: it ended short. With the chunk
        // full, zlib may still hold output of a match, so it is asked again.
        if (Z.avail_out != 0 && Source.Ended(Z))
            break;
    }
    if (Data.size() < Wanted)
        Data.clear();
    return Data;
}

} // namespace

uint32_t CalcCRC32(const std::string& S)
{
    uint32_t C = 0xFFFFFFFFu;
    for (const char Ch : S)
        C = CrcTable[(C ^ static_cast<uint8_t>(Ch)) & 0xFF] ^ (C >> 8);
    return C ^ 0xFFFFFFFFu;
}

void TZipFile::LoadFromStream(TStream& Stream)
{
    // A second load describes the new archive only.
    LocalFiles.clear();
    CentralDirectory.clear();
    EndRecord = TEndRecord{};
    ZipComment.clear();

    Stream.SetPosition(0);

    // The archive may follow some leading bytes, but only on a 4-byte boundary.
    uint32_t Signature = 0;
    while (ReadSignature(Stream, Signature) && Signature != LocalFileSignature) {
    }

    // The local headers alone say where each member lies and how long it is;
    // a member written with a data descriptor claims no data, so what follows
    // its header is not a signature and the reading ends there.
    while (Signature == LocalFileSignature) {
        TLocalFile& F = LocalFiles.emplace_back();
        CentralDirectory.emplace_back();
        F.Signature = Signature;
        ReadLocalFile(Stream, F);
        ReadSignature(Stream, Signature);
    }

    // Central headers fill the slots in order. Headers beyond the number of
    // local entries are read past, so that the end record is still found, and
    // dropped: the table keeps one slot per member, and nothing reads it.
    size_t Slot = 0;
    while (Signature == FileHeaderSignature) {
        TFileHeader Extra;
        TFileHeader& H = Slot < CentralDirectory.size() ? CentralDirectory[Slot] : Extra;
        ++Slot;
        H.Signature = Signature;
        ReadFileHeader(Stream, H);
        ReadSignature(Stream, Signature);
    }

    if (Signature == EndRecordSignature) {
        EndRecord.Signature = Signature;
        ReadEndRecord(Stream, EndRecord);
        ZipComment = ReadBytes(Stream, EndRecord.CommentLength);
    }
}

void TZipFile::GetFileData(int Index, std::string& Data) const
{
    if (Index < 0 || Index >= FileCount())
        throw Exception("Index out of range.");
    const TLocalFile& File = LocalFiles[static_cast<size_t>(Index)];
    Data = Inflate(File);
    if (CalcCRC32(Data) != File.Crc32)
        throw EZipFileCRCError("CRC Error in \"" + File.FileName + "\".");
}
