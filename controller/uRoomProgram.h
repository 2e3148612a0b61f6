#pragma once

// The controller program that the simulator runs: the allocation list of a
// building's rooms and, once a second, what the program does with them. The
// program finds its variables by name in whatever allocation list it is
// given, so a foreign list gets the behaviour of the names it shares with
// ours and nothing for the rest.

#include "controller/uVariableMemory.h"
#include "link/uTavixVars.h"
#include "platform/core/Variants.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int RoomProgramDefaultRooms = 8;
constexpr int RoomProgramMaxRooms = 1000;

class TRoomProgram
{
public:
    // The allocation text of the built-in program for Rooms rooms (1 to
    // RoomProgramMaxRooms); raises Exception outside that range.
    static std::string BuildAllocationText(int Rooms);

    // Takes the program's variables from its allocation text. A text that does
    // not parse whole keeps the variables before the first bad line, and
    // ParseError says which line that was.
    TRoomProgram(std::string AllocationText, TVariableMemory* Memory);

    const std::string& AllocationText() const { return FText; }
    const std::string& ParseError() const { return FParseError; }
    const TTavixVarList& Variables() const { return FVars; }
    // The variable of exactly that name, or null.
    const TTavixVar* FindVariable(const std::string& Name) const;
    // The length of the longest room array, at least 1.
    int Rooms() const { return FRooms; }

    // The state of a building at the start of a working day.
    void LoadDemoValues(int DayMinute);
    // One second of the program; DayMinute is the time of day, 0 to 1439.
    void TickSecond(int DayMinute);

    // A value by name and element, as the controller's memory holds it. False
    // with the reason when there is no such variable or element, when the
    // variable's type is not exchanged, or (writing) when the value does not
    // fit the type.
    bool ReadValue(const std::string& Name, int Index, TVariant& Value, std::string& Error) const;
    bool WriteValue(const std::string& Name, int Index, const TVariant& Value, std::string& Error);

private:
    // The variables the program works with; null where the list lacks one.
    struct TBinding
    {
        const TTavixVar* DayMin = nullptr;
        const TTavixVar* WorkBegin = nullptr;
        const TTavixVar* WorkEnd = nullptr;
        const TTavixVar* HvacMode = nullptr;
        const TTavixVar* WaterTemperature = nullptr;
        const TTavixVar* Deadband = nullptr;
        const TTavixVar* OutdoorTemperature = nullptr;
        const TTavixVar* OutdoorHumidity = nullptr;
        const TTavixVar* OutdoorLightness = nullptr;
        const TTavixVar* BioOffset = nullptr;
        const TTavixVar* Uptime = nullptr;
        const TTavixVar* Temperature = nullptr;
        const TTavixVar* Setpoint = nullptr;
        const TTavixVar* Enable = nullptr;
        const TTavixVar* Lights[4] = {};
        const TTavixVar* Presence = nullptr;
        const TTavixVar* PresencePreset = nullptr;
        const TTavixVar* PresencePt = nullptr;
        const TTavixVar* PresenceEt = nullptr;
        const TTavixVar* Valve = nullptr;
        const TTavixVar* Speed = nullptr;
        const TTavixVar* Limit = nullptr;
        const TTavixVar* FanMax = nullptr;
        const TTavixVar* FanMaxPt = nullptr;
        const TTavixVar* FanMaxEt = nullptr;
        const TTavixVar* BioEnable = nullptr;
    };

    struct TRoomState
    {
        double Temperature = 0;
        double LastWritten = 0;
        bool Known = false;
        int Acting = 0; // +1 heating, -1 cooling, 0 idle
        double PresenceElapsed = 0;
        double FanMaxElapsed = 0;
    };

    void Bind();
    bool Has(const TTavixVar* Var, int Room) const;
    uint16_t ElementAddress(const TTavixVar& Var, int Room) const;
    TVariant ReadElement(const TTavixVar& Var, int Room) const;
    void WriteElement(const TTavixVar& Var, int Room, const TVariant& Value);
    double Get(const TTavixVar* Var, int Room, double Default) const;
    void Set(const TTavixVar* Var, int Room, double Value);

    void TickPresence(int Room);
    void TickFanMax(int Room);
    double TickClimate(int Room, double Band, double Outdoor);
    void DriftOutdoor();
    int NextRandomStep();

    std::string FText;
    std::string FParseError;
    TVariableMemory* FMemory;
    TTavixVarList FVars;
    TBinding FB;
    int FRooms = 1;
    std::vector<TRoomState> FState;
    uint32_t FSeconds = 0;
    uint32_t FRandom = 0x2545F491;
    // Converts between values and their wire form by type; only its Type and
    // Value are used, so nothing is copied per access.
    mutable TTavixVar FScratch;
};
