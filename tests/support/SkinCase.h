/*
 * A table of what each skin's window must look like, one row per skin, with the helpers that check
 * a built window against a row. SkinCase finds a row by name, and ThisSkin picks the row for the
 * skin the program was built for. ExpectTheSkinsHead and ExpectTheSkinsStack then compare a
 * window's caption, class, size and stacked controls with that row. TSkinWindow builds the one
 * shared window class from the layout the row names, so the same checks run for every skin. The
 * rows are built on the first call to SkinCases and last until the program ends.
 */
#pragma once

// What each program's skin must hold. Every skin test program is built for
// one skin (TestedSkin names it) and links only that skin's resources, as
// the program does; the tests read this table for the skin they carry. The
// window tests read the row of the skin their program links.

#include "TestedSkin.h"
#include "panel/fMainBlack.h"
#include "platform/widgets/Graphics.h"
#include "platform/widgets/LayoutParser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Google Test finds this overload by argument-dependent lookup. It prints a TRect that fails a
// comparison as its four edges, left, top, right and bottom, rather than as raw bytes.
inline void PrintTo(const TRect& R, std::ostream* Os)
{
    *Os << "(" << R.Left << ", " << R.Top << ", " << R.Right << ", " << R.Bottom << ")";
}

// One button of the skin: its control name, its place, its hint and the pictures it draws with.
// Face and Mask differ only for btnUp and btnDown, which have faces of their own over the large
// mask.
struct TSkinButton
{
    const char* Name;
    TRect Bounds;
    const char* Hint;
    // "large", "up", "down" or "small", and the mask's: "large" or "small".
    const char* Face;
    const char* Mask;
};

// A span of rows, First to Last, both included. In the black skin btnUp covers rows 87 to 136 (top
// 87, height 50) and btnDown starts at row 128, which gives {128, 136}. In the white skin btnUp
// ends at row 128 and btnDown starts at 129, so there is no overlap and the row holds none.
struct TRows
{
    int First;
    int Last;
};

// The size of a face picture in pixels, for example 100 by 50 for the black skin's large face, the
// same size as its large buttons.
struct TSkinFace
{
    int Width;
    int Height;
};

// One skin's expectations, in client pixels. The Bounds entries give left, top, width and height,
// as the whole-window entry Bounds(0, 0, ClientWidth, ClientHeight) in ExpectTheSkinsStack shows.
// The Rect entries give left, top, right and bottom.
struct TSkinCase
{
    // Matched against TestedSkin with strcmp in SkinCase.
    const char* Skin;
    // The resource name that TSkinWindow loads its layout from.
    const char* LayoutName;
    const char* WindowClass;
    const char* Caption;
    int ClientWidth;
    int ClientHeight;
    // Only the white row gives a place; the other two hold none.
    std::optional<TPoint> DesignedPlace;
    bool PresenceAtCreation;
    // Checked as the place of lblUser, the second control from the bottom.
    TRect UserLabel;
    int UserFontHeight;
    bool UserFontBold;
    const char* UserCaption;
    TRect LinkArea;
    // The first and the last row where the down button covers the up one.
    std::optional<TRows> UpDownOverlap;
    // In the layout's stacking order, lowest first. ExpectTheSkinsStack requires exactly this
    // order between lblUser and lblLink, which is why the rows list the same buttons in different
    // orders.
    std::vector<TSkinButton> Buttons;

    // The background picture and where the display goes into it.
    int BackgroundWidth;
    int BackgroundHeight;
    TPoint DisplayAt;

    // The window region: its byte count, bounding rectangle, and either all
    // of its rectangles or only those that must be among them.
    uint32_t RegionBytes;
    // The smallest rectangle that encloses the region. For black, Rect(16, 11, 627, 459) takes
    // left 16 and right 627 from the middle band Rect(16, 18, 627, 452), and top 11 and bottom 459
    // from the first and last rows.
    TRect RegionBounds;
    // True when RegionRects lists the region exactly. It is false for white, whose nine listed
    // rectangles only have to appear among the region's own.
    bool RegionGivenInFull;
    std::vector<TRect> RegionRects;

