/*
 * Tests TVariant: a default variant is an unsigned byte holding 0, ToInt32 rounds halves to even
 * and refuses values outside int32_t, and comparisons go by numeric value across types.
 */
#include "platform/core/Variants.h"
#include "platform/core/SysUtils.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(VariantTest, NewVariantIsUnsignedByteZero)
{
    TVariant V;
    EXPECT_EQ(V.Type(), TVarType::UInt8);
    EXPECT_EQ(V.ToInt32(), 0);
}

TEST(VariantTest, ToInt32RoundsHalvesToEven)
{
    struct Case
    {
        double In;
        int32_t Out;
    } Cases[] = {{21.5, 22}, {22.5, 22}, {2.5, 2},   {3.5, 4},  {-2.5, -2},
                 {-3.5, -4}, {21.4, 21}, {21.6, 22}, {-0.4, 0}, {2147483647.0, 2147483647}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.In);
        EXPECT_EQ(TVariant(C.In).ToInt32(), C.Out);
    }
}

TEST(VariantTest, ToInt32RefusesWhatDoesNotFit)
{
    EXPECT_THROW(TVariant(3e9).ToInt32(), EVariantError);
    EXPECT_THROW(TVariant(-3e9).ToInt32(), EVariantError);
    // 0x80000000 is 2147483648, one past the int32_t maximum, so it is refused even though the
    // bits fit.
    EXPECT_THROW(TVariant(uint32_t{0x80000000u}).ToInt32(), EVariantError);
    EXPECT_THROW(TVariant(std::nan("")).ToInt32(), EVariantError);
}

TEST(VariantTest, ComparesNumericallyAcrossForms)
{
    EXPECT_EQ(TVariant(uint8_t{1}), TVariant(int32_t{1}));
    EXPECT_EQ(TVariant(uint16_t{65535}), TVariant(65535.0));
    // Values are compared, not bit patterns, so -1 and 65535 differ.
    EXPECT_NE(TVariant(int16_t{-1}), TVariant(uint16_t{65535}));
    EXPECT_TRUE(TVariant(0.5) > TVariant(0));
    EXPECT_TRUE(TVariant(int8_t{-1}) < TVariant(uint8_t{0}));
    EXPECT_FALSE(TVariant(0.0) > TVariant(0));
}
