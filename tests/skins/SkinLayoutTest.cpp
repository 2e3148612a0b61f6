// Each program's window built from the layout that its skin carries: the
// layout fits the shared window class, and what differs between the skins
// (placement, presence timer, which button takes the overlapping rows)
// comes out as each program needs it.

#include "SkinCase.h"

#include "PanelFixture.h"

namespace {

// Compares the built window's class name, caption, client size and borderless style with the
// skin's table, then checks the stacking ends and the three timers; only the presence timer's
// enabled state differs between skins.
TEST(SkinLayout, TheWindowIsBuiltFromTheSkinsLayout)
{
    TTestRegistry Registry;
    const TSkinCase& S = ThisSkin();
    TSkinWindow W;
    EXPECT_EQ(W.WindowClassName(), S.WindowClass);
    EXPECT_EQ(W.Caption(), S.Caption);
    EXPECT_EQ(W.Width(), S.ClientWidth);
    EXPECT_EQ(W.Height(), S.ClientHeight);
    EXPECT_EQ(W.BorderStyle(), bsNone);
    // CoolForm1 lies lowest and lblLink highest; the ten buttons between.
    ASSERT_EQ(W.ControlCount(), 13);
    EXPECT_EQ(W.Controls(0), W.CoolForm1);
    EXPECT_EQ(W.Controls(1), W.lblUser);
    EXPECT_EQ(W.Controls(12), W.lblLink);
    // The background control fills the whole client area from the origin, so the region and the
    // picture line up with window coordinates.
    EXPECT_EQ(W.CoolForm1->BoundsRect(), Rect(0, 0, S.ClientWidth, S.ClientHeight));
    // Startup and update share the 100 ms step and both start disabled; presence runs every ten
    // seconds.
    EXPECT_EQ(W.timStartup->Interval(), 100u);
    EXPECT_EQ(W.timUpdate->Interval(), 100u);
    EXPECT_EQ(W.timPresence->Interval(), 10000u);
    EXPECT_FALSE(W.timStartup->Enabled());
    EXPECT_FALSE(W.timUpdate->Enabled());
    EXPECT_EQ(W.timPresence->Enabled(), S.PresenceAtCreation);
}

TEST(SkinLayout, OnlyTheWhiteWindowHasADesignedPlace)
{
    TTestRegistry Registry;
    const TSkinCase& S = ThisSkin();
    // Reads the layout resource itself instead of the built window, so this checks what the skin
    // carries.
    const TLayout L = TLayout::LoadFromResource(S.LayoutName);
    bool Designed = false;
    // Only the first component's properties are scanned; if Position appears more than once the
    // last one decides, and without it Designed stays false.
    for (const TLayoutProperty& P : L.Components().front().Properties)
        if (P.Name == "Position")
            Designed = P.Value == "poDesigned";
    // The skin table must have a designed place exactly when the layout asks for poDesigned.
    EXPECT_EQ(Designed, S.DesignedPlace.has_value());
    if (S.DesignedPlace) {
        TSkinWindow W;
        EXPECT_EQ(W.Left(), S.DesignedPlace->X);
        EXPECT_EQ(W.Top(), S.DesignedPlace->Y);
    }
}

TEST(SkinLayout, TheUserLabelAndTheLinkAreaSitWhereTheSkinLeavesThem)
{
    TTestRegistry Registry;
    const TSkinCase& S = ThisSkin();
    TSkinWindow W;
    EXPECT_EQ(W.lblUser->BoundsRect(), S.UserLabel);
    EXPECT_EQ(W.lblUser->Alignment(), taCenter);
    EXPECT_TRUE(W.lblUser->Transparent());
    EXPECT_EQ(W.lblUser->Font().Name(), "Arial");
    EXPECT_EQ(W.lblUser->Font().Height(), S.UserFontHeight);
    // Tests only the fsBold bit, so other style bits do not affect the comparison.
    EXPECT_EQ((W.lblUser->Font().Style() & fsBold) != 0, S.UserFontBold);
    EXPECT_EQ(W.lblUser->Font().Color(), clMedGray);
    EXPECT_EQ(W.lblUser->Caption(), S.UserCaption);
    EXPECT_EQ(W.lblLink->BoundsRect(), S.LinkArea);
    // The link area has no text; only its bounds and hand cursor mark it.
    EXPECT_EQ(W.lblLink->Caption(), "");
    EXPECT_EQ(W.lblLink->Cursor(), crHandPoint);
    EXPECT_FALSE(W.lblUser->ShowHint());
    EXPECT_FALSE(W.lblLink->ShowHint());
}

TEST(SkinLayout, EveryButtonSitsAtItsPlaceWithItsHint)
{
    TTestRegistry Registry;
    const TSkinCase& S = ThisSkin();
    TSkinWindow W;
    for (const TSkinButton& B : S.Buttons) {
        SCOPED_TRACE(B.Name);
        // FindControl by the table's name, then the cast; a missing control or one of another type
        // gives null and stops this test.
        auto* Button = dynamic_cast<TvylPNGButton*>(W.FindControl(B.Name));
        ASSERT_NE(Button, nullptr);
        EXPECT_EQ(Button->BoundsRect(), B.Bounds);
        EXPECT_EQ(Button->Hint(), B.Hint);
        EXPECT_TRUE(Button->ShowHint());
        EXPECT_EQ(Button->Cursor(), crHandPoint);
    }
}

TEST(SkinLayout, TheButtonStackedHigherTakesTheOverlappingRows)
{
    TTestRegistry Registry;
    const TSkinCase& S = ThisSkin();
    TSkinWindow W;
    // Where the up and the down button overlap, the down button lies above.
    const TRect Up = W.btnUp->BoundsRect();
    const TRect Down = W.btnDown->BoundsRect();
    // The probe column is the up button's middle; for example Left 10 and Right 31 give X 20.
    const int X = (Up.Left + Up.Right) / 2;
    if (S.UpDownOverlap) {
        EXPECT_EQ(Down.Top, S.UpDownOverlap->First);
        // Bottom is exclusive, so Bottom - 1 is the up button's last row; for example Down.Top 40
        // and Up.Bottom 44 give overlap rows 40 to 43.
        EXPECT_EQ(Up.Bottom - 1, S.UpDownOverlap->Last);
        for (int Y = S.UpDownOverlap->First; Y <= S.UpDownOverlap->Last; ++Y)
            EXPECT_EQ(W.ControlAtPos(X, Y), W.btnDown) << "row " << Y;
        // The row just above the overlap must still hit the up button, which pins where the
        // overlap begins.
        EXPECT_EQ(W.ControlAtPos(X, S.UpDownOverlap->First - 1), W.btnUp);
    } else {
        // Without an overlap the up button must end at or above the down button's top.
        EXPECT_LE(Up.Bottom, Down.Top);
    }
}

} // namespace
