/*
 * Checks ZipOneMember, which packs one named text into a zip archive, by reading each result back
 * three ways. The first is the panel's own TZipFile reader. The second walks by hand through the
 * end record and the central directory offsets. The third is the unzip program, when the machine
 * has one. Cases supplies the shared inputs, from an empty text to a long one and to bytes that
 * are not text.
 */
#include "controller/uZipWriter.h"
#include "link/uZipFile.h"
#include "platform/core/Classes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// Reads four bytes little-endian, lowest first at At: the bytes 50 4B 05 06 give 0x06054B50.
uint32_t Le32(const std::string& S, size_t At)
{
    uint32_t V = 0;
    for (int I = 3; I >= 0; --I)
        V = V << 8 | static_cast<uint8_t>(S[At + static_cast<size_t>(I)]);
    return V;
}

uint16_t Le16(const std::string& S, size_t At)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(S[At]) | static_cast<uint8_t>(S[At + 1])
                                                                   << 8);
}

std::string BinaryBytes()
{
    std::string Binary;
    // Gives 4096 bytes that vary across the byte range rather than text.
    for (int I = 0; I < 4096; ++I)
        Binary.push_back(static_cast<char>((I * 7919) >> 3));
    return Binary;
}

struct TCase
{
    const char* Name;
    std::string Data;
};

std::vector<TCase> Cases()
{
    std::string Long;
    // 5000 lines of about 46 bytes each make a text of some 230 kilobytes.
    for (int I = 0; I < 5000; ++I)
        Long += "0100 M 8 0 2 global int room_temperature_" + std::to_string(I) + "\r\n";
    return {{"empty", ""},
            {"one line", "0100 M 1 0 2 global int room_temperature\r\n"},
            {"a long text", Long},
            {"binary bytes", BinaryBytes()}};
}

TEST(ZipOneMember, ReadsBackWithThePanelsReader)
{
    for (const TCase& C : Cases()) {
        SCOPED_TRACE(C.Name);
        const std::string Zip = ZipOneMember("alc.txt", C.Data);
        TMemoryStream Stream(Zip);
        TZipFile File;
        File.LoadFromStream(Stream);
        ASSERT_EQ(File.FileCount(), 1);
        const TLocalFile& L = File.LocalFiles[0];
        EXPECT_EQ(L.FileName, "alc.txt");
        // Method 8 is deflate. Flag bit 3 clear means the sizes and CRC sit in the local header
        // rather than after the data.
        EXPECT_EQ(L.CompressionMethod, 8);
        EXPECT_EQ(L.Flags & 0x0008, 0) << "no data descriptor";
        EXPECT_EQ(L.UncompressedSize, C.Data.size());
        EXPECT_EQ(L.Crc32, CalcCRC32(C.Data));
        std::string Back;
        ASSERT_NO_THROW(File.GetFileData(0, Back));
        EXPECT_EQ(Back, C.Data);
        EXPECT_EQ(File.EndRecord.Signature, 0x06054B50u);
        EXPECT_EQ(File.EndRecord.EntriesTotal, 1);
        EXPECT_EQ(File.CentralDirectory[0].FileName, "alc.txt");
    }
    const std::string Text(20000, 'a');
    // 20000 identical bytes must shrink below 2000 for the member to count as compressed.
    EXPECT_LT(ZipOneMember("a", Text).size(), Text.size() / 10) << "the member is deflated";
}

TEST(ZipOneMember, ItsCentralDirectoryAndEndRecordPointWhereTheyShould)
{
    // The panel's reader walks the archive front to back and never follows
    // these offsets; other tools do, so they must be right too.
    const std::string Zip = ZipOneMember("alc.txt", "abc");
    // With no archive comment, the end record is the last 22 bytes.
    const size_t End = Zip.size() - 22;
    ASSERT_EQ(Le32(Zip, End), 0x06054B50u);
    const uint32_t CentralSize = Le32(Zip, End + 12);
    const uint32_t CentralOffset = Le32(Zip, End + 16);
    // The central directory must end right where the end record starts.
    EXPECT_EQ(CentralOffset + CentralSize, End);
    ASSERT_EQ(Le32(Zip, CentralOffset), 0x02014B50u);
    EXPECT_EQ(Le32(Zip, CentralOffset + 16), 0x352441C2u) << "CRC-32 of abc";
    EXPECT_EQ(Le32(Zip, CentralOffset + 42), 0u) << "local header at the start";
    // Offset 28 of a central header holds the name length, which is 7 for alc.txt.
    EXPECT_EQ(Le16(Zip, CentralOffset + 28), 7);
}

TEST(ZipOneMember, ACommonZipToolExtractsTheMember)
{
    if (std::system("command -v unzip >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no unzip program on this machine to check the archive with";
    // A folder named by the process id keeps concurrent runs from sharing files.
    const auto Dir =
        std::filesystem::temp_directory_path() / ("zipwriter-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Dir);
    // The long text case.
    const std::string Data = Cases()[2].Data;
    const auto Path = Dir / "alc.zip";
    {
        std::ofstream Out(Path, std::ios::binary);
        Out << ZipOneMember("alc.txt", Data);
    }
    // unzip -tq tests the archive first; only if that passes does -p write the member's bytes to
    // out.
    const std::string Command = "unzip -tq '" + Path.string() + "' >/dev/null 2>&1 && unzip -p '" +
                                Path.string() + "' alc.txt > '" + (Dir / "out").string() + "'";
    EXPECT_EQ(std::system(Command.c_str()), 0);
    std::ifstream In(Dir / "out", std::ios::binary);
    std::stringstream Back;
    Back << In.rdbuf();
    EXPECT_EQ(Back.str(), Data);
    // A failed EXPECT does not return, so the folder is removed even when a check fails.
    std::filesystem::remove_all(Dir);
}

} // namespace
