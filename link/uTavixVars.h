#pragma once

// The controller program's variables as its allocation list names them, and
// the parser of that list.

#include "platform/core/Classes.h"
#include "platform/core/Variants.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Scope codes of the allocation text's scope column.
constexpr uint8_t scopeNone = 0;
constexpr uint8_t scopeGlobal = 1;
constexpr uint8_t scopeLocal = 2;
constexpr uint8_t scopeReg = 3;

// Type codes of the type column.
constexpr uint8_t typeNone = 0;
constexpr uint8_t typeBit = 1;
constexpr uint8_t typeWord = 2;
constexpr uint8_t typeInt = 3;
constexpr uint8_t typeLong = 4;
constexpr uint8_t typeReal = 5;
constexpr uint8_t typeTimer = 6;
constexpr uint8_t typeCounter = 7;
constexpr uint8_t typeConst = 8;
constexpr uint8_t typeVoid = 9;
constexpr uint8_t typeTimerBit = 10;
constexpr uint8_t typeTimerLong = 11;
constexpr uint8_t typeCounterBit = 12;
constexpr uint8_t typeCounterLong = 13;

uint8_t ScopeFromText(const std::string& Text);
uint8_t TypeFromText(const std::string& Text);

class TTavixVar
{
public:
    TTavixVar() = default;
    TTavixVar(std::string AName, int32_t AAddress, int32_t AElementSize, int32_t ACount,
              int32_t AOffset, uint8_t AScope, uint8_t AType, std::string ADescription,
              const TVariant& AValue);

    void Assign(const TTavixVar* Source);
    bool IsArray() const { return Count > 1; }
    int32_t GetAddress() const;
    int32_t GetRawValue() const;
    // The smallest and the largest whole value that the type carries on the
    // wire; 32 bits signed for a real and for the types not exchanged.
    std::pair<int32_t, int32_t> WholeRange() const;
    void SetRawValue(int32_t Raw);
    void AssignValue(const TVariant& V) { Value = V; }
    void SetValue(const TVariant& V)
    {
        Value = V;
        Changed = true;
    }

    int32_t Address = 0;
    int32_t ElementSize = 0;
    int32_t Count = 0;
    int32_t Offset = 0;
    uint8_t Scope = 0;
    uint8_t Type = 0;
    std::string Name;
    std::string Description;
    TVariant Value;
    int32_t Index = 0;
    bool Changed = false;
};

class TTavixVarList : public TObjectList<TTavixVar>
{
public:
    bool ParseLine(const std::string& Line);
    // Raises Exception("Error parsing ALC data on line <i>") at the first
    // rejected line, i counted from 0.
    void LoadFromStrings(const TStringList& Lines, int32_t Nad);
};
