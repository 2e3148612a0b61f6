#include "platform/widgets/Graphics.h"

#include <QBuffer>
#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The bounding box of every pixel that differs from Background; empty when
// none does.
TRect InkBounds(const TPicture& P, TColor Background)
{
    TRect R{P.Width(), P.Height(), 0, 0};
    for (int Y = 0; Y < P.Height(); ++Y)
        for (int X = 0; X < P.Width(); ++X)
            if (P.Pixels(X, Y) != Background) {
                R.Left = std::min(R.Left, X);
                R.Top = std::min(R.Top, Y);
                R.Right = std::max(R.Right, X + 1);
                R.Bottom = std::max(R.Bottom, Y + 1);
            }
    return R.IsEmpty() ? TRect{} : R;
}

int CountInk(const TPicture& P, TColor Background)
{
    int N = 0;
    for (int Y = 0; Y < P.Height(); ++Y)
        for (int X = 0; X < P.Width(); ++X)
            N += P.Pixels(X, Y) != Background;
    return N;
}

bool Near(TColor A, TColor B, int Tolerance = 1)
{
    return std::abs(GetRValue(A) - GetRValue(B)) <= Tolerance &&
           std::abs(GetGValue(A) - GetGValue(B)) <= Tolerance &&
           std::abs(GetBValue(A) - GetBValue(B)) <= Tolerance;
}

std::string PngBytes(const QImage& Image)
{
    QByteArray Bytes;
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    Image.save(&Buffer, "PNG");
    return Bytes.toStdString();
}

// A 1-pixel-high PNG with alpha: opaque red, transparent green, half blue.
void LoadAlphaStrip(TPicture& P)
{
    QImage I(3, 1, QImage::Format_ARGB32);
    I.setPixel(0, 0, qRgba(255, 0, 0, 255));
    I.setPixel(1, 0, qRgba(0, 255, 0, 0));
    I.setPixel(2, 0, qRgba(0, 0, 255, 128));
    P.LoadFromData(PngBytes(I));
}

} // namespace

TEST(ColorTest, KeepsRedInTheLowByteAndMatchesTheImage)
{
    TBitmap B(1, 1);
    B.SetPixel(0, 0, RGB(0x12, 0x34, 0x56));
    EXPECT_EQ(B.Pixels(0, 0), 0x563412u);
    EXPECT_EQ(B.Image().pixel(0, 0) & 0xFFFFFFu, 0x123456u);
    EXPECT_EQ(B.Pixels(1, 0), clInvalid);
    EXPECT_EQ(B.Pixels(0, -1), clInvalid);
}

