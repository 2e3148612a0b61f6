/*
 * Converts and compares the numeric variant. Integers of every width sit in FInt as int64 and
 * reals in FReal; IsReal picks which one is read.
 */
#include "platform/core/Variants.h"

#include "platform/core/SysUtils.h"

#include <cfenv>
#include <cmath>
#include <limits>
#include <sstream>

int32_t RoundHalfEven(double V)
{
    if (std::isnan(V))
        throw EVariantError("Invalid variant type conversion");
    // nearbyint honours the current rounding mode; the default one rounds
    // halves to even, which is the rule, so make sure it is in force.
    const int Saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double R = std::nearbyint(V);
    std::fesetround(Saved);
    // Checked after rounding: 2147483647.5 becomes 2147483648 and raises.
    if (R < static_cast<double>(std::numeric_limits<int32_t>::min()) ||
        R > static_cast<double>(std::numeric_limits<int32_t>::max()))
        throw EVariantError("Invalid variant type conversion");
    return static_cast<int32_t>(R);
}

double TVariant::ToDouble() const
{
    return IsReal() ? FReal : static_cast<double>(FInt);
}

int32_t TVariant::ToInt32() const
{
    if (IsReal())
        return RoundHalfEven(FReal);
    // A UInt32 such as 4000000000 lies above the int32 range and raises.
    if (FInt < std::numeric_limits<int32_t>::min() || FInt > std::numeric_limits<int32_t>::max())
        throw EVariantError("Invalid variant type conversion");
    return static_cast<int32_t>(FInt);
}

std::string TVariant::ToString() const
{
    if (!IsReal())
        return std::to_string(FInt);
    std::ostringstream S;
    // Fifteen significant digits print 0.1 as "0.1" rather than its binary expansion.
    S.precision(15);
    S << FReal;
    return S.str();
}

bool operator==(const TVariant& A, const TVariant& B)
{
    // A NaN is unordered, so it equals nothing, itself included.
    return (A <=> B) == std::partial_ordering::equivalent;
}

std::partial_ordering operator<=>(const TVariant& A, const TVariant& B)
{
    // Two integers compare exactly as int64; any real pulls both sides into double.
    if (!A.IsReal() && !B.IsReal())
        return A.FInt <=> B.FInt;
    return A.ToDouble() <=> B.ToDouble();
}
