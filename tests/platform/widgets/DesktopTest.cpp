// Whether a window placed at a stored position can be seen and taken hold
// of: only the rectangles it shows count, on the screens' whole areas.

#include "platform/widgets/Desktop.h"
#include "ChildTest.h"
#include "XServer.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr const char* WorkAreaChildVariable = "QUILLORY_WORK_AREA_CHILD";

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

// On the display of ScreenRectsAreTheScreensWholeAreasNotTheirWorkAreas,
// whose work area leaves out a strip 200 pixels high at the top, as a panel
// there would.
TEST(DesktopChild, DISABLED_ScreenRectsAreTheScreensWholeAreasNotTheirWorkAreas)
{
    if (std::getenv(WorkAreaChildVariable) == nullptr)
        GTEST_SKIP()
            << "runs only as the child of ScreenRectsAreTheScreensWholeAreasNotTheirWorkAreas";
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    // The toolkit has the panel's strip out of the work area...
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 200, 1280, 600));
    // ...and the rule for stored places still counts it as the screen.
    EXPECT_EQ(ScreenRects(), (std::vector<TRect>{Rect(0, 0, 1280, 800)}));
    EXPECT_TRUE(ShapeReachable({Rect(100, 20, 600, 180)}, ScreenRects()));
}

TEST(ScreenRects, ScreenRectsAreTheScreensWholeAreasNotTheirWorkAreas)
{
    if (const std::string Missing = TXServer::MissingTools(); !Missing.empty())
        GTEST_SKIP() << Missing;
    TXServer X;
    ASSERT_TRUE(X.Start()) << X.Error();
    bool Set = false;
    X.Run("xprop",
          {"-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA", "0, 200, 1280, 600"},
          &Set);
    ASSERT_TRUE(Set) << "xprop could not set the work area";
    std::string Output;
    EXPECT_TRUE(RunChildTestOnDisplay(
        X.Display(), "DesktopChild.DISABLED_ScreenRectsAreTheScreensWholeAreasNotTheirWorkAreas",
        WorkAreaChildVariable, Output))
        << Output;
}
