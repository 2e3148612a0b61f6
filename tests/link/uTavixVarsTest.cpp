/*
 * Tests the Tavix variable list and variable: the scope and type word tables, how one line of ALC
 * text becomes a variable, how a whole text is loaded under its start-marker rule, and how values
 * turn into raw 32-bit words and back. Lines builds the text, LoadError catches what a load
 * raises, and Typed makes a variable that differs only in type and value. Each table row runs
 * under SCOPED_TRACE, so a failing row names itself. ParseLine rows each get a fresh list, while
 * the load tests reuse one list and rely on loads appending to it.
 */
#include "link/uTavixVars.h"

#include "platform/core/SysUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

TStringList Lines(const std::vector<std::string>& Texts)
{
    TStringList L;
    for (const auto& T : Texts)
        L.Add(T);
    return L;
}

// The message of the exception LoadFromStrings raises, or none.
std::optional<std::string> LoadError(TTavixVarList& List, const TStringList& L, int32_t Nad)
{
    // Only Exception is caught, so any other throw fails the test outright; a load that finishes
    // gives nullopt.
    try {
        List.LoadFromStrings(L, Nad);
    } catch (const Exception& E) {
        return E.Message();
    }
    return std::nullopt;
}

// The constructor's order is name, address, element size, count, offset, scope, type, description,
// value, as AssignCopiesEveryField shows; here address, offset and element size are 0 and count is
// 1, so only the type and value vary.
TTavixVar Typed(uint8_t Type, const TVariant& Value)
{
    return TTavixVar("v", 0, 0, 1, 0, scopeGlobal, Type, "", Value);
}

} // namespace

TEST(WordTablesTest, ScopeAndTypeWordsIgnoreLetterCase)
{
    struct Case
    {
        const char* Text;
        uint8_t Scope;
        uint8_t Type;
    } Cases[] = {
        {"global", scopeGlobal, typeNone},
        {"Global", scopeGlobal, typeNone},
        {"LOCAL", scopeLocal, typeNone},
        {"reg", scopeReg, typeNone},
        {"globl", scopeNone, typeNone},
        {"", scopeNone, typeNone},
        {"bit", scopeNone, typeBit},
        {"Word", scopeNone, typeWord},
        {"int", scopeNone, typeInt},
        {"long", scopeNone, typeLong},
        {"REAL", scopeNone, typeReal},
        {"timer", scopeNone, typeTimer},
        {"counter", scopeNone, typeCounter},
        {"const", scopeNone, typeConst},
        {"void", scopeNone, typeVoid},
        {"TimerBit", scopeNone, typeTimerBit},
        {"timerlong", scopeNone, typeTimerLong},
        {"counterbit", scopeNone, typeCounterBit},
        {"counterLONG", scopeNone, typeCounterLong},
        {"float", scopeNone, typeNone},
        {"int ", scopeNone, typeNone},
        {"reals", scopeNone, typeNone},
    };
    // Each text goes through both tables, so a scope word must give typeNone and a type word
    // scopeNone. Only letter case is forgiven: "int " with its space and "reals" match nothing.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        EXPECT_EQ(ScopeFromText(C.Text), C.Scope);
        EXPECT_EQ(TypeFromText(C.Text), C.Type);
    }
}

