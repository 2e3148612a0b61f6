#include "platform/core/Registry.h"

#include "platform/core/RegistryFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

struct TRegistryKey
{
    // "Software\A\B", as the key was opened.
    std::string Path;
    // The section that holds the key: "HKEY_CURRENT_USER\Software\A\B".
    std::string Section;
    std::string FileName;
    // The file as it was when the key opened.
    TRegFile File;
    // The values written since, one line per name, to be saved at close.
    std::vector<TRegLine> Written;
};

namespace {

constexpr std::string_view RootName = "HKEY_CURRENT_USER";
// Far beyond any settings file; a larger one is taken as damaged rather than
// read into memory.
constexpr off_t MaxFileSize = 16 * 1024 * 1024;

// Closes the descriptor it holds; closing a lock file's descriptor releases
// its lock.
class TFd
{
public:
    explicit TFd(int Fd = -1) : FFd(Fd) {}
    ~TFd() { Reset(); }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }
    int Release()
    {
        const int Fd = FFd;
        FFd = -1;
        return Fd;
    }
    void Reset()
    {
        if (FFd >= 0)
            ::close(FFd);
        FFd = -1;
    }

private:
    int FFd;
};

std::string SystemText(int Error)
{
    return std::strerror(Error);
}

[[noreturn]] void FailSave(const std::string& FileName, const std::string& What, int Error)
{
    throw ERegistryException("cannot save " + FileName + ": " + What + ": " + SystemText(Error));
}

std::string ConfigHome()
{
    // A relative folder would depend on where the program was started; it is
    // taken as unset.
    const char* Xdg = std::getenv("XDG_CONFIG_HOME");
    if (Xdg != nullptr && Xdg[0] == '/')
        return Xdg;
    const char* Home = std::getenv("HOME");
    if (Home != nullptr && Home[0] == '/')
        return std::string(Home) + "/.config";
    std::vector<char> Buf(16384);
    passwd Pw{};
    passwd* Found = nullptr;
    if (getpwuid_r(getuid(), &Pw, Buf.data(), Buf.size(), &Found) == 0 && Found != nullptr &&
        Found->pw_dir != nullptr && Found->pw_dir[0] == '/')
        return std::string(Found->pw_dir) + "/.config";
    return {};
}

// Every part of a key becomes a file or folder name, so none may climb out
// of the configuration folder or hold what a file name cannot.
bool IsKeyPart(const std::string& Part)
{
    if (Part.empty() || Part == "." || Part == ".." || !IsRegText(Part))
        return false;
    for (char C : Part)
        if (C == '/' || static_cast<unsigned char>(C) < 0x20)
            return false;
    return true;
}

std::vector<std::string> SplitKey(std::string_view Path)
{
    std::vector<std::string> Parts;
    size_t Start = 0;
    for (;;) {
        const size_t End = Path.find('\\', Start);
        Parts.emplace_back(Path.substr(Start, End - Start));
        if (End == std::string_view::npos)
            return Parts;
        Start = End + 1;
    }
}

// The key's path below the root, from Key as OpenKey takes it.
bool ResolveKey(std::string_view Key, const TRegistryKey* Current, std::string& Path,
                std::string& Error)
{
    std::string Full;
    if (!Key.empty() && Key.front() == '\\') {
        Key.remove_prefix(1);
    } else if (Current != nullptr) {
        Full = Current->Path;
    }
    while (!Key.empty() && Key.back() == '\\')
        Key.remove_suffix(1);
    if (!Key.empty()) {
        if (!Full.empty())
            Full += '\\';
        Full += Key;
    }
    if (Full.empty()) {
        Error = "the root key itself cannot be opened";
        return false;
    }
    for (const std::string& Part : SplitKey(Full)) {
        if (!IsKeyPart(Part)) {
            Error = "the key \"" + Full + "\" has an empty or unusable name in it";
            return false;
        }
    }
    Path = std::move(Full);
    return true;
}

// \Software\A\B\C is the file A/B/C.reg in the configuration folder.
bool KeyFileName(const std::string& Path, std::string& FileName, std::string& Error)
{
    const std::vector<std::string> Parts = SplitKey(Path);
    if (Parts.size() < 2 || !SameRegName(Parts[0], "Software")) {
        Error = "only keys below \\Software\\ are kept; \"" + Path + "\" is not";
        return false;
    }
    const std::string Home = ConfigHome();
    if (Home.empty()) {
        Error = "neither XDG_CONFIG_HOME nor HOME names the configuration folder";
        return false;
    }
    FileName = Home;
    for (size_t I = 1; I < Parts.size(); ++I)
        FileName += "/" + Parts[I];
    FileName += ".reg";
    return true;
}

enum class TReadResult
{
    Read,
    Missing,
    Failed
};

