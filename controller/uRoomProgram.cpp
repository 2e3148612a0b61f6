#include "controller/uRoomProgram.h"

#include "platform/core/Classes.h"
#include "platform/core/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>

namespace {

// One variable of the built-in program. A timer is a record of two longs, its
// preset and its elapsed time, which the list also names as members of their
// own so that a panel can exchange them.
struct TVarDef
{
    const char* Name;
    const char* Type;
    bool PerRoom;
    const char* Description;
};

constexpr TVarDef Globals[] = {
    {"daymin", "word", false, "time of day, minutes after midnight"},
    {"work_beg", "word", false, "start of the working hours, minutes after midnight"},
    {"work_end", "word", false, "end of the working hours, minutes after midnight"},
    {"hvac_mode", "word", false, "plant mode: 0 off, 1 heating, 2 cooling"},
    {"hvac_water_temperature", "int", false, "heating water temperature, 0.1 degC"},
    {"hvac_deadband", "real", false, "room control dead band, degC"},
    {"outdoor_temperature", "int", false, "outdoor temperature, 0.1 degC"},
    {"outdoor_humidity", "real", false, "outdoor relative humidity, percent"},
    {"outdoor_lightness", "real", false, "outdoor lightness, percent"},
    {"bio_offset", "int", false, "bio set point offset, 0.1 degC"},
    {"plc_uptime", "long", false, "seconds since the program started"},
    {"plc_cycles", "counter", false, "program cycles"},
    {"room_temperature", "int", true, "room temperature, 0.1 degC"},
    {"room_setpoint", "int", true, "room set point, 0.1 degC"},
    {"room_enable", "bit", true, "room on"},
    {"room_light_0", "bit", true, "light 0 on"},
    {"room_light_1", "bit", true, "light 1 on"},
    {"room_light_2", "bit", true, "light 2 on"},
    {"room_light_3", "bit", true, "light 3 on"},
    {"room_presence", "bit", true, "somebody is present"},
    {"room_presence_preset", "bit", true, "presence reported, taken by the program"},
    {"room_presence_timer", "timer", true, "presence hold, seconds"},
    {"fc_valve", "bit", true, "fan coil valve open"},
    {"fc_speed", "word", true, "fan coil speed 0 to 3"},
    {"fc_limit", "word", true, "fan coil speed limit 0 to 3"},
    {"fc_max", "bit", true, "fan coil at maximum"},
    {"fc_max_timer", "timer", true, "fan coil maximum hold, seconds"},
    {"bio_enable", "bit", true, "bio offset on"},
};

// The program's own working variables. A panel reads their lines and drops
// them, as it drops those of registers and constants.
constexpr TVarDef Locals[] = {
    {"room_index", "int", false, "room loop index"},
    {"room_error", "real", false, "control error of the current room"},
};

int Width(const std::string& Type)
{
    if (Type == "bit")
        return 1;
    if (Type == "word" || Type == "int")
        return 2;
    if (Type == "timer")
        return 8;
    return 4; // long, real, counter
}

std::string Line(uint32_t Address, char Segment, int Count, int Offset, int Size, const char* Scope,
                 const char* Type, const std::string& Name, const char* Description)
{
    char Head[64];
    std::snprintf(Head, sizeof Head, "%04X %c %d %d %d %s %s ", Address, Segment, Count, Offset,
                  Size, Scope, Type);
    return Head + Name + " " + Description + "\r\n";
}

uint32_t Align(uint32_t Address, int Width)
{
    const uint32_t A = Width >= 4 ? 4 : static_cast<uint32_t>(Width);
    return (Address + A - 1) / A * A;
}

// Tenths of a degree and the like: the room values of a building at the
// start of a working day.
constexpr double DemoTemperature = 215;
constexpr double DemoSetpoint = 220;
constexpr double DemoWorkBegin = 7 * 60;
constexpr double DemoWorkEnd = 17 * 60;
constexpr double DemoWater = 420;
constexpr double DemoDeadband = 0.2;
constexpr double DemoOutdoor = 52;
constexpr double DemoHumidity = 80;
constexpr double DemoLightness = 40;
constexpr double DemoBioOffset = -5;
constexpr double DemoPresenceTime = 900;
constexpr double DemoFanMaxTime = 600;
constexpr double DemoFanLimit = 3;

// How fast a room follows its fan coil, in tenths per second: a little with
// the valve open alone, more with every fan step. Idle rooms lose heat to (or
// gain it from) outside far more slowly, so a reached set point holds for a
// few minutes before the room acts again.
constexpr double ValveRate = 0.02;
constexpr double FanStepRate = 0.1;
constexpr double IdleRate = 0.01;
// One fan step per half degree of control error.
constexpr double TenthsPerFanStep = 5;
constexpr int MaxFanSpeed = 3;
// Water temperatures the plant drives toward in each mode, tenths.
constexpr double WaterHeating = 450;
constexpr double WaterCooling = 160;
constexpr double WaterIdle = 300;
constexpr double WaterRate = 1;
// The outdoor values take a random step this often.
constexpr uint32_t DriftPeriod = 30;

bool IsExchanged(uint8_t Type)
{
    return Type >= typeBit && Type <= typeReal;
}

const char* TypeName(uint8_t Type)
{
    static constexpr const char* Names[] = {
        "none",    "bit",   "word", "int",      "long",      "real",       "timer",
        "counter", "const", "void", "timerbit", "timerlong", "counterbit", "counterlong"};
    return Type < std::size(Names) ? Names[Type] : "unknown";
}

} // namespace

