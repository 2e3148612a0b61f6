#pragma once

#include "platform/core/SysUtils.h"

#include <cstdint>
#include <memory>
#include <string>

// The registry of the current user, kept as one text file per key in the
// registry export format under $XDG_CONFIG_HOME (~/.config when unset): the
// key \Software\A\B\C is the file A/B/C.reg there, holding the section
// [HKEY_CURRENT_USER\Software\A\B\C].
//
// An open key reads the whole file once, when it opens. Writes are buffered
// in the open key (reads of the same object see them) and saved together when
// the key closes: at CloseKey, at the next OpenKey, or by the destructor. A
// save takes an exclusive lock beside the file, reads the file again, applies
// only the values this object wrote and replaces the file atomically, so the
// programs sharing the key never lose each other's values and a reader sees
// either the old file or the new one, never a part of it.

using HKEY = uint32_t;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;

enum TRegDataType
{
    rdUnknown,
    rdString,
    rdExpandString,
    rdInteger,
    rdBinary
};

// Raised by a read of a missing value or of a value of another type, by a
// read or write without an open key, and by a save that fails.
class ERegistryException : public Exception
{
public:
    using Exception::Exception;
};

// The state of an open key: its file, the values read and the writes not
// yet saved.
struct TRegistryKey;

class TRegistry
{
public:
    TRegistry();
    // Closes the key; a save that fails here is reported on standard error,
    // since a destructor must not throw.
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    // Only the current user's registry exists here.
    static constexpr HKEY RootKey = HKEY_CURRENT_USER;

    // Opens Key: from the root when it starts with a backslash, otherwise
    // below the open key (or the root when none is open); a trailing
    // backslash is allowed. Answers false, with the reason in LastError, when
    // the key does not exist and CanCreate is false, when its file cannot be
    // read or is damaged (whatever CanCreate says: a damaged file is never
    // overwritten), or when the values written to the key open until now
    // cannot be saved (that key then stays open). With CanCreate a missing
    // key opens empty; the first save creates its folders and file. Never
    // throws.
    bool OpenKey(const std::string& Key, bool CanCreate);
    // Saves the buffered writes and closes the key; nothing happens when no
    // key is open. The key is closed even when the save fails, which raises
    // ERegistryException with the system's reason; the file on disk is then
    // the one before the save.
    void CloseKey();

    // The open key's path without the root and without a leading backslash
    // ("Software\Marnovex\..."); empty when no key is open.
    std::string CurrentPath() const;
    // Why the last OpenKey answered false: the file and, for a damaged file,
    // the line and what is wrong there. Never holds a value's data.
    std::string LastError() const;

    // The empty name is the key's default value ("@" in the file).
    bool ValueExists(const std::string& Name) const;
    // rdUnknown for a missing value or a form without a type of its own here.
    TRegDataType GetDataType(const std::string& Name) const;

    // A string or an expandable string, the latter unexpanded.
    std::string ReadString(const std::string& Name) const;
    // A 32-bit integer value, its bits taken as signed.
    int32_t ReadInteger(const std::string& Name) const;
    // An integer value; any value other than 0 is true.
    bool ReadBool(const std::string& Name) const;

    // Writes a string value. A value or name that holds a line feed, a NUL
    // or bytes that are not UTF-8 cannot be kept in the file and raises.
    void WriteString(const std::string& Name, const std::string& Value);
    void WriteInteger(const std::string& Name, int32_t Value);
    // Stored as the integer 1 or 0.
    void WriteBool(const std::string& Name, bool Value);

private:
    std::unique_ptr<TRegistryKey> FKey;
    std::string FLastError;
};
