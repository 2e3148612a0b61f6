// The display pictures of one skin, read back from the resources that its
// program carries: the names, sizes and alpha channels the windows load, and
// a layout that fits where the painters draw. Compiled once, and linked
// into one test program per skin, each carrying only that skin, as its
// program does.

#include "TestedSkin.h"

#include "platform/widgets/Graphics.h"

#include <QFont>
#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

const std::string_view Skin = TestedSkin;
const bool Compact = Skin == "compact";

struct TPictureSpec
{
    const char* Name;
    int Width;
    int Height;
    bool Alpha;
};

std::vector<TPictureSpec> ExpectedPictures()
{
    // Only the black program's backgrounds come without an alpha channel.
    const bool RgbBackground = Skin == "black";
    const int BackW = Compact ? 182 : 403, BackH = Compact ? 218 : 297;
    const int OverW = Compact ? 176 : 388, OverH = Compact ? 211 : 278;
    std::vector<TPictureSpec> Specs;
    for (const char* Name : {"BLIND", "BLIND_BLACK", "BLIND_GREEN", "BLIND_OLIVE", "BLIND_WOOD"})
        Specs.push_back({Name, BackW, BackH, !RgbBackground});
    Specs.push_back({"OFF", BackW, BackH, true});
    for (const char* Name :
         {"NOVARS", "FANCOOL", "FANHEAT", "FANOFF", "FANMAX", "VALVEOPEN", "VALVECLOSE"})
        Specs.push_back({Name, OverW, OverH, true});
    if (!Compact) {
        Specs.push_back({"PRESENCE", OverW, OverH, true});
        Specs.push_back({"BIOOFFSET", OverW, OverH, true});
    }
    Specs.push_back({"LIGHT", 36, 37, true});
    Specs.push_back({"LIGHTOFF", 36, 37, true});
    Specs.push_back({"FILL", 20, 20, true});
    Specs.push_back({"MARK", 20, 20, true});
    return Specs;
}

const char* const Backgrounds[] = {"BLIND", "BLIND_BLACK", "BLIND_GREEN", "BLIND_OLIVE",
                                   "BLIND_WOOD"};

// Where the overlays go on the display.
const int OverlayX = Compact ? 3 : 9;
const int OverlayY = Compact ? 3 : 13;

const TPNGObject& Picture(const std::string& Name)
{
    static std::map<std::string, std::unique_ptr<TPNGObject>> Cache;
    auto& Slot = Cache[Name];
    if (!Slot) {
        Slot = std::make_unique<TPNGObject>();
        Slot->LoadFromResourceName(Name);
    }
    return *Slot;
}

// A picture placed on the display.
struct TPlaced
{
    std::string Name;
    int X;
    int Y;

    uint8_t AlphaAt(int DisplayX, int DisplayY) const
    {
        return Picture(Name).Alpha(DisplayX - X, DisplayY - Y);
    }
};

TPlaced Overlay(const std::string& Name)
{
    return {Name, OverlayX, OverlayY};
}

// The layer's faint tracks and dials may lie under what the painters draw;
// anything stronger would compete with a value or a bar.
constexpr uint8_t Faint = 40;

// What the painters draw, in display pixels.
struct TArea
{
    std::string What;
    TRect Box;
};

TCanvas& Measure(int Size, bool Bold)
{
    static TBitmap Scratch(4, 4);
    TCanvas& C = Scratch.Canvas();
    C.Font.SetName("Arial");
    C.Font.SetSize(Size);
    C.Font.SetStyle(Bold ? fsBold : 0);
    return C;
}

int Width(int Size, bool Bold, const std::string& Text)
{
    return Measure(Size, Bold).TextWidth(Text);
}

int Height(int Size, bool Bold, const std::string& Text)
{
    return Measure(Size, Bold).TextHeight(Text);
}

// The painters write figures, signs and colons only, which stand on the
// baseline: a text's area is its cell down to the baseline, the face's
// ascent at the font's em, and the descent below stays empty.
int Ascent(int Size, bool Bold)
{
    QFont Face("Liberation Sans");
    Face.setBold(Bold);
    Face.setPixelSize(-Measure(Size, Bold).Font.Height());
    return static_cast<int>(std::lround(QFontMetricsF(Face).ascent()));
}

void AddText(std::vector<TArea>& Areas, const std::string& What, int Size, bool Bold, int Left,
             int Top, const std::string& Text)
{
    Areas.push_back({What, Bounds(Left, Top, Width(Size, Bold, Text), Ascent(Size, Bold))});
}

