/*
 * Tests TRegistry, which keeps each key's values in a .reg text file below the user's
 * configuration folder, and the parse, find, set and write functions of that text format. The
 * fixture points XDG_CONFIG_HOME at a fresh temporary folder for each test, so every test starts
 * with no files and gives the environment back as it found it. Most tests either place a file with
 * PutFile and open the key to read it, or write through TRegistry and inspect the saved bytes with
 * FileBytes or ParsedFile. Writes reach the file on CloseKey, on opening another key, or in the
 * destructor. Tests that need a failing disk or two writers at once run the registry in forked
 * children and judge them by exit code.
 */
#include "platform/core/Registry.h"
#include "platform/core/RegistryFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Absolute key path with leading and trailing backslashes; the fixture's Folder and FileName give
// the file this key maps to.
const std::string Key = "\\Software\\Marnovex\\Sorvane Gadgets\\Quillory\\";
// The same key as it is spelled in a section header, with the hive name and no trailing backslash.
const std::string Section = "HKEY_CURRENT_USER\\Software\\Marnovex\\Sorvane Gadgets\\Quillory";

// LF line ends and no carriage returns, so a byte-for-byte compare after a save shows whether the
// registry rewrote the file, since its own output uses CRLF.
const std::string ExampleFile =
    "Windows Registry Editor Version 5.00\n"
    "\n"
    "[HKEY_CURRENT_USER\\Software\\Marnovex\\Sorvane Gadgets\\Quillory]\n"
    "\"UserName\"=\"Room 12\"\n"
    "\"RoomIndex\"=dword:00000003\n"
    "\"TavixNad\"=dword:00000001\n"
    "\"Password\"=\"secret\"\n"
    "\"LightCount\"=dword:00000002\n";

// Gives each input byte a zero high byte, so the result is UTF-16LE only for ASCII input: "AB"
// becomes the four bytes A, NUL, B, NUL.
std::string Utf16Le(const std::string& Ascii)
{
    std::string Out;
    for (char C : Ascii) {
        Out += C;
        Out += '\0';
    }
    return Out;
}

