// Whether a window placed at a stored position can be seen and taken hold
// of: only the rectangles it shows count, on the screens' whole areas.

#include "platform/widgets/Desktop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A window of 638 x 469 at (Left, Top) whose skin lies 16 pixels inside,
// the margin around it transparent, as a skin's region gives it.
std::vector<TRect> SkinAt(int Left, int Top)
{
    return {Rect(Left + 16, Top + 16, Left + 622, Top + 453)};
}

TEST(ShapeReachable, EnoughOfTheSkinMustLieOnAScreen)
{
    // One screen of 1280 x 800; its panels make no difference.
    const std::vector<TRect> Screen = {Rect(0, 0, 1280, 800)};
    struct TCase
    {
        int Left, Top;
        bool Reachable;
    };
    const TCase Cases[] = {
        {1270, 100, false}, // only the margin on the screen
        {-630, 100, false}, // the same on the left
        {-300, 100, true},  // mostly on the screen
        {100, 5, true},     // under a top panel, on the screen
        {100, 50, true},
        {700, 400, true},
        {0, 0, true},
        // A strip of skin narrower than a grip, and one just wide enough.
        {1280 - 16 - (ReachableSize - 1), 100, false},
        {1280 - 16 - ReachableSize, 100, true},
        {100, 800 - 16 - (ReachableSize - 1), false},
        {100, -453 + ReachableSize, true},
        {2000, 100, false}, // on a screen that is gone
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Left) + ", " + std::to_string(C.Top));
        EXPECT_EQ(ShapeReachable(SkinAt(C.Left, C.Top), Screen), C.Reachable);
    }
}

TEST(ShapeReachable, AnyScreenServesAndOnlyTheShapesOwnPixelsCount)
{
    const std::vector<TRect> TwoScreens = {Rect(0, 0, 1280, 800), Rect(1280, 0, 2560, 1024)};
    EXPECT_TRUE(ShapeReachable(SkinAt(2000, 100), TwoScreens));
    // Across the two screens' border, half on each.
    EXPECT_TRUE(ShapeReachable(SkinAt(1280 - 319, 100), TwoScreens));
    EXPECT_FALSE(ShapeReachable(SkinAt(3000, 100), TwoScreens));
    EXPECT_FALSE(ShapeReachable(SkinAt(100, 100), {}));

    // A frame of one-pixel lines spans a large box but holds too few pixels
    // to take hold of.
    const std::vector<TRect> Outline = {Rect(100, 100, 300, 101), Rect(100, 299, 300, 300),
                                        Rect(100, 101, 101, 299), Rect(299, 101, 300, 299)};
    EXPECT_FALSE(ShapeReachable(Outline, {Rect(0, 0, 1280, 800)}));
}

} // namespace
