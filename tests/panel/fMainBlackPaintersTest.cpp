// The display painters on a display bitmap of their own, checked pixel by
// pixel: room values bound by hand, small pictures of one colour each in
// place of the skin's, and texts compared with the same texts written where
// they belong.

#include "panel/fMainBlack.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int DisplayWidth = 403;
constexpr int DisplayHeight = 297;

// A picture of one colour with an alpha channel; with a clear corner its
// top-left pixel lets what lies below show through.
std::unique_ptr<TPNGObject> Swatch(TColor Colour, bool ClearCorner = false)
{
    // A 4-by-4 opaque picture of the colour's red, green and blue parts. The tests read a pixel
    // such as (10,14), which lies inside a picture drawn at (9,13), and (13,17), which lies just
    // outside it.
    QImage Image(4, 4, QImage::Format_ARGB32);
    Image.fill(QColor(GetRValue(Colour), GetGValue(Colour), GetBValue(Colour), 255));
    // Only the mark swatch is built this way. The fan speed test reads a box's top-left corner to
    // tell a mark drawn over a fill, where the fill shows through, from a mark alone, where black
    // shows.
    if (ClearCorner)
        Image.setPixel(0, 0, qRgba(0, 0, 0, 0));
    auto Picture = std::make_unique<TPNGObject>();
    Picture->SetImage(Image);
    return Picture;
}

// One colour for each picture, so that a pixel tells which one was drawn.
constexpr TColor PresenceColour = RGB(10, 200, 10);
constexpr TColor BioColour = RGB(20, 20, 200);
constexpr TColor CoolColour = RGB(0, 200, 200);
constexpr TColor HeatColour = RGB(200, 60, 0);
constexpr TColor OffColour = RGB(90, 90, 90);
constexpr TColor FanMaxColour = RGB(200, 0, 200);
constexpr TColor LightColour = RGB(250, 250, 0);
constexpr TColor LightOffColour = RGB(60, 60, 0);
constexpr TColor ValveOpenColour = RGB(0, 120, 250);
constexpr TColor ValveCloseColour = RGB(120, 0, 60);
constexpr TColor MarkColour = RGB(250, 0, 0);
constexpr TColor FillColour = RGB(0, 250, 0);

// Text in Arial of a nominal size at 96 pixels per inch.
TFont ReferenceFont(int Size, TFontStyles Style)
{
    // No pixels-per-inch is set here, so the font keeps its default; the font tests show a size at
    // 96 is kept as it is. White text is drawn over the black blank, as on the display.
    TFont F;
    F.SetName("Arial");
    F.SetSize(Size);
    F.SetStyle(Style);
    F.SetColor(clWhite);
    return F;
}

// Measures on a throwaway 1-by-1 bitmap so that measuring leaves the expected image untouched. The
// width is what right-aligned texts are shifted by.
int WidthOf(const std::string& Text, int Size, TFontStyles Style)
{
    TBitmap Probe(1, 1);
    Probe.Canvas().Font = ReferenceFont(Size, Style);
    return Probe.Canvas().TextWidth(Text);
}

// A clear brush changes only the glyph pixels and leaves the black background, matching the brush
// that Reset gives the display's canvas.
void TextAt(TBitmap& B, int X, int Y, const std::string& Text, int Size, TFontStyles Style)
{
    TCanvas& Cv = B.Canvas();
    Cv.Font = ReferenceFont(Size, Style);
    Cv.Brush.Style = bsClear;
    Cv.TextOut(X, Y, Text);
}

void TextEndingAt(TBitmap& B, int X, int Y, const std::string& Text, int Size, TFontStyles Style)
{
    // Starts the text at X minus its measured width, so its last pixel column comes just before X.
    // For example, "22." in 22 bold ending at 319 starts at 319 minus that width.
    TextAt(B, X - WidthOf(Text, Size, Style), Y, Text, Size, Style);
}

// A tenths text as the display shows it: integer part and point in 22 bold
// ending at X, the digit in 16 bold from X, 7 rows lower (ems of 29 and 21
// pixels, cells of 32 and 23, the digit's bottom 2 above the large one's).
void TenthsAt(TBitmap& B, int X, int Y, const std::string& Integer, const std::string& Digit)
{
    TextEndingAt(B, X, Y, Integer, 22, fsBold);
    // The 7 comes from the cells: 32 minus 23 puts both bottoms level, and 2 more lifts the digit.
    // The DrawTenths check uses the same sum with a 22-pixel cell: 62 + 32 - 22 - 2.
    TextAt(B, X, Y + 7, Digit, 16, fsBold);
}

TBitmap Blank()
{
    // The base of every expected image: black and of the display's size, so it compares pixel for
    // pixel with the display.
    return TBitmap(DisplayWidth, DisplayHeight, clBlack);
}

void ExpectSameImage(const TBitmap& Actual, const TBitmap& Expected)
{
    // Sizes are asserted first so that the pixel loop below never reads outside the expected
    // bitmap.
    ASSERT_EQ(Actual.Width(), Expected.Width());
    ASSERT_EQ(Actual.Height(), Expected.Height());
    // Every differing pixel is counted, but only the first one's coordinates are kept. The
    // post-increment lets the assignment happen only while the count was still 0.
    int Differ = 0;
    std::string First;
    for (int Y = 0; Y < Actual.Height(); ++Y)
        for (int X = 0; X < Actual.Width(); ++X)
            if (Actual.Pixels(X, Y) != Expected.Pixels(X, Y) && Differ++ == 0)
                First = std::to_string(X) + "," + std::to_string(Y);
    EXPECT_EQ(Differ, 0) << "pixels differ, the first at " << First;
}

// The bounding box of the pixels in Area that are not black; empty when
// there are none.
TRect InkIn(const TBitmap& B, const TRect& Area)
{
    // Starts inverted, with left at the right edge and top at the bottom. The first non-black
    // pixel collapses it to a 1-by-1 box, and Right and Bottom stay exclusive through the + 1.
    // With no ink it stays inverted, and the tests compare the default TRect or check IsEmpty.
    TRect R{Area.Right, Area.Bottom, Area.Left, Area.Top};
    for (int Y = Area.Top; Y < Area.Bottom; ++Y)
        for (int X = Area.Left; X < Area.Right; ++X)
            if (B.Pixels(X, Y) != clBlack) {
                R.Left = std::min(R.Left, X);
                R.Top = std::min(R.Top, Y);
                R.Right = std::max(R.Right, X + 1);
                R.Bottom = std::max(R.Bottom, Y + 1);
            }
    return R.IsEmpty() ? TRect{} : R;
}

TRect Whole()
{
    // The whole display, used to assert that a painter drew nothing anywhere.
    return Rect(0, 0, DisplayWidth, DisplayHeight);
}

