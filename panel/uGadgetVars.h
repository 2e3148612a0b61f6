#pragma once

// The room variables the panel wants by name, and the table of them that the
// windows address by position. An entry only refers to the controller
// variable it is bound to; the allocation list owns that.

#include "link/uTavixVars.h"
#include "platform/core/Classes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class TGadgetVar
{
public:
    // AIndex is -1 for a plain variable, else the room's element of an array.
    TGadgetVar(std::string AName, int32_t AIndex) : Name(std::move(AName)), Index(AIndex) {}

    bool HasIndex() const { return Index >= 0; }
    // Null unbinds. A room entry also points the controller variable at its
    // element.
    void Bind(TTavixVar* Var);

    std::string Name;
    int32_t Index = -1;
    TTavixVar* BoundVar = nullptr;
};

class TGadgetVarList : public TObjectList<TGadgetVar>
{
public:
    // Must run before the allocation list that the entries refer to is
    // emptied or freed.
    void UnbindAll();
};

// Readings of an entry's value that every window's painters and handlers
// share. Each takes null, or an entry that is not bound, as no value.
//
// The value itself, or null.
const TVariant* ValueOf(const TGadgetVar* Gadget);
// The whole number of a bound entry. A value that has no signed 32-bit form
// (out of range, not a number) is no reading a window can show or step:
// whatever needs its whole number is left undone, as for an unbound entry,
// and nothing is raised.
std::optional<int32_t> IntOf(const TGadgetVar* Gadget);
// Switches compare the value itself: a real 0.5 is on.
bool AboveZero(const TGadgetVar* Gadget);
bool EqualTo(const TVariant& Value, int32_t N);

// Positions of the room variable table of the black and the white window;
// the windows, the painters and the tests address the table by these names.
enum TGadgetPosition : int
{
    gvDaymin = 0,
    gvWorkBeg = 1,
    gvWorkEnd = 2,
    gvWaterTemperature = 3,
    gvOutdoorTemperature = 4,
    gvOutdoorHumidity = 5,
    gvOutdoorLightness = 6,
    gvBioEnable = 7,
    gvBioOffset = 8,
    gvPresence = 9,
    gvPresenceTime = 10,
    gvPresenceElapsed = 11,
    gvPresencePreset = 12,
    gvValve = 13,
    gvFanSpeed = 14,
    gvFanMax = 15,
    gvFanLimit = 16,
    gvHvacMode = 17,
    gvFanMaxTime = 18,
    gvFanMaxElapsed = 19,
    gvRoomEnable = 20,
    gvLight0 = 21,
    gvLight1 = 22,
    gvLight2 = 23,
    gvLight3 = 24,
    gvRoomTemperature = 25,
    gvSetpoint = 26,
};

// One entry of a window's fixed table: its position, the controller
// variable's name, and whether it is an element of a per-room array (it then
// takes the room index) or a plain variable.
struct TGadgetVarDef
{
    int Position;
    const char* Name;
    bool Room;
};

inline constexpr std::array<TGadgetVarDef, 27> GadgetVarDefs = {{
    {gvDaymin, "daymin", false},
    {gvWorkBeg, "work_beg", false},
    {gvWorkEnd, "work_end", false},
    {gvWaterTemperature, "hvac_water_temperature", false},
    {gvOutdoorTemperature, "outdoor_temperature", false},
    {gvOutdoorHumidity, "outdoor_humidity", false},
    {gvOutdoorLightness, "outdoor_lightness", false},
    {gvBioEnable, "bio_enable", true},
    {gvBioOffset, "bio_offset", false},
    {gvPresence, "room_presence", true},
    {gvPresenceTime, "room_presence_timer.pt", true},
    {gvPresenceElapsed, "room_presence_timer.et", true},
    {gvPresencePreset, "room_presence_preset", true},
    {gvValve, "fc_valve", true},
    {gvFanSpeed, "fc_speed", true},
    {gvFanMax, "fc_max", true},
    {gvFanLimit, "fc_limit", true},
    {gvHvacMode, "hvac_mode", false},
    {gvFanMaxTime, "fc_max_timer.pt", true},
    {gvFanMaxElapsed, "fc_max_timer.et", true},
    {gvRoomEnable, "room_enable", true},
    {gvLight0, "room_light_0", true},
    {gvLight1, "room_light_1", true},
    {gvLight2, "room_light_2", true},
    {gvLight3, "room_light_3", true},
    {gvRoomTemperature, "room_temperature", true},
    {gvSetpoint, "room_setpoint", true},
}};

// Every entry stands at the position its name gives.
template <size_t N> constexpr bool PositionsInOrder(const std::array<TGadgetVarDef, N>& Defs)
{
    for (size_t I = 0; I < N; ++I)
        if (Defs[I].Position != static_cast<int>(I))
            return false;
    return true;
}
static_assert(PositionsInOrder(GadgetVarDefs), "a room table entry stands at the wrong position");

// Where a window's table holds the four room options.
struct TOptionPositions
{
    int PresenceTime;
    int MaxFanTime;
    int FanSpeedLimit;
    int BioOffsetEnable;
};

// A window's room variable table and the places in it of the variables that
// the shared buttons, keys, presence report, options and button enabling
// address. Each window gives its own; the black and the white window share
// the full one.
struct TGadgetTable
{
    std::span<const TGadgetVarDef> Defs;
    int Setpoint;
    std::array<int, 4> Lights;
    int FanMax;
    int RoomEnable;
    int PresencePreset;
    TOptionPositions Options;
};

inline constexpr TGadgetTable FullGadgetTable = {
    .Defs = GadgetVarDefs,
    .Setpoint = gvSetpoint,
    .Lights = {gvLight0, gvLight1, gvLight2, gvLight3},
    .FanMax = gvFanMax,
    .RoomEnable = gvRoomEnable,
    .PresencePreset = gvPresencePreset,
    .Options = {gvPresenceTime, gvFanMaxTime, gvFanLimit, gvBioEnable},
};