TEST(CanvasTest, LineCoversItsStartButNotItsEnd)
{
    struct Case
    {
        const char* Name;
        TPoint From, To;
    } Cases[] = {
        {"horizontal", {2, 5}, {12, 5}}, {"leftwards", {12, 5}, {2, 5}},
        {"vertical", {4, 1}, {4, 15}},   {"upwards", {4, 15}, {4, 1}},
        {"diagonal", {1, 1}, {11, 11}},  {"shallow", {0, 3}, {17, 8}},
        {"steep", {9, 0}, {5, 16}},      {"single pixel", {6, 6}, {7, 6}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TBitmap B(20, 20, clWhite);
        TCanvas& Cv = B.Canvas();
        Cv.Pen.Color = clBlack;
        Cv.MoveTo(C.From.X, C.From.Y);
        Cv.LineTo(C.To.X, C.To.Y);
        EXPECT_EQ(B.Pixels(C.From.X, C.From.Y), clBlack);
        EXPECT_EQ(B.Pixels(C.To.X, C.To.Y), clWhite);
        // One pixel per step along the longer axis, the end left out.
        EXPECT_EQ(CountInk(B, clWhite),
                  std::max(std::abs(C.To.X - C.From.X), std::abs(C.To.Y - C.From.Y)));
        EXPECT_EQ(Cv.PenPos(), C.To);
    }
}

TEST(CanvasTest, ClosedOutlineOfLinesDrawsEveryCornerOnce)
{
    TBitmap B(10, 10, clWhite);
    TCanvas& Cv = B.Canvas();
    Cv.Pen.Color = clRed;
    Cv.MoveTo(1, 1);
    Cv.LineTo(8, 1);
    Cv.LineTo(8, 6);
    Cv.LineTo(1, 6);
    Cv.LineTo(1, 1);
    EXPECT_EQ(CountInk(B, clWhite), 2 * 7 + 2 * 5);
    EXPECT_EQ(InkBounds(B, clWhite), Rect(1, 1, 9, 7));
}

TEST(CanvasTest, ClearPenAndLinesOutsideThePictureDrawNothing)
{
    TBitmap B(5, 5, clWhite);
    TCanvas& Cv = B.Canvas();
    Cv.Pen.Style = psClear;
    Cv.MoveTo(0, 2);
    Cv.LineTo(5, 2);
    Cv.Pen.Style = psSolid;
    Cv.MoveTo(-10, -3);
    Cv.LineTo(30, -3);
    EXPECT_EQ(CountInk(B, clWhite), 0);
}

TEST(FontTest, TheEmIsThePointSizeAtTheFontsPixelsPerInch)
{
    struct Case
    {
        int Points;
        int PixelsPerInch;
        int Em;
    } Cases[] = {
        {8, 96, 11},
        {12, 96, 16},
        {15, 96, 20},
        {16, 96, 21},
        {22, 96, 29},
        // What a text normalised for a 120 ppi screen gets: 15 points became 12.
        {12, 120, 20},
    };
    TBitmap B(4, 4);
    TCanvas& Cv = B.Canvas();
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Points << " pt at " << C.PixelsPerInch);
        Cv.Font.SetName("Arial");
        Cv.Font.SetPixelsPerInch(C.PixelsPerInch);
        Cv.Font.SetSize(C.Points);
        EXPECT_EQ(Cv.Font.Height(), -C.Em);
        EXPECT_EQ(Cv.Font.Size(), C.Points);
        // The cell holds the face's ascent and descent at that em.
        QFont Face("Liberation Sans");
        Face.setPixelSize(1000);
        const QFontMetricsF M(Face);
        EXPECT_EQ(Cv.TextHeight("22."), std::lround(C.Em * (M.ascent() + M.descent()) / 1000));
    }
}