// The rows from Top to Bottom (exclusive) on which column X is white.
std::vector<int> WhiteRows(const TBitmap& B, int X, int Top, int Bottom)
{
    // Only exact white counts, so coloured picture pixels are ignored. Bars drawn as one-pixel
    // lines on every second row give lists such as EverySecondRow builds.
    std::vector<int> Rows;
    for (int Y = Top; Y < Bottom; ++Y)
        if (B.Pixels(X, Y) == clWhite)
            Rows.push_back(Y);
    return Rows;
}

// Every second row from First to Last.
std::vector<int> EverySecondRow(int First, int Last)
{
    std::vector<int> Rows;
    // Last is included only when it has the same parity as First; (247, 249) gives 247 and 249.
    for (int Y = First; Y <= Last; Y += 2)
        Rows.push_back(Y);
    return Rows;
}

double DistanceToSegment(double X, double Y, TPoint P, TPoint Q)
{
    // Projects the point onto PQ and clamps the projection to the segment, so beyond an end the
    // distance is to that end. With P (0,0) and Q (0,10), the point (3,-4) clamps T to 0 and gives
    // hypot(3,-4) = 5.
    const double Dx = Q.X - P.X, Dy = Q.Y - P.Y;
    const double T = std::clamp(((X - P.X) * Dx + (Y - P.Y) * Dy) / (Dx * Dx + Dy * Dy), 0.0, 1.0);
    return std::hypot(X - (P.X + T * Dx), Y - (P.Y + T * Dy));
}

// The two ends of a clock hand in display pixels, as the clock cases give them.
struct TSegment
{
    TPoint From;
    TPoint To;
};

// A main window that was built but not started: its room table with every
// entry unbound, pictures of one colour each, and a display bitmap with the
// canvas defaults the refresh gives it.
class Painters : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both lists exist before RegisterGadgetVars, which fills the gadget table that Bind later
        // reads by position. Bound variables are kept in AllocationVars.
        W = std::make_unique<TfmMainBlack>();
        W->AllocationVars = std::make_unique<TTavixVarList>();
        W->GadgetVars = std::make_unique<TGadgetVarList>();
        W->RegisterGadgetVars();
        // Each picture is replaced by a swatch of its own colour, so reading one pixel tells which
        // picture a painter drew, or that it drew none.
        W->picPresence = Swatch(PresenceColour);
        W->picBioOffset = Swatch(BioColour);
        W->picFanCool = Swatch(CoolColour);
        W->picFanHeat = Swatch(HeatColour);
        W->picFanOff = Swatch(OffColour);
        W->picFanMax = Swatch(FanMaxColour);
        W->picLight = Swatch(LightColour);
        W->picLightOff = Swatch(LightOffColour);
        W->picValveOpen = Swatch(ValveOpenColour);
        W->picValveClose = Swatch(ValveCloseColour);
        W->picMark = Swatch(MarkColour, true);
        W->picFill = Swatch(FillColour);
        // Reset comes last so the display is ready for the first painter call.
        Reset();
    }

    // A black display as the refresh hands it to the painters.
    void Reset()
    {
        // Each Reset resizes to black, so every case of a loop starts from an empty display. It
        // also sets a white one-pixel pen, white font and clear brush, the canvas state the
        // painters receive.
        Display.SetSize(DisplayWidth, DisplayHeight, clBlack);
        TCanvas& Cv = Display.Canvas();
        Cv.Pen.Color = clWhite;
        Cv.Pen.Width = 1;
        Cv.Font.SetColor(clWhite);
        Cv.Brush.Style = bsClear;
    }

    // Binds the entry at Position to a controller variable of its own that
    // holds Value.
    void Bind(int Position, const TVariant& Value)
    {
        // Positions are the gv constants; the assert stops the test when a position has no entry.
        TGadgetVar* G = W->GadgetVars->Items(Position);
        ASSERT_NE(G, nullptr);
        // Each position gets its own address, 0x100 + 4 × Position; position 3 gives 0x10C. The
        // variable carries Value as given, even a real, NaN or an out-of-range number, which is
        // how the tests feed values of every kind.
        auto Var = std::make_unique<TTavixVar>(G->Name, 0x100 + 4 * Position, 4, 1, 0, scopeGlobal,
                                               typeLong, "", Value);
        // Bind takes the raw pointer before the unique_ptr is moved away, since after the move
        // Var.get() would be null. AllocationVars then owns the variable for the rest of the test.
        G->Bind(Var.get());
        W->AllocationVars->Add(std::move(Var));
    }
    // Shorthand for whole-number values.
    void Bind(int Position, int32_t Value) { Bind(Position, TVariant(Value)); }
    // Binding nullptr leaves the entry unbound, which is the "unbound" case of the tests.
    void Unbind(int Position) { W->GadgetVars->Items(Position)->Bind(nullptr); }
    // Bindings pile up across a loop, so cases that need some entries unbound clear them all
    // first. This also drops the earlier bindings of gvDaymin and other entries from the previous
    // case.
    void UnbindAll()
    {
        for (int P = 0; P < W->GadgetVars->Count(); ++P)
            Unbind(P);
    }

    // Every painter draws on the same canvas in this fixed order, so a later painter covers an
    // earlier one where they share pixels, such as the valve over the mode symbol.
    void PaintAll()
    {
        TCanvas& Cv = Display.Canvas();
        W->DrawClock(Cv);
        W->DrawTemperatures(Cv);
        W->DrawDayBar(Cv);
        W->DrawPresence(Cv);
        W->DrawBioOffset(Cv);
        W->DrawHvacMode(Cv);
        W->DrawFanMaxTimer(Cv);
        W->DrawLights(Cv);
        W->DrawValve(Cv);
        W->DrawFanSpeed(Cv);
    }

    // Reads the live display, not an expected image.
    TColor At(int X, int Y) const { return Display.Pixels(X, Y); }

    std::unique_ptr<TfmMainBlack> W;
    TBitmap Display;
};

// ---- Fonts --------------------------------------------------------------------

TEST(NormalizeFontSizeTest, KeepsThePixelHeightOfTheNominalSizeAt96PixelsPerInch)
{
    // Expected is Size × 96 / PixelsPerInch, rounded half to even. 22 at 120 gives 17.6, so 18; 16
    // gives 12.8, so 13. 50 at 128 gives 37.5, so 38, and 77 at 192 gives 38.5, also 38.
    struct Case
    {
        int Size;
        int PixelsPerInch;
        int Expected;
    } Cases[] = {
        {15, 96, 15},  {22, 96, 22},  {15, 120, 12}, {22, 120, 18},
        {16, 120, 13}, {12, 120, 10}, {50, 128, 38}, // 37.5 goes to the even neighbour
        {77, 192, 38},                               // and so does 38.5
        {12, 144, 8},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Size << " pt at " << C.PixelsPerInch);
        TFont F;
        F.SetPixelsPerInch(C.PixelsPerInch);
        F.SetSize(C.Size);
        NormalizeFontSize(F);
        EXPECT_EQ(F.Size(), C.Expected);
        // Only the size changes; the font's pixels-per-inch stays as it was.
        EXPECT_EQ(F.PixelsPerInch(), C.PixelsPerInch);
    }
}

