// The pictures and the region that each program's skin carries: sizes and
// formats, the region's rectangles, the background cut to the region, the
// masks' shapes, the four states of each face, and the program icon.

#include "SkinCase.h"

#include "PanelFixture.h"

#include <QImage>

#include <algorithm>
#include <cmath>

namespace {

// The colour the background shows outside the window region.
constexpr TColor KeyGrey = 0xB8B8B8;

// Reads a little-endian 32-bit value from the four bytes at At; callers check the block is long
// enough, since there is no bounds check here.
uint32_t U32(const std::vector<uint8_t>& B, size_t At)
{
    return static_cast<uint32_t>(B[At]) | static_cast<uint32_t>(B[At + 1]) << 8 |
           static_cast<uint32_t>(B[At + 2]) << 16 | static_cast<uint32_t>(B[At + 3]) << 24;
}

// Four consecutive signed 32-bit values, passed to Rect in order; at offset 20 this reads bytes 20
// to 35, which is why the region test asks for at least 36 bytes.
TRect RectAt(const std::vector<uint8_t>& B, size_t At)
{
    const auto I = [&](size_t K) { return static_cast<int32_t>(U32(B, At + 4 * K)); };
    return Rect(I(0), I(1), I(2), I(3));
}

bool InRegion(const std::vector<TRect>& Region, int X, int Y)
{
    return std::any_of(Region.begin(), Region.end(),
                       [&](const TRect& R) { return R.Contains(X, Y); });
}

// Inclusive bounds of the pixels that are not the key colour.
TRect ShapeExtent(const TPicture& Mask, TColor Key)
{
    // Starts inverted, with Left at the width and Right at -1, so the first non-key pixel sets all
    // four sides; an all-key mask returns it still inverted.
    TRect E = Rect(Mask.Width(), Mask.Height(), -1, -1);
    for (int Y = 0; Y < Mask.Height(); ++Y)
        for (int X = 0; X < Mask.Width(); ++X)
            if (Mask.Pixels(X, Y) != Key) {
                E.Left = std::min(E.Left, X);
                E.Top = std::min(E.Top, Y);
                E.Right = std::max(E.Right, X);
                E.Bottom = std::max(E.Bottom, Y);
            }
    return E;
}

double Luminance(TColor C)
{
    // Weights the low, middle and high byte by 0.299, 0.587 and 0.114, which sum to 1; for example
    // KeyGrey 0xB8B8B8 gives 184.
    return 0.299 * (C & 0xFF) + 0.587 * ((C >> 8) & 0xFF) + 0.114 * ((C >> 16) & 0xFF);
}

// The mean luminance of a face over its mask's shape, and the spread between
// its darkest and lightest tenth there (how much the face shows).
struct TLook
{
    double Mean = 0;
    double Spread = 0;
};

// Only pixels that are black in the mask and fully opaque in the face are sampled; the loop runs
// over the face's size, so the mask must be at least as large. With no samples Mean and Spread
// stay 0.
TLook LookOf(const TPicture& Face, const TPicture& Mask)
{
    std::vector<double> L;
    for (int Y = 0; Y < Face.Height(); ++Y)
        for (int X = 0; X < Face.Width(); ++X)
            if (Mask.Pixels(X, Y) == clBlack && Face.Alpha(X, Y) == 255)
                L.push_back(Luminance(Face.Pixels(X, Y)));
    TLook Look;
    if (L.empty())
        return Look;
    std::sort(L.begin(), L.end());
    for (double V : L)
        Look.Mean += V;
    Look.Mean /= static_cast<double>(L.size());
    // The tenth and ninetieth percentiles of the sorted samples; for example 50 samples give L[45]
    // - L[5].
    Look.Spread = L[L.size() * 9 / 10] - L[L.size() / 10];
    return Look;
}

bool SamePixels(const TPicture& A, const TPicture& B)
{
    // Both images are converted to ARGB32 first, so a difference in stored format alone does not
    // count as a difference.
    return A.Image().convertToFormat(QImage::Format_ARGB32) ==
           B.Image().convertToFormat(QImage::Format_ARGB32);
}

TEST(SkinPictures, TheRegionIsTheSkinsOutline)
{
    TTestRegistry Registry;
    const TSkinCase& S = ThisSkin();
    TSkinWindow W;
    // The block starts with a 32-byte header: its size without the first four bytes, 32, 1, the
    // rectangle count, the rectangles' byte size, then the bounding rectangle, followed by 16
    // bytes per rectangle. For example three rectangles give RegionBytes 80 and an 84-byte block.
    const std::vector<uint8_t>& Block = W.CoolForm1->Mask2();
    ASSERT_GE(Block.size(), 36u);
    EXPECT_EQ(U32(Block, 0), S.RegionBytes);
    EXPECT_EQ(Block.size(), S.RegionBytes + 4);
    EXPECT_EQ(U32(Block, 4), 32u);
    EXPECT_EQ(U32(Block, 8), 1u);
    const uint32_t Count = U32(Block, 12);
    // The header takes 32 bytes and each rectangle 16, so (80 - 32) / 16 gives 3.
    EXPECT_EQ(Count, (S.RegionBytes - 32) / 16);
    EXPECT_EQ(U32(Block, 16), 16 * Count);
    EXPECT_EQ(RectAt(Block, 20), S.RegionBounds);

    // The window took the region as it loaded.
    const std::vector<TRect>& Region = W.WindowRegion();
    ASSERT_EQ(Region.size(), Count);
    // Some skin tables list every rectangle in order; the others give a sample, each of which must
    // appear somewhere in the region.
    if (S.RegionGivenInFull) {
        EXPECT_EQ(Region, S.RegionRects);
    } else {
        for (const TRect& R : S.RegionRects)
            EXPECT_NE(std::find(Region.begin(), Region.end(), R), Region.end())
                << testing::PrintToString(R);
    }
    // Bands run top to bottom, left to right, and do not overlap; their
    // union is bounded by the bounding rectangle.
    for (size_t I = 0; I < Region.size(); ++I) {
        const TRect& R = Region[I];
        EXPECT_GE(R.Left, S.RegionBounds.Left);
        EXPECT_GE(R.Top, S.RegionBounds.Top);
        EXPECT_LE(R.Right, S.RegionBounds.Right);
        EXPECT_LE(R.Bottom, S.RegionBounds.Bottom);
        if (I == 0)
            continue;
        const TRect& P = Region[I - 1];
        // Two rectangles belong to one band when their tops and bottoms match. Within a band the
        // next one must start strictly right of the previous, so they neither overlap nor touch;
        // otherwise it must start at or below the previous bottom.
        const bool SameBand = P.Top == R.Top && P.Bottom == R.Bottom;
        EXPECT_TRUE(SameBand ? P.Right < R.Left : P.Bottom <= R.Top)
            << testing::PrintToString(P) << " then " << testing::PrintToString(R);
    }
}

TEST(SkinPictures, TheBackgroundIsKeyGreyOutsideTheRegionOnly)
{
    TTestRegistry Registry;
    const TSkinCase& S = ThisSkin();
    TSkinWindow W;
    const TPicture& P = W.CoolForm1->Picture();
    ASSERT_EQ(P.Width(), S.BackgroundWidth);
    ASSERT_EQ(P.Height(), S.BackgroundHeight);
    EXPECT_FALSE(P.HasAlpha());
    EXPECT_EQ(P.PixelFormat(), pf24bit);
    // The bottom-left corner serves as a known key pixel.
    EXPECT_EQ(P.Pixels(0, P.Height() - 1), KeyGrey);
    const std::vector<TRect>& Region = W.WindowRegion();
    // Stops after five mismatches so a broken picture does not flood the output.
    int Wrong = 0;
    for (int Y = 0; Y < P.Height() && Wrong < 5; ++Y)
        for (int X = 0; X < P.Width() && Wrong < 5; ++X) {
            const bool Inside = InRegion(Region, X, Y);
            // A mismatch is key grey inside the region or any other colour outside it.
            if (Inside == (P.Pixels(X, Y) == KeyGrey)) {
                ++Wrong;
                ADD_FAILURE() << "(" << X << ", " << Y << ") is "
                              << (Inside ? "key grey inside" : "not key grey outside");
            }
        }
}

TEST(SkinPictures, EachMaskHasTheShapeOfItsTable)
{
    TTestRegistry Registry;
    const TSkinCase& S = ThisSkin();
    TSkinWindow W;
    for (const TSkinButton& B : S.Buttons) {
        SCOPED_TRACE(B.Name);
        const auto* Button = dynamic_cast<TvylPNGButton*>(W.FindControl(B.Name));
        ASSERT_NE(Button, nullptr);
        const TPicture& Mask = Button->Mask();
        // The table's mask name "large" picks the large sizes and shape; any other name picks the
        // small ones.
        const bool Large = std::string(B.Mask) == "large";
        const TSkinFace Size = Large ? S.LargeFace : S.SmallFace;
        EXPECT_EQ(Mask.Width(), Size.Width);
        EXPECT_EQ(Mask.Height(), Size.Height);
        EXPECT_FALSE(Mask.HasAlpha());
        // White is the key; the shape is black with grey edge pixels only.
        EXPECT_EQ(Mask.Pixels(0, Mask.Height() - 1), clWhite);
        EXPECT_EQ(ShapeExtent(Mask, clWhite), Large ? S.LargeMaskShape : S.SmallMaskShape);
        for (int Y = 0; Y < Mask.Height(); ++Y)
            for (int X = 0; X < Mask.Width(); ++X) {
                const TColor C = Mask.Pixels(X, Y);
                // A grey pixel has all three bytes equal to its low byte; the first coloured pixel
                // ends this test.
                const int R = C & 0xFF;
                ASSERT_TRUE(C == RGB(R, R, R)) << "a colour in the mask at " << X << ", " << Y;
            }
        // The middle of the shape is pressable, its corners are not.
        const TRect E = Large ? S.LargeMaskShape : S.SmallMaskShape;
        // The shape's centre must be black while the corners of its bounding box stay white.
        EXPECT_EQ(Mask.Pixels((E.Left + E.Right) / 2, (E.Top + E.Bottom) / 2), clBlack);
        EXPECT_EQ(Mask.Pixels(E.Left, E.Top), clWhite);
        EXPECT_EQ(Mask.Pixels(E.Right, E.Bottom), clWhite);
    }
}

TEST(SkinPictures, EveryButtonShowsFourStatesOfItsFace)
{
    TTestRegistry Registry;
    const TSkinCase& S = ThisSkin();
    TSkinWindow W;
    for (const TSkinButton& B : S.Buttons) {
        SCOPED_TRACE(B.Name);
        const auto* Button = dynamic_cast<TvylPNGButton*>(W.FindControl(B.Name));
        ASSERT_NE(Button, nullptr);
        // Here the face name "small" picks the small size and any other name the large one, the
        // reverse default of the mask test.
        const TSkinFace Size = std::string(B.Face) == "small" ? S.SmallFace : S.LargeFace;
        EXPECT_EQ(Button->Width(), Size.Width);
        EXPECT_EQ(Button->Height(), Size.Height);
        const TPicture* States[] = {&Button->ImgNormal(), &Button->ImgDisabled(),
                                    &Button->ImgHover(), &Button->ImgPressed()};
        for (const TPicture* P : States) {
            EXPECT_EQ(P->Width(), Size.Width);
            EXPECT_EQ(P->Height(), Size.Height);
            EXPECT_TRUE(P->HasAlpha());
            // The skin shows through around the key.
            EXPECT_EQ(P->Alpha(0, 0), 0);
        }
        const TLook Normal = LookOf(Button->ImgNormal(), Button->Mask());
        const TLook Disabled = LookOf(Button->ImgDisabled(), Button->Mask());
        const TLook Hover = LookOf(Button->ImgHover(), Button->Mask());
        const TLook Pressed = LookOf(Button->ImgPressed(), Button->Mask());
        // Hover is lighter on average, pressed darker, and disabled flatter, with less spread
        // between its dark and light tenths.
        EXPECT_GT(Hover.Mean, Normal.Mean);
        EXPECT_LT(Pressed.Mean, Normal.Mean);
        EXPECT_LT(Disabled.Spread, Normal.Spread);
    }
}

TEST(SkinPictures, ButtonsOfOneFaceCarryIdenticalPictures)
{
    TTestRegistry Registry;
    const TSkinCase& S = ThisSkin();
    TSkinWindow W;
    // Visits every ordered pair, a button with itself included: equal face names must give equal
    // normal pictures and different names different ones, so no two faces may share artwork.
    for (const TSkinButton& A : S.Buttons)
        for (const TSkinButton& B : S.Buttons) {
            const auto* X = dynamic_cast<TvylPNGButton*>(W.FindControl(A.Name));
            const auto* Y = dynamic_cast<TvylPNGButton*>(W.FindControl(B.Name));
            ASSERT_TRUE(X && Y);
            SCOPED_TRACE(std::string(A.Name) + " and " + B.Name);
            EXPECT_EQ(std::string(A.Face) == B.Face, SamePixels(X->ImgNormal(), Y->ImgNormal()));
            if (std::string(A.Face) == B.Face) {
                EXPECT_TRUE(SamePixels(X->ImgDisabled(), Y->ImgDisabled()));
                EXPECT_TRUE(SamePixels(X->ImgHover(), Y->ImgHover()));
                EXPECT_TRUE(SamePixels(X->ImgPressed(), Y->ImgPressed()));
            }
            // Masks are identical exactly when the table names the same mask.
            EXPECT_EQ(std::string(A.Mask) == B.Mask, SamePixels(X->Mask(), Y->Mask()));
        }
}

TEST(SkinPictures, TheProgramIconComesInFourSizes)
{
    for (int Size : {16, 32, 48, 256}) {
        SCOPED_TRACE(Size);
        TPNGObject Icon;
        // Each size is a separate resource, named MAINICON_16 through MAINICON_256.
        ASSERT_NO_THROW(Icon.LoadFromResourceName("MAINICON_" + std::to_string(Size)));
        EXPECT_EQ(Icon.Width(), Size);
        EXPECT_EQ(Icon.Height(), Size);
        EXPECT_TRUE(Icon.HasAlpha());
        // Transparent corners, an opaque middle.
        EXPECT_EQ(Icon.Alpha(0, 0), 0);
        // Samples the centre, for example pixel (8, 8) of the 16-pixel icon.
        EXPECT_EQ(Icon.Alpha(Size / 2, Size / 2), 255);
    }
}

} // namespace