    TSkinFace LargeFace;
    TSkinFace SmallFace;
    // The bounds of the masks' shapes, their right and bottom edge included.
    TRect LargeMaskShape;
    TRect SmallMaskShape;
};

// A function-local static, initialised once on the first call and returned by reference, with one
// row each for black, white and compact.
inline const std::vector<TSkinCase>& SkinCases()
{
    static const std::vector<TSkinCase> Cases =
        {
            {
                .Skin = "black",
                .LayoutName = "TFMMAINBLACK",
                .WindowClass = "TfmMainBlack",
                .Caption = "Quillory Gadget Black",
                .ClientWidth = 638,
                .ClientHeight = 469,
                .DesignedPlace = std::nullopt,
                .PresenceAtCreation = false,
                .UserLabel = Bounds(144, 36, 377, 29),
                .UserFontHeight = -19,
                .UserFontBold = false,
                .UserCaption = "setup",
                .LinkArea = Bounds(488, 408, 121, 25),
                .UpDownOverlap = TRows{128, 136},
                .Buttons =
                    {
                        {"btnPower", Bounds(491, 287, 100, 50), "Power on/off", "large", "large"},
                        {"btnMax", Bounds(491, 210, 100, 50), "Fan max on/off", "large", "large"},
                        {"btnLights3", Bounds(38, 265, 43, 28), "Light on/off", "small", "small"},
                        {"btnLights2", Bounds(38, 226, 43, 28), "Light on/off", "small", "small"},
                        {"btnLights1", Bounds(38, 186, 43, 28), "Light on/off", "small", "small"},
                        {"btnLights0", Bounds(38, 145, 43, 28), "Light on/off", "small", "small"},
                        {"btnSetup", Bounds(37, 35, 43, 28), "Setup options", "small", "small"},
                        {"btnExit", Bounds(554, 34, 43, 28), "Minimize to tray", "small", "small"},
                        {"btnUp", Bounds(490, 87, 100, 50), "Increase setpoint by 0,5 degress",
                         "up", "large"},
                        {"btnDown", Bounds(490, 128, 100, 50), "Decrease setpoint by 0,5 degress",
                         "down", "large"},
                    },
                .BackgroundWidth = 642,
                .BackgroundHeight = 470,
                .DisplayAt = TPoint{82, 69},
                .RegionBytes = 240,
                .RegionBounds = Rect(16, 11, 627, 459),
                .RegionGivenInFull = true,
                .RegionRects =
                    {
                        Rect(23, 11, 620, 12),
                        Rect(21, 12, 622, 13),
                        Rect(20, 13, 623, 14),
                        Rect(19, 14, 624, 15),
                        Rect(18, 15, 625, 16),
                        Rect(17, 16, 626, 18),
                        Rect(16, 18, 627, 452),
                        Rect(17, 452, 626, 454),
                        Rect(18, 454, 625, 455),
                        Rect(19, 455, 624, 456),
                        Rect(20, 456, 623, 457),
                        Rect(21, 457, 622, 458),
                        Rect(23, 458, 620, 459),
                    },
                .LargeFace = {100, 50},
                .SmallFace = {43, 28},
                .LargeMaskShape = Rect(11, 7, 89, 42),
                .SmallMaskShape = Rect(4, 4, 38, 23),
            },
            {
                .Skin = "white",
                .LayoutName = "TFMMAINWHITE",
                .WindowClass = "TfmMainWhite",
                .Caption = "Quillory Gadget White",
                .ClientWidth = 643,
                .ClientHeight = 471,
                .DesignedPlace = TPoint{274, 163},
                .PresenceAtCreation = true,
                .UserLabel = Bounds(144, 36, 361, 21),
                .UserFontHeight = -19,
                .UserFontBold = false,
                .UserCaption = "lblUser",
                .LinkArea = Bounds(491, 414, 117, 17),
                .UpDownOverlap = std::nullopt,
                .Buttons =
                    {
                        {"btnMax", Bounds(502, 212, 78, 46), "Fan max on/off", "large", "large"},
                        {"btnPower", Bounds(502, 289, 78, 46), "Power on/off", "large", "large"},
                        {"btnDown", Bounds(502, 129, 78, 46), "Decrease setpoint by 0,5 degress",
                         "down", "large"},
                        {"btnUp", Bounds(502, 83, 78, 46), "Increase setpoint by 0,5 degress", "up",
                         "large"},
                        {"btnExit", Bounds(561, 35, 34, 26), "Minimize to tray", "small", "small"},
                        {"btnSetup", Bounds(45, 35, 34, 26), "Setup parameters", "small", "small"},
                        {"btnLights0", Bounds(43, 146, 34, 26), "Light on/off", "small", "small"},
                        {"btnLights1", Bounds(43, 186, 34, 26), "Light on/off", "small", "small"},
                        {"btnLights2", Bounds(43, 226, 34, 26), "Light on/off", "small", "small"},
                        {"btnLights3", Bounds(43, 266, 34, 26), "Light on/off", "small", "small"},
                    },
                .BackgroundWidth = 642,
                .BackgroundHeight = 470,
                .DisplayAt = TPoint{82, 69},
                .RegionBytes = 1440,
                .RegionBounds = Rect(8, 5, 637, 465),
                .RegionGivenInFull = false,
                .RegionRects =
                    {
                        Rect(191, 5, 402, 6),
                        Rect(179, 6, 437, 7),
                        Rect(155, 7, 501, 8),
                        Rect(138, 8, 516, 9),
                        Rect(110, 9, 568, 10),
                        Rect(8, 148, 636, 278),
                        Rect(8, 278, 637, 314),
                        Rect(112, 460, 524, 461),
                        Rect(525, 460, 526, 461),
                    },
                .LargeFace = {78, 46},
                .SmallFace = {34, 26},
                .LargeMaskShape = Rect(5, 6, 72, 39),
                .SmallMaskShape = Rect(3, 5, 28, 21),
            },
            {
                .Skin = "compact",
                .LayoutName = "TFMMAINSMALL",
                .WindowClass = "TfmMainSmall",
                .Caption = "Quillory Gadget Small",
                .ClientWidth = 353,
                .ClientHeight = 334,
                .DesignedPlace = std::nullopt,
                .PresenceAtCreation = false,
                .UserLabel = Bounds(104, 24, 145, 21),
                .UserFontHeight = -15,
                .UserFontBold = true,
                .UserCaption = "setup",
                .LinkArea = Bounds(104, 280, 105, 25),
                .UpDownOverlap = TRows{94, 104},
                .Buttons =
                    {
                        {"btnPower", Bounds(254, 223, 70, 50), "Power on/off", "large", "large"},
                        {"btnMax", Bounds(254, 161, 70, 50), "Fan max on/off", "large", "large"},
                        {"btnLights3", Bounds(20, 227, 43, 28), "Light on/off", "small", "small"},
                        {"btnLights2", Bounds(20, 191, 43, 28), "Light on/off", "small", "small"},
                        {"btnLights1", Bounds(20, 155, 43, 28), "Light on/off", "small", "small"},
                        {"btnLights0", Bounds(20, 119, 43, 28), "Light on/off", "small", "small"},
                        {"btnSetup", Bounds(20, 21, 43, 28), "Setup options", "small", "small"},
                        {"btnExit", Bounds(266, 20, 43, 28), "Minimize to tray", "small", "small"},
                        {"btnUp", Bounds(253, 55, 70, 50), "Increase setpoint by 0,5 degress", "up",
                         "large"},
                        {"btnDown", Bounds(253, 94, 70, 50), "Decrease setpoint by 0,5 degress",
                         "down", "large"},
                    },
                .BackgroundWidth = 350,
                .BackgroundHeight = 327,
                .DisplayAt = TPoint{64, 53},
                .RegionBytes = 272,
                .RegionBounds = Rect(12, 9, 340, 317),
                .RegionGivenInFull = true,
                .RegionRects =
                    {
                        Rect(18, 9, 333, 10),
                        Rect(17, 10, 335, 11),
                        Rect(15, 11, 336, 12),
                        Rect(14, 12, 337, 13),
                        Rect(14, 13, 338, 14),
                        Rect(13, 14, 339, 15),
                        Rect(12, 15, 339, 16),
                        Rect(12, 16, 340, 310),
                        Rect(12, 310, 339, 311),
                        Rect(13, 311, 339, 312),
                        Rect(14, 312, 338, 313),
                        Rect(14, 313, 337, 314),
                        Rect(15, 314, 336, 315),
                        Rect(17, 315, 335, 316),
                        Rect(18, 316, 333, 317),
                    },
                .LargeFace = {70, 50},
                .SmallFace = {43, 28},
                .LargeMaskShape = Rect(5, 7, 63, 42),
                .SmallMaskShape = Rect(4, 4, 38, 23),
            },
        };
    return Cases;
}