TEST(NormalizeFontSizeTest, FifteenPointsAt120PixelsPerInchGetTheCellOf15At96)
{
    // -20 is the negative height of a 20-pixel em. 15 at 96 gives 15 × 96 / 72 = 20, and 15 at 120
    // becomes 12, which gives 12 × 120 / 72 = 20.
    TFont At96, At120;
    At96.SetSize(15);
    At120.SetPixelsPerInch(120);
    At120.SetSize(15);
    NormalizeFontSize(At96);
    NormalizeFontSize(At120);
    EXPECT_EQ(At96.Height(), -20);
    EXPECT_EQ(At120.Height(), -20);
}

TEST(SetDisplayFontTest, ChoosesArialNormalisedThenTheStyle)
{
    // The canvas is set to Tahoma italic at 120 pixels per inch. After the call the name is Arial,
    // 22 becomes 18, and the style is replaced rather than added to: italic is gone and only bold
    // remains. The second call with style 0 clears bold.
    TBitmap B(1, 1);
    TCanvas& Cv = B.Canvas();
    Cv.Font.SetName("Tahoma");
    Cv.Font.SetStyle(fsItalic);
    Cv.Font.SetPixelsPerInch(120);
    SetDisplayFont(Cv, 22, fsBold);
    EXPECT_EQ(Cv.Font.Name(), "Arial");
    EXPECT_EQ(Cv.Font.Size(), 18);
    EXPECT_EQ(Cv.Font.Style(), fsBold);
    SetDisplayFont(Cv, 16, 0);
    EXPECT_EQ(Cv.Font.Size(), 13);
    EXPECT_EQ(Cv.Font.Style(), 0);
}

// ---- Tenths, percentages, thermometer ------------------------------------------

TEST_F(Painters, TenthsTextsEndAtTheirEdgeWithTheDigitBesideIt)
{
    // Values are tenths. The integer part keeps the sign even when it is zero (-5 gives "-0." and
    // "5"), and the digit is the remainder without a sign. The smallest int32 gives "-214748364."
    // and "8", so the split must not overflow on negation.
    struct Case
    {
        int32_t Value;
        const char* Integer;
        const char* Digit;
    } Cases[] = {
        {225, "22.", "5"},   {-5, "-0.", "5"},
        {-15, "-1.", "5"},   {0, "0.", "0"},
        {-9, "-0.", "9"},    {-10, "-1.", "0"},
        {1234, "123.", "4"}, {std::numeric_limits<int32_t>::min(), "-214748364.", "8"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Value);
        Reset();
        Bind(gvSetpoint, C.Value);
        W->DrawTemperatures(Display.Canvas());
        TBitmap Expected = Blank();
        // The setpoint is written ending at 319 on row 13.
        TenthsAt(Expected, 319, 13, C.Integer, C.Digit);
        ExpectSameImage(Display, Expected);
    }
}

TEST_F(Painters, TheTenthsDigitStandsRightOfTheEdgeOnTheIntegerPartsLine)
{
    Bind(gvRoomTemperature, 225);
    W->DrawTemperatures(Display.Canvas());
    // The areas split at the edge, 319: the integer part is sought to its left and the digit to
    // its right.
    const TRect Integer = InkIn(Display, Rect(200, 60, 319, 110));
    const TRect Digit = InkIn(Display, Rect(319, 60, 360, 110));
    ASSERT_FALSE(Integer.IsEmpty());
    ASSERT_FALSE(Digit.IsEmpty());
    // The integer's ink ends at most 4 pixels short of the edge, allowing for the glyph's side
    // bearing.
    EXPECT_LE(Integer.Right, 319);
    EXPECT_GE(Integer.Right, 315);
    EXPECT_LE(Digit.Left, 321);
    // The small digit is lower than the large figures and shares their
    // baseline.
    EXPECT_GT(Digit.Top, Integer.Top + 3);
    EXPECT_NEAR(Digit.Bottom, Integer.Bottom, 1);
    EXPECT_LT(Digit.Height(), Integer.Height());
}

TEST_F(Painters, EachTemperatureHasItsPlace)
{
    // 10 is 1.0 degrees. The thermometer test shows that 133 and below draw no lines, so only
    // texts are painted and the whole display can be compared.
    Bind(gvRoomTemperature, 10); // below the thermometer's scale
    Bind(gvSetpoint, 215);
    Bind(gvWaterTemperature, 452);
    Bind(gvOutdoorTemperature, -37);
    W->DrawTemperatures(Display.Canvas());
    TBitmap Expected = Blank();
    // Room ends at 319 on row 73, setpoint at 319 on row 13, water at 112 and outdoor at 179 on
    // row 13. -37 gives "-3." and "7".
    TenthsAt(Expected, 319, 73, "1.", "0");
    TenthsAt(Expected, 319, 13, "21.", "5");
    TenthsAt(Expected, 112, 13, "45.", "2");
    TenthsAt(Expected, 179, 13, "-3.", "7");
    ExpectSameImage(Display, Expected);
}

TEST_F(Painters, HumidityAndLightnessEndAtTheirEdgeWithThePercentSign)
{
    Bind(gvOutdoorHumidity, 55);
    // 70.5 halves to the even 70. Humidity ends at 241 on row 13 and lightness at 171 on row 73.
    // Each percent sign is 16 regular from the edge, 7 rows lower.
    Bind(gvOutdoorLightness, TVariant(70.5)); // a real one, halves to even
    W->DrawTemperatures(Display.Canvas());
    TBitmap Expected = Blank();
    TextEndingAt(Expected, 241, 13, "55", 22, fsBold);
    TextAt(Expected, 241, 20, "%", 16, 0);
    TextEndingAt(Expected, 171, 73, "70", 22, fsBold);
    TextAt(Expected, 171, 80, "%", 16, 0);
    ExpectSameImage(Display, Expected);
}