// Columns are address, an unchecked second column, count, offset, element size, scope, type and
// name, and the rest of the line is the description. Ok is the verdict and Added says whether a
// variable was kept. Rows that add nothing leave the fields at their defaults. A line can be
// accepted yet add nothing: other scopes, constants, blanks, END and the header lines.
TEST(ParseLineTest, VerdictsAndFields)
{
    struct Case
    {
        const char* Line;
        bool Ok;
        bool Added;
        int32_t Address = 0;
        int32_t Count = 0;
        int32_t Offset = 0;
        int32_t ElementSize = 0;
        uint8_t Type = 0;
        const char* Name = "";
        const char* Description = "";
    } Cases[] = {
        {"0100 x 1 0 2 global int room_temperature some text", true, true, 0x100, 1, 0, 2, typeInt,
         "room_temperature", "some text"},
        {"0100 x 1 0 2 global int room_temperature", true, true, 0x100, 1, 0, 2, typeInt,
         "room_temperature", ""},
        {"0100 x 1 0 2 global int", false, false},
        {"0100 x 1 0 2 global int ", false, false},
        {"0100 x 1 0 2 GLOBAL Int room_temperature", true, true, 0x100, 1, 0, 2, typeInt,
         "room_temperature", ""},
        {"0100 x 1 0 2 globl int room_temperature", false, false},
        {"0100 x 1 0 2 global float room_temperature", false, false},
        // Other scopes and constants are checked, then dropped.
        {"0100 x 1 0 2 local int t", true, false},
        {"0100 x 1 0 2 reg int t", true, false},
        {"0100 x 1 0 2 global const t", true, false},
        {"0100 x 1 0 2 local float t", false, false},
        {"0200 x 1 0 4 global timer t1", true, true, 0x200, 1, 0, 4, typeTimer, "t1", ""},
        {"0200 x 1 0 4 global counter c1", true, true, 0x200, 1, 0, 4, typeCounter, "c1", ""},
        {"0200 x 1 0 0 global void v1", true, true, 0x200, 1, 0, 0, typeVoid, "v1", ""},
        // Numbers.
        {"0100 x -1 0 2 global int t", false, false},
        {"0100 x 1 -1 2 global int t", false, false},
        {"0100 x 1 0 -1 global int t", false, false},
        {"0100 x -2 0 2 global int t", true, true, 0x100, -2, 0, 2, typeInt, "t", ""},
        {"0100 x $10 0x20 +3 global int t", true, true, 0x100, 16, 32, 3, typeInt, "t", ""},
        {"0100 x 1 $FFFFFFFF 2 global int t", false, false},
        {"0100 x 1 -$2 2 global int t", true, true, 0x100, 1, -2, 2, typeInt, "t", ""},
        {"0100 x 1 $80000000 2 global int t", true, true, 0x100, 1, INT32_MIN, 2, typeInt, "t", ""},
        {"0100 x 2147483647 -2147483648 2 global int t", true, true, 0x100, INT32_MAX, INT32_MIN, 2,
         typeInt, "t", ""},
        {"0100 x 2147483648 0 2 global int t", false, false},
        {"0100 x 1 $100000000 2 global int t", false, false},
        {"0100 x 1 0 2x global int t", false, false},
        {"0100 x 1 0 $ global int t", false, false},
        {"0100 x 1 0 - global int t", false, false},
        // The address column: bare hex digits, at most eight after leading zeros.
        {"0x100 x 1 0 2 global int t", false, false},
        {"$100 x 1 0 2 global int t", false, false},
        {"FFFFFFFF x 1 0 2 global int t", false, false},
        {"G1 x 1 0 2 global int t", false, false},
        {"-100 x 1 0 2 global int t", false, false},
        {"abcdef x 1 0 2 global int t", true, true, 0xABCDEF, 1, 0, 2, typeInt, "t", ""},
        {"FFFFFFFE x 1 0 2 global int t", true, true, -2, 1, 0, 2, typeInt, "t", ""},
        {"0000000012345678 x 1 0 2 global int t", true, true, 0x12345678, 1, 0, 2, typeInt, "t",
         ""},
        {"123456789 x 1 0 2 global int t", false, false},
        // Columns: only the space separates, other white space is trimmed.
        {" \t 0100\t  \tx\t 1 0 2 global\x01 int room_temperature \t  some   text \t", true, true,
         0x100, 1, 0, 2, typeInt, "room_temperature", "some   text"},
        {"0100\tx 1 0 2 global int t", false, false},
        {"0100 x 1 0 2 global int\tt", false, false},
        {"0100 x 1 0 2 global int t\tu", true, true, 0x100, 1, 0, 2, typeInt, "t\tu", ""},
        // Lines that are not variables.
        {"", true, false},
        {" \t  ", true, false},
        {";comment", true, false},
        {"END", true, false},
        {"  END\t", true, false},
        {";CPU Tavix-2 1", true, false},
        {";CPU", true, false},
        {";Addr Type Count Offset Size Scope Type Name Description", true, false},
        {"\t;Addr x", true, false},
        {";cpu Tavix-2", false, false},
        {";Address x", false, false},
        {";CPUX Tavix-2", false, false},
        {"END ", false, false},
        {"0100 x", false, false},
    };
    // A fresh list per row, so Count shows what this one line added.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Line);
        TTavixVarList List;
        EXPECT_EQ(List.ParseLine(C.Line), C.Ok);
        ASSERT_EQ(List.Count(), C.Added ? 1 : 0);
        if (!C.Added)
            continue;
        // A kept variable always comes out global, with a UInt8 zero value, Index 0 and Changed
        // false, whatever the line said beyond its columns.
        const TTavixVar* V = List.Items(0);
        EXPECT_EQ(V->Address, C.Address);
        EXPECT_EQ(V->Count, C.Count);
        EXPECT_EQ(V->Offset, C.Offset);
        EXPECT_EQ(V->ElementSize, C.ElementSize);
        EXPECT_EQ(V->Scope, scopeGlobal);
        EXPECT_EQ(V->Type, C.Type);
        EXPECT_EQ(V->Name, C.Name);
        EXPECT_EQ(V->Description, C.Description);
        EXPECT_EQ(V->Value.Type(), TVarType::UInt8);
        EXPECT_EQ(V->Value.ToInt32(), 0);
        EXPECT_EQ(V->Index, 0);
        EXPECT_FALSE(V->Changed);
    }
}

