#pragma once

#include <cstdint>
#include <string>

// The window handle of an instance, as the window system numbers its
// windows; 0 is none.
using TWindowHandle = uint32_t;

// What every instance of one program shares:
//   offset  size  field
//   0       4     Handle  the window of the instance that last took a slot
//   4       4     Count   signed: how many instances hold a slot
struct TInstanceRecord
{
    TWindowHandle Handle = 0;
    int32_t Count = 0;
};

// The instance record of one name, shared between processes: eight
// little-endian bytes in a small owner-only file of the folder "quillory" in
// the user's runtime folder ($XDG_RUNTIME_DIR), else in the user's state
// folder ($XDG_STATE_HOME, else ~/.local/state), where no other user can
// make the folder first. No level on the way belongs to another user (root's
// aside) or lets another user rename what it holds.
//
// A slot is a lock that the system holds for the holder (flock on a file of
// its own per slot), so an instance that ends in any way, a crash or kill -9
// included, gives its slot back: Count is counted from those locks whenever
// the record is read, never taken from what an instance that died wrote
// last. A count kept only in the shared bytes would stay too high after a
// crash and keep every later start out.
//
// Reads and updates of the record are meant to be made under Lock(), which
// the other instances wait for, so that the test of the count and the taking
// of a slot by two instances that start at the same moment come one after
// the other. Taking a slot is a single lock of the system in any case, so
// two instances can never both take the last one.
class TInstanceMapping
{
public:
    // Opens the record of Name, creating the folder and the file, zero-filled,
    // when they do not exist yet. Raises EOSError when the folder cannot be
    // had (Folder), or the file cannot be created, or one that exists cannot
    // be opened or is no plain file of the user's own.
    explicit TInstanceMapping(const std::string& Name);
    // Gives the slot back.
    ~TInstanceMapping();
    TInstanceMapping(const TInstanceMapping&) = delete;
    TInstanceMapping& operator=(const TInstanceMapping&) = delete;

    // True when this mapping made the record: no instance had it before.
    bool Created() const { return FCreated; }

    // The record's lock, held for the lifetime of the object.
    class TLock
    {
    public:
        explicit TLock(int Fd);
        ~TLock();
        TLock(const TLock&) = delete;
        TLock& operator=(const TLock&) = delete;

    private:
        int FFd;
    };
    [[nodiscard]] TLock Lock();

    // Handle as last written; Count as the slots held now.
    TInstanceRecord Read() const;
    void Write(const TInstanceRecord& Record);

    // Takes a free one of the first Limit slots; false when all are held.
    // Raises EOSError when a slot file cannot be opened or made, or is no
    // plain file of the user's own.
    bool TakeSlot(int Limit);
    bool HoldsSlot() const { return FSlotFd >= 0; }
    void ReleaseSlot();

    // The file that holds the record of Name: the name's last part, kept
    // readable, and a digest of the whole name, so that two names never
    // share a file, however long they are or however they differ.
    static std::string FileNameFor(const std::string& Name);
    // The folder of the records, made owner-only when missing, as are the
    // missing levels of the state folder on the way. Raises EOSError with
    // the reason of the first level that fails: one of another user's, or
    // one that other users can write to without its being sticky (a link
    // counts as a level, and so does each level of what it leads to), or a
    // state folder or record folder that is not the user's own.
    static std::string Folder();

private:
    // The name of slot Index's file in the folder.
    std::string SlotFileName(int Index) const;
    int SlotsHeld() const;

    // The record's file: its name in the folder, and its whole path for the
    // reasons of errors.
    std::string FLeafName;
    std::string FFileName;
    // The folder as it was checked, where the record and the slots are
    // opened.
    int FFolderFd = -1;
    int FFd = -1;
    bool FCreated = false;
    int FSlotFd = -1;
};