TEST_F(Painters, ThermometerDrawsEverySecondRowUpToTheTemperature)
{
    struct Case
    {
        // Lines fall on every second row up from 249, the top one at 249 - 2 × floor((Value - 134)
        // / 2). 135 still gives only 249, and 225 gives 249 - 90 = 159. From 304 on the top stays
        // at 79.
        int32_t Value;
        std::vector<int> Rows;
    } Cases[] = {
        {-5, {}},
        {133, {}},
        {134, {249}},
        {135, {249}},
        {136, EverySecondRow(247, 249)},
        {225, EverySecondRow(159, 249)},
        {304, EverySecondRow(79, 249)},
        {305, EverySecondRow(79, 249)},
        {std::numeric_limits<int32_t>::max(), EverySecondRow(79, 249)},
        {std::numeric_limits<int32_t>::min(), {}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Value);
        Reset();
        Bind(gvRoomTemperature, C.Value);
        W->DrawTemperatures(Display.Canvas());
        // The thermometer is columns 364 to 371; the two checks below require no ink elsewhere
        // from column 340 rightwards.
        for (int X = 364; X < 372; ++X)
            ASSERT_EQ(WhiteRows(Display, X, 0, DisplayHeight), C.Rows) << "column " << X;
        EXPECT_TRUE(InkIn(Display, Rect(340, 0, 364, DisplayHeight)).IsEmpty());
        EXPECT_TRUE(InkIn(Display, Rect(372, 0, DisplayWidth, DisplayHeight)).IsEmpty());
    }
    Reset();
    Bind(gvRoomTemperature, 225);
    W->DrawTemperatures(Display.Canvas());
    // From 159 to 249 in steps of 2: (249 - 159) / 2 + 1 = 46 lines.
    EXPECT_EQ(WhiteRows(Display, 364, 0, DisplayHeight).size(), 46u);
}

// ---- Day bar and marker ---------------------------------------------------------

TEST_F(Painters, MarkerIsASolidTriangleWithItsTipLeftOfA)
{
    // A is 100 and B is 50. Row 50 is the single pixel 99, the tip left of A. From there the rows
    // widen by one on each side up to 90 to 108, which the rows for i of 9 and 10 share, so the
    // box is (90, 40, 109, 51).
    DrawMarker(100, 50, Display.Canvas());
    TBitmap Expected = Blank();
    // Row B - i spans A - i - 1 to A + i - 1; the two top rows are equal.
    for (int I = 0; I <= 10; ++I) {
        const int Left = 100 - std::min(I, 9) - 1, Right = 100 + std::min(I, 9) - 1;
        for (int X = Left; X <= Right; ++X)
            Expected.SetPixel(X, 50 - I, clWhite);
    }
    ExpectSameImage(Display, Expected);
    EXPECT_EQ(At(99, 50), clWhite);
    EXPECT_EQ(At(100, 50), clBlack);
    EXPECT_EQ(InkIn(Display, Whole()), Rect(90, 40, 109, 51));
}

// The tip's column is 58 + Daymin × 290 / 1440, rounded half to even. 720 gives 58 + 145 = 203,
// and 1439 gives 289.8, so 348. 1440 counts as 0. Values outside 0 to 1440, and 4e9 with no 32-bit
// form, draw nothing.
TEST_F(Painters, NowMarkerStandsAtTheTimeOfDay)
{
    struct Case
    {
        TVariant Daymin;
        std::optional<int> Tip; // the tip's column on row 272
    } Cases[] = {
        {TVariant(static_cast<int32_t>(0)), 58},
        {TVariant(static_cast<int32_t>(1440)), 58}, // midnight at the end is the start
        {TVariant(static_cast<int32_t>(720)), 203},
        {TVariant(static_cast<int32_t>(360)), 130}, // 72.5 columns go to the even 72
        {TVariant(static_cast<int32_t>(1439)), 348},
        {TVariant(static_cast<int32_t>(1441)), std::nullopt},
        {TVariant(static_cast<int32_t>(-1)), std::nullopt},
        {TVariant(4e9), std::nullopt},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Daymin.ToString());
        Reset();
        Bind(gvDaymin, C.Daymin);
        W->DrawDayBar(Display.Canvas());
        if (!C.Tip) {
            EXPECT_TRUE(InkIn(Display, Whole()).IsEmpty());
            continue;
        }
        // The ink spans tip - 9 to tip + 9 and rows 262 to 272, the triangle that DrawMarker draws
        // at tip + 1 and 272.
        EXPECT_EQ(InkIn(Display, Whole()), Rect(*C.Tip - 9, 262, *C.Tip + 10, 273));
        EXPECT_EQ(At(*C.Tip, 272), clWhite);
        EXPECT_EQ(At(*C.Tip + 1, 272), clBlack);
    }
}