// A temperature: its integer part and point ending at X, its tenths digit
// from X, the digit's cell ending two pixels above the large one's.
void AddTenths(std::vector<TArea>& Areas, const std::string& What, int X, int Y, int DigitSize)
{
    const std::string I = "-88.";
    AddText(Areas, What, 22, true, X - Width(22, true, I), Y, I);
    const int Bottom = Y + Height(22, true, I) - 2;
    AddText(Areas, What + " tenths", DigitSize, true, X, Bottom - Height(DigitSize, true, "8"),
            "8");
}

void AddPercent(std::vector<TArea>& Areas, const std::string& What, int X, int Y)
{
    AddText(Areas, What, 22, true, X - Width(22, true, "100"), Y, "100");
    const int Bottom = Y + Height(22, true, "100") - 2;
    AddText(Areas, What + " %", 16, false, X, Bottom - Height(16, false, "%"), "%");
}

// A countdown or a time, its colon ending at Anchor.
void AddClockText(std::vector<TArea>& Areas, const std::string& What, int Size, int Anchor, int Top)
{
    AddText(Areas, What, Size, true, Anchor - Width(Size, true, "88:"), Top, "88:88");
}

std::vector<TArea> PainterAreas()
{
    std::vector<TArea> A;
    if (Compact) {
        AddTenths(A, "room temperature", 100, 62, 15);
        AddTenths(A, "set point", 162, 9, 15);
        AddTenths(A, "outdoor temperature", 100, 9, 15);
        AddClockText(A, "fan maximum countdown", 11, 110, 133);
        A.push_back({"thermometer bar", Rect(143, 72, 149, 173)});
        A.push_back({"fan speed boxes", Rect(63, 124, 83, 184)});
        A.push_back({"lights", Rect(10, 60, 46, 205)});
        return A;
    }
    AddTenths(A, "room temperature", 319, 73, 16);
    AddTenths(A, "set point", 319, 13, 16);
    AddTenths(A, "water temperature", 112, 13, 16);
    AddTenths(A, "outdoor temperature", 179, 13, 16);
    AddPercent(A, "humidity", 241, 13);
    AddPercent(A, "lightness", 171, 73);
    AddText(A, "bio offset", 16, true, 371 - Width(16, true, "+8."), 21, "+8.");
    AddText(A, "bio offset tenths", 16, true, 371, 21, "8");
    AddClockText(A, "presence countdown", 12, 71, 231);
    AddClockText(A, "fan maximum countdown", 12, 239, 231);
    AddClockText(A, "clock time", 12, 167, 231);
    A.push_back({"thermometer bar", Rect(364, 79, 372, 250)});
    A.push_back({"presence bar", Rect(64, 78, 74, 225)});
    A.push_back({"fan maximum bar", Rect(231, 78, 241, 225)});
    A.push_back({"working hours band", Rect(59, 264, 350, 271)});
    A.push_back({"now marker", Rect(49, 262, 359, 273)});
    A.push_back({"fan speed boxes", Rect(278, 167, 298, 227)});
    A.push_back({"lights", Rect(13, 74, 49, 231)});
    return A;
}

// The strongest alpha of a placed picture inside a display box.
uint8_t StrongestAlpha(const TPlaced& P, const TRect& Box)
{
    uint8_t Most = 0;
    for (int Y = Box.Top; Y < Box.Bottom; ++Y)
        for (int X = Box.Left; X < Box.Right; ++X)
            Most = std::max(Most, P.AlphaAt(X, Y));
    return Most;
}