TEST(LoadFromStringsTest, StartRuleAndLineNumber)
{
    // Both Nad values start parsing at the marker line (index 2) and report the float line at
    // index 3.
    const TStringList Text = Lines({"A", "B", ";CPU Tavix-2 1", "0100 x 1 0 2 global float t"});
    for (const int32_t Nad : {5, -1}) {
        SCOPED_TRACE(Nad);
        TTavixVarList List;
        EXPECT_EQ(LoadError(List, Text, Nad), "Error parsing ALC data on line 3");
    }
    // Only parsed lines are reported: before the start line a bad line is
    // ignored unless the whole text is taken.
    const TStringList BadFirst = Lines({"END x", ";CPU Tavix-2 7", "0100 x 1 0 2 global int t"});
    // With Nad 5, the bad "END x" comes before the marker and is never parsed, so the load
    // succeeds and keeps the variable after it.
    TTavixVarList List;
    EXPECT_EQ(LoadError(List, BadFirst, 5), std::nullopt);
    EXPECT_EQ(List.Count(), 1);
    TTavixVarList All;
    // With Nad -1 parsing begins at index 0, so the first line fails and nothing is added.
    EXPECT_EQ(LoadError(All, BadFirst, -1), "Error parsing ALC data on line 0");
    EXPECT_EQ(All.Count(), 0);
}

TEST(LoadFromStringsTest, WithoutStartLineNothingIsParsedUnlessNadIsUnset)
{
    const TStringList Text = Lines({"0100 x 1 0 2 global int a", "bad line here"});
    TTavixVarList List;
    // No marker and a set Nad: no line is parsed, so the bad line raises nothing and the list
    // stays empty.
    EXPECT_EQ(LoadError(List, Text, 5), std::nullopt);
    EXPECT_EQ(List.Count(), 0);
    EXPECT_EQ(LoadError(List, Text, -1), "Error parsing ALC data on line 1");
    // Variables of lines before the rejected one stay.
    ASSERT_EQ(List.Count(), 1);
    EXPECT_EQ(List.Items(0)->Name, "a");
}

TEST(LoadFromStringsTest, StartLineIsParsedItselfAndStaysStarted)
{
    // The marker anywhere in a line starts the section; that line is then
    // parsed, and here its first column is no address.
    TTavixVarList List;
    EXPECT_EQ(LoadError(List, Lines({"x ;CPU Tavix-2 "}), 5), "Error parsing ALC data on line 0");
    // The marker is case-sensitive and needs its trailing space.
    EXPECT_EQ(LoadError(List, Lines({";CPU tavix-2 1", "bad line"}), 5), std::nullopt);
    // Without the trailing space the marker does not match, so the bad line is never reached.
    EXPECT_EQ(LoadError(List, Lines({";CPU Tavix-2", "bad line"}), 5), std::nullopt);

    // The second marker line and the blank line are both accepted, so parsing runs on to "b" and
    // two variables result.
    const TStringList Text = Lines({";CPU Tavix-2 5", "0100 x 1 0 2 global int a", "",
                                    ";CPU Tavix-3 9", "0104 x 4 0 2 global word b"});
    EXPECT_EQ(LoadError(List, Text, 5), std::nullopt);
    ASSERT_EQ(List.Count(), 2);
    EXPECT_EQ(List.Items(1)->Name, "b");
    // The list is appended to, not emptied first.
    EXPECT_EQ(LoadError(List, Text, 5), std::nullopt);
    EXPECT_EQ(List.Count(), 4);
}

TEST(TavixVarListTest, ItemsOutOfRangeAreNull)
{
    // Items gives null for an empty list, for a negative index and for index Count; Add returns
    // the index the new item takes.
    TTavixVarList List;
    EXPECT_EQ(List.Items(0), nullptr);
    EXPECT_EQ(List.Add(std::make_unique<TTavixVar>()), 0);
    EXPECT_EQ(List.Add(std::make_unique<TTavixVar>()), 1);
    EXPECT_NE(List.Items(1), nullptr);
    EXPECT_EQ(List.Items(-1), nullptr);
    EXPECT_EQ(List.Items(2), nullptr);
    List.Clear();
    EXPECT_EQ(List.Count(), 0);
    EXPECT_EQ(List.Items(0), nullptr);
}