std::string TRoomProgram::BuildAllocationText(int Rooms)
{
    if (Rooms < 1 || Rooms > RoomProgramMaxRooms)
        throw Exception("The room program has 1 to " + std::to_string(RoomProgramMaxRooms) +
                        " rooms");
    std::string Text = ";CPU Tavix-2 room program, " + std::to_string(Rooms) + " rooms\r\n";
    Text += ";Addr Seg Count Offset Size Scope Type Name Description\r\n";
    uint32_t Next = 0x0100;
    for (const TVarDef& D : Globals) {
        const int W = Width(D.Type);
        const int Count = D.PerRoom ? Rooms : 1;
        Next = Align(Next, W);
        Text += Line(Next, 'M', Count, 0, W, "global", D.Type, D.Name, D.Description);
        if (std::string(D.Type) == "timer") {
            Text += Line(Next, 'M', Count, 0, W, "global", "long", std::string(D.Name) + ".pt",
                         "preset, seconds");
            Text += Line(Next, 'M', Count, 4, W, "global", "long", std::string(D.Name) + ".et",
                         "elapsed, seconds");
        }
        Next += static_cast<uint32_t>(W * Count);
    }
    for (const TVarDef& D : Locals) {
        const int W = Width(D.Type);
        Next = Align(Next, W);
        Text += Line(Next, 'M', 1, 0, W, "local", D.Type, D.Name, D.Description);
        Next += static_cast<uint32_t>(W);
    }
    Text += Line(0, 'R', 1, 0, 4, "reg", "long", "acc", "accumulator");
    Text += Line(static_cast<uint32_t>(Rooms), 'C', 1, 0, 2, "global", "const", "room_count",
                 "number of rooms");
    return Text;
}

TRoomProgram::TRoomProgram(std::string AllocationText, TVariableMemory* Memory)
    : FText(std::move(AllocationText)), FMemory(Memory)
{
    TStringList Lines;
    Lines.SetText(FText);
    try {
        // As a panel without a configured station reads it: the whole text.
        FVars.LoadFromStrings(Lines, -1);
    } catch (const Exception& E) {
        FParseError = E.Message();
    }
    Bind();
}

const TTavixVar* TRoomProgram::FindVariable(const std::string& Name) const
{
    for (int I = 0; I < FVars.Count(); ++I)
        if (FVars.Items(I)->Name == Name)
            return FVars.Items(I);
    return nullptr;
}

