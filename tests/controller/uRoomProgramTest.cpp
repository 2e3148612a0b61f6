/*
 * Builds the room program's allocation text for a given room count and checks it from two sides.
 * First it is parsed the way a panel parses it, through TTavixVarList for a station number, and
 * the names, scopes, types, element counts and memory layout are checked. Then a fixture builds a
 * four-room TRoomProgram over its own TVariableMemory, loads the demo values and steps TickSecond
 * once per simulated second. The results are read and written by name through ReadValue and
 * WriteValue. The last tests give the program allocation texts it did not build: one with unknown
 * names and one that stops parsing partway.
 */
#include "controller/uRoomProgram.h"
#include "platform/core/Classes.h"
#include "platform/core/SysUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

namespace {

// The room variables a panel binds by name, and whether each is a per-room array.
const std::vector<std::pair<std::string, bool>> PanelNames = {
    {"daymin", false},
    {"work_beg", false},
    {"work_end", false},
    {"hvac_water_temperature", false},
    {"outdoor_temperature", false},
    {"outdoor_humidity", false},
    {"outdoor_lightness", false},
    {"bio_enable", true},
    {"bio_offset", false},
    {"room_presence", true},
    {"room_presence_timer.pt", true},
    {"room_presence_timer.et", true},
    {"room_presence_preset", true},
    {"fc_valve", true},
    {"fc_speed", true},
    {"fc_max", true},
    {"fc_limit", true},
    {"hvac_mode", false},
    {"fc_max_timer.pt", true},
    {"fc_max_timer.et", true},
    {"room_enable", true},
    {"room_light_0", true},
    {"room_light_1", true},
    {"room_light_2", true},
    {"room_light_3", true},
    {"room_temperature", true},
    {"room_setpoint", true},
};

// Bytes one element of a plain type takes in variable memory: 1 for a bit, 2 for a word or int, 4
// for the rest (long and real). It is used both to check element sizes and to claim bytes in the
// overlap map.
int Width(uint8_t Type)
{
    return Type == typeBit ? 1 : (Type == typeWord || Type == typeInt) ? 2 : 4;
}

// The same lines are parsed once for station -1 and once for station 2, and every check must hold
// for both.
TEST(RoomProgramAllocation, ParsesAsAPanelParsesItWithEveryRoomVariableGlobal)
{
    // Pins the table at 27 entries, so a name dropped from or added to it by accident fails here
    // rather than silently narrowing the check.
    ASSERT_EQ(PanelNames.size(), 27u);
    const std::string Text = TRoomProgram::BuildAllocationText(8);
    TStringList Lines;
    Lines.SetText(Text);
    for (const int32_t Nad : {-1, 2}) {
        SCOPED_TRACE(testing::Message() << "station " << Nad);
        TTavixVarList List;
        ASSERT_NO_THROW(List.LoadFromStrings(Lines, Nad));
        // A false second from emplace means a name occurs twice in the list, which a lookup by
        // name could not tell apart.
        std::map<std::string, const TTavixVar*> ByName;
        for (int I = 0; I < List.Count(); ++I)
            EXPECT_TRUE(ByName.emplace(List.Items(I)->Name, List.Items(I)).second)
                << "two variables named " << List.Items(I)->Name;
        for (const auto& [Name, PerRoom] : PanelNames) {
            SCOPED_TRACE(Name);
            ASSERT_TRUE(ByName.count(Name));
            const TTavixVar* V = ByName[Name];
            EXPECT_EQ(V->Scope, scopeGlobal);
            EXPECT_GE(V->Type, typeBit);
            EXPECT_LE(V->Type, typeReal);
            // Per-room arrays hold one element per room (8 here); every other panel variable is a
            // single value.
            EXPECT_EQ(V->Count, PerRoom ? 8 : 1);
            // Elements may be wider than their type but always a whole number of values; a timer
            // member such as .pt is a long in an 8-byte element, and 8 % 4 == 0.
            EXPECT_EQ(V->ElementSize % Width(V->Type), 0);
        }
        // The program's own working variables, registers and constants stay
        // out of a panel's list.
        for (const char* Hidden : {"room_index", "room_error", "acc", "room_count"})
            EXPECT_FALSE(ByName.count(Hidden)) << Hidden;
        // Every type from bit to real, plus the timer record, must occur somewhere, so a panel
        // loading this list meets each kind it has to handle.
        std::set<uint8_t> Types;
        for (const auto& [Name, V] : ByName)
            Types.insert(V->Type);
        for (const uint8_t T : {typeBit, typeWord, typeInt, typeLong, typeReal, typeTimer})
            EXPECT_TRUE(Types.count(T)) << "type " << int{T};
    }
}

// rfind(prefix, 0) == 0 is a starts-with test: two comment lines, then the first variable at 0100.
TEST(RoomProgramAllocation, StartsWithTheHeaderAndColumnLines)
{
    TStringList Lines;
    Lines.SetText(TRoomProgram::BuildAllocationText(3));
    ASSERT_GE(Lines.Count(), 3);
    EXPECT_EQ(Lines[0].rfind(";CPU Tavix-2 ", 0), 0u);
    EXPECT_EQ(Lines[1].rfind(";Addr ", 0), 0u);
    // The 17 characters cover the address and the four fixed columns up to the start of the scope
    // word, so the column layout of the first entry is pinned.
    EXPECT_EQ(Lines[2].substr(0, 17), "0100 M 1 0 2 glob");
}

TEST(RoomProgramAllocation, TimersAreRecordsOfTheirTwoMembers)
{
    TVariableMemory M;
    const TRoomProgram P(TRoomProgram::BuildAllocationText(4), &M);
    for (const std::string Timer : {"room_presence_timer", "fc_max_timer"}) {
        SCOPED_TRACE(Timer);
        const TTavixVar* T = P.FindVariable(Timer);
        const TTavixVar* Pt = P.FindVariable(Timer + ".pt");
        const TTavixVar* Et = P.FindVariable(Timer + ".et");
        ASSERT_TRUE(T && Pt && Et);
        EXPECT_EQ(T->Type, typeTimer);
        EXPECT_EQ(Pt->Type, typeLong);
        EXPECT_EQ(Et->Type, typeLong);
        EXPECT_EQ(Pt->Address, T->Address);
        EXPECT_EQ(Et->Address, T->Address);
        EXPECT_EQ(Pt->Offset, 0);
        EXPECT_EQ(Et->Offset, 4);
        EXPECT_EQ(Pt->ElementSize, 8);
        EXPECT_EQ(Et->ElementSize, 8);
    }
}

// Every element of every plain-typed variable claims its bytes in a map as large as variable
// memory; any byte claimed twice names both owners. This runs from one room up to
// RoomProgramMaxRooms.
TEST(RoomProgramAllocation, NoTwoElementsShareMemoryForAnyRoomCount)
{
    for (const int Rooms : {1, 2, 8, RoomProgramMaxRooms}) {
        SCOPED_TRACE(Rooms);
        TVariableMemory M;
        const TRoomProgram P(TRoomProgram::BuildAllocationText(Rooms), &M);
        EXPECT_TRUE(P.ParseError().empty()) << P.ParseError();
        EXPECT_EQ(P.Rooms(), Rooms);
        std::vector<std::string> Owner(TVariableMemory::Size);
        for (int I = 0; I < P.Variables().Count(); ++I) {
            TTavixVar V;
            V.Assign(P.Variables().Items(I));
            // Only entries typed bit to real claim bytes; other entries are left to their
            // plain-typed members.
            if (V.Type < typeBit || V.Type > typeReal)
                continue;
            // std::max(1, Count) walks a Count of 0 as one element, so no variable escapes the
            // check.
            for (V.Index = 0; V.Index < std::max(1, V.Count); ++V.Index) {
                const int32_t A = V.GetAddress();
                ASSERT_GE(A, 0);
                // The bound is checked before Owner is indexed, so a stray address fails the test
                // instead of writing outside the vector.
                ASSERT_LE(A + Width(V.Type), static_cast<int32_t>(TVariableMemory::Size)) << V.Name;
                for (int B = 0; B < Width(V.Type); ++B) {
                    std::string& O = Owner[static_cast<size_t>(A + B)];
                    EXPECT_TRUE(O.empty()) << V.Name << "[" << V.Index << "] overlaps " << O;
                    O = V.Name;
                }
            }
        }
    }
    // Zero rooms and one more than RoomProgramMaxRooms are both refused by an Exception rather
    // than an empty or oversized list.
    EXPECT_THROW(TRoomProgram::BuildAllocationText(0), Exception);
    EXPECT_THROW(TRoomProgram::BuildAllocationText(RoomProgramMaxRooms + 1), Exception);
}

// Four rooms with the demo values for minute 480 (08:00). M is declared before P, and members are
// built in declaration order, so the memory exists before P takes its address and outlives it.
class RoomProgram : public testing::Test
{
protected:
    RoomProgram() : P(TRoomProgram::BuildAllocationText(4), &M) { P.LoadDemoValues(8 * 60); }