TEST(TavixVarTest, AssignCopiesEveryField)
{
    TTavixVar Source("room_setpoint", 0x100, 2, 8, 4, scopeGlobal, typeInt, "set point",
                     TVariant(int16_t{215}));
    Source.Index = 3;
    Source.Changed = true;
    TTavixVar Copy;
    Copy.Assign(&Source);
    EXPECT_EQ(Copy.Name, "room_setpoint");
    EXPECT_EQ(Copy.Address, 0x100);
    EXPECT_EQ(Copy.ElementSize, 2);
    EXPECT_EQ(Copy.Count, 8);
    EXPECT_EQ(Copy.Offset, 4);
    EXPECT_EQ(Copy.Scope, scopeGlobal);
    EXPECT_EQ(Copy.Type, typeInt);
    EXPECT_EQ(Copy.Description, "set point");
    EXPECT_EQ(Copy.Value.Type(), TVarType::Int16);
    EXPECT_EQ(Copy.Value.ToInt32(), 215);
    EXPECT_EQ(Copy.Index, 3);
    EXPECT_TRUE(Copy.Changed);

    // A null source leaves the target as it was.
    Copy.Assign(nullptr);
    EXPECT_EQ(Copy.Name, "room_setpoint");
}

// The result is Address plus Offset, plus Index times ElementSize in the rows with count 8; rows
// with count 1 or -2 drop the index. For example 0x100 + 2 + 3 * 4 = 0x10E. Sums wrap at 32 bits:
// INT32_MAX + 1 gives INT32_MIN, and -4 + 4 * 0x40000000 wraps back to -4.
TEST(TavixVarTest, GetAddress)
{
    struct Case
    {
        const char* Name;
        int32_t Address, Offset, ElementSize, Count, Index, Want;
    } Cases[] = {
        {"array element", 0x100, 2, 4, 8, 3, 0x10E},
        {"plain variable ignores the index", 0x100, 2, 4, 1, 3, 0x102},
        {"negative count is no array", 0x100, 2, 4, -2, 3, 0x102},
        {"element 0", 0x100, 2, 4, 8, 0, 0x102},
        {"wraps at 32 bits", INT32_MAX, 1, 4, 1, 0, INT32_MIN},
        {"element wraps too", -4, 0, 0x40000000, 2, 4, -4},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TTavixVar V("v", C.Address, C.ElementSize, C.Count, C.Offset, scopeGlobal, typeInt, "",
                    TVariant());
        V.Index = C.Index;
        EXPECT_EQ(V.GetAddress(), C.Want);
    }
}