// A minute m lies at 50 + m × 290 / 1440, rounded half to even. 480 gives 146.67, so 147; 1020
// gives 255.4, so 255. 1320 gives 315.8, so 316; 360 gives 122.5, so 122. Begin equal to end
// covers the whole bar, and end before begin wraps through midnight.
TEST_F(Painters, WorkingHoursBandMarksEverySecondColumnOfItsSpan)
{
    // Band columns in bar coordinates (50 to 340); drawn at x + 9.
    const auto Even = [](int From, int To) {
        std::vector<int> Xs;
        for (int X = From; X <= To; ++X)
            if (X % 2 == 0)
                Xs.push_back(X);
        return Xs;
    };
    const auto Join = [](std::vector<int> A, const std::vector<int>& B) {
        A.insert(A.end(), B.begin(), B.end());
        return A;
    };
    struct Case
    {
        const char* Name;
        int32_t Begin;
        int32_t End;
        std::vector<int> Columns;
    } Cases[] = {
        {"08:00 to 17:00", 480, 1020, Even(147, 255)},
        {"22:00 to 06:00 passes midnight", 1320, 360, Join(Even(316, 340), Even(50, 122))},
        {"begin equal to end marks the whole day", 480, 480, Even(50, 340)},
        {"0 to 1440 fall on one pixel", 0, 1440, Even(50, 340)},
        {"a minute apart on one pixel", 600, 601, Even(50, 340)},
        {"end before begin", 1020, 480, Join(Even(255, 340), Even(50, 147))},
        {"begin out of the day", -1, 600, {}},
        {"end out of the day", 600, 1441, {}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Reset();
        // 1441 is outside the day: the bar's daymin is bound but draws no marker.
        Bind(gvDaymin, 1441); // bound, but no marker that could hide the band
        Bind(gvWorkBeg, C.Begin);
        Bind(gvWorkEnd, C.End);
        W->DrawDayBar(Display.Canvas());
        TBitmap Expected = Blank();
        for (int X : C.Columns)
            for (int Y = 264; Y <= 270; ++Y)
                Expected.SetPixel(X + 9, Y, clWhite);
        ExpectSameImage(Display, Expected);
    }
}

// First daymin is unbound, then daymin is -1 with work_end unbound; both draw nothing. Once
// work_end is bound again, the even columns 148 to 254 plus 9 give ink from 157 to 263 on rows 264
// to 270.
TEST_F(Painters, DayBarNeedsDayminBoundAndBothWorkingHours)
{
    Bind(gvWorkBeg, 480);
    Bind(gvWorkEnd, 1020);
    W->DrawDayBar(Display.Canvas());
    EXPECT_TRUE(InkIn(Display, Whole()).IsEmpty()) << "daymin unbound";

    Bind(gvDaymin, -1);
    Unbind(gvWorkEnd);
    W->DrawDayBar(Display.Canvas());
    EXPECT_TRUE(InkIn(Display, Whole()).IsEmpty()) << "work_end unbound";

    Bind(gvWorkEnd, 1020);
    W->DrawDayBar(Display.Canvas());
    EXPECT_EQ(InkIn(Display, Whole()), Rect(157, 264, 264, 271));
}

TEST_F(Painters, MarkerAndBandTogether)
{
    Bind(gvDaymin, 720);
    Bind(gvWorkBeg, 480);
    Bind(gvWorkEnd, 1020);
    W->DrawDayBar(Display.Canvas());
    TBitmap Expected = Blank();
    // The expected canvas gets the same white pen that Reset gives the display, so the marker
    // comes out in the same colour.
    Expected.Canvas().Pen.Color = clWhite;
    // 720 puts the tip at 203, so the marker is drawn with A at 204, one right of the tip.
    DrawMarker(204, 272, Expected.Canvas());
    for (int X = 148; X <= 254; X += 2)
        for (int Y = 264; Y <= 270; ++Y)
            Expected.SetPixel(X + 9, Y, clWhite);
    ExpectSameImage(Display, Expected);
}

// ---- Countdowns -------------------------------------------------------------

TEST_F(Painters, PresenceCountdownBarShrinksFromTheTopAsTimeRunsOut)
{
    // Lines fall on every second row from the top down to 224; a full bar starts at 78, which is
    // 74 lines. The top moves down by the elapsed share of 148 rows, rounded half to even. 450 of
    // 900 gives 74, so 152. 1 of 296 gives 0.5, so 0, and 3 of 296 gives 1.5, so 2. The int32
    // maximum case must not overflow.
    struct Case
    {
        int32_t Preset;
        int32_t Elapsed;
        std::vector<int> Rows;
    } Cases[] = {
        {900, 450, EverySecondRow(152, 224)}, // from Y0 139: 37 lines
        {900, 0, EverySecondRow(78, 224)},    // the full 74 lines
        {900, -60, EverySecondRow(78, 224)},
        {900, 899, {}},
        {900, 900, {}},
        {900, 5000, {}},
        {296, 1, EverySecondRow(78, 224)}, // half a row rounds to even 0
        {296, 3, EverySecondRow(80, 224)}, // a row and a half rounds to 2
        {148, 146, {224}},                 // the last line
        {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max() - 1, {}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Elapsed << " of " << C.Preset);
        Reset();
        Bind(gvPresenceTime, C.Preset);
        Bind(gvPresenceElapsed, C.Elapsed);
        W->DrawPresence(Display.Canvas());
        // The bar is columns 64 to 73, checked above row 230 where the countdown text starts.
        for (int X = 64; X < 74; ++X)
            ASSERT_EQ(WhiteRows(Display, X, 0, 230), C.Rows) << "column " << X;
        EXPECT_TRUE(InkIn(Display, Rect(0, 0, 64, 230)).IsEmpty());
        EXPECT_TRUE(InkIn(Display, Rect(74, 0, DisplayWidth, 230)).IsEmpty());
    }
}

// The remaining seconds are preset minus elapsed, written with the minutes and colon ending at 71
// on row 231 in 12 bold. 930 of 900 is 30 over and shows "0:30"; a minute or more over shows
// "0:00". The int32 maximum minus the minimum is 4294967295 seconds, which is 71582788 minutes and
// 15 seconds, so the sum needs more than 32 bits.
TEST_F(Painters, CountdownTextPutsTheColonAtTheAnchor)
{
    struct Case
    {
        int32_t Preset;
        int32_t Elapsed;
        const char* Minutes;
        const char* Seconds;
    } Cases[] = {
        {900, 450, "7:", "30"},
        {900, 0, "15:", "00"},
        {900, 895, "0:", "05"},
        {900, 900, "0:", "00"},
        {900, 930, "0:", "30"}, // under a minute over: the seconds over
        {900, 960, "0:", "00"}, // a minute or more over: over, 0:00
        {900, 1000, "0:", "00"},
        {900, 4500, "0:", "00"}, // an hour over
        {60, -1000000, "16667:", "40"},
        {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(),
         "71582788:", "15"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Elapsed << " of " << C.Preset);
        Reset();
        Bind(gvPresenceTime, C.Preset);
        Bind(gvPresenceElapsed, C.Elapsed);
        W->DrawPresence(Display.Canvas());
        TBitmap Expected = Blank();
        // The bar is checked on its own; take it over as it stands.
        for (int Y = 0; Y < 230; ++Y)
            for (int X = 64; X < 74; ++X)
                Expected.SetPixel(X, Y, At(X, Y));
        TextAt(Expected, 71 - WidthOf(C.Minutes, 12, fsBold), 231,
               std::string(C.Minutes) + C.Seconds, 12, fsBold);
        ExpectSameImage(Display, Expected);
    }
}

TEST_F(Painters, CountdownTextIsSharedWithItsSizeAndTop)
{
    // The compact display writes it in 11 bold at another place.
    DrawCountdownText(Display.Canvas(), 300, 1, 110, 133, 11);
    TBitmap Expected = Blank();
    TextAt(Expected, 110 - WidthOf("4:", 11, fsBold), 133, "4:59", 11, fsBold);
    ExpectSameImage(Display, Expected);

    Reset();
    // -15 tenths end at 100 on row 62. The size 15 here is the digit's, whose 22-pixel cell puts
    // it at row 70.
    DrawTenths(Display.Canvas(), -15, 100, 62, 15);
    TBitmap ExpectedTenths = Blank();
    TextEndingAt(ExpectedTenths, 100, 62, "-1.", 22, fsBold);
    // Cells of 32 and 22 pixels.
    TextAt(ExpectedTenths, 100, 62 + 32 - 22 - 2, "5", 15, fsBold);
    ExpectSameImage(Display, ExpectedTenths);
}

TEST_F(Painters, PresenceSymbolByTheWholeNumberOfThePresence)
{
    // The presence value is rounded half to even: 0.5 gives 0, 0.6 gives 1 and 1.5 gives 2. The
    // symbol shows at 1 or more. 1e12 has no 32-bit form and shows nothing.
    struct Case
    {
        TVariant Value;
        bool Shown;
    } Cases[] = {
        {TVariant(static_cast<int32_t>(1)), true},
        {TVariant(static_cast<int32_t>(0)), false},
        {TVariant(static_cast<int32_t>(-1)), false},
        {TVariant(0.5), false}, // rounds to 0
        {TVariant(1.5), true},
        {TVariant(0.6), true},
        {TVariant(1e12), false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Value.ToString());
        Reset();
        Bind(gvPresence, C.Value);
        W->DrawPresence(Display.Canvas());
        EXPECT_EQ(At(10, 14), C.Shown ? PresenceColour : clBlack);
    }
}

// The area from (20,20) leaves out the symbol's corner. A preset of 0 or -30, or an unbound
// elapsed value, draws neither bar nor text.
TEST_F(Painters, PresenceTimerNeedsBothValuesAndAPositivePreset)
{
    Bind(gvPresence, 1);
    Bind(gvPresenceTime, 0);
    Bind(gvPresenceElapsed, 0);
    W->DrawPresence(Display.Canvas());
    EXPECT_EQ(At(10, 14), PresenceColour);
    EXPECT_EQ(InkIn(Display, Rect(20, 20, DisplayWidth, DisplayHeight)), TRect{});

    Bind(gvPresenceTime, -30);
    W->DrawPresence(Display.Canvas());
    EXPECT_EQ(InkIn(Display, Rect(20, 20, DisplayWidth, DisplayHeight)), TRect{});

    Bind(gvPresenceTime, 900);
    Unbind(gvPresenceElapsed);
    W->DrawPresence(Display.Canvas());
    EXPECT_EQ(InkIn(Display, Rect(20, 20, DisplayWidth, DisplayHeight)), TRect{});
}

// With either timer value unbound, the test expects not even the fan maximum picture, although the
// switch is 1.
TEST_F(Painters, FanMaximumNeedsBothTimerValuesBeforeAnything)
{
    Bind(gvFanMax, 1);
    Bind(gvFanMaxElapsed, 0);
    W->DrawFanMaxTimer(Display.Canvas());
    EXPECT_TRUE(InkIn(Display, Whole()).IsEmpty()) << "preset unbound: not even the caption";

    Unbind(gvFanMaxElapsed);
    Bind(gvFanMaxTime, 900);
    W->DrawFanMaxTimer(Display.Canvas());
    EXPECT_TRUE(InkIn(Display, Whole()).IsEmpty()) << "elapsed unbound";
}

TEST_F(Painters, FanMaximumCaptionByTheSwitchCountdownByThePreset)
{
    // The caption follows the switch's own value, so 0.5 shows it while 0 and unbound do not. The
    // countdown follows only a positive preset. Half of 900 left puts the bar's lines at 152 to
    // 224 in columns 231 to 240, with the colon ending at 239.
    struct Case
    {
        std::optional<TVariant> FanMax;
        int32_t Preset;
        bool Caption;
        bool Countdown;
    } Cases[] = {
        {TVariant(static_cast<int32_t>(1)), 900, true, true},
        {TVariant(static_cast<int32_t>(0)), 900, false, true}, // a running timer shows anyway
        {TVariant(0.5), 900, true, true},                      // the switch compares the value
        {std::nullopt, 900, false, true},
        {TVariant(static_cast<int32_t>(1)), 0, true, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message()
                     << (C.FanMax ? C.FanMax->ToString() : "unbound") << ", " << C.Preset);
        Reset();
        UnbindAll();
        if (C.FanMax)
            Bind(gvFanMax, *C.FanMax);
        Bind(gvFanMaxTime, C.Preset);
        Bind(gvFanMaxElapsed, 450);
        W->DrawFanMaxTimer(Display.Canvas());
        EXPECT_EQ(At(10, 14), C.Caption ? FanMaxColour : clBlack);
        TBitmap Expected = Blank();
        if (C.Caption)
            Expected.Canvas().Draw(9, 13, *W->picFanMax);
        if (C.Countdown) {
            for (int Y = 152; Y <= 224; Y += 2)
                for (int X = 231; X <= 240; ++X)
                    Expected.SetPixel(X, Y, clWhite);
            TextAt(Expected, 239 - WidthOf("7:", 12, fsBold), 231, "7:30", 12, fsBold);
        }
        ExpectSameImage(Display, Expected);
    }
}

// ---- Clock ----------------------------------------------------------------------

TEST_F(Painters, ClockHandsPointAtTheTime)
{
    // Each case gives both hands' end points and the time text. 1440 writes "24:" and 0 writes
    // "0:", with the same hands.
    struct Case
    {
        int32_t Daymin;
        TSegment Hour;
        TSegment Minute;
        const char* Hours;
        const char* Minutes;
    } Cases[] = {
        {605, {{146, 178}, {159, 186}}, {{165, 185}, {178, 163}}, "10:", "05"},
        {1440, {{163, 169}, {163, 184}}, {{163, 184}, {163, 159}}, "24:", "00"},
        {0, {{163, 169}, {163, 184}}, {{163, 184}, {163, 159}}, "0:", "00"},
        {540, {{143, 189}, {158, 189}}, {{163, 184}, {163, 159}}, "9:", "00"},
        {195, {{183, 192}, {168, 190}}, {{168, 189}, {193, 189}}, "3:", "15"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Daymin);
        Reset();
        Bind(gvDaymin, C.Daymin);
        W->DrawClock(Display.Canvas());
        // The hands lie inside this area, and the time text lies below it from row 231.
        const TRect Dial = Rect(120, 150, 210, 230);
        // Every pixel of the hands lies on one of them, a pen's half width
        // wide; every point along them is drawn.
        for (int Y = Dial.Top; Y < Dial.Bottom; ++Y)
            for (int X = Dial.Left; X < Dial.Right; ++X)
                if (At(X, Y) != clBlack) {
                    // Every lit pixel of the dial lies within 2.3 pixels of one hand, which bounds
                    // how wide the hands may be drawn.
                    const double D = std::min(DistanceToSegment(X, Y, C.Hour.From, C.Hour.To),
                                              DistanceToSegment(X, Y, C.Minute.From, C.Minute.To));
                    ASSERT_LE(D, 2.3) << X << "," << Y;
                }
        // A wide pen may stand half a pixel off the geometric line.
        const auto LitNear = [this](double X, double Y) {
            // Rounds the point to a pixel and accepts white anywhere in the 3-by-3 block around
            // it.
            const int Cx = static_cast<int>(std::lround(X)), Cy = static_cast<int>(std::lround(Y));
            for (int Dy = -1; Dy <= 1; ++Dy)
                for (int Dx = -1; Dx <= 1; ++Dx)
                    if (At(Cx + Dx, Cy + Dy) == clWhite)
                        return true;
            return false;
        };
        // Eleven evenly spaced points on each hand, both ends included, must be lit, so no hand
        // has a gap.
        for (const TSegment& S : {C.Hour, C.Minute})
            for (int Step = 0; Step <= 10; ++Step) {
                const double X = S.From.X + (S.To.X - S.From.X) * Step / 10.0;
                const double Y = S.From.Y + (S.To.Y - S.From.Y) * Step / 10.0;
                ASSERT_TRUE(LitNear(X, Y)) << X << "," << Y;
            }
        // The hour hand is the wider one: three pixels across its middle.
        const int Mx = (C.Hour.From.X + C.Hour.To.X) / 2, My = (C.Hour.From.Y + C.Hour.To.Y) / 2;
        const bool Vertical = C.Hour.From.X == C.Hour.To.X;
        int Across = 0;
        for (int D = -3; D <= 3; ++D)
            Across += At(Vertical ? Mx + D : Mx, Vertical ? My : My + D) == clWhite;
        if (Vertical || C.Hour.From.Y == C.Hour.To.Y) {
            EXPECT_EQ(Across, 3);
        }

        // The dial is copied from the display, so what is compared is the text, with the colon
        // ending at 167.
        TBitmap Expected = Blank();
        for (int Y = Dial.Top; Y < Dial.Bottom; ++Y)
            for (int X = Dial.Left; X < Dial.Right; ++X)
                Expected.SetPixel(X, Y, At(X, Y));
        TextAt(Expected, 167 - WidthOf(C.Hours, 12, fsBold), 231, std::string(C.Hours) + C.Minutes,
               12, fsBold);
        ExpectSameImage(Display, Expected);
    }
}

TEST_F(Painters, ClockShowsNothingOutsideTheDay)
{
    // 1441, -1, and 3e9 with no 32-bit form, each leave the clock undrawn.
    for (const TVariant& V : {TVariant(static_cast<int32_t>(1441)),
                              TVariant(static_cast<int32_t>(-1)), TVariant(3e9)}) {
        SCOPED_TRACE(V.ToString());
        Reset();
        Bind(gvDaymin, V);
        W->DrawClock(Display.Canvas());
        EXPECT_TRUE(InkIn(Display, Whole()).IsEmpty());
    }
}

// ---- Bio offset ---------------------------------------------------------------

TEST_F(Painters, BioOffsetIsSignedTenthsEndingAt371)
{
    // Positive offsets get a "+", zero gets no sign, and -5 keeps "-0.". Both parts are 16 bold on
    // row 21, the digit starting where the integer ends, unlike TenthsAt's lower, smaller digit.
    struct Case
    {
        int32_t Offset;
        const char* Integer;
        const char* Digit;
    } Cases[] = {
        {5, "+0.", "5"},  {-15, "-1.", "5"}, {0, "0.", "0"},
        {-5, "-0.", "5"}, {25, "+2.", "5"},  {-20, "-2.", "0"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Offset);
        Reset();
        Bind(gvBioEnable, 1);
        Bind(gvBioOffset, C.Offset);
        W->DrawBioOffset(Display.Canvas());
        TBitmap Expected = Blank();
        Expected.Canvas().Draw(9, 13, *W->picBioOffset);
        TextEndingAt(Expected, 371, 21, C.Integer, 16, fsBold);
        TextAt(Expected, 371, 21, C.Digit, 16, fsBold);
        ExpectSameImage(Display, Expected);
    }
}

// The enable switch shows at 0.5 and 1 but not at 0 or -1, and not when unbound. The last part
// shows the caption alone when the offset is unbound.
TEST_F(Painters, BioOffsetOnlyWhileEnabled)
{
    struct Case
    {
        std::optional<TVariant> Enable;
        bool Shown;
    } Cases[] = {
        {std::nullopt, false},
        {TVariant(static_cast<int32_t>(0)), false},
        {TVariant(static_cast<int32_t>(-1)), false},
        {TVariant(0.5), true},
        {TVariant(static_cast<int32_t>(1)), true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Enable ? C.Enable->ToString() : "unbound");
        Reset();
        UnbindAll();
        if (C.Enable)
            Bind(gvBioEnable, *C.Enable);
        Bind(gvBioOffset, 5);
        W->DrawBioOffset(Display.Canvas());
        EXPECT_EQ(At(10, 14), C.Shown ? BioColour : clBlack);
        EXPECT_EQ(InkIn(Display, Rect(300, 15, 400, 50)).IsEmpty(), !C.Shown);
    }
    Reset();
    Unbind(gvBioOffset);
    W->DrawBioOffset(Display.Canvas());
    EXPECT_EQ(At(10, 14), BioColour);
    EXPECT_TRUE(InkIn(Display, Rect(300, 15, 400, 50)).IsEmpty()) << "caption without a value";
}

// ---- Symbols ------------------------------------------------------------------

TEST_F(Painters, ModeSymbolForModesZeroToTwoOnly)
{
    // Modes 0, 1 and 2 are matched by value, so 1.0 and an 8-bit 2 match too. 0.5, NaN, 3 and -1
    // match none. (13,17) lies just outside the 4-by-4 picture at (9,13).
    struct Case
    {
        TVariant Mode;
        TColor Expected;
    } Cases[] = {
        {TVariant(static_cast<int32_t>(0)), OffColour},
        {TVariant(static_cast<int32_t>(1)), HeatColour},
        {TVariant(static_cast<int32_t>(2)), CoolColour},
        {TVariant(1.0), HeatColour},
        {TVariant(static_cast<uint8_t>(2)), CoolColour},
        {TVariant(static_cast<int32_t>(3)), clBlack},
        {TVariant(static_cast<int32_t>(-1)), clBlack},
        {TVariant(0.5), clBlack}, // equal to neither 0 nor 1
        {TVariant(std::nan("")), clBlack},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Mode.ToString());
        Reset();
        Bind(gvHvacMode, C.Mode);
        W->DrawHvacMode(Display.Canvas());
        EXPECT_EQ(At(10, 14), C.Expected);
        EXPECT_EQ(At(13, 17), clBlack);
    }
}