void TRoomProgram::Bind()
{
    auto Find = [this](const char* Name) -> const TTavixVar* {
        const TTavixVar* V = FindVariable(Name);
        return V && IsExchanged(V->Type) ? V : nullptr;
    };
    FB.DayMin = Find("daymin");
    FB.WorkBegin = Find("work_beg");
    FB.WorkEnd = Find("work_end");
    FB.HvacMode = Find("hvac_mode");
    FB.WaterTemperature = Find("hvac_water_temperature");
    FB.Deadband = Find("hvac_deadband");
    FB.OutdoorTemperature = Find("outdoor_temperature");
    FB.OutdoorHumidity = Find("outdoor_humidity");
    FB.OutdoorLightness = Find("outdoor_lightness");
    FB.BioOffset = Find("bio_offset");
    FB.Uptime = Find("plc_uptime");
    FB.Temperature = Find("room_temperature");
    FB.Setpoint = Find("room_setpoint");
    FB.Enable = Find("room_enable");
    for (int I = 0; I < 4; ++I)
        FB.Lights[I] = Find(("room_light_" + std::to_string(I)).c_str());
    FB.Presence = Find("room_presence");
    FB.PresencePreset = Find("room_presence_preset");
    FB.PresencePt = Find("room_presence_timer.pt");
    FB.PresenceEt = Find("room_presence_timer.et");
    FB.Valve = Find("fc_valve");
    FB.Speed = Find("fc_speed");
    FB.Limit = Find("fc_limit");
    FB.FanMax = Find("fc_max");
    FB.FanMaxPt = Find("fc_max_timer.pt");
    FB.FanMaxEt = Find("fc_max_timer.et");
    FB.BioEnable = Find("bio_enable");

    FRooms = 1;
    for (int I = 0; I < FVars.Count(); ++I) {
        const TTavixVar* V = FVars.Items(I);
        if (V->IsArray() && IsExchanged(V->Type))
            FRooms = std::max(FRooms, std::min(V->Count, RoomProgramMaxRooms));
    }
    FState.assign(static_cast<size_t>(FRooms), TRoomState{});
}

bool TRoomProgram::Has(const TTavixVar* Var, int Room) const
{
    if (Var == nullptr)
        return false;
    return Var->IsArray() ? Room >= 0 && Room < Var->Count : Room == 0;
}

uint16_t TRoomProgram::ElementAddress(const TTavixVar& Var, int Room) const
{
    // The panel's own address rule, so that both ends agree on every element.
    FScratch.Address = Var.Address;
    FScratch.Offset = Var.Offset;
    FScratch.ElementSize = Var.ElementSize;
    FScratch.Count = Var.Count;
    FScratch.Index = Room;
    return static_cast<uint16_t>(FScratch.GetAddress());
}

TVariant TRoomProgram::ReadElement(const TTavixVar& Var, int Room) const
{
    const uint16_t A = ElementAddress(Var, Room);
    int32_t Raw = 0;
    switch (Var.Type) {
    case typeBit:
        Raw = FMemory->Get8(A);
        break;
    case typeWord:
    case typeInt:
        Raw = FMemory->Get16(A);
        break;
    default:
        Raw = static_cast<int32_t>(FMemory->Get32(A));
        break;
    }
    FScratch.Type = Var.Type;
    FScratch.SetRawValue(Raw);
    return FScratch.Value;
}

void TRoomProgram::WriteElement(const TTavixVar& Var, int Room, const TVariant& Value)
{
    FScratch.Type = Var.Type;
    FScratch.Value = Value;
    const auto Raw = static_cast<uint32_t>(FScratch.GetRawValue());
    const uint16_t A = ElementAddress(Var, Room);
    switch (Var.Type) {
    case typeBit:
        FMemory->Put8(A, static_cast<uint8_t>(Raw));
        break;
    case typeWord:
    case typeInt:
        FMemory->Put16(A, static_cast<uint16_t>(Raw));
        break;
    default:
        FMemory->Put32(A, Raw);
        break;
    }
}

