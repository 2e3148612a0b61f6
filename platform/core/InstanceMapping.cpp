#include "platform/core/InstanceMapping.h"

#include "platform/core/ByteOrder.h"
#include "platform/core/SysUtils.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <deque>
#include <utility>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int RecordSize = 8;
// More slots than any program asks for; the count stops there.
constexpr int MaxSlots = 64;

// Every descriptor is closed on exec: a program that the panel starts, the
// browser of its link, must never inherit a slot and keep the next start out.
// Without O_NONBLOCK a FIFO put in a file's place would hang the open.
int OpenFile(int Folder, const std::string& Name, int Flags)
{
    int Fd;
    do
        Fd = ::openat(Folder, Name.c_str(), Flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    while (Fd < 0 && errno == EINTR);
    return Fd;
}

// Opens the record or a slot file of the folder that exists or is made now,
// and makes sure it is a plain file of the user's own: a link, a FIFO or
// another user's file in its place is an error with its reason, never a
// silent refusal. Path names the file in the message.
int OpenOwnFile(int Folder, const std::string& Name, const std::string& Path, int Flags,
                const char* What)
{
    const int Fd = OpenFile(Folder, Name, Flags);
    if (Fd < 0)
        throw EOSError(std::string(What) + " " + Path + " cannot be opened", errno);
    struct stat St
    {
    };
    const char* Wrong = nullptr;
    if (::fstat(Fd, &St) != 0)
        Wrong = " cannot be read";
    else if (!S_ISREG(St.st_mode))
        Wrong = " is not a plain file";
    else if (St.st_uid != ::getuid())
        Wrong = " is not the user's own file";
    if (Wrong != nullptr) {
        ::close(Fd);
        throw EOSError(std::string(What) + " " + Path + Wrong, EPERM);
    }
    return Fd;
}

int Flock(int Fd, int Operation)
{
    int Result;
    do
        Result = ::flock(Fd, Operation);
    while (Result < 0 && errno == EINTR);
    return Result;
}

// A folder's descriptor, closed when it goes.
class TFolderFd
{
public:
    explicit TFolderFd(int Fd = -1) : FFd(Fd) {}
    ~TFolderFd()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TFolderFd(TFolderFd&& Other) noexcept : FFd(std::exchange(Other.FFd, -1)) {}
    TFolderFd& operator=(TFolderFd&& Other) noexcept
    {
        std::swap(FFd, Other.FFd);
        return *this;
    }
    int Get() const { return FFd; }
    int Release() { return std::exchange(FFd, -1); }

private:
    int FFd;
};

// Opens Name in Folder as itself, not what it leads to: a link opens as the
// link, so that what is checked next is what is used next. With Make, a
// missing one is made owner-only first. St is its status; What names it in
// the reasons.
TFolderFd OpenLevel(int Folder, const std::string& Name, bool Make, const std::string& What,
                    struct stat& St)
{
    const auto Open = [&] {
        int Fd;
        do
            Fd = ::openat(Folder, Name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        while (Fd < 0 && errno == EINTR);
        return Fd;
    };
    int Fd = Open();
    int Code = errno;
    if (Fd < 0 && Code == ENOENT && Make) {
        if (::mkdirat(Folder, Name.c_str(), 0700) != 0 && (Code = errno) != EEXIST)
            throw EOSError(What + " cannot be made", Code);
        Fd = Open();
        Code = errno;
    }
    if (Fd < 0)
        throw EOSError(What + " cannot be opened", Code);
    TFolderFd Opened(Fd);
    if (::fstat(Opened.Get(), &St) != 0)
        throw EOSError(What + " cannot be read", errno);
    return Opened;
}

// What is wrong with a level on the way to the record, or null. A level is
// the user's own or the system's (root's), and no other user may write to
// it unless it is sticky (as /tmp is), where nobody else can rename or
// remove what the user keeps there: otherwise another user could put a
// folder of their own in the place of one that the panel checked or made.
// A link's own mode means nothing; its owner and what it leads to count.
const char* LevelFault(const struct stat& St)
{
    if (St.st_uid != ::getuid() && St.st_uid != 0)
        return "belongs to another user";
    if (S_ISLNK(St.st_mode))
        return nullptr;
    if (!S_ISDIR(St.st_mode))
        return "is not a folder";
    if ((St.st_mode & S_IWOTH) != 0 && (St.st_mode & S_ISVTX) == 0)
        return "can be written to by other users";
    return nullptr;
}

// The folder Path, opened level by level from the root and each level
// checked (LevelFault) on the descriptor that opened it, so that no name
// changed between a check and its use can lead elsewhere. A link is
// followed, and what it leads to walked and checked in the same way. With
// MakeMissing, a missing level is made owner-only, one at a time, and
// checked once made as one that was there. The first level that fails
// raises EOSError with its reason, before anything is made past it.
TFolderFd OpenLevels(const std::string& Path, bool MakeMissing)
{
    constexpr int MaxLinks = 40;
    const auto Root = [] {
        TFolderFd Fd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat St
        {
        };
        if (Fd.Get() < 0 || ::fstat(Fd.Get(), &St) != 0)
            throw EOSError("the folder / cannot be read", errno);
        if (const char* Fault = LevelFault(St))
            throw EOSError(std::string("the folder / ") + Fault, EPERM);
        return Fd;
    };
    TFolderFd Folder = Root();
    // The path walked so far, for the reasons.
    std::string Walked;
    std::deque<std::string> Names;
    const auto Push = [&Names](const std::string& P) {
        std::deque<std::string> Ahead;
        for (size_t From = 0; From <= P.size();) {
            const size_t To = std::min(P.find('/', From), P.size());
            if (To > From)
                Ahead.push_back(P.substr(From, To - From));
            From = To + 1;
        }
        Names.insert(Names.begin(), Ahead.begin(), Ahead.end());
    };
    Push(Path);
    for (int Links = 0; !Names.empty();) {
        const std::string Name = Names.front();
        Names.pop_front();
        if (Name == ".")
            continue;
        const std::string Level = Walked + "/" + Name;
        struct stat St
        {
        };
        TFolderFd Opened =
            OpenLevel(Folder.Get(), Name, MakeMissing && Name != "..", "the folder " + Level, St);
        const bool Link = S_ISLNK(St.st_mode);
        if (const char* Fault = LevelFault(St))
            throw EOSError((Link ? "the link " : "the folder ") + Level + " " + Fault, EPERM);
        if (!Link) {
            Folder = std::move(Opened);
            Walked = Level;
            continue;
        }
        if (++Links > MaxLinks)
            throw EOSError("the link " + Level + " leads through too many links", ELOOP);
        std::string Target(PATH_MAX, '\0');
        const ssize_t N = ::readlinkat(Opened.Get(), "", Target.data(), Target.size());
        if (N <= 0 || N >= PATH_MAX)
            throw EOSError("the link " + Level + " cannot be read",
                           N < 0 ? errno : (N == 0 ? ENOENT : ENAMETOOLONG));
        Target.resize(static_cast<size_t>(N));
        Push(Target);
        if (Target.front() == '/') {
            Folder = Root();
            Walked.clear();
        }
    }
    return Folder;
}

// Opens the folder Name of Folder, made owner-only when missing; Path names
// it in the reasons. One that exists must be a folder that only this user
// can enter, not a link: a folder that another user made or can enter would
// let that user keep every start out.
TFolderFd OpenOwnFolder(int Folder, const std::string& Name, const std::string& Path)
{
    struct stat St
    {
    };
    TFolderFd Opened = OpenLevel(Folder, Name, true, "the instance folder " + Path, St);
    if (!S_ISDIR(St.st_mode) || St.st_uid != ::getuid() || (St.st_mode & 077) != 0)
        throw EOSError("the instance folder " + Path + " is not the user's own", EPERM);
    return Opened;
}

// The user's state folder, $XDG_STATE_HOME or ~/.local/state, with its
// missing levels made. It holds the record's folder, so beyond what every
// level must be it is the user's own and writable by no other user even
// when sticky: there another user could make the record's folder first.
TFolderFd OpenStateFolder(std::string& Path)
{
    if (const char* State = std::getenv("XDG_STATE_HOME"); State != nullptr && State[0] == '/') {
        Path = State;
    } else {
        const char* Home = std::getenv("HOME");
        std::string HomeDir = Home != nullptr && Home[0] == '/' ? Home : "";
        if (HomeDir.empty())
            if (const passwd* Entry = ::getpwuid(::getuid());
                Entry != nullptr && Entry->pw_dir != nullptr)
                HomeDir = Entry->pw_dir;
        if (HomeDir.empty() || HomeDir[0] != '/')
            throw EOSError("neither XDG_RUNTIME_DIR, XDG_STATE_HOME nor HOME names a folder for "
                           "the instance record",
                           ENOENT);
        Path = HomeDir + "/.local/state";
    }
    TFolderFd Folder = OpenLevels(Path, true);
    struct stat St
    {
    };
    if (::fstat(Folder.Get(), &St) != 0)
        throw EOSError("the folder " + Path + " cannot be read", errno);
    if (St.st_uid != ::getuid() || (St.st_mode & S_IWOTH) != 0)
        throw EOSError("the folder " + Path + " is not the user's own", EPERM);
    return Folder;
}

// The folder of the records, opened; Path becomes its name.
TFolderFd OpenRecordFolder(std::string& Path)
{
    std::string Above;
    TFolderFd Folder;
    if (const char* Runtime = std::getenv("XDG_RUNTIME_DIR");
        Runtime != nullptr && Runtime[0] == '/') {
        // The system makes the runtime folder; none of its levels is made here.
        Above = Runtime;
        Folder = OpenLevels(Above, false);
    } else {
        // Without a runtime folder the record lives under the user's own
        // home, where no other user can make the folder first, as anybody
        // can in /tmp.
        Folder = OpenStateFolder(Above);
    }
    Path = Above + "/quillory";
    return OpenOwnFolder(Folder.Get(), "quillory", Path);
}

} // namespace

std::string TInstanceMapping::Folder()
{
    std::string Path;
    OpenRecordFolder(Path);
    return Path;
}

std::string TInstanceMapping::FileNameFor(const std::string& Name)
{
    std::string Tail = Name.substr(Name.find_last_of('/') + 1);
    std::string Readable;
    for (char C : Tail) {
        const bool Plain = (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') ||
                           (C >= '0' && C <= '9') || C == '.' || C == '_' || C == '-';
        Readable += Plain ? C : '_';
        if (Readable.size() == 64)
            break;
    }
    const QByteArray Digest =
        QCryptographicHash::hash(QByteArray::fromStdString(Name), QCryptographicHash::Sha256)
            .toHex()
            .left(32);
    return Readable + "-" + Digest.toStdString() + ".instance";
}

TInstanceMapping::TInstanceMapping(const std::string& Name) : FLeafName(FileNameFor(Name))
{
    // The record and its slots are opened in the folder that was checked,
    // never again by its name.
    std::string Folder;
    TFolderFd Opened = OpenRecordFolder(Folder);
    FFileName = Folder + "/" + FLeafName;
    FFd = OpenFile(Opened.Get(), FLeafName, O_RDWR | O_CREAT | O_EXCL);
    if (FFd >= 0) {
        FCreated = true;
        // Zero-filled from the start: a reader never sees a short record.
        if (::ftruncate(FFd, RecordSize) != 0) {
            const int Code = errno;
            ::close(FFd);
            ::unlinkat(Opened.Get(), FLeafName.c_str(), 0);
            throw EOSError("the instance record " + FFileName + " cannot be made", Code);
        }
    } else if (errno != EEXIST) {
        throw EOSError("the instance record " + FFileName + " cannot be made", errno);
    } else {
        FFd = OpenOwnFile(Opened.Get(), FLeafName, FFileName, O_RDWR, "the instance record");
    }
    FFolderFd = Opened.Release();
}

TInstanceMapping::~TInstanceMapping()
{
    ReleaseSlot();
    if (FFd >= 0)
        ::close(FFd);
    if (FFolderFd >= 0)
        ::close(FFolderFd);
}

TInstanceMapping::TLock::TLock(int Fd) : FFd(Fd)
{
    if (FFd >= 0)
        Flock(FFd, LOCK_EX);
}

TInstanceMapping::TLock::~TLock()
{
    if (FFd >= 0)
        Flock(FFd, LOCK_UN);
}

TInstanceMapping::TLock TInstanceMapping::Lock()
{
    return TLock(FFd);
}

std::string TInstanceMapping::SlotFileName(int Index) const
{
    return FLeafName + "." + std::to_string(Index);
}

int TInstanceMapping::SlotsHeld() const
{
    int Held = 0;
    for (int I = 0; I < MaxSlots; ++I) {
        const int Fd = OpenFile(FFolderFd, SlotFileName(I), O_RDONLY);
        if (Fd < 0) {
            // Slots are made in order and never removed: past the first
            // missing one there are none.
            if (errno == ENOENT)
                break;
            continue;
        }
        // A slot that cannot be locked is held by an instance alive now, this
        // one included: a lock of another open file refuses like any other.
        if (Flock(Fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK)
                ++Held;
        } else {
            Flock(Fd, LOCK_UN);
        }
        ::close(Fd);
    }
    return Held;
}

TInstanceRecord TInstanceMapping::Read() const
{
    TInstanceRecord Record;
    if (FFd < 0)
        return Record;
    uint8_t Bytes[RecordSize] = {};
    if (::pread(FFd, Bytes, RecordSize, 0) == RecordSize)
        Record.Handle = GetLE32(Bytes);
    Record.Count = SlotsHeld();
    return Record;
}

void TInstanceMapping::Write(const TInstanceRecord& Record)
{
    if (FFd < 0)
        return;
    uint8_t Bytes[RecordSize];
    PutLE32(Bytes, Record.Handle);
    PutLE32(Bytes + 4, static_cast<uint32_t>(Record.Count));
    // The record is informative beside the locks; a failed write leaves the
    // last handle, which a refused start only tries to bring forward.
    [[maybe_unused]] const ssize_t Written = ::pwrite(FFd, Bytes, RecordSize, 0);
}

bool TInstanceMapping::TakeSlot(int Limit)
{
    if (FFd < 0 || FSlotFd >= 0)
        return false;
    for (int I = 0; I < Limit && I < MaxSlots; ++I) {
        const int Fd = OpenOwnFile(FFolderFd, SlotFileName(I), FFileName + "." + std::to_string(I),
                                   O_RDWR | O_CREAT, "the instance slot");
        if (Flock(Fd, LOCK_EX | LOCK_NB) == 0) {
            FSlotFd = Fd;
            return true;
        }
        ::close(Fd);
    }
    return false;
}

void TInstanceMapping::ReleaseSlot()
{
    if (FSlotFd < 0)
        return;
    // Closing the last descriptor of the file drops its lock.
    ::close(FSlotFd);
    FSlotFd = -1;
}