// The lights are read at x 14 on rows 75, 115, 155 and 195, 40 rows apart. 0.5 shows the light on;
// 0 and -1 show it off. A valve of 0.25 shows open and 0 shows closed.
TEST_F(Painters, LightsAndValveBySwitch)
{
    Bind(gvLight0, 1);
    Bind(gvLight1, 0);
    Bind(gvLight2, TVariant(0.5));
    Bind(gvValve, TVariant(0.25));
    W->DrawLights(Display.Canvas());
    W->DrawValve(Display.Canvas());
    EXPECT_EQ(At(14, 75), LightColour);
    EXPECT_EQ(At(14, 115), LightOffColour);
    EXPECT_EQ(At(14, 155), LightColour);
    EXPECT_EQ(At(14, 195), clBlack) << "light 3 unbound";
    EXPECT_EQ(At(10, 14), ValveOpenColour);

    Reset();
    Bind(gvValve, 0);
    Bind(gvLight3, -1);
    W->DrawLights(Display.Canvas());
    W->DrawValve(Display.Canvas());
    EXPECT_EQ(At(10, 14), ValveCloseColour);
    EXPECT_EQ(At(14, 195), LightOffColour);
    // The two black pixels either side of (14,195) pin the light picture's place and size.
    EXPECT_EQ(At(12, 194), clBlack);
    EXPECT_EQ(At(17, 198), clBlack);
}

