#include "platform/core/InstanceMapping.h"

#include "platform/core/ByteOrder.h"
#include "platform/core/SysUtils.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <cerrno>
#include <cstdlib>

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
int OpenFile(const std::string& Name, int Flags)
{
    int Fd;
    do
        Fd = ::open(Name.c_str(), Flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    while (Fd < 0 && errno == EINTR);
    return Fd;
}

// Opens the record or a slot file that exists or is made now, and makes sure
// it is a plain file of the user's own: a link, a FIFO or another user's file
// in its place is an error with its reason, never a silent refusal.
int OpenOwnFile(const std::string& Name, int Flags, const char* What)
{
    const int Fd = OpenFile(Name, Flags);
    if (Fd < 0)
        throw EOSError(std::string(What) + " " + Name + " cannot be opened", errno);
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
        throw EOSError(std::string(What) + " " + Name + Wrong, EPERM);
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

// A folder that only this user can enter: the record's own folder is checked
// here whatever its parent, since a folder that another user made or can
// enter would let that user keep every start out.
void CheckOwnFolder(const std::string& Path)
{
    struct stat St
    {
    };
    if (::lstat(Path.c_str(), &St) != 0)
        throw EOSError("the instance folder " + Path + " cannot be read", errno);
    if (!S_ISDIR(St.st_mode) || St.st_uid != ::getuid() || (St.st_mode & 077) != 0)
        throw EOSError("the instance folder " + Path + " is not the user's own", EPERM);
}

std::string MakeOwnFolder(const std::string& Path)
{
    if (::mkdir(Path.c_str(), 0700) != 0 && errno != EEXIST)
        throw EOSError("the instance folder " + Path + " cannot be made", errno);
    CheckOwnFolder(Path);
    return Path;
}

// A folder of the user's home on the way to the record's: made owner-only
// when missing; one that exists must be a folder of the user's own that no
// other user can write to, though others may enter it.
std::string MakeUsersFolder(const std::string& Path)
{
    if (::mkdir(Path.c_str(), 0700) != 0 && errno != EEXIST)
        throw EOSError("the folder " + Path + " cannot be made", errno);
    struct stat St
    {
    };
    if (::stat(Path.c_str(), &St) != 0)
        throw EOSError("the folder " + Path + " cannot be read", errno);
    if (!S_ISDIR(St.st_mode) || St.st_uid != ::getuid() || (St.st_mode & S_IWOTH) != 0)
        throw EOSError("the folder " + Path + " is not the user's own", EPERM);
    return Path;
}

// The levels above Path that do not exist yet, made owner-only from the top
// down, as the user's own state folder is when it is first needed. Levels
// that exist are left as they are: the checks are on the folders that hold
// the record.
void MakeMissingLevelsAbove(const std::string& Path)
{
    for (size_t Slash = Path.find('/', 1); Slash != std::string::npos;
         Slash = Path.find('/', Slash + 1)) {
        const std::string Level = Path.substr(0, Slash);
        if (::mkdir(Level.c_str(), 0700) != 0 && errno != EEXIST)
            throw EOSError("the folder " + Level + " cannot be made", errno);
    }
}

// The user's state folder, $XDG_STATE_HOME or ~/.local/state.
std::string StateFolder()
{
    if (const char* State = std::getenv("XDG_STATE_HOME"); State != nullptr && State[0] == '/') {
        MakeMissingLevelsAbove(State);
        return MakeUsersFolder(State);
    }
    const char* Home = std::getenv("HOME");
    std::string HomeDir = Home != nullptr && Home[0] == '/' ? Home : "";
    if (HomeDir.empty())
        if (const passwd* Entry = ::getpwuid(::getuid());
            Entry != nullptr && Entry->pw_dir != nullptr)
            HomeDir = Entry->pw_dir;
    if (HomeDir.empty() || HomeDir[0] != '/')
        throw EOSError("neither XDG_RUNTIME_DIR, XDG_STATE_HOME nor HOME names a folder for the "
                       "instance record",
                       ENOENT);
    MakeUsersFolder(HomeDir + "/.local");
    return MakeUsersFolder(HomeDir + "/.local/state");
}

} // namespace

std::string TInstanceMapping::Folder()
{
    const char* Runtime = std::getenv("XDG_RUNTIME_DIR");
    if (Runtime != nullptr && Runtime[0] == '/')
        return MakeOwnFolder(std::string(Runtime) + "/quillory");
    // Without a runtime folder the record lives under the user's own home,
    // where no other user can make the folder first, as anybody can in /tmp.
    return MakeOwnFolder(StateFolder() + "/quillory");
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

TInstanceMapping::TInstanceMapping(const std::string& Name)
    : FFileName(Folder() + "/" + FileNameFor(Name))
{
    FFd = OpenFile(FFileName, O_RDWR | O_CREAT | O_EXCL);
    if (FFd >= 0) {
        FCreated = true;
        // Zero-filled from the start: a reader never sees a short record.
        if (::ftruncate(FFd, RecordSize) != 0) {
            const int Code = errno;
            ::close(FFd);
            ::unlink(FFileName.c_str());
            throw EOSError("the instance record " + FFileName + " cannot be made", Code);
        }
        return;
    }
    if (errno != EEXIST)
        throw EOSError("the instance record " + FFileName + " cannot be made", errno);
    FFd = OpenOwnFile(FFileName, O_RDWR, "the instance record");
}

TInstanceMapping::~TInstanceMapping()
{
    ReleaseSlot();
    if (FFd >= 0)
        ::close(FFd);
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
    return FFileName + "." + std::to_string(Index);
}

int TInstanceMapping::SlotsHeld() const
{
    int Held = 0;
    for (int I = 0; I < MaxSlots; ++I) {
        const int Fd = OpenFile(SlotFileName(I), O_RDONLY);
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
        const int Fd = OpenOwnFile(SlotFileName(I), O_RDWR | O_CREAT, "the instance slot");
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