TEST(FontTest, TextsAreAsWideAndAsTallAsTheFacesOwnMetricsAtTheirEm)
{
    // "Registry settings" at 15 points and 96 ppi: an em of 20 pixels, as the
    // face measures it there.
    QFont Face("Liberation Sans");
    Face.setPixelSize(20);
    const QFontMetricsF M(Face);
    struct Case
    {
        const char* Name;
        int Height;
        double Scale;
    } Cases[] = {
        {"size 15", 0, 1.0},
        {"height -20", -20, 1.0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TBitmap B(200, 40, clWhite);
        TCanvas& Cv = B.Canvas();
        Cv.Font.SetName("Arial");
        if (C.Height == 0)
            Cv.Font.SetSize(15);
        else
            Cv.Font.SetHeight(C.Height);
        Cv.Font.SetColor(clBlack);
        Cv.Brush.Style = bsClear;
        EXPECT_NEAR(Cv.TextWidth("Registry settings"),
                    M.horizontalAdvance("Registry settings") * C.Scale, 1.0);
        Cv.TextOut(2, 2, "R");
        const TRect Ink = InkBounds(B, clWhite);
        EXPECT_NEAR(Ink.Height(), M.capHeight() * C.Scale, 1.0);
        // The capital stands on the baseline at the face's ascent.
        EXPECT_NEAR(Ink.Bottom, 2 + M.ascent() * C.Scale, 1.0);
    }
}

TEST(FontTest, ArialIsServedByAMetricCompatibleFace)
{
    // The display's layout is measured in this face; another one would move
    // every text.
    EXPECT_EQ(QFontInfo(QFont("Arial")).family().toStdString(), "Liberation Sans")
        << "install fonts-liberation";
}

TEST(FontTest, FacesALinuxDesktopLacksAreServedInTheirPlace)
{
    const auto Width = [](const std::string& Name, int Size, const std::string& Text) {
        TBitmap B(1, 1);
        B.Canvas().Font.SetName(Name);
        B.Canvas().Font.SetSize(Size);
        return B.Canvas().TextWidth(Text);
    };
    // Arial by its metric twin, whatever the case of its name.
    const std::string Sample = "Registry settings 22.5%";
    EXPECT_EQ(Width("Arial", 15, Sample), Width("Liberation Sans", 15, Sample));
    EXPECT_EQ(Width("arial", 15, Sample), Width("Liberation Sans", 15, Sample));
    // The tray's figures: a temperature with its degree sign fits a small
    // icon, as it does in the face the tray names.
    EXPECT_LE(Width("Tahoma", 8, "22\u00B0"), 16);
    EXPECT_LE(Width("Tahoma", 8, "30\u00B0"), 16);
    EXPECT_EQ(Width("Tahoma", 8, "22"), Width("Liberation Sans Narrow", 8, "22"))
        << "install fonts-liberation";
}

namespace {

void TextAt(TBitmap& B, int X, int Y, const std::string& Text, TBrushStyle Brush = bsClear)
{
    B.SetSize(120, 60, clWhite);
    TCanvas& Cv = B.Canvas();
    Cv.Font.SetName("Arial");
    Cv.Font.SetSize(22);
    Cv.Font.SetStyle(fsBold);
    Cv.Font.SetColor(clBlack);
    Cv.Brush.Style = Brush;
    Cv.Brush.Color = clRed;
    Cv.TextOut(X, Y, Text);
}

} // namespace

// The canvas keeps what it resolved of each font: every change of the font,
// its size or its style between two texts still writes with the new one.
TEST(FontTest, EachTextIsMeasuredInTheFontSetForIt)
{
    TBitmap B(200, 40);
    TCanvas& Cv = B.Canvas();
    Cv.Font.SetName("Arial");
    Cv.Font.SetHeight(-12);
    const int Small = Cv.TextWidth("Room");
    Cv.Font.SetHeight(-24);
    const int Large = Cv.TextWidth("Room");
    Cv.Font.SetStyle(fsBold);
    const int Bold = Cv.TextWidth("Room");
    Cv.Font.SetStyle(0);
    Cv.Font.SetHeight(-12);
    EXPECT_EQ(Cv.TextWidth("Room"), Small);
    EXPECT_GT(Large, Small + Small / 2);
    EXPECT_GT(Bold, Large);
    EXPECT_GT(Cv.TextWidth("Rooms"), Small);

    TBitmap Fresh(200, 40);
    Fresh.Canvas().Font.SetName("Arial");
    Fresh.Canvas().Font.SetHeight(-24);
    Fresh.Canvas().Font.SetStyle(fsBold);
    EXPECT_EQ(Fresh.Canvas().TextWidth("Room"), Bold);
    Cv.Font.SetHeight(-24);
    Cv.TextOut(0, 0, "Room");
    EXPECT_EQ(Cv.PenPos().X, Large);
}

// The smoothed and the unsmoothed face of one font are two fonts: whichever
// is written first, the other still comes out as its own. Each order takes
// a height of its own, so that neither finds the other's font made already.
TEST(FontTest, SmoothedAndUnsmoothedTextsOfOneFontStayApart)
{
    struct TQualityOrder
    {
        const char* Name;
        int Height;
        TFontQuality First, Second;
    };
    const TQualityOrder Orders[] = {
        {"smoothed first", -23, fqDefault, fqNonAntialiased},
        {"unsmoothed first", -25, fqNonAntialiased, fqDefault},
    };
    // How many pixels of the text lie between the black of the figures and
    // the white around them.
    const auto Blends = [](int Height, TFontQuality Quality) {
        TBitmap B(120, 40, clWhite);
        TCanvas& Cv = B.Canvas();
        Cv.Font.SetName("DejaVu Sans");
        Cv.Font.SetHeight(Height);
        Cv.Font.SetColor(clBlack);
        Cv.Font.SetQuality(Quality);
        Cv.Brush.Style = bsClear;
        Cv.TextOut(2, 2, "28\u00B0");
        int Count = 0;
        for (int Y = 0; Y < B.Height(); ++Y)
            for (int X = 0; X < B.Width(); ++X)
                Count += B.Pixels(X, Y) != clBlack && B.Pixels(X, Y) != clWhite ? 1 : 0;
        return Count;
    };
    for (const TQualityOrder& O : Orders) {
        SCOPED_TRACE(O.Name);
        const int First = Blends(O.Height, O.First);
        const int Second = Blends(O.Height, O.Second);
        const int Smoothed = O.First == fqDefault ? First : Second;
        const int Unsmoothed = O.First == fqDefault ? Second : First;
        EXPECT_GT(Smoothed, 20);
        EXPECT_EQ(Unsmoothed, 0);
    }
}

TEST(CanvasTest, TextIsPlacedByTheTopLeftCornerOfItsCell)
{
    TBitmap AtOrigin, Moved;
    TextAt(AtOrigin, 0, 0, "22.5");
    TextAt(Moved, 13, 7, "22.5");
    for (int Y = 0; Y + 7 < 60; ++Y)
        for (int X = 0; X + 13 < 120; ++X)
            ASSERT_EQ(Moved.Pixels(X + 13, Y + 7), AtOrigin.Pixels(X, Y)) << X << "," << Y;

    TBitmap Probe(1, 1);
    TCanvas& Cv = Probe.Canvas();
    Cv.Font.SetName("Arial");
    Cv.Font.SetSize(22);
    Cv.Font.SetStyle(fsBold);
    const int W = Cv.TextWidth("22.5"), H = Cv.TextHeight("22.5");
    const TRect Ink = InkBounds(Moved, clWhite);
    ASSERT_FALSE(Ink.IsEmpty());
    // Digits stand on the baseline inside the cell, clear of its top.
    EXPECT_GE(Ink.Left, 13);
    EXPECT_LE(Ink.Right, 13 + W + 1);
    EXPECT_GT(Ink.Top, 7);
    EXPECT_LE(Ink.Bottom, 7 + H);
    EXPECT_GT(Ink.Height(), H / 2);
}

TEST(CanvasTest, SolidBrushFillsExactlyTheTextCell)
{
    TBitmap B, Boxed;
    TextAt(B, 10, 5, "Ok");
    TextAt(Boxed, 10, 5, "Ok", bsSolid);
    TBitmap Probe(1, 1);
    TCanvas& Cv = Probe.Canvas();
    Cv.Font.SetName("Arial");
    Cv.Font.SetSize(22);
    Cv.Font.SetStyle(fsBold);
    EXPECT_EQ(InkBounds(Boxed, clWhite), Bounds(10, 5, Cv.TextWidth("Ok"), Cv.TextHeight("Ok")));
    EXPECT_EQ(InkBounds(B, clRed), Rect(0, 0, 120, 60)); // the clear brush left white around
}

TEST(CanvasTest, TextOutMovesThePenToTheEndOfTheText)
{
    TBitmap B(100, 30);
    TCanvas& Cv = B.Canvas();
    Cv.Font.SetName("Arial");
    Cv.Font.SetSize(12);
    const int W1 = Cv.TextWidth("1"), W3 = Cv.TextWidth("111");
    EXPECT_GT(W1, 0);
    EXPECT_NEAR(W3, 3 * W1, 1);
    Cv.TextOut(5, 4, "111");
    EXPECT_EQ(Cv.PenPos(), (TPoint{5 + W3, 4}));
    EXPECT_EQ(Cv.TextWidth(""), 0);
}

TEST(CanvasTest, EllipseStaysInsideItsBoundingBoxAndTouchesEveryEdge)
{
    struct Case
    {
        TRect Box;
        TBrushStyle Brush;
    } Cases[] = {
        {Rect(8, 17, 12, 21), bsClear}, // the check list's bullet
        {Rect(3, 4, 8, 11), bsSolid},
        {Rect(2, 2, 26, 18), bsClear},
        {Rect(1, 1, 29, 29), bsSolid},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Box.Left << "," << C.Box.Top << "-" << C.Box.Right
                                        << "," << C.Box.Bottom);
        TBitmap B(30, 30, clWhite);
        TCanvas& Cv = B.Canvas();
        Cv.Pen.Color = clBlack;
        Cv.Brush.Style = C.Brush;
        Cv.Brush.Color = clBlue;
        Cv.Ellipse(C.Box.Left, C.Box.Top, C.Box.Right, C.Box.Bottom);
        EXPECT_EQ(InkBounds(B, clWhite), C.Box);
        // An ellipse never reaches its box's corners: the bullet is a ring,
        // not a square.
        for (const TPoint P :
             {TPoint{C.Box.Left, C.Box.Top}, TPoint{C.Box.Right - 1, C.Box.Top},
              TPoint{C.Box.Left, C.Box.Bottom - 1}, TPoint{C.Box.Right - 1, C.Box.Bottom - 1}})
            EXPECT_EQ(B.Pixels(P.X, P.Y), clWhite) << P.X << "," << P.Y;
        const int Cx = (C.Box.Left + C.Box.Right) / 2, Cy = (C.Box.Top + C.Box.Bottom) / 2;
        if (C.Box.Width() > 8) {
            EXPECT_EQ(B.Pixels(Cx, Cy), C.Brush == bsSolid ? clBlue : clWhite);
        }
    }
}