TEST_F(Painters, FanSpeedFillsFromTheBottomMarksAboveTheLimit)
{
    // What shows in the boxes of speeds 1, 2 and 3: the colour at a box's
    // inside, and at its top-left corner, where a mark lets a fill show.
    constexpr TColor None = clBlack;
    struct TBox
    {
        TColor Inside;
        TColor Corner;
    };
    // A box is empty, filled, marked, or marked over a fill, where the mark's clear corner lets
    // the fill show.
    constexpr TBox Empty{None, None}, Fill{FillColour, FillColour}, Mark{MarkColour, None},
        MarkOverFill{MarkColour, FillColour};
    struct Case
    {
        std::optional<TVariant> Speed;
        std::optional<TVariant> Limit;
        TBox Boxes[3];
    } Cases[] = {
        {TVariant(static_cast<int32_t>(2)),
         TVariant(static_cast<int32_t>(1)),
         {Fill, MarkOverFill, Mark}},
        {TVariant(static_cast<int32_t>(5)), std::nullopt, {Fill, Fill, Fill}},
        {std::nullopt, TVariant(static_cast<int32_t>(-1)), {Mark, Mark, Mark}},
        {TVariant(static_cast<int32_t>(3)), TVariant(static_cast<int32_t>(3)), {Fill, Fill, Fill}},
        {TVariant(static_cast<int32_t>(0)),
         TVariant(static_cast<int32_t>(7)),
         {Empty, Empty, Empty}},
        {TVariant(static_cast<int32_t>(-2)), TVariant(static_cast<int32_t>(0)), {Mark, Mark, Mark}},
        {TVariant(1.5), TVariant(2.5), {Fill, Fill, Mark}}, // both round to 2
        {TVariant(5e9), TVariant(-5e9), {Empty, Empty, Empty}},
    };
    // The boxes for speeds 1, 2 and 3, from the bottom up.
    const int BoxY[] = {207, 187, 167};
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << (C.Speed ? C.Speed->ToString() : "unbound") << " / "
                                        << (C.Limit ? C.Limit->ToString() : "unbound"));
        Reset();
        UnbindAll();
        if (C.Speed)
            Bind(gvFanSpeed, *C.Speed);
        if (C.Limit)
            Bind(gvFanLimit, *C.Limit);
        W->DrawFanSpeed(Display.Canvas());
        for (int I = 0; I < 3; ++I) {
            SCOPED_TRACE(testing::Message() << "speed " << I + 1);
            // A box's inside is read one row below its top at x 279; its top-left corner is (278,
            // top).
            EXPECT_EQ(At(279, BoxY[I] + 1), C.Boxes[I].Inside);
            EXPECT_EQ(At(278, BoxY[I]), C.Boxes[I].Corner);
        }
    }
}

