/*
 * Reads a controller's variable allocation text, line by line, into a list of variables, and
 * converts their values to and from the 32-bit patterns the controller holds. LoadFromStrings
 * picks the lines to read and hands each one to ParseLine. ParseLine cuts up to nine
 * space-separated columns, reads them with the number and word readers here, and adds the global,
 * non-const entries. TTavixVar works out its controller address and maps its value to and from raw
 * bits according to its Type.
 */
#include "link/uTavixVars.h"

#include "link/hCommunication.h"
#include "platform/core/SysUtils.h"

#include <array>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

namespace {

// White space of the allocation text: the space and every control character
// below it. Only the space itself separates columns.
bool IsWhite(char C)
{
    // Compared as unsigned, so bytes from 128 up are never white. A tab or carriage return is
    // trimmed at a word's ends but does not end the word.
    return static_cast<unsigned char>(C) <= ' ';
}

std::string_view TrimLeft(std::string_view S)
{
    size_t I = 0;
    while (I < S.size() && IsWhite(S[I]))
        ++I;
    return S.substr(I);
}

std::string_view Trim(std::string_view S)
{
    S = TrimLeft(S);
    size_t N = S.size();
    while (N > 0 && IsWhite(S[N - 1]))
        --N;
    return S.substr(0, N);
}

// The word tables ignore the case of A to Z only.
bool SameText(std::string_view A, std::string_view B)
{
    if (A.size() != B.size())
        return false;
    for (size_t I = 0; I < A.size(); ++I) {
        auto Fold = [](char C) { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C + 32) : C; };
        if (Fold(A[I]) != Fold(B[I]))
            return false;
    }
    return true;
}

int HexValue(char C)
{
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    return -1;
}

// A 32-bit pattern from hex digits alone: at least one digit, and no more
// than eight once leading zeros are dropped.
std::optional<uint32_t> ReadHexDigits(std::string_view S)
{
    if (S.empty())
        return std::nullopt;
    uint32_t V = 0;
    int Significant = 0;
    for (const char C : S) {
        const int D = HexValue(C);
        if (D < 0)
            return std::nullopt;
        // Leading zeros do not count toward the eight: "000000001" reads as 1, while "100000000"
        // has nine significant digits and is refused.
        if (Significant > 0 || D != 0)
            ++Significant;
        if (Significant > 8)
            return std::nullopt;
        V = V << 4 | static_cast<uint32_t>(D);
    }
    return V;
}

// Decimal in the signed 32-bit range with an optional sign, or a 32-bit hex
// pattern after "$" or "0x" (behind the sign, which then negates it).
std::optional<int32_t> ReadInteger(std::string_view S)
{
    bool Negative = false;
    if (!S.empty() && (S[0] == '+' || S[0] == '-')) {
        Negative = S[0] == '-';
        S.remove_prefix(1);
    }
    // Only a lower-case "0x" is a prefix; "0X1" falls to the decimal path and is refused at the X.
    const size_t HexPrefix = S.starts_with('$') ? 1 : S.starts_with("0x") ? 2 : 0;
    if (HexPrefix > 0) {
        const auto U = ReadHexDigits(S.substr(HexPrefix));
        if (!U)
            return std::nullopt;
        // The negation wraps at 32 bits: "-$1" gives 0xFFFFFFFF, read as -1, the same as
        // "$FFFFFFFF".
        return static_cast<int32_t>(Negative ? 0u - *U : *U);
    }
    if (S.empty())
        return std::nullopt;
    int64_t V = 0;
    for (const char C : S) {
        if (C < '0' || C > '9')
            return std::nullopt;
        V = V * 10 + (C - '0');
        // The bound lets 2^31 through so that "-2147483648" can be read; "2147483648" also passes
        // here and is refused after the sign is applied below.
        if (V > int64_t{1} << 31)
            return std::nullopt;
    }
    if (Negative)
        V = -V;
    if (V > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(V);
}

constexpr int32_t Unreadable = -1;

int32_t ReadIntegerColumn(std::string_view T)
{
    return ReadInteger(T).value_or(Unreadable);
}

// The address column carries bare hex digits; any prefix or sign makes it
// unreadable.
int32_t ReadAddressColumn(std::string_view T)
{
    const auto U = ReadHexDigits(T);
    return U ? static_cast<int32_t>(*U) : Unreadable;
}

// When a controller address is set, reading starts at the first line that holds this text anywhere
// in it.
constexpr std::string_view StartMarker = ";CPU Tavix-2 ";

} // namespace