double TRoomProgram::Get(const TTavixVar* Var, int Room, double Default) const
{
    return Has(Var, Room) ? ReadElement(*Var, Room).ToDouble() : Default;
}

void TRoomProgram::Set(const TTavixVar* Var, int Room, double Value)
{
    // A real read back from memory can be anything, also not a number; such
    // a value is not carried into another variable.
    if (!Has(Var, Room) || std::isnan(Value))
        return;
    // The program's own values always fit; a whole number for the integer
    // types, clamped to what the type holds.
    if (Var->Type == typeReal) {
        WriteElement(*Var, Room, TVariant(Value));
        return;
    }
    double Lo = 0;
    double Hi = 0;
    switch (Var->Type) {
    case typeBit:
        Hi = 255;
        break;
    case typeWord:
        Hi = 65535;
        break;
    case typeInt:
        Lo = -32768;
        Hi = 32767;
        break;
    default:
        Lo = std::numeric_limits<int32_t>::min();
        Hi = std::numeric_limits<int32_t>::max();
        break;
    }
    WriteElement(*Var, Room, TVariant(RoundHalfEven(std::clamp(Value, Lo, Hi))));
}

void TRoomProgram::LoadDemoValues(int DayMinute)
{
    Set(FB.DayMin, 0, DayMinute);
    Set(FB.WorkBegin, 0, DemoWorkBegin);
    Set(FB.WorkEnd, 0, DemoWorkEnd);
    Set(FB.HvacMode, 0, 0);
    Set(FB.WaterTemperature, 0, DemoWater);
    Set(FB.Deadband, 0, DemoDeadband);
    Set(FB.OutdoorTemperature, 0, DemoOutdoor);
    Set(FB.OutdoorHumidity, 0, DemoHumidity);
    Set(FB.OutdoorLightness, 0, DemoLightness);
    Set(FB.BioOffset, 0, DemoBioOffset);
    Set(FB.Uptime, 0, 0);
    for (int R = 0; R < FRooms; ++R) {
        Set(FB.Temperature, R, DemoTemperature);
        Set(FB.Setpoint, R, DemoSetpoint);
        Set(FB.Enable, R, 1);
        for (const TTavixVar* Light : FB.Lights)
            Set(Light, R, 0);
        Set(FB.Presence, R, 0);
        Set(FB.PresencePreset, R, 0);
        Set(FB.PresencePt, R, DemoPresenceTime);
        // Nobody there yet: the presence hold has run out.
        Set(FB.PresenceEt, R, DemoPresenceTime);
        Set(FB.Valve, R, 0);
        Set(FB.Speed, R, 0);
        Set(FB.Limit, R, DemoFanLimit);
        Set(FB.FanMax, R, 0);
        Set(FB.FanMaxPt, R, DemoFanMaxTime);
        Set(FB.FanMaxEt, R, 0);
        Set(FB.BioEnable, R, 1);
        FState[static_cast<size_t>(R)] = TRoomState{};
        FState[static_cast<size_t>(R)].PresenceElapsed = DemoPresenceTime;
    }
}

void TRoomProgram::TickSecond(int DayMinute)
{
    ++FSeconds;
    Set(FB.DayMin, 0, DayMinute);
    Set(FB.Uptime, 0, Get(FB.Uptime, 0, 0) + 1);
    const double Outdoor = Get(FB.OutdoorTemperature, 0, DemoOutdoor);
    // The band in tenths; never so narrow that a room hunts around its set point.
    const double Band = std::max(0.5, Get(FB.Deadband, 0, DemoDeadband) * 10);
    double Demand = 0;
    for (int R = 0; R < FRooms; ++R) {
        TickPresence(R);
        TickFanMax(R);
        Demand += TickClimate(R, Band, Outdoor);
    }
    // One plant serves every room: it runs the way the rooms that call for it
    // need most, by the sum of their control errors.
    const int Mode = Demand > 0 ? 1 : Demand < 0 ? 2 : 0;
    Set(FB.HvacMode, 0, Mode);
    if (Has(FB.WaterTemperature, 0)) {
        const double Target = Mode == 1 ? WaterHeating : Mode == 2 ? WaterCooling : WaterIdle;
        const double Water = Get(FB.WaterTemperature, 0, WaterIdle);
        Set(FB.WaterTemperature, 0, Water + std::clamp(Target - Water, -WaterRate, WaterRate));
    }
    if (FSeconds % DriftPeriod == 0)
        DriftOutdoor();
}