TEST(CanvasTest, FillRectLeavesOutItsRightColumnAndBottomRow)
{
    TBitmap B(10, 10, clWhite);
    TCanvas& Cv = B.Canvas();
    Cv.Brush.Color = clLime;
    Cv.Brush.Style = bsClear; // FillRect fills whatever the style
    Cv.FillRect(Rect(2, 3, 6, 8));
    EXPECT_EQ(InkBounds(B, clWhite), Rect(2, 3, 6, 8));
    EXPECT_EQ(CountInk(B, clWhite), 4 * 5);
}

TEST(CanvasTest, DrawBlendsByAlphaAndCopyIgnoresIt)
{
    TPicture Strip;
    LoadAlphaStrip(Strip);
    ASSERT_TRUE(Strip.HasAlpha());
    ASSERT_EQ(Strip.Alpha(1, 0), 0);
    // The colour of a fully transparent pixel is kept as the file has it.
    EXPECT_EQ(Strip.Pixels(1, 0), clLime);

    TBitmap Drawn(5, 1, clWhite);
    Drawn.Canvas().Draw(1, 0, Strip);
    EXPECT_EQ(Drawn.Pixels(0, 0), clWhite);
    EXPECT_EQ(Drawn.Pixels(1, 0), clRed);
    EXPECT_EQ(Drawn.Pixels(2, 0), clWhite);
    EXPECT_TRUE(Near(Drawn.Pixels(3, 0), RGB(127, 127, 255), 2)) << std::hex << Drawn.Pixels(3, 0);
    EXPECT_EQ(Drawn.Pixels(4, 0), clWhite);

    TBitmap Copied(5, 1, clWhite);
    Copied.Canvas().CopyFrom(1, 0, Strip);
    EXPECT_EQ(Copied.Pixels(1, 0), clRed);
    EXPECT_EQ(Copied.Pixels(2, 0), clLime);
    EXPECT_EQ(Copied.Pixels(3, 0), clBlue);

    // A picture without alpha is simply copied, also by Draw; partly off the
    // canvas it is cut, not shifted.
    TBitmap Opaque(2, 2, clYellow);
    TBitmap Target(3, 3, clWhite);
    Target.Canvas().Draw(2, 2, Opaque);
    EXPECT_EQ(CountInk(Target, clWhite), 1);
    EXPECT_EQ(Target.Pixels(2, 2), clYellow);
}