// ---- All together -------------------------------------------------------------

TEST_F(Painters, UnboundVariablesDrawNothing)
{
    // With the table as SetUp leaves it, all entries unbound, every painter leaves the display
    // black.
    PaintAll();
    EXPECT_TRUE(InkIn(Display, Whole()).IsEmpty());
}

// The cases are 3e9, the largest 32-bit unsigned value, -3e9 and NaN, bound to every entry at
// once.
TEST_F(Painters, ValuesWithoutAThirtyTwoBitFormAreNotShownAndRaiseNothing)
{
    // Switches compare the value itself and still show; every number that
    // needs its whole form stays undrawn.
    for (const TVariant& V : {TVariant(3e9), TVariant(static_cast<uint32_t>(0xFFFFFFFFu)),
                              TVariant(-3e9), TVariant(std::nan(""))}) {
        SCOPED_TRACE(V.ToString());
        Reset();
        for (int P = 0; P < W->GadgetVars->Count(); ++P)
            Bind(P, V);
        ASSERT_NO_THROW(PaintAll());
        // The light follows a comparison with zero. 3e9 and the unsigned maximum show the light
        // on; -3e9 and NaN, which compares false, show it off.
        const bool Positive = V > TVariant(static_cast<int32_t>(0));
        EXPECT_EQ(At(14, 75), Positive ? LightColour : LightOffColour);
        // No text, no bar, no hand, no marker, no band.
        EXPECT_TRUE(InkIn(Display, Rect(20, 0, DisplayWidth, 160)).IsEmpty());
        EXPECT_TRUE(InkIn(Display, Rect(20, 160, 270, DisplayHeight)).IsEmpty());
        EXPECT_TRUE(InkIn(Display, Rect(300, 160, DisplayWidth, DisplayHeight)).IsEmpty());
    }
}

TEST_F(Painters, PaintersWithoutPicturesDrawTheRest)
{
    // With all pictures null, every painter must still run: nothing shows at the pictures' corner,
    // and the temperatures are still written.
    for (auto* P : {&W->picPresence, &W->picBioOffset, &W->picFanCool, &W->picFanHeat,
                    &W->picFanOff, &W->picFanMax, &W->picLight, &W->picLightOff, &W->picValveOpen,
                    &W->picValveClose, &W->picMark, &W->picFill})
        P->reset();
    for (int P = 0; P < W->GadgetVars->Count(); ++P)
        Bind(P, 1);
    ASSERT_NO_THROW(PaintAll());
    EXPECT_EQ(At(10, 14), clBlack);
    EXPECT_FALSE(InkIn(Display, Rect(200, 0, 330, 110)).IsEmpty()) << "the temperatures";
}

// Heat mode and an open valve both draw at (10,14). The valve is painted later and covers it.
TEST_F(Painters, LaterPaintersCoverEarlierOnes)
{
    // The valve comes after the mode, both at the overlays' corner.
    Bind(gvHvacMode, 1);
    Bind(gvValve, 1);
    PaintAll();
    EXPECT_EQ(At(10, 14), ValveOpenColour);
}

} // namespace