// The row of the skin named Skin.
inline const TSkinCase& SkinCase(const char* Skin)
{
    // A linear search; the first row whose name matches is returned.
    for (const TSkinCase& C : SkinCases())
        if (std::strcmp(C.Skin, Skin) == 0)
            return C;
    // With no match, ADD_FAILURE records a non-fatal failure and the test goes on. It gets this
    // value-initialised row, whose pointers are null and whose numbers are zero, so there is still
    // a reference to return.
    static const TSkinCase None{};
    ADD_FAILURE() << "no case for the skin " << Skin;
    return None;
}

// The window's head as the skin's layout gives it: its caption, the class
// other programs find it by, no border, and the size of its picture.
inline void ExpectTheSkinsHead(const TForm& W, const TSkinCase& S)
{
    EXPECT_EQ(W.Caption(), S.Caption);
    EXPECT_EQ(W.WindowClassName(), S.WindowClass);
    EXPECT_EQ(W.BorderStyle(), bsNone);
    EXPECT_EQ(W.Width(), S.ClientWidth);
    EXPECT_EQ(W.Height(), S.ClientHeight);
}

// The window's controls, lowest first, as the skin's layout stacks them: the
// background picture, the user label, the buttons in the table's order, the
// link; each with its place and hint.
inline void ExpectTheSkinsStack(const TForm& W, const TSkinCase& S)
{
    struct TExpected
    {
        const char* Name;
        TRect Bounds;
        const char* Hint;
    };
    // The two fixed entries have an empty hint; the buttons bring their hints from the table.
    std::vector<TExpected> Stack = {
        {"CoolForm1", Bounds(0, 0, S.ClientWidth, S.ClientHeight), ""},
        {"lblUser", S.UserLabel, ""},
    };
    for (const TSkinButton& B : S.Buttons)
        Stack.push_back({B.Name, B.Bounds, B.Hint});
    Stack.push_back({"lblLink", S.LinkArea, ""});
    // ASSERT_EQ returns from this function on a count mismatch, so the loop below never indexes
    // Stack past its end. With ten buttons per row the expected count is 13.
    ASSERT_EQ(W.ControlCount(), static_cast<int>(Stack.size()));
    for (int I = 0; I < W.ControlCount(); ++I) {
        const TExpected& E = Stack[static_cast<size_t>(I)];
        // Adds the expected control name to every failure reported in this iteration.
        SCOPED_TRACE(E.Name);
        EXPECT_EQ(W.Controls(I)->Name(), E.Name);
        EXPECT_EQ(W.Controls(I)->BoundsRect(), E.Bounds);
        EXPECT_EQ(W.Controls(I)->Hint(), E.Hint);
    }
}

// The row of the skin a skin test program carries.
inline const TSkinCase& ThisSkin()
{
    // Each program defines TestedSkin once, so it checks a single row; an unknown name fails
    // inside SkinCase.
    return SkinCase(TestedSkin);
}

// The window of the shared class, built from this skin's layout.
class TSkinWindow : public TfmMainBlack
{
public:
    // Every skin uses the class TfmMainBlack; only the layout resource named by the row's
    // LayoutName makes the windows differ.
    TSkinWindow() : TfmMainBlack(TLayout::LoadFromResource(ThisSkin().LayoutName)) {}
};
