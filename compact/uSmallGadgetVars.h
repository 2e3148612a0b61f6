#pragma once

// The compact window's room variable table: a smaller one than the black and
// the white window's, addressed by positions of its own.

#include "panel/uGadgetVars.h"

#include <array>
#include <cstddef>

// Positions of the compact window's smaller table, in an order of its own.
enum TSmallGadgetPosition : int
{
    gsOutdoorTemperature = 0,
    gsValve = 1,
    gsFanSpeed = 2,
    gsFanMax = 3,
    gsFanLimit = 4,
    gsHvacMode = 5,
    gsRoomEnable = 6,
    gsLight0 = 7,
    gsLight1 = 8,
    gsLight2 = 9,
    gsLight3 = 10,
    gsRoomTemperature = 11,
    gsSetpoint = 12,
    gsPresencePreset = 13,
    gsPresenceTime = 14,
    gsFanMaxTime = 15,
    gsFanMaxElapsed = 16,
    gsBioEnable = 17,
};

inline constexpr std::array<TGadgetVarDef, 18> SmallGadgetVarDefs = {{
    {gsOutdoorTemperature, "outdoor_temperature", false},
    {gsValve, "fc_valve", true},
    {gsFanSpeed, "fc_speed", true},
    {gsFanMax, "fc_max", true},
    {gsFanLimit, "fc_limit", true},
    {gsHvacMode, "hvac_mode", false},
    {gsRoomEnable, "room_enable", true},
    {gsLight0, "room_light_0", true},
    {gsLight1, "room_light_1", true},
    {gsLight2, "room_light_2", true},
    {gsLight3, "room_light_3", true},
    {gsRoomTemperature, "room_temperature", true},
    {gsSetpoint, "room_setpoint", true},
    {gsPresencePreset, "room_presence_preset", true},
    {gsPresenceTime, "room_presence_timer.pt", true},
    {gsFanMaxTime, "fc_max_timer.pt", true},
    {gsFanMaxElapsed, "fc_max_timer.et", true},
    {gsBioEnable, "bio_enable", true},
}};

static_assert(PositionsInOrder(SmallGadgetVarDefs),
              "a compact table entry stands at the wrong position");

inline constexpr TGadgetTable SmallGadgetTable = {
    .Defs = SmallGadgetVarDefs,
    .Setpoint = gsSetpoint,
    .Lights = {gsLight0, gsLight1, gsLight2, gsLight3},
    .FanMax = gsFanMax,
    .RoomEnable = gsRoomEnable,
    .PresencePreset = gsPresencePreset,
    .Options = {gsPresenceTime, gsFanMaxTime, gsFanLimit, gsBioEnable},
};

constexpr bool SameName(const char* A, const char* B)
{
    while (*A != '\0' && *A == *B) {
        ++A;
        ++B;
    }
    return *A == *B;
}

// The compact table is a subset of the full one: every name it wants is
// wanted there too, as the same kind of variable, so that one controller
// program serves all three programs.
template <size_t N, size_t M>
constexpr bool SubsetOf(const std::array<TGadgetVarDef, N>& Part,
                        const std::array<TGadgetVarDef, M>& Whole)
{
    for (const TGadgetVarDef& P : Part) {
        bool Found = false;
        for (const TGadgetVarDef& W : Whole)
            if (SameName(P.Name, W.Name) && P.Room == W.Room)
                Found = true;
        if (!Found)
            return false;
    }
    return true;
}
static_assert(SubsetOf(SmallGadgetVarDefs, GadgetVarDefs),
              "a compact table entry is not in the full table, or of another kind");