uint8_t ScopeFromText(const std::string& Text)
{
    static constexpr std::array<std::pair<std::string_view, uint8_t>, 3> Words = {
        {{"global", scopeGlobal}, {"local", scopeLocal}, {"reg", scopeReg}}};
    // The whole text must equal one word, ignoring case only for A to Z; anything else, the empty
    // text included, gives scopeNone, which ParseLine refuses.
    for (const auto& [Word, Code] : Words)
        if (SameText(Text, Word))
            return Code;
    return scopeNone;
}

uint8_t TypeFromText(const std::string& Text)
{
    static constexpr std::array<std::pair<std::string_view, uint8_t>, 13> Words = {
        {{"bit", typeBit},
         {"word", typeWord},
         {"int", typeInt},
         {"long", typeLong},
         {"real", typeReal},
         {"timer", typeTimer},
         {"counter", typeCounter},
         {"const", typeConst},
         {"void", typeVoid},
         {"timerbit", typeTimerBit},
         {"timerlong", typeTimerLong},
         {"counterbit", typeCounterBit},
         {"counterlong", typeCounterLong}}};
    // Words match only whole, so "timer" never matches "timerbit"; an unmatched text gives
    // typeNone.
    for (const auto& [Word, Code] : Words)
        if (SameText(Text, Word))
            return Code;
    return typeNone;
}

TTavixVar::TTavixVar(std::string AName, int32_t AAddress, int32_t AElementSize, int32_t ACount,
                     int32_t AOffset, uint8_t AScope, uint8_t AType, std::string ADescription,
                     const TVariant& AValue)
    : Address(AAddress), ElementSize(AElementSize), Count(ACount), Offset(AOffset), Scope(AScope),
      Type(AType), Name(std::move(AName)), Description(std::move(ADescription)), Value(AValue)
{
}

void TTavixVar::Assign(const TTavixVar* Source)
{
    // A null source leaves this variable unchanged; otherwise every member is taken over by
    // assignment.
    if (Source == nullptr)
        return;
    *this = *Source;
}

int32_t TTavixVar::GetAddress() const
{
    // The controller's address arithmetic wraps at 32 bits; unsigned keeps
    // that defined here.
    uint32_t A = static_cast<uint32_t>(Address) + static_cast<uint32_t>(Offset);
    // Worked: Address 0x100, Offset 4, Index 2 and ElementSize 4 give 0x10C; Index counts only
    // while IsArray holds.
    if (IsArray())
        A += static_cast<uint32_t>(Index) * static_cast<uint32_t>(ElementSize);
    return static_cast<int32_t>(A);
}

int32_t TTavixVar::GetRawValue() const
{
    switch (Type) {
    case typeBit:
        // Bit and word keep the low 8 and 16 bits. Int keeps the low 16 bits and sign-extends
        // them, so 40000 (0x9C40) gives -25536.
        return Value.ToInt32() & 0xFF;
    case typeWord:
        return Value.ToInt32() & 0xFFFF;
    case typeInt:
        return static_cast<int16_t>(static_cast<uint16_t>(Value.ToInt32()));
    case typeLong:
        return Value.ToInt32();
    case typeReal: {
        // Real gives the bit pattern of the single-precision value, so 1.0 gives 0x3F800000 and
        // precision beyond float is lost.
        const auto F = static_cast<float>(Value.ToDouble());
        uint32_t Bits = 0;
        std::memcpy(&Bits, &F, sizeof Bits);
        return static_cast<int32_t>(Bits);
    }
    default:
        return 0;
    }
}

// Long and every other type, real included, span the full signed 32 bits.
std::pair<int32_t, int32_t> TTavixVar::WholeRange() const
{
    switch (Type) {
    case typeBit:
        return {0, UINT8_MAX};
    case typeWord:
        return {0, UINT16_MAX};
    case typeInt:
        return {INT16_MIN, INT16_MAX};
    default:
        return {INT32_MIN, INT32_MAX};
    }
}

