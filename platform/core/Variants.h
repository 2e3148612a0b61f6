#pragma once

#include <compare>
#include <cstdint>
#include <string>

// The small numeric variant that values of the controller travel in: the
// integer widths the wire knows and a double for reals. Comparisons are
// numeric whatever the two forms are.
enum class TVarType : uint8_t
{
    UInt8,
    Int8,
    UInt16,
    Int16,
    UInt32,
    Int32,
    Double
};

class TVariant
{
public:
    TVariant() = default; // the unsigned 8-bit integer 0
    TVariant(uint8_t V) : FType(TVarType::UInt8), FInt(V) {}
    TVariant(int8_t V) : FType(TVarType::Int8), FInt(V) {}
    TVariant(uint16_t V) : FType(TVarType::UInt16), FInt(V) {}
    TVariant(int16_t V) : FType(TVarType::Int16), FInt(V) {}
    TVariant(uint32_t V) : FType(TVarType::UInt32), FInt(V) {}
    TVariant(int32_t V) : FType(TVarType::Int32), FInt(V) {}
    TVariant(double V) : FType(TVarType::Double), FReal(V) {}

    TVarType Type() const { return FType; }
    bool IsReal() const { return FType == TVarType::Double; }

    double ToDouble() const;
    // Nearest integer, halves to the even neighbour (21.5 -> 22, 22.5 -> 22);
    // raises EVariantError when the value lies outside the signed 32-bit range
    // or is not a number.
    int32_t ToInt32() const;
    std::string ToString() const;

    friend bool operator==(const TVariant& A, const TVariant& B);
    friend std::partial_ordering operator<=>(const TVariant& A, const TVariant& B);

private:
    TVarType FType = TVarType::UInt8;
    int64_t FInt = 0;
    double FReal = 0.0;
};

// Rounding used wherever a real becomes a whole number: halves to even.
int32_t RoundHalfEven(double V);