double Luminance(TColor C)
{
    auto Channel = [](uint8_t V) {
        const double S = V / 255.0;
        return S <= 0.03928 ? S / 12.92 : std::pow((S + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * Channel(GetRValue(C)) + 0.7152 * Channel(GetGValue(C)) +
           0.0722 * Channel(GetBValue(C));
}

TColor MeanColour(const TPicture& P)
{
    double R = 0, G = 0, B = 0;
    const double N = static_cast<double>(P.Width()) * P.Height();
    for (int Y = 0; Y < P.Height(); ++Y)
        for (int X = 0; X < P.Width(); ++X) {
            const TColor C = P.Pixels(X, Y);
            R += GetRValue(C);
            G += GetGValue(C);
            B += GetBValue(C);
        }
    return RGB(static_cast<uint8_t>(R / N), static_cast<uint8_t>(G / N),
               static_cast<uint8_t>(B / N));
}

int ColourDistance(TColor A, TColor B)
{
    return std::abs(GetRValue(A) - GetRValue(B)) + std::abs(GetGValue(A) - GetGValue(B)) +
           std::abs(GetBValue(A) - GetBValue(B));
}

TEST(DisplayPictures, EachHasTheSizeAndAlphaItsWindowExpects)
{
    for (const TPictureSpec& S : ExpectedPictures()) {
        SCOPED_TRACE(S.Name);
        TPNGObject P;
        ASSERT_NO_THROW(P.LoadFromResourceName(S.Name));
        EXPECT_EQ(P.Width(), S.Width);
        EXPECT_EQ(P.Height(), S.Height);
        EXPECT_EQ(P.HasAlpha(), S.Alpha);
    }
}

TEST(DisplayPictures, CompactCarriesNoPresenceOrBioOffset)
{
    if (!Compact)
        GTEST_SKIP() << "only the compact program goes without them";
    for (const char* Name : {"PRESENCE", "BIOOFFSET"}) {
        SCOPED_TRACE(Name);
        TPNGObject P;
        EXPECT_THROW(P.LoadFromResourceName(Name), Exception);
    }
}

// The display takes a background's colour values and drops its alpha, so a
// transparent pixel would show whatever colour it happens to hold; and every
// value is written in white on it.
TEST(DisplayPictures, BackgroundsAreOpaqueDistinctAndDarkEnoughForWhiteText)
{
    std::vector<TColor> Means;
    for (const char* Name : Backgrounds) {
        SCOPED_TRACE(Name);
        const TPicture& P = Picture(Name);
        uint8_t LeastAlpha = 255;
        double Brightest = 0;
        // Texts go where the overlays go; a bezel round them may be light.
        const TRect Screen =
            Bounds(OverlayX, OverlayY, Picture("NOVARS").Width(), Picture("NOVARS").Height());
        for (int Y = 0; Y < P.Height(); ++Y)
            for (int X = 0; X < P.Width(); ++X) {
                LeastAlpha = std::min(LeastAlpha, P.Alpha(X, Y));
                if (Screen.Contains(X, Y))
                    Brightest = std::max(Brightest, Luminance(P.Pixels(X, Y)));
            }
        EXPECT_EQ(LeastAlpha, 255);
        // Contrast of white against the brightest pixel, 3:1 being the least
        // for text of this size.
        EXPECT_GE(1.05 / (Brightest + 0.05), 3.0);
        for (const TColor Other : Means)
            EXPECT_GT(ColourDistance(MeanColour(P), Other), 30);
        Means.push_back(MeanColour(P));
    }
}

TEST(DisplayPictures, OffCoverDimsAllOfTheDisplayAndShowsItsSymbol)
{
    const TPicture& Off = Picture("OFF");
    uint8_t Least = 255;
    for (int Y = 0; Y < Off.Height(); ++Y)
        for (int X = 0; X < Off.Width(); ++X)
            Least = std::min(Least, Off.Alpha(X, Y));
    EXPECT_GE(Least, 96) << "a part of the display would stay undimmed";
    EXPECT_LT(Off.Alpha(0, 0), 255) << "the display should show through";

    // The power symbol stands out of the veil somewhere around the middle.
    const TColor Veil = Off.Pixels(0, 0);
    int Strongest = 0;
    const int Cx = Off.Width() / 2, Cy = Off.Height() / 2, R = Off.Height() / 4;
    for (int Y = Cy - R; Y <= Cy + R; ++Y)
        for (int X = Cx - R; X <= Cx + R; ++X)
            Strongest = std::max(Strongest, ColourDistance(Off.Pixels(X, Y), Veil));
    EXPECT_GT(Strongest, 300);
}

// The fixed layer lies under every value, the overlays over the texts and
// bars drawn before them: neither may hide or crowd what a painter draws.
TEST(DisplayPictures, LayersLeaveThePaintersRoom)
{
    std::vector<TPlaced> Layers = {Overlay("NOVARS")};
    for (const TPictureSpec& S : ExpectedPictures())
        if (S.Width == Picture("NOVARS").Width() && std::string(S.Name) != "NOVARS")
            Layers.push_back(Overlay(S.Name));
    for (const TPlaced& L : Layers)
        for (const TArea& A : PainterAreas()) {
            // The fixed layer frames the fan speed steps; only their inside
            // is the painter's.
            if (L.Name == "NOVARS" && A.What == "fan speed boxes")
                continue;
            SCOPED_TRACE(L.Name + " over " + A.What);
            EXPECT_LE(StrongestAlpha(L, A.Box), Faint);
        }
    if (Compact)
        return;
    // The clock's hands sweep the ring from 5 to 30 pixels round (163, 189).
    for (const TPlaced& L : Layers) {
        SCOPED_TRACE(L.Name + " over the clock hands");
        uint8_t Most = 0;
        for (int Y = 189 - 31; Y <= 189 + 31; ++Y)
            for (int X = 163 - 31; X <= 163 + 31; ++X) {
                const double R = std::hypot(X - 163, Y - 189);
                if (R >= 5 && R <= 30)
                    Most = std::max(Most, L.AlphaAt(X, Y));
            }
        EXPECT_LE(Most, Faint);
    }
}

TEST(DisplayPictures, FanSpeedBoxesAreFramedWithRoomForTheirSteps)
{
    const int BoxX = Compact ? 63 : 278;
    const int Tops[] = {Compact ? 124 : 167, Compact ? 144 : 187, Compact ? 164 : 207};
    const TPlaced NoVars = Overlay("NOVARS");
    for (const int Top : Tops) {
        SCOPED_TRACE(Top);
        const TRect Inside = Rect(BoxX + 3, Top + 3, BoxX + 17, Top + 17);
        EXPECT_LE(StrongestAlpha(NoVars, Inside), Faint);
        EXPECT_GT(NoVars.AlphaAt(BoxX + 10, Top + 1), 128) << "top of the frame";
        EXPECT_GT(NoVars.AlphaAt(BoxX + 1, Top + 10), 128) << "left of the frame";
        EXPECT_GT(NoVars.AlphaAt(BoxX + 18, Top + 10), 128) << "right of the frame";
        // A step fills the box's inside, not its frame.
        const TPlaced Fill{"FILL", BoxX, Top};
        EXPECT_GT(Fill.AlphaAt(BoxX + 10, Top + 10), 200);
        EXPECT_LE(Fill.AlphaAt(BoxX + 1, Top + 10), Faint);
    }
}

// A mark falls on a filled step when the speed runs above the limit; it has
// to show there as well as on an empty box.
TEST(DisplayPictures, MarkShowsOverAFilledStep)
{
    TBitmap Box(20, 20, RGB(30, 90, 170));
    Box.Canvas().Draw(0, 0, Picture("FILL"));
    TBitmap Marked(20, 20, RGB(30, 90, 170));
    Marked.Canvas().Draw(0, 0, Picture("FILL"));
    Marked.Canvas().Draw(0, 0, Picture("MARK"));
    int Changed = 0;
    for (int Y = 0; Y < 20; ++Y)
        for (int X = 0; X < 20; ++X)
            if (ColourDistance(Box.Pixels(X, Y), Marked.Pixels(X, Y)) > 150)
                ++Changed;
    EXPECT_GE(Changed, 20);
}

// Pictures that are shown together must not run into one another; the
// alternatives of one state (the three modes, the two valve states) share
// their place.
TEST(DisplayPictures, PicturesShownTogetherKeepApart)
{
    std::vector<std::vector<TPlaced>> Groups = {
        {Overlay("NOVARS")},
        {Overlay("FANCOOL"), Overlay("FANHEAT"), Overlay("FANOFF")},
        {Overlay("VALVEOPEN"), Overlay("VALVECLOSE")},
        {Overlay("FANMAX")},
    };
    if (!Compact) {
        Groups.push_back({Overlay("PRESENCE")});
        Groups.push_back({Overlay("BIOOFFSET")});
    }
    for (int N = 0; N < 4; ++N) {
        const int X = Compact ? 10 : 13, Y = Compact ? 60 + 36 * N : 74 + 40 * N;
        Groups.push_back({{"LIGHT", X, Y}, {"LIGHTOFF", X, Y}});
    }
    const int Width = Picture(Backgrounds[0]).Width(), Height = Picture(Backgrounds[0]).Height();
    for (size_t I = 0; I < Groups.size(); ++I)
        for (size_t J = I + 1; J < Groups.size(); ++J)
            for (const TPlaced& A : Groups[I])
                for (const TPlaced& B : Groups[J]) {
                    SCOPED_TRACE(A.Name + " and " + B.Name);
                    int Clash = 0;
                    for (int Y = 0; Y < Height; ++Y)
                        for (int X = 0; X < Width; ++X)
                            if (A.AlphaAt(X, Y) > Faint && B.AlphaAt(X, Y) > Faint)
                                ++Clash;
                    EXPECT_EQ(Clash, 0);
                }
}

TEST(DisplayPictures, StatesLookDifferent)
{
    const std::pair<const char*, const char*> Pairs[] = {
        {"FANCOOL", "FANHEAT"},      {"FANHEAT", "FANOFF"}, {"FANCOOL", "FANOFF"},
        {"VALVEOPEN", "VALVECLOSE"}, {"LIGHT", "LIGHTOFF"}, {"FILL", "MARK"},
    };
    for (const auto& [A, B] : Pairs) {
        SCOPED_TRACE(std::string(A) + " and " + B);
        const TPicture& PA = Picture(A);
        const TPicture& PB = Picture(B);
        int Differ = 0;
        for (int Y = 0; Y < PA.Height(); ++Y)
            for (int X = 0; X < PA.Width(); ++X)
                if (std::abs(PA.Alpha(X, Y) - PB.Alpha(X, Y)) > 64 ||
                    (PA.Alpha(X, Y) > 64 && PB.Alpha(X, Y) > 64 &&
                     ColourDistance(PA.Pixels(X, Y), PB.Pixels(X, Y)) > 96))
                    ++Differ;
        EXPECT_GE(Differ, 20);
    }
}

// The thermometer's scale has to read what the bar shows: the bar's dash for
// a temperature lies on the row of that temperature's scale mark.
TEST(DisplayPictures, ThermometerScaleMarksTheBarsRows)
{
    struct TMark
    {
        int Tenths;
        int Row;
    };
    // One row per tenth of a degree, up from 13.4 degrees on row 249 in the
    // large display and from 16.4 degrees on row 172 in the compact one.
    const std::vector<TMark> Marks =
        Compact ? std::vector<TMark>{{180, 156}, {200, 136}, {220, 116}, {240, 96}, {260, 76}}
                : std::vector<TMark>{{150, 233}, {200, 183}, {250, 133}, {300, 83}};
    const int TickX = Compact ? 152 : 376;
    const TPlaced NoVars = Overlay("NOVARS");
    for (const TMark& M : Marks) {
        SCOPED_TRACE(M.Tenths);
        EXPECT_GT(NoVars.AlphaAt(TickX, M.Row), 128);
        EXPECT_LE(NoVars.AlphaAt(TickX, M.Row - 3), Faint);
        EXPECT_LE(NoVars.AlphaAt(TickX, M.Row + 3), Faint);
    }
}

TEST(DisplayPictures, HourScaleAndBarFramesMeetTheDayBarAndTheCountdowns)
{
    if (Compact)
        GTEST_SKIP() << "the compact display has no day bar and no countdown bars";
    const TPlaced NoVars = Overlay("NOVARS");
    // Band column of hour h: 59 + round(h / 24 * 290); 24 ends the bar.
    for (const auto& [Hour, Column] :
         {std::pair{0, 59}, {6, 131}, {12, 204}, {18, 277}, {24, 349}}) {
        SCOPED_TRACE(Hour);
        EXPECT_GT(NoVars.AlphaAt(Column, 274), 128);
        EXPECT_LE(NoVars.AlphaAt(Column - 3, 274), Faint);
        EXPECT_LE(NoVars.AlphaAt(Column + 3, 274), Faint);
    }
    // Each bar frame stands one clear pixel off its bar, all round.
    for (const auto& [Left, Right] : {std::pair{64, 73}, {231, 240}}) {
        SCOPED_TRACE(Left);
        for (const int Row : {80, 150, 222}) {
            EXPECT_GT(NoVars.AlphaAt(Left - 2, Row), 128);
            EXPECT_GT(NoVars.AlphaAt(Right + 2, Row), 128);
        }
        EXPECT_GT(NoVars.AlphaAt((Left + Right) / 2, 76), 128);
        EXPECT_GT(NoVars.AlphaAt((Left + Right) / 2, 226), 128);
    }
    // The dial's twelve o'clock mark, above the hands' reach of 30 pixels.
    EXPECT_GT(NoVars.AlphaAt(163, 189 - 34), 128);
}

} // namespace