// Results are cut to the type's width: bit keeps the low byte (300 gives 44), word the low 16 bits
// unsigned (-1 gives 65535), and int the low 16 bits signed (32768 gives -32768). Fractions round
// half to even: 21.5 gives 22, 2.5 gives 2, 3.5 gives 4. Real gives the bits of the nearest IEEE
// single, and timer and void give 0.
TEST(TavixVarTest, GetRawValue)
{
    struct Case
    {
        const char* Name;
        uint8_t Type;
        TVariant Value;
        int32_t Want;
    } Cases[] = {
        {"bit 300", typeBit, TVariant(int32_t{300}), 44},
        {"bit 1", typeBit, TVariant(uint8_t{1}), 1},
        {"word -1", typeWord, TVariant(int32_t{-1}), 65535},
        {"word 65535", typeWord, TVariant(uint16_t{65535}), 65535},
        {"int -1", typeInt, TVariant(int32_t{-1}), -1},
        {"int 32768", typeInt, TVariant(int32_t{32768}), -32768},
        {"int 21.5 rounds to even", typeInt, TVariant(21.5), 22},
        {"long 2.5", typeLong, TVariant(2.5), 2},
        {"long 3.5", typeLong, TVariant(3.5), 4},
        {"long -7", typeLong, TVariant(int32_t{-7}), -7},
        {"real 21.5", typeReal, TVariant(21.5), 0x41AC0000},
        {"real from an integer", typeReal, TVariant(int16_t{-2}), static_cast<int32_t>(0xC0000000)},
        {"real rounded to a single", typeReal, TVariant(0.1), 0x3DCCCCCD},
        {"timer", typeTimer, TVariant(int32_t{12}), 0},
        {"void whatever its value", typeVoid, TVariant(1e300), 0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(Typed(C.Type, C.Value).GetRawValue(), C.Want);
    }
}

// Each type settles the variant form. Int reads the low half as signed (0x12347FFF gives 0x7FFF,
// 32767). Bit keeps the low byte (0x1FF gives 255). Real reads the bits as a single and widens it
// exactly to double. Counter is left at UInt8 zero, replacing the 99 every row starts with.
TEST(TavixVarTest, SetRawValue)
{
    struct Case
    {
        const char* Name;
        uint8_t Type;
        uint32_t Raw;
        TVarType Form;
        double Want;
    } Cases[] = {
        {"int FFFF", typeInt, 0xFFFF, TVarType::Int16, -1},
        {"int keeps the low half", typeInt, 0x12347FFF, TVarType::Int16, 32767},
        {"word FFFF", typeWord, 0xFFFF, TVarType::UInt16, 65535},
        {"word keeps the low half", typeWord, 0xFFFF0001, TVarType::UInt16, 1},
        {"bit 1FF", typeBit, 0x1FF, TVarType::UInt8, 255},
        {"long all bits", typeLong, 0x80000000, TVarType::Int32, INT32_MIN},
        {"real 41AC0000", typeReal, 0x41AC0000, TVarType::Double, 21.5},
        {"real widened exactly", typeReal, 0x3DCCCCCD, TVarType::Double, static_cast<double>(0.1f)},
        {"counter", typeCounter, 0x1234, TVarType::UInt8, 0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TTavixVar V = Typed(C.Type, TVariant(int32_t{99}));
        V.SetRawValue(static_cast<int32_t>(C.Raw));
        EXPECT_EQ(V.Value.Type(), C.Form);
        EXPECT_EQ(V.Value.ToDouble(), C.Want);
    }
}

// Values are compared under each group's mask, since only that width is meant to survive. Int is
// checked on its own: a stored 0x8000 reads back sign-extended as -32768.
TEST(TavixVarTest, RawValueSurvivesTheWayBack)
{
    // What a read stores, a write sends back unchanged, in the width of the
    // variable's group.
    const uint32_t Raws[] = {0,          1,          0x7F,       0x80,       0xFF,
                             0x7FFF,     0x8000,     0xFFFF,     0x41AC0000, 0x80000000,
                             0xFFFFFFFF, 0x00800000, 0x7F7FFFFF, 0x7F800000};
    const struct
    {
        uint8_t Type;
        uint32_t Mask;
    } Groups[] = {
        {typeBit, 0xFF}, {typeWord, 0xFFFF}, {typeLong, 0xFFFFFFFF}, {typeReal, 0xFFFFFFFF}};
    for (const auto& G : Groups) {
        for (const uint32_t Raw : Raws) {
            SCOPED_TRACE(std::to_string(G.Type) + " " + std::to_string(Raw));
            TTavixVar V = Typed(G.Type, TVariant());
            V.SetRawValue(static_cast<int32_t>(Raw));
            EXPECT_EQ(static_cast<uint32_t>(V.GetRawValue()) & G.Mask, Raw & G.Mask);
        }
    }
    TTavixVar Int = Typed(typeInt, TVariant());
    Int.SetRawValue(0x8000);
    EXPECT_EQ(Int.GetRawValue(), -32768);
}

TEST(TavixVarTest, OnlySetValueMarksAChange)
{
    // Both starting states are tried. AssignValue and SetRawValue leave Changed untouched, and
    // only SetValue sets it. SetValue also stores the variant as given (Int32), not in the word's
    // UInt16 form.
    for (const bool Before : {false, true}) {
        SCOPED_TRACE(Before);
        TTavixVar V = Typed(typeWord, TVariant());
        V.Changed = Before;
        V.AssignValue(TVariant(int32_t{5}));
        EXPECT_EQ(V.Changed, Before);
        V.SetRawValue(7);
        EXPECT_EQ(V.Changed, Before);
        EXPECT_EQ(V.Value.ToInt32(), 7);
        V.SetValue(TVariant(int32_t{9}));
        EXPECT_TRUE(V.Changed);
        EXPECT_EQ(V.Value.Type(), TVarType::Int32);
    }
}

TEST(TavixVarTest, NewVariableIsEmpty)
{
    // A default variable holds a UInt8 value, typeNone and count 0, so IsArray is false.
    const TTavixVar V;
    EXPECT_EQ(V.Address, 0);
    EXPECT_EQ(V.Count, 0);
    EXPECT_EQ(V.Type, typeNone);
    EXPECT_TRUE(V.Name.empty());
    EXPECT_EQ(V.Value.Type(), TVarType::UInt8);
    EXPECT_EQ(V.Index, 0);
    EXPECT_FALSE(V.Changed);
    EXPECT_FALSE(V.IsArray());
}
