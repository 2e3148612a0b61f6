/*
 * Reads and writes the registry export text format. ParseRegFile first decodes the raw bytes into
 * UTF-8 text: UTF-16LE when the bytes start with FF FE, otherwise UTF-8 with an optional mark. It
 * then checks the header line and groups the lines into sections of value and comment lines, and
 * every error names the line where it was found. WriteRegFile turns a TRegFile back into CRLF
 * text, wrapping byte lists so that ParseRegFile can join them again. FindRegValue and SetRegValue
 * work on the last line that matches a key and a name, across all sections with that key, compared
 * without regard to ASCII case.
 */
#include "platform/core/RegistryFile.h"

#include "platform/core/ByteOrder.h"

#include <cstddef>

namespace {

// Compared with the trimmed first line, which sets the file version; WriteRegFile writes the
// header that matches that version.
constexpr std::string_view Header5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view Header4 = "REGEDIT4";
constexpr std::string_view LineEnd = "\r\n";
// Byte lists are wrapped like the system's export does, so that a file stays
// readable in an editor.
constexpr size_t WrapColumn = 77;

// Type numbers of hex(n): values. 3 is what hex: stands for, and types 1 and 2 have their bytes
// decoded as text by DecodeHexText.
constexpr uint32_t RegBinary = 3;
constexpr uint32_t RegSz = 1;
constexpr uint32_t RegExpandSz = 2;

char LowerAscii(char C)
{
    // Folds only A to Z, so names that differ in any other byte, including UTF-8 letters, stay
    // different.
    return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C;
}

bool IsBlank(char C)
{
    return C == ' ' || C == '\t';
}

std::string_view Trim(std::string_view S)
{
    while (!S.empty() && IsBlank(S.front()))
        S.remove_prefix(1);
    while (!S.empty() && IsBlank(S.back()))
        S.remove_suffix(1);
    return S;
}

bool StartsWithNoCase(std::string_view S, std::string_view Prefix)
{
    // For example "DWORD:1" starts with "dword:".
    return S.size() >= Prefix.size() && SameRegName(S.substr(0, Prefix.size()), Prefix);
}

int HexDigit(char C)
{
    if (C >= '0' && C <= '9')
        return C - '0';
    C = LowerAscii(C);
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    return -1;
}

// 1 to 8 hexadecimal digits and nothing else.
bool ParseHex32(std::string_view S, uint32_t& Value)
{
    // More than 8 digits could overflow 32 bits, so they are refused rather than cut. Leading
    // zeros count too: "000000001" fails.
    if (S.empty() || S.size() > 8)
        return false;
    Value = 0;
    for (char C : S) {
        const int D = HexDigit(C);
        if (D < 0)
            return false;
        // For example "1f" gives 0x1 and then 0x1f, which is 31.
        Value = (Value << 4) | static_cast<uint32_t>(D);
    }
    return true;
}

void AppendUtf8(std::string& Out, uint32_t Cp)
{
    // Utf16ToUtf8 passes at most 0x10FFFF here, so four bytes always suffice.
    if (Cp < 0x80) {
        Out += static_cast<char>(Cp);
    } else if (Cp < 0x800) {
        Out += static_cast<char>(0xC0 | (Cp >> 6));
        Out += static_cast<char>(0x80 | (Cp & 0x3F));
    } else if (Cp < 0x10000) {
        Out += static_cast<char>(0xE0 | (Cp >> 12));
        Out += static_cast<char>(0x80 | ((Cp >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (Cp & 0x3F));
    } else {
        Out += static_cast<char>(0xF0 | (Cp >> 18));
        Out += static_cast<char>(0x80 | ((Cp >> 12) & 0x3F));
        Out += static_cast<char>(0x80 | ((Cp >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (Cp & 0x3F));
    }
}

// The length of the well-formed UTF-8 sequence at S[I], or 0 when there is
// none: overlong forms, surrogates and code points past U+10FFFF are refused.
size_t Utf8SequenceLength(std::string_view S, size_t I)
{
    const auto B = [&](size_t K) { return static_cast<uint8_t>(S[K]); };
    const uint8_t C = B(I);
    if (C < 0x80)
        return 1;
    size_t Len;
    // Lo and Hi bound only the second byte. After E0 it must be A0 to BF (no overlong forms),
    // after ED 80 to 9F (no surrogates), after F0 90 to BF, and after F4 80 to 8F (nothing past
    // U+10FFFF). C0, C1 and F5 to FF never start a sequence.
    uint8_t Lo = 0x80, Hi = 0xBF;
    if (C >= 0xC2 && C <= 0xDF) {
        Len = 2;
    } else if (C >= 0xE0 && C <= 0xEF) {
        Len = 3;
        if (C == 0xE0)
            Lo = 0xA0;
        if (C == 0xED)
            Hi = 0x9F;
    } else if (C >= 0xF0 && C <= 0xF4) {
        Len = 4;
        if (C == 0xF0)
            Lo = 0x90;
        if (C == 0xF4)
            Hi = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the string is bad at its lead byte.
    if (S.size() - I < Len)
        return 0;
    if (B(I + 1) < Lo || B(I + 1) > Hi)
        return 0;
    for (size_t K = 2; K < Len; ++K)
        if (B(I + K) < 0x80 || B(I + K) > 0xBF)
            return 0;
    return Len;
}

// The position of the first byte that is not well-formed UTF-8, or npos.
size_t FindBadUtf8(std::string_view S)
{
    size_t I = 0;
    while (I < S.size()) {
        const size_t Len = Utf8SequenceLength(S, I);
        if (Len == 0)
            return I;
        I += Len;
    }
    return std::string_view::npos;
}

size_t LineOf(std::string_view Text, size_t Pos)
{
    size_t Line = 1;
    for (size_t I = 0; I < Pos && I < Text.size(); ++I)
        if (Text[I] == '\n')
            ++Line;
    return Line;
}

std::string AtLine(size_t Line, const std::string& What)
{
    return "line " + std::to_string(Line) + ": " + What;
}

// UTF-16LE code units to UTF-8; Stop ends the text at the first NUL. Answers
// the index of the first unit that does not form a character, or npos.
size_t Utf16ToUtf8(const uint8_t* Data, size_t Units, bool StopAtNul, std::string& Out)
{
    const auto Unit = [&](size_t K) { return static_cast<uint32_t>(GetLE16(Data + 2 * K)); };
    for (size_t K = 0; K < Units; ++K) {
        uint32_t U = Unit(K);
        // With StopAtNul the units after the NUL are not checked at all, even malformed ones.
        if (U == 0 && StopAtNul)
            return std::string_view::npos;
        // A low surrogate without a high one before it does not form a character.
        if (U >= 0xDC00 && U <= 0xDFFF)
            return K;
        if (U >= 0xD800 && U <= 0xDBFF) {
            if (K + 1 >= Units)
                return K;
            const uint32_t L = Unit(K + 1);
            if (L < 0xDC00 || L > 0xDFFF)
                return K;
            // For example D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            U = 0x10000 + ((U - 0xD800) << 10) + (L - 0xDC00);
            // Skips the low surrogate just combined.
            ++K;
        }
        AppendUtf8(Out, U);
    }
    return std::string_view::npos;
}

// The whole file as UTF-8 text, without a byte order mark.
bool DecodeFile(std::string_view Bytes, std::string& Text, std::string& Error)
{
    if (Bytes.size() >= 2 && static_cast<uint8_t>(Bytes[0]) == 0xFF &&
        static_cast<uint8_t>(Bytes[1]) == 0xFE) {
        Bytes.remove_prefix(2);
        if (Bytes.size() % 2 != 0) {
            Error = "the file is marked as UTF-16 but has an odd number of bytes";
            return false;
        }
        const auto* Data = reinterpret_cast<const uint8_t*>(Bytes.data());
        // StopAtNul is false, so a NUL stays in Text and the check below can report its line.
        const size_t Bad = Utf16ToUtf8(Data, Bytes.size() / 2, false, Text);
        if (Bad != std::string_view::npos) {
            // Text holds everything decoded before the bad unit, since decoding appends as it
            // goes; its end therefore lies on the bad unit's line.
            Error = AtLine(LineOf(Text, Text.size()), "not UTF-16 text");
            return false;
        }
    } else if (Bytes.size() >= 2 && static_cast<uint8_t>(Bytes[0]) == 0xFE &&
               static_cast<uint8_t>(Bytes[1]) == 0xFF) {
        Error = "the file is UTF-16 big-endian, which is not read; save it as UTF-8";
        return false;
    } else {
        // Without a mark the bytes are read as UTF-8 as well.
        if (Bytes.substr(0, 3) == "\xEF\xBB\xBF")
            Bytes.remove_prefix(3);
        const size_t Bad = FindBadUtf8(Bytes);
        if (Bad != std::string_view::npos) {
            Error = AtLine(LineOf(Bytes, Bad), "not UTF-8 text");
            return false;
        }
        Text.assign(Bytes);
    }
    // Applies to both encodings; a NUL can be neither kept in a value nor written back.
    const size_t Nul = Text.find('\0');
    if (Nul != std::string::npos) {
        Error = AtLine(LineOf(Text, Nul), "a NUL character");
        return false;
    }
    return true;
}

std::vector<std::string_view> SplitLines(std::string_view Text)
{
    std::vector<std::string_view> Lines;
    size_t Start = 0;
    while (Start < Text.size()) {
        // Lines end at LF, and a CR before the LF is dropped, so CRLF and LF files read alike. A
        // trailing LF adds no empty last line.
        size_t End = Text.find('\n', Start);
        if (End == std::string_view::npos)
            End = Text.size();
        std::string_view Line = Text.substr(Start, End - Start);
        if (!Line.empty() && Line.back() == '\r')
            Line.remove_suffix(1);
        Lines.push_back(Line);
        Start = End + 1;
    }
    return Lines;
}

// A quoted text at the start of S, with its \\ and \" escapes; Rest is what
// follows the closing quote.
bool ParseQuoted(std::string_view S, std::string& Out, std::string_view& Rest, std::string& Error)
{
    Out.clear();
    // Starts at 1: the caller has already checked the opening quote at S[0].
    for (size_t I = 1; I < S.size(); ++I) {
        const char C = S[I];
        if (C == '"') {
            Rest = S.substr(I + 1);
            return true;
        }
        if (C == '\\') {
            if (I + 1 < S.size() && (S[I + 1] == '\\' || S[I + 1] == '"')) {
                Out += S[++I];
                continue;
            }
            Error = "a backslash that is not \\\\ or \\\" (write a backslash as \\\\)";
            return false;
        }
        Out += C;
    }
    Error = "the closing quote is missing";
    return false;
}

bool ParseByteList(std::string_view S, std::vector<uint8_t>& Bytes, std::string& Error)
{
    Bytes.clear();
    // An empty list, as in a bare hex:, is zero bytes.
    S = Trim(S);
    if (S.empty())
        return true;
    size_t Start = 0;
    for (;;) {
        size_t End = S.find(',', Start);
        const bool Last = End == std::string_view::npos;
        if (Last)
            End = S.size();
        const std::string_view Item = Trim(S.substr(Start, End - Start));
        // Each comma-separated item must be exactly two digits once trimmed, so "1" or a trailing
        // comma fails. The 1-based position of the bad item goes into Error.
        if (Item.size() != 2 || HexDigit(Item[0]) < 0 || HexDigit(Item[1]) < 0) {
            Error = "byte " + std::to_string(Bytes.size() + 1) + " is not two hexadecimal digits";
            return false;
        }
        Bytes.push_back(static_cast<uint8_t>(HexDigit(Item[0]) * 16 + HexDigit(Item[1])));
        if (Last)
            return true;
        Start = End + 1;
    }
}

// The text of a hex string value: UTF-16LE in version 5 files, 8-bit UTF-8
// in version 4 files, ending at the first NUL in both.
bool DecodeHexText(TRegLine& Line, TRegFileVersion Version, std::string& Error)
{
    // Cleared because Utf16ToUtf8 appends to what is already there.
    Line.Text.clear();
    const std::vector<uint8_t>& B = Line.Bytes;
    if (Version == TRegFileVersion::Version4) {
        // The text ends at the first zero byte, or at the end when there is none.
        size_t N = 0;
        while (N < B.size() && B[N] != 0)
            ++N;
        const std::string_view Text(reinterpret_cast<const char*>(B.data()), N);
        if (FindBadUtf8(Text) != std::string_view::npos) {
            Error = "the bytes are not UTF-8 text";
            return false;
        }
        Line.Text.assign(Text);
        return true;
    }
    if (B.size() % 2 != 0) {
        Error = "an odd number of bytes cannot be UTF-16 text";
        return false;
    }
    // For example 41,00,42,00,00,00 gives "AB".
    if (Utf16ToUtf8(B.data(), B.size() / 2, true, Line.Text) != std::string_view::npos) {
        Error = "the bytes are not UTF-16 text";
        return false;
    }
    return true;
}

std::string Describe(const TRegLine& Line)
{
    return Line.Name.empty() ? std::string("the default value") : "value \"" + Line.Name + "\"";
}

// The value after the '=' of a value line, already joined over its
// continuation lines.
bool ParseValue(std::string_view S, TRegFileVersion Version, TRegLine& Line, std::string& Error)
{
    // The quoted text must be the whole value; only blanks may follow the closing quote.
    if (!S.empty() && S.front() == '"') {
        std::string_view Rest;
        if (!ParseQuoted(S, Line.Text, Rest, Error))
            return false;
        if (!Trim(Rest).empty()) {
            Error = "text after the closing quote";
            return false;
        }
        Line.Kind = TRegLineKind::String;
        return true;
    }
    // A removed value. FindRegValue reports it as missing, while SetRegValue can still overwrite
    // the line.
    if (S == "-") {
        Line.Kind = TRegLineKind::Deleted;
        return true;
    }
    if (StartsWithNoCase(S, "dword:")) {
        // Blanks after the colon are trimmed; dword: 0000002a gives 42.
        if (!ParseHex32(Trim(S.substr(6)), Line.Number)) {
            Error = "dword: needs 1 to 8 hexadecimal digits";
            return false;
        }
        Line.Kind = TRegLineKind::Dword;
        return true;
    }
    if (StartsWithNoCase(S, "hex:")) {
        // Number holds the hex type: 3 for hex:, otherwise the n of hex(n):.
        Line.Number = RegBinary;
        S.remove_prefix(4);
    } else if (StartsWithNoCase(S, "hex(")) {
        // In hex(2):41,00 Close is 5, so the type text is "2" and the bytes follow "):". An empty
        // type, as in hex():, fails in ParseHex32.
        const size_t Close = S.find("):");
        if (Close == std::string_view::npos || !ParseHex32(S.substr(4, Close - 4), Line.Number)) {
            Error = "hex( needs a type of 1 to 8 hexadecimal digits and then ):";
            return false;
        }
        S.remove_prefix(Close + 2);
    } else {
        Error = "not a value: expected \"text\", dword:, hex:, hex(n): or -";
        return false;
    }
    Line.Kind = TRegLineKind::Hex;
    if (!ParseByteList(S, Line.Bytes, Error))
        return false;
    // Only the string types get Text; Bytes stay as read, and AppendLine writes those back.
    if (Line.Number == RegSz || Line.Number == RegExpandSz)
        return DecodeHexText(Line, Version, Error);
    return true;
}

void AppendQuoted(std::string& Out, std::string_view S)
{
    Out += '"';
    for (char C : S) {
        if (C == '\\' || C == '"')
            Out += '\\';
        Out += C;
    }
    Out += '"';
}

void AppendHex(std::string& Out, std::string_view Prefix, const std::vector<uint8_t>& Bytes)
{
    static constexpr char Digits[] = "0123456789abcdef";
    // Column is the length of the current output line so far, starting after a prefix such as
    // "\"N\"=hex:".
    size_t Column = Prefix.size();
    Out += Prefix;
    for (size_t I = 0; I < Bytes.size(); ++I) {
        if (I > 0) {
            Out += ',';
            ++Column;
            // Checked after each comma: once the comma reaches column 75, a backslash ends the
            // line and the list goes on after two spaces. ParseRegFile joins such lines again.
            if (Column + 3 > WrapColumn) {
                Out += '\\';
                Out += LineEnd;
                Out += "  ";
                Column = 2;
            }
        }
        // Lower-case digits; ParseByteList reads either case.
        Out += Digits[Bytes[I] >> 4];
        Out += Digits[Bytes[I] & 0x0F];
        Column += 2;
    }
}

std::string HexTypeText(uint32_t Type)
{
    // Type 3 is always written as hex:, so a hex(3): in the file comes back as hex:.
    if (Type == RegBinary)
        return "hex:";
    static constexpr char Digits[] = "0123456789abcdef";
    std::string N;
    // A do/while, so type 0 still gives one digit: hex(0):.
    do {
        N.insert(N.begin(), Digits[Type & 0x0F]);
        Type >>= 4;
    } while (Type != 0);
    return "hex(" + N + "):";
}

void AppendLine(std::string& Out, const TRegLine& Line)
{
    // Comment lines are written as read, blanks trimmed.
    if (Line.Kind == TRegLineKind::Comment) {
        Out += Line.Text;
        Out += LineEnd;
        return;
    }
    std::string Start;
    // The empty name is the default value, @.
    if (Line.Name.empty())
        Start = "@";
    else
        AppendQuoted(Start, Line.Name);
    Start += '=';
    switch (Line.Kind) {
    case TRegLineKind::String:
        AppendQuoted(Start, Line.Text);
        Out += Start;
        break;
    case TRegLineKind::Dword: {
        static constexpr char Digits[] = "0123456789abcdef";
        Start += "dword:";
        // Always eight digits: 42 is written as dword:0000002a.
        for (int Shift = 28; Shift >= 0; Shift -= 4)
            Start += Digits[(Line.Number >> Shift) & 0x0F];
        Out += Start;
        break;
    }
    case TRegLineKind::Hex:
        AppendHex(Out, Start + HexTypeText(Line.Number), Line.Bytes);
        break;
    case TRegLineKind::Deleted:
        Out += Start + "-";
        break;
    case TRegLineKind::Comment:
        // Comments returned above; this case only makes the switch complete.
        break;
    }
    Out += LineEnd;
}

// The line that gives a value its content, as FindRegValue, but also when
// that line removes the value.
template <typename File>
auto FindLine(File& F, std::string_view Key, std::string_view Name)
    -> decltype(&F.Sections[0].Lines[0])
{
    // The same key may head more than one section, so all of them are scanned and the last
    // matching line is kept. The pointer is const exactly when F is.
    decltype(&F.Sections[0].Lines[0]) Found = nullptr;
    for (auto& Section : F.Sections) {
        if (!SameRegKey(Section.Name, Key))
            continue;
        for (auto& Line : Section.Lines)
            if (Line.Kind != TRegLineKind::Comment && SameRegName(Line.Name, Name))
                Found = &Line;
    }
    return Found;
}

} // namespace

bool SameRegName(std::string_view A, std::string_view B)
{
    if (A.size() != B.size())
        return false;
    for (size_t I = 0; I < A.size(); ++I)
        if (LowerAscii(A[I]) != LowerAscii(B[I]))
            return false;
    return true;
}

bool SameRegKey(std::string_view A, std::string_view B)
{
    // Trailing backslashes do not count: "Software\A\" equals "software\a".
    while (!A.empty() && A.back() == '\\')
        A.remove_suffix(1);
    while (!B.empty() && B.back() == '\\')
        B.remove_suffix(1);
    return SameRegName(A, B);
}

bool IsRegText(std::string_view Text)
{
    // One line, no NUL and well-formed UTF-8: the checks ParseRegFile makes on a decoded file,
    // applied to a single name or value.
    return Text.find('\n') == std::string_view::npos && Text.find('\0') == std::string_view::npos &&
           FindBadUtf8(Text) == std::string_view::npos;
}

bool ParseRegFile(std::string_view Bytes, TRegFile& File, std::string& Error)
{
    // Reset first; a failure still leaves the sections parsed before the bad line.
    File = TRegFile();
    std::string Text;
    if (!DecodeFile(Bytes, Text, Error))
        return false;
    const std::vector<std::string_view> Lines = SplitLines(Text);

    // An empty file has no first line and fails as not a registry file.
    const std::string_view First = Lines.empty() ? std::string_view() : Trim(Lines[0]);
    if (First == Header5) {
        File.Version = TRegFileVersion::Version5;
    } else if (First == Header4) {
        File.Version = TRegFileVersion::Version4;
    } else {
        Error = AtLine(1, "not a registry file: the first line must be \"" + std::string(Header5) +
                              "\" or \"" + std::string(Header4) + "\"");
        return false;
    }

    for (size_t I = 1; I < Lines.size(); ++I) {
        const size_t LineNo = I + 1;
        // Lines are trimmed, so indentation such as AppendHex's two spaces does not matter.
        const std::string_view L = Trim(Lines[I]);
        if (L.empty())
            continue;
        if (L.front() == ';') {
            // Comments before the first key go to Preamble; later ones stay in their section, in
            // order.
            if (File.Sections.empty())
                File.Preamble.emplace_back(L);
            else
                File.Sections.back().Lines.push_back(
                    TRegLine{TRegLineKind::Comment, {}, std::string(L), 0, {}});
            continue;
        }
        if (L.front() == '[') {
            // "[]" is refused: the name needs at least one character.
            if (L.size() < 3 || L.back() != ']') {
                Error = AtLine(LineNo, "a key must be written as [name]");
                return false;
            }
            // A key that appears again opens a second section; lookups search both.
            File.Sections.push_back(TRegSection{std::string(L.substr(1, L.size() - 2)), {}});
            continue;
        }
        if (L.front() != '"' && L.front() != '@') {
            Error = AtLine(LineNo, "not a key, a value or a comment");
            return false;
        }
        if (File.Sections.empty()) {
            Error = AtLine(LineNo, "a value before the first [key]");
            return false;
        }

        TRegLine Value;
        std::string_view Rest;
        if (L.front() == '@') {
            // @ names the default value, which keeps an empty Name.
            Rest = L.substr(1);
        } else if (!ParseQuoted(L, Value.Name, Rest, Error)) {
            Error = AtLine(LineNo, "the name: " + Error);
            return false;
        }
        Rest = Trim(Rest);
        if (Rest.empty() || Rest.front() != '=') {
            Error = AtLine(LineNo, Describe(Value) + ": '=' is missing after the name");
            return false;
        }
        std::string Joined(Trim(Rest.substr(1)));
        // Only unquoted values are joined, so a quoted string never takes in the next line.
        if (Joined.empty() || Joined.front() != '"') {
            // Byte lists run on over the lines that follow a trailing backslash.
            while (!Joined.empty() && Joined.back() == '\\') {
                Joined.pop_back();
                if (++I >= Lines.size()) {
                    Error =
                        AtLine(LineNo, Describe(Value) + ": continues past the end of the file");
                    return false;
                }
                Joined += Trim(Lines[I]);
            }
        }
        if (!ParseValue(Trim(Joined), File.Version, Value, Error)) {
            Error = AtLine(LineNo, Describe(Value) + ": " + Error);
            return false;
        }
        File.Sections.back().Lines.push_back(std::move(Value));
    }
    return true;
}

std::string WriteRegFile(const TRegFile& File)
{
    // The layout is the header, a blank line, the preamble followed by a blank line when there is
    // one, and each section followed by a blank line, all with CRLF.
    std::string Out(File.Version == TRegFileVersion::Version4 ? Header4 : Header5);
    Out += LineEnd;
    Out += LineEnd;
    if (!File.Preamble.empty()) {
        for (const std::string& Comment : File.Preamble) {
            Out += Comment;
            Out += LineEnd;
        }
        Out += LineEnd;
    }
    for (const TRegSection& Section : File.Sections) {
        Out += '[';
        Out += Section.Name;
        Out += ']';
        Out += LineEnd;
        for (const TRegLine& Line : Section.Lines)
            AppendLine(Out, Line);
        Out += LineEnd;
    }
    return Out;
}

bool HasRegKey(const TRegFile& File, std::string_view Key)
{
    for (const TRegSection& Section : File.Sections)
        if (SameRegKey(Section.Name, Key))
            return true;
    return false;
}

const TRegLine* FindRegValue(const TRegFile& File, std::string_view Key, std::string_view Name)
{
    const TRegLine* Line = FindLine(File, Key, Name);
    // A "-" line hides any earlier definition of the value.
    return (Line != nullptr && Line->Kind != TRegLineKind::Deleted) ? Line : nullptr;
}

void SetRegValue(TRegFile& File, std::string_view Key, TRegLine Value)
{
    // Replaces the last matching line in place, a "-" line included, so the order of the file
    // stays.
    if (TRegLine* Line = FindLine(File, Key, Value.Name)) {
        // The spelling of the name already in the file stays.
        Value.Name = Line->Name;
        *Line = std::move(Value);
        return;
    }
    // A new value goes to the end of the last section with that key. When there is none, a section
    // named Key as given is appended.
    TRegSection* Last = nullptr;
    for (TRegSection& Section : File.Sections)
        if (SameRegKey(Section.Name, Key))
            Last = &Section;
    if (Last == nullptr) {
        File.Sections.push_back(TRegSection{std::string(Key), {}});
        Last = &File.Sections.back();
    }
    Last->Lines.push_back(std::move(Value));
}