TEST(CanvasTest, DrawTransparentLeavesTheKeyColourOut)
{
    TBitmap Skin(3, 1, clGray);
    Skin.SetPixel(1, 0, clRed);
    TBitmap Target(3, 1, clBlue);
    Target.Canvas().DrawTransparent(0, 0, Skin, clGray);
    EXPECT_EQ(Target.Pixels(0, 0), clBlue);
    EXPECT_EQ(Target.Pixels(1, 0), clRed);
    EXPECT_EQ(Target.Pixels(2, 0), clBlue);
}

// Rows of many lengths, so that copies and fills are checked in whole blocks
// of pixels and in the pixels left over after them.
TEST(CanvasTest, CopiesAndFillsAreExactOnRowsOfEveryLength)
{
    for (const int Width : {1, 7, 8, 9, 16, 23}) {
        SCOPED_TRACE(Width);
        TBitmap Skin(Width, 2, clGray);
        for (int X = 0; X < Width; X += 3)
            Skin.SetPixel(X, 1, RGB(static_cast<uint8_t>(X), 200, 7));

        TBitmap Keyed(Width + 4, 3, clBlue);
        Keyed.Canvas().DrawTransparent(2, 1, Skin, clGray);
        TBitmap Copied(Width + 4, 3, clBlue);
        Copied.Canvas().CopyFrom(2, 1, Skin);
        for (int Y = 0; Y < 3; ++Y)
            for (int X = 0; X < Width + 4; ++X) {
                const TColor Own = Skin.Pixels(X - 2, Y - 1);
                EXPECT_EQ(Keyed.Pixels(X, Y), Own == clInvalid || Own == clGray ? clBlue : Own)
                    << X << "," << Y;
                EXPECT_EQ(Copied.Pixels(X, Y), Own == clInvalid ? clBlue : Own) << X << "," << Y;
            }

        TBitmap Filled(Width + 4, 1, clWhite);
        Filled.Canvas().Brush.Color = clRed;
        Filled.Canvas().FillRect(Rect(1, 0, Width + 1, 1));
        EXPECT_EQ(InkBounds(Filled, clWhite), Rect(1, 0, Width + 1, 1));
        EXPECT_EQ(CountInk(Filled, clWhite), Width);
    }
}