// A key's file under a configuration folder of the test's own, which stands
// in for the user's through XDG_CONFIG_HOME.
class RegistryTest : public testing::Test
{
protected:
    // Keeps the old XDG_CONFIG_HOME before overriding it, so TearDown can put it back.
    void SetUp() override
    {
        if (const char* Old = std::getenv("XDG_CONFIG_HOME"))
            FOldConfig = Old;
        // mkdtemp fills in the XXXXXX in place and creates the folder owner-only, which is why the
        // template must be a writable buffer.
        std::string Template = (fs::temp_directory_path() / "registry-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(Template.data()), nullptr) << std::strerror(errno);
        FHome = Template;
        ::setenv("XDG_CONFIG_HOME", FHome.c_str(), 1);
    }

    void TearDown() override
    {
        // The optional tells an unset variable apart from an empty one, so an unset variable is
        // unset again, not set to "".
        if (FOldConfig)
            ::setenv("XDG_CONFIG_HOME", FOldConfig->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        // The error code form keeps a failed cleanup from throwing out of TearDown.
        std::error_code Ignored;
        fs::remove_all(FHome, Ignored);
    }

    // "Software" is dropped from the key path, and the key's parent parts become folders under the
    // configuration folder.
    std::string Folder() const { return FHome + "/Marnovex/Sorvane Gadgets"; }
    // The last part of the key path becomes the file name with a .reg suffix.
    std::string FileName() const { return Folder() + "/Quillory.reg"; }

    // Replaces any existing file; the temporary stream is closed at the end of the statement, so
    // the bytes are on disk before the next line opens the key.
    void PutFile(const std::string& Bytes) const
    {
        fs::create_directories(Folder());
        std::ofstream(FileName(), std::ios::binary) << Bytes;
    }

    // Gives an empty string when the file is absent, since the unopened stream yields no
    // characters.
    std::string FileBytes() const
    {
        std::ifstream In(FileName(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(In), {});
    }

    // Uses EXPECT, not ASSERT, so a parse failure is reported and the test still goes on with
    // whatever File holds.
    TRegFile ParsedFile() const
    {
        TRegFile File;
        std::string Error;
        EXPECT_TRUE(ParseRegFile(FileBytes(), File, Error)) << Error;
        return File;
    }

    std::string FHome;
    std::optional<std::string> FOldConfig;
};

// Masks with 07777 to keep the permission, setuid, setgid and sticky bits and drop the file type
// bits, so 0600 compares directly.
mode_t ModeOf(const std::string& Path)
{
    struct stat St
    {
    };
    EXPECT_EQ(::stat(Path.c_str(), &St), 0) << Path;
    return St.st_mode & 07777;
}

// Waits a bounded time for a child; kills it when it overstays. The exit
// status, or -1 when the child had to be killed.
int WaitChild(pid_t Pid, int TimeoutMs = 60000)
{
    // Each pass waits about one millisecond in poll, so the default 60000 passes allow roughly a
    // minute; a child killed by a signal reports 128 plus the signal number, like a shell does.
    for (int Waited = 0; Waited < TimeoutMs; ++Waited) {
        int Status = 0;
        const pid_t Done = ::waitpid(Pid, &Status, WNOHANG);
        if (Done == Pid)
            return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
        ::poll(nullptr, 0, 1);
    }
    ::kill(Pid, SIGKILL);
    ::waitpid(Pid, nullptr, 0);
    return -1;
}

// Uses a fresh object for the second read, so the values must come from the saved file and not
// from the writer's memory.
TEST_F(RegistryTest, EachTypeSurvivesASaveAndAFreshRead)
{
    {
        TRegistry Reg;
        ASSERT_TRUE(Reg.OpenKey(Key, true)) << Reg.LastError();
        Reg.WriteString("Path", "C:\\dir \"quoted\" \xC3\xA9\xE2\x82\xAC");
        Reg.WriteString("Empty", "");
        Reg.WriteInteger("Zero", 0);
        Reg.WriteInteger("MinusOne", -1);
        Reg.WriteInteger("Min", INT32_MIN);
        Reg.WriteInteger("Max", INT32_MAX);
        Reg.WriteBool("Yes", true);
        Reg.WriteBool("No", false);
        // Reads of the writing object see its writes before they are saved.
        EXPECT_EQ(Reg.ReadInteger("MinusOne"), -1);
        Reg.CloseKey();
    }
    // In the file a backslash is doubled and a quote is escaped with a backslash.
    EXPECT_NE(FileBytes().find("\"Path\"=\"C:\\\\dir \\\"quoted\\\""), std::string::npos);
    // -1 is saved as its 32-bit two's complement, ffffffff, and each line ends in CRLF.
    EXPECT_NE(FileBytes().find("\"MinusOne\"=dword:ffffffff\r\n"), std::string::npos);

    TRegistry Reg;
    ASSERT_TRUE(Reg.OpenKey(Key, false)) << Reg.LastError();
    EXPECT_EQ(Reg.ReadString("Path"), "C:\\dir \"quoted\" \xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(Reg.GetDataType("Path"), rdString);
    EXPECT_TRUE(Reg.ValueExists("Empty"));
    EXPECT_EQ(Reg.ReadString("Empty"), "");
    EXPECT_EQ(Reg.ReadInteger("Zero"), 0);
    EXPECT_EQ(Reg.ReadInteger("MinusOne"), -1);
    EXPECT_EQ(Reg.ReadInteger("Min"), INT32_MIN);
    EXPECT_EQ(Reg.ReadInteger("Max"), INT32_MAX);
    EXPECT_EQ(Reg.GetDataType("Max"), rdInteger);
    EXPECT_TRUE(Reg.ReadBool("Yes"));
    EXPECT_FALSE(Reg.ReadBool("No"));
}

// Reads a file laid out the way ExampleFile is, with LF ends and no BOM, as placed before the
// program first runs.
TEST_F(RegistryTest, ReadsTheProvisionersFileAsWritten)
{
    PutFile(ExampleFile);
    TRegistry Reg;
    ASSERT_TRUE(Reg.OpenKey(Key, false)) << Reg.LastError();
    // CurrentPath drops the leading and trailing backslashes of the key passed in.
    EXPECT_EQ(Reg.CurrentPath(), "Software\\Marnovex\\Sorvane Gadgets\\Quillory");
    EXPECT_EQ(Reg.ReadString("UserName"), "Room 12");
    EXPECT_EQ(Reg.ReadInteger("RoomIndex"), 3);
    EXPECT_EQ(Reg.ReadInteger("TavixNad"), 1);
    EXPECT_EQ(Reg.ReadString("Password"), "secret");
    EXPECT_EQ(Reg.ReadInteger("LightCount"), 2);
    EXPECT_FALSE(Reg.ValueExists("TavixStaticIP"));
    EXPECT_EQ(Reg.GetDataType("TavixStaticIP"), rdUnknown);
}

// All five cases write the same file in turn; each one replaces the last through PutFile and is
// read by a new TRegistry.
TEST_F(RegistryTest, ReadsEveryEncodingTheSystemOrAnEditorWrites)
{
    // An expandable string over two lines, as the system's export wraps it:
    // "%HOME%\x" in UTF-16LE with its terminating NUL.
    const std::string Body = "\r\n[" + Section +
                             "]\r\n"
                             "\"Dir\"=hex(2):25,00,48,00,4f,00,4d,00,\\\r\n"
                             "  45,00,25,00,5c,00,78,00,00,00\r\n"
                             "\"User\"=\"Room 12\"\r\n";
    const std::string Header = "Windows Registry Editor Version 5.00\r\n";
    struct Case
    {
        const char* Name;
        std::string Bytes;
    } Cases[] = {
        {"utf-8", Header + Body},
        {"utf-8 with bom", "\xEF\xBB\xBF" + Header + Body},
        {"utf-16le with bom", "\xFF\xFE" + Utf16Le(Header + Body)},
        {"lf line ends", "Windows Registry Editor Version 5.00\n\n[" + Section +
                             "]\n\"Dir\"=hex(2):25,00,48,00,4f,00,4d,00,\\\n"
                             "  45,00,25,00,5c,00,78,00,00,00\n\"User\"=\"Room 12\"\n"},
        {"version 4, 8-bit hex string", "REGEDIT4\n\n[" + Section +
                                            "]\n\"Dir\"=hex(2):25,48,4f,4d,45,25,5c,78,00\n"
                                            "\"User\"=\"Room 12\"\n"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        PutFile(C.Bytes);
        TRegistry Reg;
        ASSERT_TRUE(Reg.OpenKey(Key, false)) << Reg.LastError();
        EXPECT_EQ(Reg.GetDataType("Dir"), rdExpandString);
        // Taken unchanged: nothing is expanded.
        EXPECT_EQ(Reg.ReadString("Dir"), "%HOME%\\x");
        EXPECT_EQ(Reg.ReadString("User"), "Room 12");
    }
}

// Each read must throw ERegistryException, and its message must name the value in double quotes.
TEST_F(RegistryTest, AReadOfAMissingValueOrOfAnotherTypeRaisesNamingTheValue)
{
    PutFile("Windows Registry Editor Version 5.00\n\n[" + Section +
            "]\n"
            "\"Text\"=\"3\"\n"
            "\"Number\"=dword:00000003\n"
            "\"Blob\"=hex:01,02\n"
            "\"Multi\"=hex(7):41,00,00,00,00,00\n");
    TRegistry Reg;
    ASSERT_TRUE(Reg.OpenKey(Key, false));
    struct Case
    {
        const char* Name;
        std::function<void()> Read;
        std::string Value;
    } Cases[] = {
        {"integer from a string", [&] { Reg.ReadInteger("Text"); }, "Text"},
        {"bool from a string", [&] { Reg.ReadBool("Text"); }, "Text"},
        {"string from an integer", [&] { Reg.ReadString("Number"); }, "Number"},
        {"string from binary", [&] { Reg.ReadString("Blob"); }, "Blob"},
        {"integer from a multi-string", [&] { Reg.ReadInteger("Multi"); }, "Multi"},
        {"missing string", [&] { Reg.ReadString("UserName"); }, "UserName"},
        {"missing integer", [&] { Reg.ReadInteger("RoomIndex"); }, "RoomIndex"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        try {
            C.Read();
            ADD_FAILURE() << "no exception";
        } catch (const ERegistryException& E) {
            EXPECT_NE(E.Message().find("\"" + C.Value + "\""), std::string::npos) << E.Message();
        }
    }
    EXPECT_EQ(Reg.GetDataType("Blob"), rdBinary);
    // A multi-string is stored and can still fail a typed read, yet GetDataType reports it as
    // rdUnknown.
    EXPECT_EQ(Reg.GetDataType("Multi"), rdUnknown);

    // The same error is the caller's base class.
    EXPECT_THROW(Reg.ReadInteger("Text"), Exception);
    // After CloseKey no key is open, so ValueExists is false and both reads and writes throw.
    Reg.CloseKey();
    EXPECT_FALSE(Reg.ValueExists("Text"));
    EXPECT_THROW(Reg.ReadString("Text"), ERegistryException);
    EXPECT_THROW(Reg.WriteInteger("Left", 1), ERegistryException);
}

// Create without a write leaves nothing on disk: not even the Marnovex folder is made.
TEST_F(RegistryTest, AMissingKeyOpensOnlyWithCreateAndExistsOnlyOnceWritten)
{
    TRegistry Reg;
    EXPECT_FALSE(Reg.OpenKey(Key, false));
    EXPECT_NE(Reg.LastError().find("does not exist"), std::string::npos) << Reg.LastError();
    EXPECT_EQ(Reg.CurrentPath(), "");

    ASSERT_TRUE(Reg.OpenKey(Key, true)) << Reg.LastError();
    Reg.CloseKey();
    EXPECT_FALSE(fs::exists(FHome + "/Marnovex")) << "a key without values made a file";

    ASSERT_TRUE(Reg.OpenKey(Key, true));
    Reg.WriteInteger("Left", 10);
    Reg.CloseKey();
    // Once a value is saved, the key exists and opens without create.
    EXPECT_TRUE(Reg.OpenKey(Key, false)) << Reg.LastError();

    // A file that holds other keys but not this one.
    PutFile("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Other]\n");
    TRegistry Other;
    EXPECT_FALSE(Other.OpenKey(Key, false));
}

// Each case opens with create, so a failure comes from the key path itself and not from a missing
// file.
TEST_F(RegistryTest, KeyPathsMapToFilesBelowTheConfigurationFolder)
{
    struct Case
    {
        const char* Name;
        std::string Key;
        std::string File; // empty: the key cannot be opened
    } Cases[] = {
        {"absolute, trailing backslash", "\\Software\\A\\B\\", "A/B.reg"},
        {"no leading backslash from the root", "Software\\A\\B\\C", "A/B/C.reg"},
        {"one level", "\\Software\\A", "A.reg"},
        {"letter case of Software", "\\SOFTWARE\\A", "A.reg"},
        {"the root", "\\", ""},
        {"Software alone", "\\Software", ""},
        {"outside Software", "\\System\\A", ""},
        {"climbing out", "\\Software\\..\\..\\etc", ""},
        {"dot", "\\Software\\.\\A", ""},
        {"empty part", "\\Software\\\\A", ""},
        {"slash in a name", "\\Software\\a/b", ""},
        {"control character", "\\Software\\a\nb", ""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TRegistry Reg;
        const bool Opened = Reg.OpenKey(C.Key, true);
        EXPECT_EQ(Opened, !C.File.empty()) << Reg.LastError();
        // A refused key must leave a reason in LastError.
        if (!Opened) {
            EXPECT_FALSE(Reg.LastError().empty());
            continue;
        }
        Reg.WriteInteger("V", 1);
        Reg.CloseKey();
        EXPECT_TRUE(fs::is_regular_file(FHome + "/" + C.File));
    }
}

// A path without a leading backslash is taken as relative to the key already open.
TEST_F(RegistryTest, ARelativeKeyOpensBelowTheOpenOne)
{
    TRegistry Reg;
    ASSERT_TRUE(Reg.OpenKey("\\Software\\Marnovex", true));
    ASSERT_TRUE(Reg.OpenKey("Sorvane Gadgets\\Quillory", true));
    EXPECT_EQ(Reg.CurrentPath(), "Software\\Marnovex\\Sorvane Gadgets\\Quillory");
    // A failed open leaves the open key as it was.
    EXPECT_FALSE(Reg.OpenKey("Missing", false));
    EXPECT_EQ(Reg.CurrentPath(), "Software\\Marnovex\\Sorvane Gadgets\\Quillory");
}

// Reopening even the same key saves the pending writes first, as the file check right after shows.
TEST_F(RegistryTest, OpeningAnotherKeySavesTheWritesOfTheOpenOne)
{
    TRegistry Reg;
    ASSERT_TRUE(Reg.OpenKey(Key, true));
    Reg.WriteInteger("Left", 5);
    ASSERT_TRUE(Reg.OpenKey(Key, false)) << Reg.LastError();
    EXPECT_EQ(Reg.ReadInteger("Left"), 5);
    EXPECT_NE(FileBytes().find("\"Left\"=dword:00000005"), std::string::npos);
}

// The file holds 5; ReadBool gives true, and WriteBool writes true back as 1, not as the 5 that
// was read.
TEST_F(RegistryTest, AnyIntegerOtherThanZeroReadsTrueAndIsWrittenBackAsOne)
{
    PutFile(ExampleFile + "\"AlwaysOnTop\"=dword:00000005\n");
    TRegistry Reg;
    ASSERT_TRUE(Reg.OpenKey(Key, true));
    const bool OnTop = Reg.ReadBool("AlwaysOnTop");
    EXPECT_TRUE(OnTop);
    Reg.WriteBool("AlwaysOnTop", OnTop);
    Reg.CloseKey();
    EXPECT_NE(FileBytes().find("\"AlwaysOnTop\"=dword:00000001\r\n"), std::string::npos)
        << FileBytes();
}

// The section header is in lower case and has a trailing backslash and still matches Key; the
// value name matches in any letter case.
TEST_F(RegistryTest, NamesMatchInAnyLetterCaseAndKeepTheirSpelling)
{
    PutFile("Windows Registry Editor Version 5.00\n\n[hkey_current_user\\software\\Marnovex\\"
            "Sorvane Gadgets\\Quillory\\]\n\"roomINDEX\"=dword:00000003\n");
    TRegistry Reg;
    ASSERT_TRUE(Reg.OpenKey(Key, false)) << Reg.LastError();
    EXPECT_EQ(Reg.ReadInteger("RoomIndex"), 3);
    Reg.WriteInteger("ROOMINDEX", 7);
    Reg.CloseKey();

    // The write under "ROOMINDEX" changed the existing line, keeping its spelling, so the file
    // still has one line.
    const TRegFile File = ParsedFile();
    ASSERT_EQ(File.Sections.size(), 1u);
    ASSERT_EQ(File.Sections[0].Lines.size(), 1u);
    EXPECT_EQ(File.Sections[0].Lines[0].Name, "roomINDEX");
    EXPECT_EQ(File.Sections[0].Lines[0].Number, 7u);
}

TEST_F(RegistryTest, TheFileIsOwnerOnlyWhateverTheUmask)
{
    // With umask 0 the creation modes pass through unreduced, so any mode wider than owner-only
    // would show up in the checks below.
    const mode_t OldMask = ::umask(0);
    {
        TRegistry Reg;
        ASSERT_TRUE(Reg.OpenKey(Key, true));
        Reg.WriteString("EthernetAdapterID", "eth0");
        Reg.CloseKey();
    }
    ::umask(OldMask);
    EXPECT_EQ(ModeOf(FileName()), 0600u);
    // The lock file beside the data file must be owner-only too.
    EXPECT_EQ(ModeOf(FileName() + ".lock"), 0600u);
    EXPECT_EQ(ModeOf(FHome + "/Marnovex"), 0700u);
    EXPECT_EQ(ModeOf(Folder()), 0700u);

    // A file a provisioner left readable to all is owner-only once saved.
    ASSERT_EQ(::chmod(FileName().c_str(), 0644), 0);
    TRegistry Reg;
    ASSERT_TRUE(Reg.OpenKey(Key, true));
    Reg.WriteInteger("Left", 1);
    Reg.CloseKey();
    EXPECT_EQ(ModeOf(FileName()), 0600u);
}

// Each case replaces the file path with a link, saves, and checks that the link is still a link
// and that its target got the data.
TEST_F(RegistryTest, ASaveThroughASymbolicLinkReplacesItsTargetAndKeepsTheLink)
{
    struct TCase
    {
        const char* Name;
        bool Relative;
        bool TwoHops;
        bool TargetExists;
    } Cases[] = {
        {"absolute link", false, false, true},
        {"relative link", true, false, true},
        {"a link to a link", true, true, true},
        {"a link to a file not yet there", false, false, false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Every case starts from an empty managed folder and no file or link at FileName, so the
        // cases do not see each other's files.
        const std::string Managed = FHome + "/managed";
        std::error_code Ignored;
        fs::remove_all(Managed, Ignored);
        fs::remove(FileName(), Ignored);
        fs::create_directories(Managed);
        fs::create_directories(Folder());
        const std::string Target = Managed + "/Quillory.reg";
        if (C.TargetExists)
            std::ofstream(Target, std::ios::binary) << ExampleFile;
        // From Folder, which is FHome/Marnovex/Sorvane Gadgets, "../../managed" climbs two levels
        // to FHome/managed.
        std::string LinkTo = C.Relative ? "../../managed/Quillory.reg" : Target;
        if (C.TwoHops) {
            // The second hop is relative to the folder the link sits in, so current.reg points at
            // Quillory.reg beside it.
            ASSERT_EQ(::symlink("Quillory.reg", (Managed + "/current.reg").c_str()), 0);
            LinkTo = "../../managed/current.reg";
        }
        ASSERT_EQ(::symlink(LinkTo.c_str(), FileName().c_str()), 0) << std::strerror(errno);

        {
            TRegistry Reg;
            ASSERT_TRUE(Reg.OpenKey(Key, true)) << Reg.LastError();
            Reg.WriteInteger("Left", 77);
            Reg.CloseKey();
        }
        EXPECT_TRUE(fs::is_symlink(FileName()));
        EXPECT_EQ(fs::read_symlink(FileName()).string(), LinkTo);
        std::ifstream In(Target, std::ios::binary);
        const std::string Bytes(std::istreambuf_iterator<char>(In), {});
        // 77 is 0x4d, written as eight hex digits.
        EXPECT_NE(Bytes.find("\"Left\"=dword:0000004d"), std::string::npos) << Bytes;
        if (C.TargetExists) {
            EXPECT_NE(Bytes.find("\"UserName\"=\"Room 12\""), std::string::npos);
        }
        // The temporary file is made beside the final target, and none is left there after the
        // save.
        EXPECT_FALSE(fs::exists(Target + ".tmp"));
        TRegistry Again;
        ASSERT_TRUE(Again.OpenKey(Key, false)) << Again.LastError();
        EXPECT_EQ(Again.ReadInteger("Left"), 77);
    }
}

// With XDG_CONFIG_HOME unset, HOME is set to the test's folder, so the fallback path lands inside
// it and TearDown removes it.
TEST_F(RegistryTest, WithoutXdgConfigHomeTheFileIsBelowHomeConfig)
{
    const char* OldHome = std::getenv("HOME");
    const std::string SavedHome = OldHome != nullptr ? OldHome : "";
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", FHome.c_str(), 1);
    {
        TRegistry Reg;
        EXPECT_TRUE(Reg.OpenKey(Key, true));
        Reg.WriteInteger("Left", 1);
        EXPECT_NO_THROW(Reg.CloseKey());
    }
    if (OldHome != nullptr)
        ::setenv("HOME", SavedHome.c_str(), 1);
    else
        ::unsetenv("HOME");
    EXPECT_TRUE(fs::is_regular_file(FHome + "/.config/Marnovex/Sorvane Gadgets/Quillory.reg"));
    // A .config folder the registry creates is owner-only too.
    EXPECT_EQ(ModeOf(FHome + "/.config"), 0700u);
}

TEST_F(RegistryTest, AFailedSaveRaisesWithTheSystemsReasonAndKeepsTheOldFile)
{
    PutFile(ExampleFile);
    // The temporary file cannot be made where a folder holds its name; this
    // fails for root as well, which a read-only folder would not.
    fs::create_directories(FileName() + ".tmp/inside");
    TRegistry Reg;
    ASSERT_TRUE(Reg.OpenKey(Key, true));
    Reg.WriteInteger("Left", 1);
    try {
        Reg.CloseKey();
        ADD_FAILURE() << "the save did not fail";
    } catch (const ERegistryException& E) {
        // The message must carry both the system's text for the error and the full path of the
        // file.
        EXPECT_NE(E.Message().find(std::strerror(EISDIR)), std::string::npos) << E.Message();
        EXPECT_NE(E.Message().find(FileName()), std::string::npos) << E.Message();
    }
    EXPECT_EQ(FileBytes(), ExampleFile);
    // The close throws, yet the key ends up closed: CurrentPath is empty.
    EXPECT_EQ(Reg.CurrentPath(), "") << "the key stays open after a failed close";
}

TEST_F(RegistryTest, ASaveCutShortByAFullDiskLeavesTheOldFileAndNoTemporary)
{
    PutFile(ExampleFile);
    // The file size limit is set only in the child, so the parent's later reads are unaffected.
    const pid_t Pid = ::fork();
    ASSERT_GE(Pid, 0);
    if (Pid == 0) {
        // A file size limit makes the write fail partway, as a full disk does.
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit Limit{};
        ::getrlimit(RLIMIT_FSIZE, &Limit);
        // 100 bytes is less than ExampleFile plus the new 4000-character value, so the temporary
        // file's write stops partway.
        Limit.rlim_cur = 100;
        ::setrlimit(RLIMIT_FSIZE, &Limit);
        // Exit codes: 0 means the save failed with EFBIG, 1 means it saved, 2 means it failed for
        // another reason, 3 means the key did not open.
        int Code = 3;
        {
            TRegistry Reg;
            if (Reg.OpenKey(Key, true)) {
                Reg.WriteString("EthernetAdapterID", std::string(4000, 'x'));
                try {
                    Reg.CloseKey();
                    Code = 1;
                } catch (const ERegistryException& E) {
                    Code = E.Message().find(std::strerror(EFBIG)) != std::string::npos ? 0 : 2;
                }
            }
        }
        ::_exit(Code);
    }
    // WaitChild returns -1 for a child killed after the time limit, which also fails this check.
    EXPECT_EQ(WaitChild(Pid), 0) << "1: saved, 2: another reason, 3: not opened";
    // The old file is intact and the cut-short temporary file is gone.
    EXPECT_EQ(FileBytes(), ExampleFile);
    EXPECT_FALSE(fs::exists(FileName() + ".tmp"));
}

TEST_F(RegistryTest, ADestructorSavesAndReportsAFailureInsteadOfThrowing)
{
    {
        TRegistry Reg;
        ASSERT_TRUE(Reg.OpenKey(Key, true));
        Reg.WriteInteger("Top", 20);
    }
    TRegistry Check;
    ASSERT_TRUE(Check.OpenKey(Key, false));
    EXPECT_EQ(Check.ReadInteger("Top"), 20);

    // A folder holding the temporary file's name makes the destructor's save fail.
    fs::create_directories(FileName() + ".tmp");
    testing::internal::CaptureStderr();
    {
        TRegistry Reg;
        ASSERT_TRUE(Reg.OpenKey(Key, true));
        Reg.WriteInteger("Top", 30);
    }
    // The failure reaches stderr with the system's error text; the destructor itself does not
    // throw.
    const std::string Err = testing::internal::GetCapturedStderr();
    EXPECT_NE(Err.find(std::strerror(EISDIR)), std::string::npos) << Err;
}

TEST_F(RegistryTest, TwoProgramsSavingAtTheSameMomentLoseNothing)
{
    // 50 saves from each of two children; each save opens a new TRegistry, so every save starts
    // from the file.
    constexpr int Saves = 50;
    int Gate[2];
    ASSERT_EQ(::pipe(Gate), 0);
    std::vector<pid_t> Children;
    for (const char* Prefix : {"First", "Second"}) {
        const pid_t Pid = ::fork();
        ASSERT_GE(Pid, 0);
        // The child closes its own copy of the write end, because read only returns end-of-file
        // when every write end is closed.
        if (Pid == 0) {
            ::close(Gate[1]);
            char C;
            // Both start when the parent closes the gate.
            while (::read(Gate[0], &C, 1) < 0 && errno == EINTR) {
            }
            int Code = 0;
            // Stops at the first failure, keeping its code.
            for (int I = 0; I < Saves && Code == 0; ++I) {
                try {
                    TRegistry Reg;
                    if (!Reg.OpenKey(Key, true))
                        Code = 1;
                    else {
                        // Each save writes a distinct name, such as First7 or Second7, so a save
                        // that overwrote the other child's file with a stale copy would lose
                        // values.
                        Reg.WriteInteger(Prefix + std::to_string(I), I);
                        Reg.CloseKey();
                    }
                } catch (const std::exception& E) {
                    std::fprintf(stderr, "%s: %s\n", Prefix, E.what());
                    Code = 2;
                }
            }
            ::_exit(Code);
        }
        Children.push_back(Pid);
    }
    ::close(Gate[0]);
    ::close(Gate[1]);
    for (pid_t Pid : Children)
        EXPECT_EQ(WaitChild(Pid), 0);

    TRegistry Reg;
    ASSERT_TRUE(Reg.OpenKey(Key, false)) << Reg.LastError();
    // All 100 names must be present, so each save must have merged into the other child's latest
    // file.
    for (const char* Prefix : {"First", "Second"})
        for (int I = 0; I < Saves; ++I)
            EXPECT_TRUE(Reg.ValueExists(Prefix + std::to_string(I))) << Prefix << I;
    EXPECT_FALSE(fs::exists(FileName() + ".tmp"));
}

TEST_F(RegistryTest, ADamagedFileFailsTheOpenWithItsLineAndIsNeverOverwritten)
{
    const std::string H = "Windows Registry Editor Version 5.00\n\n[" + Section + "]\n";
    struct Case
    {
        const char* Name;
        std::string Bytes;
        // Where is the text LastError must contain: a line number, or a word for errors about the
        // file as a whole.
        std::string Where; // what LastError must name
    } Cases[] = {
        {"empty file", "", "line 1"},
        {"another format", "[Settings]\nUserName=Room 12\n", "line 1"},
        {"utf-16 big-endian", "\xFE\xFF" + std::string("\0W", 2), "big-endian"},
        {"value before a key", "REGEDIT4\n\"A\"=\"b\"\n", "line 2"},
        {"unclosed string", H + "\"Password\"=\"secret\n", "line 4"},
        {"unknown escape", H + "\"Dir\"=\"C:\\temp\"\n", "line 4"},
        {"unclosed name", H + "\"Password=\"secret\"\n", "line 4"},
        {"no equals sign", H + "\"A\" \"b\"\n", "line 4"},
        {"bare number", H + "\"RoomIndex\"=3\n", "line 4"},
        {"bare word", H + "\"Password\"=secret\n", "line 4"},
        {"dword with a bad digit", H + "\"A\"=dword:0000000g\n", "line 4"},
        {"dword with nine digits", H + "\"A\"=dword:000000001\n", "line 4"},
        {"empty dword", H + "\"A\"=dword:\n", "line 4"},
        {"bad byte", H + "\"A\"=hex:01,2\n", "line 4"},
        {"trailing comma", H + "\"A\"=hex:01,\n", "line 4"},
        {"continued past the end", H + "\"A\"=hex:01,\\\n", "line 4"},
        {"odd utf-16 hex string", H + "\"A\"=hex(2):41,00,42\n", "line 4"},
        {"unpaired surrogate", H + "\"A\"=hex(2):00,d8,41,00,00,00\n", "line 4"},
        {"unclosed key", H + "\"A\"=\"b\"\n[HKEY_CURRENT_USER\\X\n", "line 5"},
        {"stray text", H + "UserName\n", "line 4"},
        {"bad utf-8", H + "\"A\"=\"\xC3\x28\"\n", "line 4"},
        {"nul byte", H + std::string("\"A\"=\"\0\"\n", 8), "line 4"},
        {"odd utf-16 file", "\xFF\xFE" + Utf16Le("REGEDIT4") + "x", "odd"},
    };
    // Each damaged file must fail both opens, keep a password out of LastError, and come through a
    // CloseKey unchanged.
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        PutFile(C.Bytes);
        TRegistry Reg;
        EXPECT_FALSE(Reg.OpenKey(Key, false));
        EXPECT_NE(Reg.LastError().find(C.Where), std::string::npos) << Reg.LastError();
        EXPECT_NE(Reg.LastError().find(FileName()), std::string::npos) << Reg.LastError();
        // A password in a line that does not parse stays out of the message.
        EXPECT_EQ(Reg.LastError().find("secret"), std::string::npos) << Reg.LastError();
        EXPECT_FALSE(Reg.OpenKey(Key, true));
        // No key is open after the failed opens, so a write throws, and the CloseKey after it has
        // nothing to save.
        EXPECT_THROW(Reg.WriteInteger("Left", 1), ERegistryException);
        Reg.CloseKey();
        EXPECT_EQ(FileBytes(), C.Bytes);
    }
}

// The file is damaged after the key was opened; the save reads the file again and refuses, naming
// the damaged line.
TEST_F(RegistryTest, AFileDamagedWhileTheKeyIsOpenIsNotOverwritten)
{
    PutFile(ExampleFile);
    TRegistry Reg;
    ASSERT_TRUE(Reg.OpenKey(Key, true));
    Reg.WriteInteger("Left", 1);
    const std::string Damaged = ExampleFile + "\"Top\"=dword:xyz\n";
    PutFile(Damaged);
    try {
        Reg.CloseKey();
        ADD_FAILURE() << "saved over a damaged file";
    } catch (const ERegistryException& E) {
        EXPECT_NE(E.Message().find("line 9"), std::string::npos) << E.Message();
    }
    EXPECT_EQ(FileBytes(), Damaged);
}

TEST_F(RegistryTest, ARewriteKeepsEveryOtherValueFormCommentAndKey)
{
    // The file holds comments, other keys, a default value, a wrapped byte list, other hex types,
    // a deletion marker, a subkey and a removed key, all of which must come through a save.
    const std::string Original =
        "Windows Registry Editor Version 5.00\r\n"
        "; provisioned for room 12\r\n"
        "\r\n"
        "[HKEY_CURRENT_USER\\Software\\Before]\r\n"
        "\"A\"=\"1\"\r\n"
        "\r\n"
        "[" +
        Section +
        "]\r\n"
        "@=\"the default\"\r\n"
        "\"Blob\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\\r\n"
        "  16,17,18,19,1a,1b,1c,1d,1e,1f\r\n"
        "\"Wide\"=hex(b):01,00,00,00,00,00,00,00\r\n"
        "\"List\"=hex(7):41,00,00,00,42,00,00,00,00,00\r\n"
        "\"Gone\"=-\r\n"
        "; the panel's own values\r\n"
        "\"Left\"=dword:00000010\r\n"
        "\r\n"
        "[" +
        Section +
        "\\Sub]\r\n"
        "\"Deep\"=dword:00000001\r\n"
        "\r\n"
        "[-HKEY_CURRENT_USER\\Software\\Removed]\r\n";
    PutFile(Original);
    TRegFile Expected;
    std::string Error;
    // Expected is the parse of the original plus the same three writes made through SetRegValue,
    // so the saved file must equal it value for value.
    ASSERT_TRUE(ParseRegFile(Original, Expected, Error)) << Error;

    TRegistry Reg;
    ASSERT_TRUE(Reg.OpenKey(Key, false)) << Reg.LastError();
    // The empty name reads the "@" default value.
    EXPECT_EQ(Reg.ReadString(""), "the default");
    // A value marked "-" reads as absent, and a later write brings it back.
    EXPECT_FALSE(Reg.ValueExists("Gone"));
    EXPECT_FALSE(Reg.ValueExists("Deep")) << "a subkey's value is not the key's";
    Reg.WriteInteger("Left", 32);
    Reg.WriteInteger("Top", 48);
    Reg.WriteString("Gone", "back");
    Reg.CloseKey();

    // The TRegLine fields, in order: kind, name, text, number and bytes.
    SetRegValue(Expected, Section, TRegLine{TRegLineKind::Dword, "Left", {}, 32, {}});
    SetRegValue(Expected, Section, TRegLine{TRegLineKind::Dword, "Top", {}, 48, {}});
    SetRegValue(Expected, Section, TRegLine{TRegLineKind::String, "Gone", "back", 0, {}});
    EXPECT_EQ(ParsedFile(), Expected) << FileBytes();
    // The Left line, quotes, "=dword:", eight digits and CRLF included, is 6 + 1 + 6 + 8 + 2 = 23
    // bytes, so Top must begin right after it.
    EXPECT_EQ(FileBytes().find("\"Top\""), FileBytes().find("\"Left\"=dword:00000020\r\n") + 23)
        << "a new value goes at the end of its key's section\n"
        << FileBytes();
}

// A line break, a NUL byte or bytes that are not valid UTF-8 are refused when written, in a value
// or in a name, so nothing that could not be saved is held.
TEST_F(RegistryTest, AStringThatTheFileCannotHoldIsRefusedAtTheWrite)
{
    TRegistry Reg;
    ASSERT_TRUE(Reg.OpenKey(Key, true));
    EXPECT_THROW(Reg.WriteString("UserName", "two\nlines"), ERegistryException);
    EXPECT_THROW(Reg.WriteString("UserName", std::string("nul\0", 4)), ERegistryException);
    EXPECT_THROW(Reg.WriteString("UserName", "latin-1 \xE9"), ERegistryException);
    EXPECT_THROW(Reg.WriteInteger("Two\nLines", 1), ERegistryException);
    EXPECT_FALSE(Reg.ValueExists("UserName"));
    Reg.CloseKey();
    // Every write was refused, so the close has nothing to save and makes no file.
    EXPECT_FALSE(fs::exists(FileName()));
}

// The text format alone.

TEST(RegistryFileTest, AKeyInSeveralSectionsReadsAsAnImportWouldLeaveIt)
{
    // Key K appears in two sections; its later "a" matches "A" in any letter case and wins, while
    // B from the first section still counts.
    const std::string Text =
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\K]\n\"A\"=\"first\"\n"
        "\"B\"=dword:00000001\n\n[HKEY_CURRENT_USER\\Software\\Other]\n"
        "\"A\"=\"other\"\n\n[HKEY_CURRENT_USER\\Software\\K]\n\"a\"=\"second\"\n";
    TRegFile File;
    std::string Error;
    ASSERT_TRUE(ParseRegFile(Text, File, Error)) << Error;
    const std::string_view K = "HKEY_CURRENT_USER\\Software\\K";
    ASSERT_NE(FindRegValue(File, K, "A"), nullptr);
    EXPECT_EQ(FindRegValue(File, K, "A")->Text, "second");
    EXPECT_EQ(FindRegValue(File, K, "B")->Number, 1u);

    // A write changes the line that gave the value, in the later section.
    SetRegValue(File, K, TRegLine{TRegLineKind::String, "A", "third", 0, {}});
    EXPECT_EQ(File.Sections[0].Lines[0].Text, "first");
    EXPECT_EQ(File.Sections[2].Lines[0].Text, "third");
    EXPECT_EQ(File.Sections[1].Lines[0].Text, "other");
}

// The three sources are UTF-16LE with a BOM, version 4 text with LF ends, and a file with a short
// dword, a spaced key name and an empty value name.
TEST(RegistryFileTest, WritesUtf8WithoutMarkAndCrLfAndParsesBackTheSame)
{
    const std::string Sources[] = {
        "\xFF\xFE" + Utf16Le("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\"
                             "Software\\K]\r\n\"S\"=\"a\\\\b\\\"c\"\r\n@=dword:0000002a\r\n"),
        "REGEDIT4\n;c\n[K]\n\"H\"=hex(2):41,00\n\"E\"=hex:\n\"T\"=hex(0):ff\n",
        "Windows Registry Editor Version 5.00\n[ spaced key ]\n\"D\"=dword:1\n\"\"=\"empty "
        "name\"\n",
    };
    for (const std::string& Source : Sources) {
        SCOPED_TRACE(Source);
        TRegFile First;
        std::string Error;
        ASSERT_TRUE(ParseRegFile(Source, First, Error)) << Error;
        // The written text must have no UTF-8 BOM, and every LF in it must follow a CR.
        const std::string Text = WriteRegFile(First);
        EXPECT_NE(Text.substr(0, 3), "\xEF\xBB\xBF");
        for (size_t I = 0; I < Text.size(); ++I) {
            if (Text[I] == '\n') {
                EXPECT_TRUE(I > 0 && Text[I - 1] == '\r') << "bare LF at " << I;
            }
        }
        TRegFile Second;
        ASSERT_TRUE(ParseRegFile(Text, Second, Error)) << Error;
        // Parsing the written text must give the same structure as parsing the source.
        EXPECT_EQ(First, Second) << Text;
    }
}

TEST(RegistryFileTest, LongByteListsWrapWithinTheLineWidth)
{
    TRegFile File;
    // 300 bytes, each written as two hex digits and a comma, need about 900 characters, so at 80
    // characters or fewer a line they take at least 12 lines.
    TRegLine Line{TRegLineKind::Hex, "Blob", {}, 3, std::vector<uint8_t>(300, 0xAB)};
    SetRegValue(File, "HKEY_CURRENT_USER\\Software\\K", Line);
    const std::string Text = WriteRegFile(File);
    std::istringstream In(Text);
    std::string L;
    int Lines = 0;
    while (std::getline(In, L)) {
        // getline strips only the LF, so the CR is counted within the 80.
        EXPECT_LE(L.size(), 80u) << L;
        ++Lines;
    }
    EXPECT_GT(Lines, 10);
    TRegFile Back;
    std::string Error;
    ASSERT_TRUE(ParseRegFile(Text, Back, Error)) << Error;
    EXPECT_EQ(Back, File);
}

} // namespace