void TRoomProgram::TickPresence(int Room)
{
    if (!Has(FB.Presence, Room))
        return;
    TRoomState& S = FState[static_cast<size_t>(Room)];
    const double Pt = Get(FB.PresencePt, Room, DemoPresenceTime);
    if (Has(FB.PresenceEt, Room))
        S.PresenceElapsed = Get(FB.PresenceEt, Room, 0);
    if (Get(FB.PresencePreset, Room, 0) > 0) {
        // A report restarts the hold, whether or not somebody was there.
        Set(FB.PresencePreset, Room, 0);
        Set(FB.Presence, Room, 1);
        S.PresenceElapsed = 0;
    } else if (Get(FB.Presence, Room, 0) > 0) {
        S.PresenceElapsed += 1;
        if (S.PresenceElapsed >= Pt) {
            S.PresenceElapsed = Pt;
            Set(FB.Presence, Room, 0);
        }
    } else {
        // An expired off-delay shows its whole preset as elapsed.
        S.PresenceElapsed = Pt;
    }
    Set(FB.PresenceEt, Room, S.PresenceElapsed);
}

void TRoomProgram::TickFanMax(int Room)
{
    if (!Has(FB.FanMax, Room))
        return;
    TRoomState& S = FState[static_cast<size_t>(Room)];
    if (Has(FB.FanMaxEt, Room))
        S.FanMaxElapsed = Get(FB.FanMaxEt, Room, 0);
    if (Get(FB.FanMax, Room, 0) > 0) {
        S.FanMaxElapsed += 1;
        if (S.FanMaxElapsed >= Get(FB.FanMaxPt, Room, DemoFanMaxTime)) {
            Set(FB.FanMax, Room, 0);
            S.FanMaxElapsed = 0;
        }
    } else {
        S.FanMaxElapsed = 0;
    }
    Set(FB.FanMaxEt, Room, S.FanMaxElapsed);
}

double TRoomProgram::TickClimate(int Room, double Band, double Outdoor)
{
    if (!Has(FB.Temperature, Room))
        return 0;
    TRoomState& S = FState[static_cast<size_t>(Room)];
    // The room's temperature moves by fractions of a tenth, which an integer
    // variable cannot hold; the program keeps the exact value and takes the
    // variable's value instead only when somebody else has written it.
    const double Measured = Get(FB.Temperature, Room, 0);
    if (!S.Known || Measured != S.LastWritten)
        S.Temperature = Measured;
    S.Known = true;

    const bool On = !Has(FB.Enable, Room) || Get(FB.Enable, Room, 1) > 0;
    const bool HasSetpoint = Has(FB.Setpoint, Room);
    const double Diff = HasSetpoint ? Get(FB.Setpoint, Room, 0) - S.Temperature : 0;
    if (!On || !HasSetpoint)
        S.Acting = 0;
    else if (S.Acting == 0 && std::abs(Diff) >= Band)
        S.Acting = Diff > 0 ? 1 : -1;
    else if (S.Acting != 0 && Diff * S.Acting <= 0.5)
        S.Acting = 0; // it shows its set point: reached

    const double Limit =
        std::clamp(std::round(Get(FB.Limit, Room, MaxFanSpeed)), 0.0, double{MaxFanSpeed});
    const bool FanMax = On && Get(FB.FanMax, Room, 0) > 0;
    double Speed = 0;
    if (FanMax)
        Speed = MaxFanSpeed;
    else if (S.Acting != 0)
        Speed = std::min(Limit, std::clamp(std::ceil(std::abs(Diff) / TenthsPerFanStep), 1.0,
                                           double{MaxFanSpeed}));
    Set(FB.Speed, Room, Speed);
    Set(FB.Valve, Room, S.Acting != 0 ? 1 : 0);

    if (S.Acting != 0)
        S.Temperature += S.Acting * std::min(std::abs(Diff), ValveRate + FanStepRate * Speed);
    else
        S.Temperature += std::clamp(Outdoor - S.Temperature, -IdleRate, IdleRate);
    Set(FB.Temperature, Room, S.Temperature);
    S.LastWritten = Get(FB.Temperature, Room, 0);
    return S.Acting != 0 ? Diff : 0;
}

