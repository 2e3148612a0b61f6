#include "controller/uZipWriter.h"

#include "platform/core/ByteOrder.h"
#include "platform/core/SysUtils.h"

#include <zlib.h>

#include <limits>

namespace {

constexpr uint32_t LocalFileSignature = 0x04034B50;
constexpr uint32_t FileHeaderSignature = 0x02014B50;
constexpr uint32_t EndRecordSignature = 0x06054B50;
constexpr uint16_t VersionNeeded = 20; // deflate
constexpr uint16_t MethodDeflate = 8;
constexpr uint16_t TextFileAttribute = 1;

// Raw deflate (no zlib header or trailer): a zip member holds the bare stream.
std::string Deflate(const std::string& Data)
{
    z_stream Z{};
    if (deflateInit2(&Z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw Exception("Cannot start deflating the archive member");
    std::string Out(deflateBound(&Z, static_cast<uLong>(Data.size())), '\0');
    Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Data.data()));
    Z.avail_in = static_cast<uInt>(Data.size());
    Z.next_out = reinterpret_cast<Bytef*>(Out.data());
    Z.avail_out = static_cast<uInt>(Out.size());
    const int Result = deflate(&Z, Z_FINISH);
    Out.resize(Z.total_out);
    deflateEnd(&Z);
    if (Result != Z_STREAM_END)
        throw Exception("Cannot deflate the archive member");
    return Out;
}

} // namespace

std::string ZipOneMember(const std::string& Name, const std::string& Data, TZipTimestamp Stamp)
{
    if (Name.size() > std::numeric_limits<uint16_t>::max())
        throw Exception("Archive member name too long");
    if (Data.size() > std::numeric_limits<uInt>::max() / 2)
        throw Exception("Archive member too large");
    const std::string Compressed = Deflate(Data);
    const auto Crc = static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(Data.data()), static_cast<uInt>(Data.size())));
    const auto NameLen = static_cast<uint16_t>(Name.size());

    // From the version needed to the extra field's length the local header
    // and the central directory's header carry the same fields.
    const auto AppendMemberFields = [&](std::string& To) {
        AppendLE16(To, VersionNeeded);
        AppendLE16(To, 0); // flags: sizes known in advance, so no data descriptor
        AppendLE16(To, MethodDeflate);
        AppendLE16(To, Stamp.Time);
        AppendLE16(To, Stamp.Date);
        AppendLE32(To, Crc);
        AppendLE32(To, static_cast<uint32_t>(Compressed.size()));
        AppendLE32(To, static_cast<uint32_t>(Data.size()));
        AppendLE16(To, NameLen);
        AppendLE16(To, 0); // extra field
    };

    std::string Zip;
    AppendLE32(Zip, LocalFileSignature);
    AppendMemberFields(Zip);
    Zip += Name;
    Zip += Compressed;

    const auto CentralOffset = static_cast<uint32_t>(Zip.size());
    AppendLE32(Zip, FileHeaderSignature);
    AppendLE16(Zip, VersionNeeded); // made by: MS-DOS attributes, version 2.0
    AppendMemberFields(Zip);
    AppendLE16(Zip, 0); // comment
    AppendLE16(Zip, 0); // disk number start
    AppendLE16(Zip, TextFileAttribute);
    AppendLE32(Zip, 0); // external attributes
    AppendLE32(Zip, 0); // the local header is the first thing in the archive
    Zip += Name;
    const auto CentralSize = static_cast<uint32_t>(Zip.size() - CentralOffset);

    AppendLE32(Zip, EndRecordSignature);
    AppendLE16(Zip, 0);
    AppendLE16(Zip, 0);
    AppendLE16(Zip, 1);
    AppendLE16(Zip, 1);
    AppendLE32(Zip, CentralSize);
    AppendLE32(Zip, CentralOffset);
    AppendLE16(Zip, 0); // archive comment
    return Zip;
}
