#include "platform/core/InstanceMapping.h"

#include "platform/core/ByteOrder.h"
#include "platform/core/SysUtils.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int RecordSize = 8;
// More slots than any program asks for; the count stops there.
constexpr int MaxSlots = 64;

// Every descriptor is closed on exec: a program that the panel starts, the
// browser of its link, must never inherit a slot and keep the next start out.
int OpenFile(const std::string& Name, int Flags)
{
    int Fd;
    do
        Fd = ::open(Name.c_str(), Flags | O_CLOEXEC | O_NOFOLLOW, 0600);
    while (Fd < 0 && errno == EINTR);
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

// A folder that only this user can enter: the user's runtime folder is made
// so by the system, a folder under /tmp is checked here, since anybody can
// put one there first.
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

void MakeOwnFolder(const std::string& Path)
{
    if (::mkdir(Path.c_str(), 0700) != 0 && errno != EEXIST)
        throw EOSError("the instance folder " + Path + " cannot be made", errno);
    CheckOwnFolder(Path);
}

} // namespace

std::string TInstanceMapping::Folder()
{
    const char* Runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string Base;
    if (Runtime != nullptr && Runtime[0] == '/') {
        Base = Runtime;
    } else {
        Base = "/tmp/quillory-" + std::to_string(::getuid());
        MakeOwnFolder(Base);
    }
    const std::string Path = Base + "/quillory";
    MakeOwnFolder(Path);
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
    FFd = OpenFile(FFileName, O_RDWR);
    struct stat St
    {
    };
    if (FFd >= 0 && (::fstat(FFd, &St) != 0 || !S_ISREG(St.st_mode) || St.st_uid != ::getuid())) {
        ::close(FFd);
        FFd = -1;
    }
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
        const int Fd = OpenFile(SlotFileName(I), O_RDWR | O_CREAT);
        if (Fd < 0)
            return false;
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