void TTavixVar::SetRawValue(int32_t Raw)
{
    // The inverse of GetRawValue: only the type's own bits are kept, so Raw 0x12345 stored as a
    // word gives 0x2345.
    const auto Bits = static_cast<uint32_t>(Raw);
    switch (Type) {
    case typeBit:
        Value = TVariant(static_cast<uint8_t>(Bits));
        break;
    case typeWord:
        Value = TVariant(static_cast<uint16_t>(Bits));
        break;
    case typeInt:
        Value = TVariant(static_cast<int16_t>(static_cast<uint16_t>(Bits)));
        break;
    case typeLong:
        Value = TVariant(Raw);
        break;
    case typeReal: {
        float F = 0;
        std::memcpy(&F, &Bits, sizeof F);
        Value = TVariant(static_cast<double>(F));
        break;
    }
    default:
        Value = TVariant();
        break;
    }
}

bool TTavixVarList::ParseLine(const std::string& Line)
{
    // Columns are cut from the front of the line one at a time; the
    // description, last, is whatever is left.
    std::string_view S = Line;
    int32_t Address = 0;
    int32_t Count = 0;
    int32_t Offset = 0;
    int32_t ElementSize = 0;
    uint8_t Scope = scopeNone;
    uint8_t Type = typeNone;
    std::string_view Name;
    std::string_view Description;

    // Columns 0 to 8 are: hex address, an ignored column, count, offset, element size, scope,
    // type, name, and the rest of the line as the description.
    for (int Column = 0; Column <= 8; ++Column) {
        S = TrimLeft(S);
        std::string_view T;
        const size_t Space = S.find(' ');
        // Before column 7 a word needs a space behind it. When none is left, T stays empty: an
        // empty address column ends the line as skipped, and an empty count, offset, size, scope
        // or type column refuses the line.
        if (Column == 8)
            T = Trim(S);
        else if (Space != std::string_view::npos)
            T = Trim(S.substr(0, Space));
        else if (Column == 7)
            T = Trim(S);
        // S starts with a character above the space, so T is always its head.
        S.remove_prefix(T.size());

        switch (Column) {
        case 0:
            // Blank lines, lines of a single word and header lines whose first word is ";CPU" or
            // ";Addr" are passed over as read.
            if (T.empty() || T == ";CPU" || T == ";Addr")
                return true;
            Address = ReadAddressColumn(T);
            if (Address == Unreadable)
                return false;
            break;
        case 1:
            break;
        case 2:
            Count = ReadIntegerColumn(T);
            if (Count == Unreadable)
                return false;
            break;
        case 3:
            Offset = ReadIntegerColumn(T);
            if (Offset == Unreadable)
                return false;
            break;
        case 4:
            ElementSize = ReadIntegerColumn(T);
            if (ElementSize == Unreadable)
                return false;
            break;
        case 5:
            Scope = ScopeFromText(std::string(T));
            if (Scope == scopeNone)
                return false;
            break;
        case 6:
            Type = TypeFromText(std::string(T));
            if (Type == typeNone)
                return false;
            break;
        case 7:
            Name = T;
            // With nothing left for the name the line is refused; an empty description is allowed.
            if (Name.empty())
                return false;
            break;
        case 8:
            Description = T;
            break;
        }
    }

    // Lines of other scopes, and constants, are read and checked but not kept.
    if (Scope == scopeGlobal && Type != typeConst)
        Add(std::make_unique<TTavixVar>(std::string(Name), Address, ElementSize, Count, Offset,
                                        Scope, Type, std::string(Description), TVariant()));
    return true;
}

void TTavixVarList::LoadFromStrings(const TStringList& Lines, int32_t Nad)
{
    // Without a configured controller address the whole text is taken; with
    // one, only the part from this controller's section on.
    bool Started = false;
    for (int I = 0; I < Lines.Count(); ++I) {
        const std::string& Line = Lines[I];
        // Once reading has started it goes on to the end. Lines before the marker are not parsed
        // at all, whether malformed or not.
        if (Line.find(StartMarker) != std::string::npos || Nad == KelnetNoNad)
            Started = true;
        // The line number in the message is the zero-based index. Variables added from earlier
        // lines stay in the list when this throws.
        if (Started && !ParseLine(Line))
            throw Exception("Error parsing ALC data on line " + std::to_string(I));
    }
}