void TRoomProgram::DriftOutdoor()
{
    if (Has(FB.OutdoorTemperature, 0))
        Set(FB.OutdoorTemperature, 0,
            std::clamp(Get(FB.OutdoorTemperature, 0, 0) + NextRandomStep(), -300.0, 450.0));
    if (Has(FB.OutdoorHumidity, 0))
        Set(FB.OutdoorHumidity, 0,
            std::clamp(Get(FB.OutdoorHumidity, 0, 0) + 0.5 * NextRandomStep(), 20.0, 100.0));
    if (Has(FB.OutdoorLightness, 0))
        Set(FB.OutdoorLightness, 0,
            std::clamp(Get(FB.OutdoorLightness, 0, 0) + NextRandomStep(), 0.0, 100.0));
}

int TRoomProgram::NextRandomStep()
{
    // A fixed sequence, so that two runs of the simulator drift alike. The
    // step is scaled from the whole 32 bits: folding a few top bits onto the
    // three steps would favour one of them, and the outdoor values would
    // slide to a bound within a day.
    FRandom = FRandom * 1664525u + 1013904223u;
    return static_cast<int>((static_cast<uint64_t>(FRandom) * 3) >> 32) - 1;
}

bool TRoomProgram::ReadValue(const std::string& Name, int Index, TVariant& Value,
                             std::string& Error) const
{
    const TTavixVar* V = FindVariable(Name);
    if (V == nullptr) {
        Error = "no variable " + Name;
        return false;
    }
    if (!IsExchanged(V->Type)) {
        Error = Name + " is a " + TypeName(V->Type) + ", not a value";
        return false;
    }
    if (!Has(V, Index)) {
        Error = Name + " has no element " + std::to_string(Index);
        return false;
    }
    Value = ReadElement(*V, Index);
    return true;
}

bool TRoomProgram::WriteValue(const std::string& Name, int Index, const TVariant& Value,
                              std::string& Error)
{
    TVariant Old;
    if (!ReadValue(Name, Index, Old, Error))
        return false;
    const TTavixVar* V = FindVariable(Name);
    const double X = Value.ToDouble();
    if (!std::isfinite(X)) {
        Error = "not a number";
        return false;
    }
    if (V->Type != typeReal) {
        double Lo = std::numeric_limits<int32_t>::min();
        double Hi = std::numeric_limits<int32_t>::max();
        if (V->Type == typeBit) {
            Lo = 0;
            Hi = 255;
        } else if (V->Type == typeWord) {
            Lo = 0;
            Hi = 65535;
        } else if (V->Type == typeInt) {
            Lo = -32768;
            Hi = 32767;
        }
        if (X != std::floor(X) || X < Lo || X > Hi) {
            Error = Name + " is a " + TypeName(V->Type) + ": whole numbers from " +
                    std::to_string(static_cast<int64_t>(Lo)) + " to " +
                    std::to_string(static_cast<int64_t>(Hi));
            return false;
        }
    }
    WriteElement(*V, Index, Value);
    return true;
}