// The whole file at once: a save replaces the file by a rename, so one read
// sees either the old file or the new one.
TReadResult ReadWholeFile(const std::string& FileName, std::string& Bytes, std::string& Error)
{
    // Without O_NONBLOCK a FIFO put in the file's place would hang the open.
    TFd Fd(::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (Fd.Get() < 0) {
        if (errno == ENOENT)
            return TReadResult::Missing;
        Error = FileName + ": cannot be read: " + SystemText(errno);
        return TReadResult::Failed;
    }
    struct stat St
    {
    };
    if (::fstat(Fd.Get(), &St) != 0) {
        Error = FileName + ": cannot be read: " + SystemText(errno);
        return TReadResult::Failed;
    }
    if (!S_ISREG(St.st_mode)) {
        Error = FileName + ": not a regular file";
        return TReadResult::Failed;
    }
    if (St.st_size > MaxFileSize) {
        Error = FileName + ": larger than a settings file can be";
        return TReadResult::Failed;
    }
    Bytes.clear();
    char Buf[65536];
    for (;;) {
        const ssize_t N = ::read(Fd.Get(), Buf, sizeof Buf);
        if (N < 0) {
            if (errno == EINTR)
                continue;
            Error = FileName + ": cannot be read: " + SystemText(errno);
            return TReadResult::Failed;
        }
        if (N == 0)
            return TReadResult::Read;
        Bytes.append(Buf, static_cast<size_t>(N));
        if (Bytes.size() > static_cast<size_t>(MaxFileSize)) {
            Error = FileName + ": larger than a settings file can be";
            return TReadResult::Failed;
        }
    }
}

// Reads and parses; a missing file is an empty one.
TReadResult LoadFile(const std::string& FileName, TRegFile& File, std::string& Error)
{
    std::string Bytes;
    const TReadResult Result = ReadWholeFile(FileName, Bytes, Error);
    if (Result == TReadResult::Missing) {
        File = TRegFile();
        return Result;
    }
    if (Result == TReadResult::Failed)
        return Result;
    if (!ParseRegFile(Bytes, File, Error)) {
        Error = FileName + ": damaged: " + Error;
        return TReadResult::Failed;
    }
    return Result;
}

std::string FolderOf(const std::string& FileName)
{
    return FileName.substr(0, FileName.rfind('/'));
}

// Creates the missing folders of Folder owner-only: the file they will hold
// keeps the controller password. Folders that exist are left as they are.
void MakeFolders(const std::string& Folder, const std::string& FileName)
{
    size_t Pos = 0;
    while (Pos != std::string::npos) {
        Pos = Folder.find('/', Pos + 1);
        const std::string Part = Folder.substr(0, Pos);
        if (::mkdir(Part.c_str(), 0700) == 0) {
            // The umask may have taken bits away; the folder must be exactly
            // owner-only, no more and no less.
            if (::chmod(Part.c_str(), 0700) != 0)
                FailSave(FileName, "cannot set the mode of " + Part, errno);
            continue;
        }
        if (errno == EEXIST) {
            struct stat St
            {
            };
            if (::stat(Part.c_str(), &St) == 0 && S_ISDIR(St.st_mode))
                continue;
            FailSave(FileName, Part + " is not a folder", ENOTDIR);
        }
        FailSave(FileName, "cannot create " + Part, errno);
    }
}

void WriteAll(int Fd, const std::string& Text, const std::string& FileName,
              const std::string& TempName)
{
    size_t Done = 0;
    while (Done < Text.size()) {
        const ssize_t N = ::write(Fd, Text.data() + Done, Text.size() - Done);
        if (N < 0) {
            if (errno == EINTR)
                continue;
            FailSave(FileName, "cannot write " + TempName, errno);
        }
        Done += static_cast<size_t>(N);
    }
}

// The file a registry file that is a symbolic link stands for (a provisioner
// may manage the real one elsewhere); the name itself otherwise. A link may
// point at a file not yet there; a loop of links is given up on.
std::string FollowLinks(const std::string& FileName)
{
    std::string Name = FileName;
    for (int Hops = 0; Hops < 40; ++Hops) {
        struct stat St
        {
        };
        if (::lstat(Name.c_str(), &St) != 0 || !S_ISLNK(St.st_mode))
            return Name;
        std::string Target(PATH_MAX, '\0');
        const ssize_t N = ::readlink(Name.c_str(), Target.data(), Target.size());
        if (N < 0)
            FailSave(FileName, "cannot read the link " + Name, errno);
        if (N == 0 || static_cast<size_t>(N) >= Target.size())
            FailSave(FileName, "cannot read the link " + Name, ENAMETOOLONG);
        Target.resize(static_cast<size_t>(N));
        Name = Target.front() == '/' || Name.find('/') == std::string::npos
                   ? Target
                   : FolderOf(Name) + "/" + Target;
    }
    FailSave(FileName, "too many symbolic links", ELOOP);
}

// Writes Text to a temporary file beside the registry file, makes it durable
// and renames it over the file, so that the file is at every moment either
// the old one or the new one in full. A link is kept and its target replaced
// in the same way. Runs under the save lock, which is why one fixed temporary
// name is enough.
void ReplaceFile(const std::string& LinkName, const std::string& Text)
{
    const std::string FileName = FollowLinks(LinkName);
    const std::string TempName = FileName + ".tmp";
    // What a save that died halfway left behind.
    if (::unlink(TempName.c_str()) != 0 && errno != ENOENT)
        FailSave(FileName, "cannot remove the old " + TempName, errno);
    TFd Fd(::open(TempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (Fd.Get() < 0)
        FailSave(FileName, "cannot create " + TempName, errno);
    try {
        if (::fchmod(Fd.Get(), 0600) != 0)
            FailSave(FileName, "cannot set the mode of " + TempName, errno);
        WriteAll(Fd.Get(), Text, FileName, TempName);
        if (::fsync(Fd.Get()) != 0)
            FailSave(FileName, "cannot flush " + TempName, errno);
        if (::close(Fd.Release()) != 0)
            FailSave(FileName, "cannot write " + TempName, errno);
        if (::rename(TempName.c_str(), FileName.c_str()) != 0)
            FailSave(FileName, "cannot replace the file", errno);
    } catch (...) {
        ::unlink(TempName.c_str());
        throw;
    }
    // The rename itself becomes durable with its folder; the new file is in
    // place already, so a failure here costs at most the new values after a
    // power loss and is not reported.
    TFd Dir(::open(FolderOf(FileName).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (Dir.Get() >= 0)
        ::fsync(Dir.Get());
}

// Read-modify-write under an exclusive lock on a file beside the registry
// file, so that programs saving the same key at the same moment each apply
// their own values to what the other one saved. The lock file stays: removing
// it would let a third program lock a file that is no longer the lock.
void SaveKey(const TRegistryKey& Key)
{
    MakeFolders(FolderOf(Key.FileName), Key.FileName);
    const std::string LockName = Key.FileName + ".lock";
    TFd Lock(::open(LockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (Lock.Get() < 0)
        FailSave(Key.FileName, "cannot open " + LockName, errno);
    while (::flock(Lock.Get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            FailSave(Key.FileName, "cannot lock " + LockName, errno);
    }

    TRegFile File;
    std::string Error;
    if (LoadFile(Key.FileName, File, Error) == TReadResult::Failed)
        throw ERegistryException("not saved, to keep what is there: " + Error);
    for (const TRegLine& Line : Key.Written)
        SetRegValue(File, Key.Section, Line);
    ReplaceFile(Key.FileName, WriteRegFile(File));
}

std::string KindText(const TRegLine& Line)
{
    switch (Line.Kind) {
    case TRegLineKind::String:
        return "a string";
    case TRegLineKind::Dword:
        return "an integer";
    case TRegLineKind::Hex:
        if (Line.Number == 1)
            return "a string";
        if (Line.Number == 2)
            return "an expandable string";
        if (Line.Number == 3)
            return "binary data";
        return "of type " + std::to_string(Line.Number);
    case TRegLineKind::Comment:
    case TRegLineKind::Deleted:
        break;
    }
    return "of no known type";
}

std::string ValueText(const std::string& Name)
{
    return Name.empty() ? std::string("the default value") : "the value \"" + Name + "\"";
}

const TRegLine* FindValue(const TRegistryKey& Key, const std::string& Name)
{
    for (const TRegLine& Line : Key.Written)
        if (SameRegName(Line.Name, Name))
            return &Line;
    return FindRegValue(Key.File, Key.Section, Name);
}

const TRegLine& ValueOf(const TRegistryKey* Key, const std::string& Name)
{
    if (Key == nullptr)
        throw ERegistryException("cannot read " + ValueText(Name) + ": no key is open");
    const TRegLine* Line = FindValue(*Key, Name);
    if (Line == nullptr)
        throw ERegistryException(ValueText(Name) + " does not exist in the key \"" + Key->Path +
                                 "\"");
    return *Line;
}

[[noreturn]] void FailType(const TRegistryKey* Key, const std::string& Name, const TRegLine& Line,
                           const char* Wanted)
{
    throw ERegistryException(ValueText(Name) + " of the key \"" + Key->Path + "\" is " +
                             KindText(Line) + ", not " + Wanted);
}

void Write(TRegistryKey* Key, TRegLine Line)
{
    if (Key == nullptr)
        throw ERegistryException("cannot write " + ValueText(Line.Name) + ": no key is open");
    if (!IsRegText(Line.Name))
        throw ERegistryException("cannot write a value whose name holds a line feed, a NUL or "
                                 "bytes that are not UTF-8");
    for (TRegLine& Old : Key->Written) {
        if (SameRegName(Old.Name, Line.Name)) {
            Old = std::move(Line);
            return;
        }
    }
    Key->Written.push_back(std::move(Line));
}

} // namespace

TRegistry::TRegistry() = default;

TRegistry::~TRegistry()
{
    try {
        CloseKey();
    } catch (const std::exception& E) {
        std::cerr << "registry: " << E.what() << '\n';
    }
}

bool TRegistry::OpenKey(const std::string& Key, bool CanCreate)
{
    FLastError.clear();
    try {
        std::string Path;
        std::string FileName;
        if (!ResolveKey(Key, FKey.get(), Path, FLastError) ||
            !KeyFileName(Path, FileName, FLastError))
            return false;

        // Saved before the new key is read, so that reopening the same key
        // sees what was just written.
        if (FKey != nullptr && !FKey->Written.empty()) {
            SaveKey(*FKey);
            FKey->Written.clear();
        }

        auto Opened = std::make_unique<TRegistryKey>();
        Opened->Path = Path;
        Opened->Section = std::string(RootName) + "\\" + Path;
        Opened->FileName = FileName;
        const TReadResult Result = LoadFile(FileName, Opened->File, FLastError);
        if (Result == TReadResult::Failed)
            return false;
        if (!CanCreate && !HasRegKey(Opened->File, Opened->Section)) {
            FLastError = "the key \"" + Path + "\" does not exist (" + FileName +
                         (Result == TReadResult::Missing ? " is missing)" : " does not hold it)");
            return false;
        }
        FKey = std::move(Opened);
        return true;
    } catch (const std::exception& E) {
        FLastError = E.what();
        return false;
    }
}

void TRegistry::CloseKey()
{
    const std::unique_ptr<TRegistryKey> Key = std::move(FKey);
    if (Key != nullptr && !Key->Written.empty())
        SaveKey(*Key);
}

std::string TRegistry::CurrentPath() const
{
    return FKey != nullptr ? FKey->Path : std::string();
}

std::string TRegistry::LastError() const
{
    return FLastError;
}

bool TRegistry::ValueExists(const std::string& Name) const
{
    return FKey != nullptr && FindValue(*FKey, Name) != nullptr;
}

TRegDataType TRegistry::GetDataType(const std::string& Name) const
{
    const TRegLine* Line = FKey != nullptr ? FindValue(*FKey, Name) : nullptr;
    if (Line == nullptr)
        return rdUnknown;
    switch (Line->Kind) {
    case TRegLineKind::String:
        return rdString;
    case TRegLineKind::Dword:
        return rdInteger;
    case TRegLineKind::Hex:
        if (Line->Number == 1)
            return rdString;
        if (Line->Number == 2)
            return rdExpandString;
        if (Line->Number == 3)
            return rdBinary;
        return rdUnknown;
    case TRegLineKind::Comment:
    case TRegLineKind::Deleted:
        break;
    }
    return rdUnknown;
}

std::string TRegistry::ReadString(const std::string& Name) const
{
    const TRegLine& Line = ValueOf(FKey.get(), Name);
    const bool IsText = Line.Kind == TRegLineKind::String ||
                        (Line.Kind == TRegLineKind::Hex && (Line.Number == 1 || Line.Number == 2));
    if (!IsText)
        FailType(FKey.get(), Name, Line, "a string");
    return Line.Text;
}

int32_t TRegistry::ReadInteger(const std::string& Name) const
{
    const TRegLine& Line = ValueOf(FKey.get(), Name);
    if (Line.Kind != TRegLineKind::Dword)
        FailType(FKey.get(), Name, Line, "an integer");
    return static_cast<int32_t>(Line.Number);
}

bool TRegistry::ReadBool(const std::string& Name) const
{
    return ReadInteger(Name) != 0;
}

void TRegistry::WriteString(const std::string& Name, const std::string& Value)
{
    if (!IsRegText(Value))
        throw ERegistryException("cannot write " + ValueText(Name) +
                                 ": it holds a line feed, a NUL or bytes that are not UTF-8");
    Write(FKey.get(), TRegLine{TRegLineKind::String, Name, Value, 0, {}});
}

void TRegistry::WriteInteger(const std::string& Name, int32_t Value)
{
    Write(FKey.get(), TRegLine{TRegLineKind::Dword, Name, {}, static_cast<uint32_t>(Value), {}});
}

void TRegistry::WriteBool(const std::string& Name, bool Value)
{
    WriteInteger(Name, Value ? 1 : 0);
}