// A picture with alpha whose only ink is a small symbol far inside it, as the
// display's overlays are.
TEST(CanvasTest, DrawTouchesOnlyWhatIsNotFullyTransparentAndFollowsChanges)
{
    TPicture Overlay;
    Overlay.LoadFromData(PngBytes([] {
        QImage I(40, 30, QImage::Format_ARGB32);
        I.fill(qRgba(0, 255, 0, 0));
        for (int Y = 10; Y < 12; ++Y)
            for (int X = 20; X < 23; ++X)
                I.setPixel(X, Y, qRgba(255, 0, 0, 255));
        I.setPixel(22, 11, qRgba(0, 0, 255, 128));
        return I;
    }()));
    TBitmap Target(50, 40, clWhite);
    std::vector<TRect> Told;
    Target.Canvas().OnChange = [&Told](const TRect& R) { Told.push_back(R); };
    Target.Canvas().Draw(5, 4, Overlay);
    EXPECT_EQ(InkBounds(Target, clWhite), Rect(25, 14, 28, 16));
    EXPECT_EQ(Target.Pixels(25, 14), clRed);
    EXPECT_TRUE(Near(Target.Pixels(27, 15), RGB(127, 127, 255), 2));
    ASSERT_EQ(Told.size(), 1u);
    EXPECT_EQ(Told[0], Rect(25, 14, 28, 16)) << "only the symbol's box changed";

    // What the picture became is what is drawn next, however it was changed.
    Overlay.SetPixel(1, 1, clBlack);
    Overlay.Canvas().Brush.Color = clBlue;
    Overlay.Canvas().FillRect(Rect(30, 25, 32, 27));
    TBitmap Again(50, 40, clWhite);
    Again.Canvas().Draw(5, 4, Overlay);
    EXPECT_EQ(InkBounds(Again, clWhite), Rect(6, 5, 37, 31));
    EXPECT_EQ(Again.Pixels(6, 5), clBlack);
    EXPECT_EQ(Again.Pixels(35, 29), clBlue);

    TPicture Clear;
    Clear.LoadFromData(PngBytes([] {
        QImage I(9, 9, QImage::Format_ARGB32);
        I.fill(qRgba(255, 255, 255, 0));
        return I;
    }()));
    Told.clear();
    Target.Canvas().Draw(0, 0, Clear);
    EXPECT_TRUE(Told.empty()) << "a fully transparent picture changes nothing";
}