    // A failed read adds a test failure with the reason but still returns whatever V holds.
    double Get(const std::string& Name, int Room = 0)
    {
        TVariant V;
        std::string Why;
        EXPECT_TRUE(P.ReadValue(Name, Room, V, Why)) << Why;
        return V.ToDouble();
    }

    // Whole values go in as int32 and fractions as double, because WriteValue refuses a double for
    // whole-number types (see the 21.5 case below). So 180 is written as int32 180 and 55.25 as a
    // double.
    void Set(const std::string& Name, int Room, double Value)
    {
        std::string Why;
        const bool Whole = Value == static_cast<int32_t>(Value);
        const TVariant V = Whole ? TVariant(static_cast<int32_t>(Value)) : TVariant(Value);
        ASSERT_TRUE(P.WriteValue(Name, Room, V, Why)) << Why;
    }

    // One TickSecond per simulated second, all at the same minute of the day.
    void Run(int Seconds, int DayMinute = 8 * 60)
    {
        for (int I = 0; I < Seconds; ++I)
            P.TickSecond(DayMinute);
    }

    TVariableMemory M;
    TRoomProgram P;
};

TEST_F(RoomProgram, StartsWithAWorkingDaysValues)
{
    const std::pair<const char*, double> Expected[] = {
        {"room_temperature", 215},
        {"room_setpoint", 220},
        {"work_beg", 420},
        {"work_end", 1020},
        {"outdoor_temperature", 52},
        {"outdoor_humidity", 80},
        {"outdoor_lightness", 40},
        {"room_presence_timer.pt", 900},
        {"fc_max_timer.pt", 600},
        {"fc_limit", 3},
        {"bio_enable", 1},
        {"bio_offset", -5},
        {"room_enable", 1},
        {"room_presence", 0},
        {"fc_max", 0},
        {"daymin", 480},
    };
    // Per-room arrays are checked in every room; a single value only at index 0, since the break
    // skips the rest for non-arrays.
    for (const auto& [Name, Value] : Expected)
        for (int Room = 0; Room < P.Rooms(); ++Room) {
            if (Room > 0 && !P.FindVariable(Name)->IsArray())
                break;
            EXPECT_EQ(Get(Name, Room), Value) << Name << "[" << Room << "]";
        }
}

// Room 1 starts at 215 below its set point of 220, so the first second already heats: hvac_mode 1,
// valve open, fan between 1 and 3.
TEST_F(RoomProgram, HeatsARoomToItsSetPointThenRests)
{
    Run(1);
    EXPECT_EQ(Get("hvac_mode"), 1);
    EXPECT_EQ(Get("fc_valve", 1), 1);
    EXPECT_GE(Get("fc_speed", 1), 1);
    EXPECT_LE(Get("fc_speed", 1), 3);
    int Seconds = 1;
    // At most 600 simulated seconds; the exact equality afterwards shows the room stops at its set
    // point rather than passing it.
    while (Get("room_temperature", 1) < 220 && Seconds < 600) {
        Run(1);
        ++Seconds;
    }
    EXPECT_EQ(Get("room_temperature", 1), 220) << "after " << Seconds << " s";
    Run(1);
    EXPECT_EQ(Get("fc_valve", 1), 0);
    EXPECT_EQ(Get("fc_speed", 1), 0);
    EXPECT_EQ(Get("hvac_mode"), 0);
    EXPECT_EQ(Get("room_setpoint", 1), 220) << "the set point stays as written";
}

// With every set point at 180, under the starting 215, the program must switch to mode 2 and
// actually lower room 2 within ten seconds.
TEST_F(RoomProgram, CoolsARoomAboveItsSetPoint)
{
    for (int R = 0; R < P.Rooms(); ++R)
        Set("room_setpoint", R, 180);
    Run(10);
    EXPECT_EQ(Get("hvac_mode"), 2);
    EXPECT_EQ(Get("fc_valve", 2), 1);
    EXPECT_LT(Get("room_temperature", 2), 215);
}

// With fc_limit 1 the fan stays at 1. Then fc_max with a 5 s preset: speed 3 while it runs, and
// .et counts 1 after one second and 4 after three more. The fifth second reaches the preset,
// clears fc_max, resets .et to 0 and drops the fan back to its limit.
TEST_F(RoomProgram, TheFanFollowsItsLimitAndTheMaximum)
{
    Set("room_setpoint", 0, 260); // far off: the fan wants its top speed
    Set("fc_limit", 0, 1);
    Run(1);
    EXPECT_EQ(Get("fc_speed", 0), 1);
    Set("fc_max", 0, 1);
    Set("fc_max_timer.pt", 0, 5);
    Run(1);
    EXPECT_EQ(Get("fc_speed", 0), 3) << "the maximum overrides the limit";
    EXPECT_EQ(Get("fc_max_timer.et", 0), 1);
    Run(3);
    EXPECT_EQ(Get("fc_max", 0), 1);
    EXPECT_EQ(Get("fc_max_timer.et", 0), 4);
    Run(1);
    EXPECT_EQ(Get("fc_max", 0), 0) << "switched off at the preset";
    EXPECT_EQ(Get("fc_max_timer.et", 0), 0);
    EXPECT_EQ(Get("fc_speed", 0), 1);
    EXPECT_EQ(Get("fc_max", 1), 0) << "other rooms untouched";
}

// fc_max must not override room_enable 0: room 3 stays shut and no warmer than it began, while
// room 0 beside it heats.
TEST_F(RoomProgram, ARoomThatIsOffIsNotHeated)
{
    Set("room_enable", 3, 0);
    Set("fc_max", 3, 1);
    Run(30);
    EXPECT_EQ(Get("fc_valve", 3), 0);
    EXPECT_EQ(Get("fc_speed", 3), 0);
    EXPECT_LE(Get("room_temperature", 3), 215);
    EXPECT_GT(Get("room_temperature", 0), 215);
}

// Preset 3 s: a report sets presence and is cleared within one second with .et at 0. A second
// report at .et 2 restarts the count from 0. Three more seconds reach the preset and presence
// drops. Unlike the fan timer, this .et stays at its preset of 3 afterwards.
TEST_F(RoomProgram, APresenceReportStartsTheHoldWhichThenRunsOut)
{
    Set("room_presence_timer.pt", 2, 3);
    Set("room_presence_preset", 2, 1);
    Run(1);
    EXPECT_EQ(Get("room_presence", 2), 1);
    EXPECT_EQ(Get("room_presence_preset", 2), 0) << "the report is taken";
    EXPECT_EQ(Get("room_presence_timer.et", 2), 0);
    Run(2);
    EXPECT_EQ(Get("room_presence", 2), 1);
    EXPECT_EQ(Get("room_presence_timer.et", 2), 2);
    Set("room_presence_preset", 2, 1); // a new report restarts it
    Run(1);
    EXPECT_EQ(Get("room_presence_timer.et", 2), 0);
    Run(3);
    EXPECT_EQ(Get("room_presence", 2), 0);
    EXPECT_EQ(Get("room_presence_timer.et", 2), 3);
    EXPECT_EQ(Get("room_presence", 1), 0);
}

TEST_F(RoomProgram, FollowsTheTimeOfDayAndKeepsWhatAPanelWrites)
{
    Set("room_light_2", 1, 1);
    Set("work_beg", 0, 450);
    Set("bio_enable", 1, 0);
    // 13 * 60 + 7 = 787, which the program copies into daymin; plc_uptime counts the five ticks.
    Run(5, 13 * 60 + 7);
    EXPECT_EQ(Get("daymin"), 787);
    EXPECT_EQ(Get("room_light_2", 1), 1);
    EXPECT_EQ(Get("work_beg"), 450);
    EXPECT_EQ(Get("bio_enable", 1), 0);
    EXPECT_EQ(Get("plc_uptime"), 5);
}

// A value written from outside replaces the simulated one: from 300 the room cools toward 220, but
// by less than 5 in five seconds.
TEST_F(RoomProgram, ATemperatureWrittenFromOutsideIsTakenAsTheRoomsNew)
{
    Run(3);
    Set("room_temperature", 0, 300);
    Run(5);
    EXPECT_LT(Get("room_temperature", 0), 300);
    EXPECT_GT(Get("room_temperature", 0), 295);
}

// After an hour the outdoor temperature is within 120 of its start, and humidity and lightness
// stay in their ranges.
TEST_F(RoomProgram, OutdoorValuesDriftSlowlyWithinBounds)
{
    Run(3600);
    EXPECT_NEAR(Get("outdoor_temperature"), 52, 120);
    EXPECT_GE(Get("outdoor_humidity"), 20);
    EXPECT_LE(Get("outdoor_humidity"), 100);
    EXPECT_GE(Get("outdoor_lightness"), 0);
    EXPECT_LE(Get("outdoor_lightness"), 100);
}

TEST_F(RoomProgram, OutdoorValuesWanderBothWaysAlike)
{
    // A day of drift steps, each value looked at after every step: a walk
    // that favours one direction shows as many more moves that way, long
    // before it reaches a bound.
    const char* const Names[] = {"outdoor_temperature", "outdoor_humidity", "outdoor_lightness"};
    // 3000 steps of 30 s each, 90000 simulated seconds. Each value must rise and fall in more than
    // 750 steps. Rises and falls must differ by under a tenth of their sum: 1400 against 1300
    // gives 100 < 270 and passes.
    constexpr int Steps = 3000;
    double Last[3];
    int Rises[3] = {};
    int Falls[3] = {};
    for (int N = 0; N < 3; ++N)
        Last[N] = Get(Names[N]);
    for (int Step = 0; Step < Steps; ++Step) {
        Run(30);
        for (int N = 0; N < 3; ++N) {
            const double Now = Get(Names[N]);
            Rises[N] += Now > Last[N];
            Falls[N] += Now < Last[N];
            Last[N] = Now;
        }
    }
    for (int N = 0; N < 3; ++N) {
        SCOPED_TRACE(Names[N]);
        EXPECT_GT(Rises[N], Steps / 4);
        EXPECT_GT(Falls[N], Steps / 4);
        EXPECT_LT(std::abs(Rises[N] - Falls[N]), (Rises[N] + Falls[N]) / 10)
            << Rises[N] << " rises, " << Falls[N] << " falls";
    }
}

// Writes by name are checked against the list and the type. The index must be 0 to Rooms-1 for
// arrays and 0 for single values. A timer record takes no value. Bits take 0 to 255, words no
// negatives, ints -32768 to 32767 and whole numbers only. Longs take negatives and reals take
// fractions but not NaN.
TEST_F(RoomProgram, ValuesByNameAreCheckedAgainstTheListAndTheType)
{
    struct TCase
    {
        const char* Name;
        int Index;
        TVariant Value;
        bool Ok;
    };
    const TCase Cases[] = {
        {"room_light_0", 3, TVariant(int32_t{1}), true},
        {"room_light_0", 4, TVariant(int32_t{1}), false}, // 4 rooms
        {"room_light_0", -1, TVariant(int32_t{1}), false},
        {"daymin", 1, TVariant(int32_t{1}), false}, // not an array
        {"no_such_name", 0, TVariant(int32_t{1}), false},
        {"fc_max_timer", 0, TVariant(int32_t{1}), false},   // a timer is no value
        {"room_light_0", 0, TVariant(int32_t{256}), false}, // a bit holds 0 to 255
        {"fc_limit", 0, TVariant(int32_t{-1}), false},      // a word is unsigned
        {"room_setpoint", 0, TVariant(int32_t{-32768}), true},
        {"room_setpoint", 0, TVariant(int32_t{32768}), false},
        {"room_setpoint", 0, TVariant(21.5), false}, // whole numbers only
        {"plc_uptime", 0, TVariant(int32_t{-2}), true},
        {"outdoor_humidity", 0, TVariant(55.25), true},
        {"outdoor_humidity", 0, TVariant(std::nan("")), false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message()
                     << C.Name << "[" << C.Index << "] = " << C.Value.ToString());
        std::string Why;
        EXPECT_EQ(P.WriteValue(C.Name, C.Index, C.Value, Why), C.Ok) << Why;
        // Why is filled exactly when a write is refused, and left empty on success.
        EXPECT_EQ(Why.empty(), C.Ok);
        if (C.Ok) {
            TVariant Back;
            ASSERT_TRUE(P.ReadValue(C.Name, C.Index, Back, Why));
            // Each accepted value must read back equal to what was written, with the same variant
            // kind.
            EXPECT_EQ(Back, C.Value);
        }
    }
}

// A bare list with no header lines: only the names the program knows are simulated. An unknown
// word keeps its 77, a set room_temperature warms from 150 without any room_enable, and the
// reported room count is 1. Address 0x0100, where the built-in list places its first variable,
// stays untouched.
TEST(RoomProgramForeignList, SimulatesOnlyTheNamesItHasAndKeepsWhatIsWritten)
{
    const std::string Text = "0200 M 1 0 2 global int room_temperature\r\n"
                             "0202 M 1 0 2 global int room_setpoint\r\n"
                             "0204 M 1 0 4 global real outdoor_humidity\r\n"
                             "0208 M 1 0 2 global word something_else\r\n";
    TVariableMemory M;
    TRoomProgram P(Text, &M);
    ASSERT_TRUE(P.ParseError().empty()) << P.ParseError();
    EXPECT_EQ(P.Rooms(), 1);
    P.LoadDemoValues(0);
    std::string Why;
    ASSERT_TRUE(P.WriteValue("something_else", 0, TVariant(int32_t{77}), Why));
    ASSERT_TRUE(P.WriteValue("room_temperature", 0, TVariant(int32_t{150}), Why));
    for (int I = 0; I < 60; ++I)
        P.TickSecond(100);
    TVariant V;
    ASSERT_TRUE(P.ReadValue("something_else", 0, V, Why));
    EXPECT_EQ(V.ToInt32(), 77);
    ASSERT_TRUE(P.ReadValue("room_temperature", 0, V, Why));
    EXPECT_GT(V.ToInt32(), 150) << "without room_enable the room counts as on";
    EXPECT_EQ(M.Get16(0x0100), 0) << "no built-in variable written";
}

// The float line is refused; the reported 2 matches its zero-based position in the text. Lines
// before it stay parsed and lines after it are dropped, while AllocationText still returns the
// whole text unchanged. LoadDemoValues and TickSecond must then run over the partial list.
TEST(RoomProgramForeignList, ATextThatDoesNotParseKeepsTheLinesBeforeTheBadOne)
{
    const std::string Text = ";CPU Tavix-2 test\r\n"
                             "0200 M 1 0 2 global int room_temperature\r\n"
                             "0202 M 1 0 2 global float room_setpoint\r\n"
                             "0204 M 1 0 1 global bit room_enable\r\n";
    TVariableMemory M;
    TRoomProgram P(Text, &M);
    EXPECT_EQ(P.ParseError(), "Error parsing ALC data on line 2");
    EXPECT_NE(P.FindVariable("room_temperature"), nullptr);
    EXPECT_EQ(P.FindVariable("room_enable"), nullptr);
    EXPECT_EQ(P.AllocationText(), Text) << "served as it is";
    P.LoadDemoValues(0);
    P.TickSecond(0);
}

} // namespace
