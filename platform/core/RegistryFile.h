#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The text of a registry file in the export format, without any file
// handling, so that parsing and writing can be tested and fuzzed alone.
//
//   Windows Registry Editor Version 5.00        (or REGEDIT4)
//
//   [HKEY_CURRENT_USER\Software\A\B]            a section names a key
//   "Name"="text"                               string, \\ and \" escapes
//   "Count"=dword:00000003                      32-bit integer
//   "Path"=hex(2):25,00,41,00,00,00             expandable string
//   "Blob"=hex:01,02,\                          other types as bytes; a
//     03                                        trailing \ continues the line
//   @="default value"                           the default value
//   "Gone"=-                                    a value removed
//   ; a comment
//
// Every value keeps what it holds, in whatever form, so that a file written
// back loses nothing; only the layout is made regular (one line per value
// apart from wrapped byte lists, a blank line after every section, CR LF line
// ends, UTF-8 without a byte order mark, "hex:" for type 3).

enum class TRegFileVersion
{
    Version5, // "Windows Registry Editor Version 5.00": hex strings in UTF-16LE
    Version4  // "REGEDIT4": hex strings in 8-bit text
};

enum class TRegLineKind
{
    Comment,
    String,
    Dword,
    Hex,
    Deleted
};

// One line of a section: a value or a comment.
struct TRegLine
{
    TRegLineKind Kind = TRegLineKind::Comment;
    // A value's name, unescaped; empty for the default value.
    std::string Name;
    // String: the text. Hex of type 1 or 2: the text the bytes hold, up to
    // their first NUL. Comment: the whole line from its ';'.
    std::string Text;
    // Dword: the value. Hex: the type, the N of "hex(N):" (3 for "hex:").
    uint32_t Number = 0;
    std::vector<uint8_t> Bytes;

    bool operator==(const TRegLine&) const = default;
};

struct TRegSection
{
    // The key as written between the brackets.
    std::string Name;
    std::vector<TRegLine> Lines;

    bool operator==(const TRegSection&) const = default;
};

struct TRegFile
{
    TRegFileVersion Version = TRegFileVersion::Version5;
    // Comments before the first section.
    std::vector<std::string> Preamble;
    // In file order. A key may have several sections; its values are then
    // those of all of them, a later line winning over an earlier one, as an
    // import of the file would leave them.
    std::vector<TRegSection> Sections;

    bool operator==(const TRegFile&) const = default;
};

// Parses a whole file: UTF-8 with or without a byte order mark, or UTF-16LE
// with one. On failure answers false with Error naming the line and what is
// wrong there; Error never quotes a value's data, which may be a password.
bool ParseRegFile(std::string_view Bytes, TRegFile& File, std::string& Error);

// The text of the file; ParseRegFile gives the same TRegFile back.
std::string WriteRegFile(const TRegFile& File);

// Names of keys and values compare without regard to ASCII letter case; key
// names also without their trailing backslashes.
bool SameRegName(std::string_view A, std::string_view B);
bool SameRegKey(std::string_view A, std::string_view B);

// Whether a section names Key.
bool HasRegKey(const TRegFile& File, std::string_view Key);

// The line that gives the value Name of Key its content: the last such line
// in any section of the key. nullptr when there is none or when that line
// removes the value.
const TRegLine* FindRegValue(const TRegFile& File, std::string_view Key, std::string_view Name);

// Puts Value (a String or Dword line) in place of the line that gives the
// value its content now, or at the end of the key's last section; adds the
// section at the end of the file when the key has none.
void SetRegValue(TRegFile& File, std::string_view Key, TRegLine Value);

// Whether Text can be kept as a quoted name or string: UTF-8 without a line
// feed or a NUL.
bool IsRegText(std::string_view Text);