TEST(CanvasTest, OriginAndClipConfineDrawing)
{
    TBitmap B(20, 20, clWhite);
    TCanvas& Cv = B.Canvas();
    Cv.SetOrigin(5, 6);
    Cv.SetClipRect(Rect(5, 6, 9, 9));
    Cv.Brush.Color = clBlack;
    Cv.FillRect(Rect(-3, -3, 30, 30));
    EXPECT_EQ(InkBounds(B, clWhite), Rect(5, 6, 9, 9));
    EXPECT_EQ(Cv.Pixels(0, 0), clBlack);
    EXPECT_EQ(Cv.Pixels(-1, 0), clWhite);
}

TEST(PictureTest, ResizeKeepsTheTopLeftAndFillsWhatGrows)
{
    TBitmap B(3, 2, clWhite);
    B.SetPixel(0, 0, clRed);
    B.SetPixel(2, 1, clBlue);
    B.Resize(5, 4, clGray);
    ASSERT_EQ(B.Width(), 5);
    ASSERT_EQ(B.Height(), 4);
    EXPECT_EQ(B.Pixels(0, 0), clRed);
    EXPECT_EQ(B.Pixels(1, 0), clWhite);
    EXPECT_EQ(B.Pixels(2, 1), clBlue);
    for (int Y = 0; Y < 4; ++Y)
        for (int X = 0; X < 5; ++X)
            if (X >= 3 || Y >= 2) {
                EXPECT_EQ(B.Pixels(X, Y), clGray) << X << "," << Y;
            }

    B.Resize(2, 1, clYellow);
    EXPECT_EQ(B.Width(), 2);
    EXPECT_EQ(B.Pixels(0, 0), clRed);
    EXPECT_EQ(B.Pixels(1, 0), clWhite);
}

TEST(PictureTest, FillRectIsClippedToThePicture)
{
    TBitmap B(4, 4, clWhite);
    B.FillRect(Rect(2, -5, 10, 3), clBlack);
    EXPECT_EQ(InkBounds(B, clWhite), Rect(2, 0, 4, 3));
}

TEST(PictureTest, AssignCopiesSoTheSourceStaysItsOwn)
{
    TPicture Source;
    Source.LoadFromData(PngBytes([] {
        QImage I(2, 2, QImage::Format_ARGB32);
        I.fill(qRgba(10, 20, 30, 40));
        return I;
    }()));
    TPicture Copy;
    Copy.Assign(Source);
    EXPECT_TRUE(Copy.HasAlpha());
    Copy.SetPixel(0, 0, clBlack);
    Copy.Canvas().Brush.Color = clRed;
    Copy.Canvas().FillRect(Rect(1, 1, 2, 2));
    EXPECT_EQ(Source.Pixels(0, 0), RGB(10, 20, 30));
    EXPECT_EQ(Source.Pixels(1, 1), RGB(10, 20, 30));
    EXPECT_EQ(Source.Alpha(0, 0), 40);
    EXPECT_EQ(Copy.Pixels(1, 1), clRed);
}

// A loaded sheet that is clear but for a small symbol, as the display's
// overlays are: whatever it keeps in memory, it answers for every pixel as
// the file holds it, and takes writes anywhere.
TEST(PictureTest, ALoadedPictureAnswersForEveryPixelAsTheFileHoldsIt)
{
    QImage Source(60, 40, QImage::Format_ARGB32);
    Source.fill(qRgba(0, 255, 0, 0));
    for (int Y = 12; Y < 20; ++Y)
        for (int X = 30; X < 41; ++X)
            Source.setPixel(X, Y, qRgba(X * 5, Y * 9, 99, (X * 23 + Y) % 256));
    Source.setPixel(35, 15, qRgba(1, 2, 3, 0)); // clear, with a colour of its own
    TPicture P;
    P.LoadFromData(PngBytes(Source));
    ASSERT_EQ(P.Width(), 60);
    ASSERT_EQ(P.Height(), 40);
    EXPECT_TRUE(P.HasAlpha());
    for (int Y = -1; Y <= 40; ++Y)
        for (int X = -1; X <= 60; ++X) {
            const bool In = Source.valid(X, Y);
            const QRgb S = In ? Source.pixel(X, Y) : 0;
            ASSERT_EQ(P.Pixels(X, Y), In ? RGB(qRed(S), qGreen(S), qBlue(S)) : clInvalid)
                << X << "," << Y;
            ASSERT_EQ(P.Alpha(X, Y), In ? qAlpha(S) : 0) << X << "," << Y;
        }

    TPicture Copy;
    Copy.Assign(P);
    EXPECT_EQ(Copy.Image(), Source);
    P.SetPixel(2, 3, clRed);
    EXPECT_EQ(P.Pixels(2, 3), clRed);
    EXPECT_EQ(P.Pixels(35, 15), RGB(1, 2, 3));
    EXPECT_EQ(Copy.Pixels(2, 3), clLime);

    // Into a picture whose canvas is in use: the canvas draws on it whole.
    TPicture Drawn;
    TCanvas& Cv = Drawn.Canvas();
    TPicture Again;
    Again.LoadFromData(PngBytes(Source));
    Drawn.Assign(Again);
    Cv.Brush.Color = clBlue;
    Cv.FillRect(Rect(55, 35, 60, 40));
    EXPECT_EQ(Drawn.Pixels(59, 39), clBlue);
    EXPECT_EQ(Drawn.Alpha(30, 12), qAlpha(Source.pixel(30, 12)));
    EXPECT_EQ(Again.Pixels(59, 39), clLime);
}

// A sheet trimmed to its ink at load is drawn on whole: what the canvas draws
// outside the ink, and across its edge, comes back pixel for pixel as on the
// same sheet given whole.
TEST(PictureTest, ALoadedPictureDrawnOnThroughItsCanvasComesBackAsDrawn)
{
    QImage Source(60, 40, QImage::Format_ARGB32);
    Source.fill(qRgba(0, 0, 0, 0));
    for (int Y = 12; Y < 20; ++Y)
        for (int X = 30; X < 41; ++X)
            Source.setPixel(X, Y, qRgba(200, X * 5, Y * 9, 255));
    const auto DrawOn = [](TPicture& P) {
        TCanvas& Cv = P.Canvas();
        Cv.Brush.Color = clBlue;
        Cv.FillRect(Rect(2, 3, 12, 9));
        Cv.FillRect(Rect(36, 16, 50, 30));
        Cv.Pen.Color = clRed;
        Cv.MoveTo(0, 39);
        Cv.LineTo(59, 0);
    };
    TPicture Loaded;
    Loaded.LoadFromData(PngBytes(Source));
    DrawOn(Loaded);
    TPicture Whole;
    Whole.SetImage(Source);
    DrawOn(Whole);

    ASSERT_EQ(Loaded.Width(), 60);
    ASSERT_EQ(Loaded.Height(), 40);
    EXPECT_EQ(Loaded.Pixels(5, 5), clBlue);
    EXPECT_EQ(Loaded.Pixels(45, 25), clBlue);
    for (int Y = 0; Y < 40; ++Y)
        for (int X = 0; X < 60; ++X) {
            ASSERT_EQ(Loaded.Pixels(X, Y), Whole.Pixels(X, Y)) << X << "," << Y;
            ASSERT_EQ(Loaded.Alpha(X, Y), Whole.Alpha(X, Y)) << X << "," << Y;
        }
}

TEST(PictureTest, DataThatIsNoPictureIsRefused)
{
    TBitmap B(2, 2, clRed);
    for (const std::string& Bytes : {std::string(), std::string("\x89PNG\r\n\x1a\n", 8),
                                     std::string("not a picture at all")}) {
        EXPECT_THROW(B.LoadFromData(Bytes), EInvalidGraphic);
        EXPECT_EQ(B.Pixels(0, 0), clRed);
    }
    EXPECT_THROW(B.LoadFromFile("no such file.png"), EInvalidGraphic);
}

TEST(PNGObjectTest, MissingResourceRaisesThePictureError)
{
    TPNGObject P;
    for (const char* Name : {"NO_SUCH_PICTURE", ""}) {
        SCOPED_TRACE(Name);
        try {
            P.LoadFromResourceName(Name);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& E) {
            EXPECT_EQ(E.Message(), "The png image could not be loaded from the resource ID.");
        }
    }
    EXPECT_TRUE(P.Empty());
}
