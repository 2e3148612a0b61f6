/*
 * Tests TvylPNGButton, an image button whose hit area comes from a mask picture. ButtonTest puts
 * one button over a painting TBackground on a 200 x 100 form, drives it with a TMouse bound to the
 * form's widget, and records each button event in Log. Shown reads back the form's pixel once
 * pending repaints are done. The Sequences table plays moves, presses and releases, checking after
 * each step which of four solid state pictures is shown, then the events raised, and that no press
 * fell through to the background. Later tests cover disabled and hidden buttons, overlapping
 * buttons, copied pictures, size snapping to the mask, a new button's defaults and mask handling
 * while loading.
 */
#include "panel/vylPNGButton.h"

#include "platform/widgets/Forms.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include "MouseEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Four distinct solid colours let a single pixel read tell which state picture is drawn, and
// BackColour shows where nothing of the button is drawn.
constexpr TColor NormalColour = RGB(200, 0, 0);
constexpr TColor HoverColour = RGB(0, 200, 0);
constexpr TColor PressedColour = RGB(0, 0, 200);
constexpr TColor DisabledColour = RGB(200, 200, 0);
constexpr TColor BackColour = RGB(40, 40, 40);

// The background of the window: paints one colour and counts the presses
// that reach it.
class TBackground : public TGraphicControl
{
public:
    using TGraphicControl::TGraphicControl;
    // The tests expect 0 here unless the button is disabled or hidden.
    int Presses = 0;

protected:
    void Paint(TCanvas& Canvas) override
    {
        Canvas.Brush.Color = BackColour;
        Canvas.FillRect(ClientRect());
    }
    // Any press that reaches the background is counted, whatever the button or position.
    void MouseDown(TMouseButton, TShiftState, int, int) override { ++Presses; }
};

void Solid(TPicture& P, int W, int H, TColor C)
{
    // SetSize with a colour gives a picture of one colour; every state picture is made this way.
    P.SetSize(W, H, C);
}

// A 43 x 28 mask like the small buttons': white, with the shape from (4, 4)
// to (38, 23) black, its corners grey.
void SmallMask(TPicture& P)
{
    P.SetSize(43, 28, clWhite);
    // The right and bottom edges are exclusive, so this blackens columns 4 to 38 and rows 4 to 23,
    // and the bottom-left pixel (0, 27) stays white.
    P.FillRect(Rect(4, 4, 39, 24), clBlack);
    for (TPoint C : {TPoint{4, 4}, TPoint{38, 4}, TPoint{4, 23}, TPoint{38, 23}})
        P.SetPixel(C.X, C.Y, clGray);
}

// A window of 200 x 100 with a background and one small button at (50, 20);
// points of the tests are in the button's coordinates.
class ButtonTest : public testing::Test
{
protected:
    static constexpr int BX = 50, BY = 20;

    // Members are built in declaration order and Form comes before Mouse, so the widget exists
    // when Mouse is made.
    ButtonTest() : Mouse(Form.Widget())
    {
        Form.SetBounds(0, 0, 200, 100);
        // Back fills the client area, so any press the button does not take lands on it and is
        // counted.
        Back = Form.CreateControl<TBackground>();
        Back->SetAlign(alClient);
        Button = Form.CreateControl<TvylPNGButton>();
        Button->SetLeft(BX);
        Button->SetTop(BY);
        TBitmap Mask;
        SmallMask(Mask);
        // The mask's 43 x 28 size is what the button takes; a larger width set later snaps back to
        // it.
        Button->SetMask(Mask);
        Dress(*Button, 43, 28);
        Button->OnMouseDown = [this](TObject* S, TMouseButton B, TShiftState, int X, int Y) {
            EXPECT_EQ(S, Button);
            // The string is indexed by the button's value, so the expected DownL, DownR and DownM
            // rest on mbLeft, mbRight and mbMiddle being 0, 1 and 2.
            Log.push_back(std::string("Down") + "LRM"[B] + "(" + std::to_string(X) + "," +
                          std::to_string(Y) + ")");
        };
        Button->OnMouseUp = [this](TObject* S, TMouseButton B, TShiftState, int, int) {
            EXPECT_EQ(S, Button);
            Log.push_back(std::string("Up") + "LRM"[B]);
        };
        Button->OnClick = [this](TObject* S) {
            EXPECT_EQ(S, Button);
            Log.push_back("Click");
        };
        // No sequence expects a Move entry, so the table checks that moves over the button raise
        // no OnMouseMove.
        Button->OnMouseMove = [this](TObject*, TShiftState, int, int) { Log.push_back("Move"); };
        Form.Show();
        // The first Shown must read a painted window, not a blank one.
        Form.Repaint();
    }

    // The four state pictures all get the same size in solid colours; one TBitmap is reused
    // between setters, so each setter must keep a copy of its own.
    static void Dress(TvylPNGButton& B, int W, int H)
    {
        TBitmap P;
        Solid(P, W, H, NormalColour);
        B.SetImgNormal(P);
        Solid(P, W, H, HoverColour);
        B.SetImgHover(P);
        Solid(P, W, H, PressedColour);
        B.SetImgPressed(P);
        Solid(P, W, H, DisabledColour);
        B.SetImgDisabled(P);
    }

    // What the window shows at a point of the button, once the waiting
    // repaints are done.
    TColor Shown(int X = 20, int Y = 14)
    {
        // Pending repaints are processed first; without this, a state change could still read the
        // previous picture.
        Form.Update();
        return Form.Canvas().Pixels(BX + X, BY + Y);
    }

    // Returns the events logged so far and leaves Log empty, so each sequence sees only its own
    // events.
    std::vector<std::string> Take() { return std::exchange(Log, {}); }

    std::vector<std::string> Log;
    TForm Form;
    TMouse Mouse;
    TBackground* Back;
    TvylPNGButton* Button;
};

using Lines = std::vector<std::string>;

enum TStepKind
{
    skMove,
    skPress,
    skRelease,
    skDoublePress,
    skExit
};

struct TStep
{
    TStepKind Kind;
    int X, Y;
    // The colour expected afterwards at (20, 14), which Shown reads by default, not at the step's
    // own point.
    TColor Shown;
    TMouseButton Button = mbLeft;
};

// On the mask: (20, 14). Inside the rectangle on the key colour: (1, 1).
// Outside the button: (-6, 14).
struct TSequence
{
    const char* Name;
    std::vector<TStep> Steps;
    Lines Events;
};

// Each sequence starts with the mouse on the background and the button normal. A press counts only
// when it starts on the mask. Click comes between DownL and UpL even when the release is inside
// the rectangle but off the mask, yet not once the mouse left the button, nor for right, middle or
// double presses. The pressed picture shows only while the pointer is over the mask. A release
// always raises Up.
const TSequence Sequences[] = {
    {"hover follows the mask under the mouse",
     {{skMove, 20, 14, HoverColour},
      {skMove, 21, 14, HoverColour},
      {skMove, 1, 1, NormalColour},
      {skMove, 20, 14, HoverColour},
      {skMove, -6, 14, NormalColour}},
     {}},
    {"click on the mask",
     {{skMove, 20, 14, HoverColour},
      {skPress, 20, 14, PressedColour},
      {skRelease, 20, 14, HoverColour}},
     {"DownL(20,14)", "Click", "UpL"}},
    {"press on the key colour",
     {{skMove, 1, 1, NormalColour}, {skPress, 1, 1, NormalColour}, {skRelease, 1, 1, NormalColour}},
     {"UpL"}},
    {"press on the key colour, release on the mask",
     {{skMove, 1, 1, NormalColour},
      {skPress, 1, 1, NormalColour},
      {skMove, 20, 14, HoverColour},
      {skRelease, 20, 14, HoverColour}},
     {"UpL"}},
    {"press on the mask, release inside off the mask",
     {{skMove, 20, 14, HoverColour},
      {skPress, 20, 14, PressedColour},
      {skMove, 1, 1, NormalColour},
      {skRelease, 1, 1, NormalColour}},
     {"DownL(20,14)", "Click", "UpL"}},
    {"pressed picture only while over the mask",
     {{skMove, 20, 14, HoverColour},
      {skPress, 20, 14, PressedColour},
      {skMove, 1, 1, NormalColour},
      {skMove, 30, 10, PressedColour},
      {skRelease, 30, 10, HoverColour}},
     {"DownL(20,14)", "Click", "UpL"}},
    {"press, leave, come back, release",
     {{skMove, 20, 14, HoverColour},
      {skPress, 20, 14, PressedColour},
      {skMove, -6, 14, NormalColour},
      {skMove, 20, 14, HoverColour},
      {skRelease, 20, 14, HoverColour}},
     {"DownL(20,14)", "UpL"}},
    {"release outside the button",
     {{skMove, 20, 14, HoverColour},
      {skPress, 20, 14, PressedColour},
      {skMove, -6, 14, NormalColour},
      {skRelease, -6, 14, NormalColour}},
     {"DownL(20,14)", "UpL"}},
    {"right press",
     {{skMove, 20, 14, HoverColour},
      {skPress, 20, 14, PressedColour, mbRight},
      {skMove, 1, 1, NormalColour},
      {skMove, 20, 14, PressedColour},
      {skRelease, 20, 14, HoverColour, mbRight}},
     {"DownR(20,14)", "UpR"}},
    {"middle press",
     {{skMove, 20, 14, HoverColour},
      {skPress, 20, 14, PressedColour, mbMiddle},
      {skRelease, 20, 14, HoverColour, mbMiddle}},
     {"DownM(20,14)", "UpM"}},
    {"double-click",
     {{skMove, 20, 14, HoverColour},
      {skPress, 20, 14, PressedColour},
      {skRelease, 20, 14, HoverColour},
      {skDoublePress, 20, 14, PressedColour},
      {skRelease, 20, 14, HoverColour}},
     {"DownL(20,14)", "Click", "UpL", "DownL(20,14)", "UpL"}},
    {"the mouse leaves the window",
     {{skMove, 20, 14, HoverColour}, {skExit, 0, 0, NormalColour}},
     {}},
    {"the last pixels of the rectangle still count",
     {{skMove, 42, 27, NormalColour},
      {skMove, 38, 22, HoverColour},
      {skMove, 43, 22, NormalColour}},
     {}},
};

TEST_F(ButtonTest, SequencesRaiseTheirEventsAndShowTheirPictures)
{
    // The mask alone set the size to 43 x 28 at (BX, BY).
    EXPECT_EQ(Button->BoundsRect(), Bounds(BX, BY, 43, 28));
    for (const TSequence& S : Sequences) {
        SCOPED_TRACE(S.Name);
        // Moving to (5, 5) puts the mouse on the background and drops any hover left by the
        // previous sequence before its events are taken.
        Mouse.Move(5, 5); // start from the background
        Take();
        // If a sequence leaves the button in any state but normal, the whole test stops here.
        ASSERT_EQ(Shown(), NormalColour);
        for (size_t I = 0; I < S.Steps.size(); ++I) {
            const TStep& St = S.Steps[I];
            // Step points are in button coordinates; for example (20, 14) becomes (70, 34) on the
            // form.
            const int X = BX + St.X, Y = BY + St.Y;
            switch (St.Kind) {
            case skMove:
                Mouse.Move(X, Y);
                break;
            case skPress:
                Mouse.Press(X, Y, St.Button);
                break;
            case skRelease:
                Mouse.Release(X, Y, St.Button);
                break;
            case skDoublePress:
                Mouse.DoublePress(X, Y, St.Button);
                break;
            case skExit:
                Mouse.Exit();
                break;
            }
            // After a move to (1, 1), NormalColour at (20, 14) shows that the hover picture has
            // left the whole button.
            EXPECT_EQ(Shown(), St.Shown) << "after step " << I;
        }
        EXPECT_EQ(Take(), S.Events);
        // Presses is never reset, so a single press that falls through in any sequence fails this
        // check in every later one.
        EXPECT_EQ(Back->Presses, 0);
    }
}

TEST_F(ButtonTest, DisabledButtonShowsItsPictureAndLetsPressesThrough)
{
    Mouse.Move(BX + 20, BY + 14);
    ASSERT_EQ(Shown(), HoverColour);
    // Disabling while hovered switches straight to the disabled picture.
    Button->SetEnabled(false);
    EXPECT_EQ(Shown(), DisabledColour);
    Mouse.Move(BX + 21, BY + 14);
    Mouse.Press(BX + 21, BY + 14, mbLeft);
    EXPECT_EQ(Shown(), DisabledColour);
    Mouse.Release(BX + 21, BY + 14, mbLeft);
    // A disabled button lets the press reach the background and raises none of its own events.
    EXPECT_EQ(Back->Presses, 1);
    EXPECT_EQ(Take(), Lines{});

    Button->SetEnabled(true);
    Mouse.Move(BX + 20, BY + 14);
    EXPECT_EQ(Shown(), HoverColour);
    // Hidden, it takes nothing either.
    Button->SetVisible(false);
    Mouse.Press(BX + 20, BY + 14, mbLeft);
    Mouse.Release(BX + 20, BY + 14, mbLeft);
    EXPECT_EQ(Back->Presses, 2);
    EXPECT_EQ(Shown(), BackColour);
}

TEST_F(ButtonTest, HigherButtonTakesThePressWhereRectanglesOverlap)
{
    // Like the up and down buttons: the lower one's rectangle reaches into
    // the higher one's, where only the higher one's mask counts.
    auto* Down = Form.CreateControl<TvylPNGButton>();
    TBitmap Mask;
    SmallMask(Mask);
    Down->SetMask(Mask);
    Down->SetLeft(BX);
    // Down sits 20 lower, so its rows 0 to 7 overlap Button's rows 20 to 27.
    Down->SetTop(BY + 20);
    int DownPresses = 0;
    Down->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++DownPresses; };
    // Row 22 of the upper button is on its mask but row 2 of the lower one.
    Mouse.Move(BX + 20, BY + 22);
    Mouse.Press(BX + 20, BY + 22, mbLeft);
    Mouse.Release(BX + 20, BY + 22, mbLeft);
    // Down's row 2 is white in its mask, so Down does not take this press.
    EXPECT_EQ(DownPresses, 0);
    EXPECT_EQ(Take(), Lines{});
    // Form row BY + 25 is Button's row 25, off its mask, and Down's row 5, on its mask.
    Mouse.Press(BX + 20, BY + 25, mbLeft);
    Mouse.Release(BX + 20, BY + 25, mbLeft);
    EXPECT_EQ(DownPresses, 1);
}

TEST_F(ButtonTest, WritingHoverPictureShowsOnlyAtTheNextRepaint)
{
    Mouse.Move(BX + 20, BY + 14);
    ASSERT_EQ(Shown(), HoverColour);
    // A white picture of the button's size replaces the hover picture.
    TBitmap Other(43, 28, clWhite);
    Button->SetImgHover(Other);
    // The setter does not repaint by itself, so the old hover colour still shows.
    EXPECT_EQ(Shown(), HoverColour);
    Form.Repaint();
    EXPECT_EQ(Shown(), clWhite);
    // The caller's picture stays its own.
    Other.FillRect(Rect(0, 0, 43, 28), clBlack);
    // The button copied the picture, so blackening the caller's bitmap afterwards does not reach
    // ImgHover.
    EXPECT_EQ(Button->ImgHover().Pixels(0, 0), clWhite);
}

TEST_F(ButtonTest, StatePicturesAreBlendedOverTheBackground)
{
    QImage Half(43, 28, QImage::Format_ARGB32);
    // Fully transparent everywhere except one opaque white pixel at (20, 14).
    Half.fill(qRgba(255, 255, 255, 0));
    Half.setPixel(20, 14, qRgba(255, 255, 255, 255));
    TPicture P;
    P.SetImage(Half);
    Button->SetImgNormal(P);
    Form.Repaint();
    EXPECT_EQ(Shown(20, 14), clWhite);
    // Where the normal picture is transparent, the background shows through.
    EXPECT_EQ(Shown(21, 14), BackColour);
}

TEST_F(ButtonTest, SizeSnapsBackToTheMask)
{
    Button->SetWidth(200);
    EXPECT_EQ(Button->Width(), 43);
    EXPECT_EQ(Button->Height(), 28);
    // SetBounds keeps the position but not the size.
    Button->SetBounds(10, 30, 200, 100);
    EXPECT_EQ(Button->BoundsRect(), Bounds(10, 30, 43, 28));
    // A normal picture of another size does not resize the button either,
    // and leaves the mask alone.
    TBitmap Big(60, 40, NormalColour);
    Button->SetImgNormal(Big);
    EXPECT_EQ(Button->BoundsRect(), Bounds(10, 30, 43, 28));
    EXPECT_EQ(Button->Mask().Width(), 43);
    EXPECT_EQ(Button->Mask().Pixels(20, 14), clBlack);
}

TEST(NewButtonTest, IsTwentyFourSquareDrawsNothingAndHitsOnItsGreySquare)
{
    TForm Form;
    Form.SetBounds(0, 0, 60, 60);
    auto* Back = Form.CreateControl<TBackground>();
    Back->SetAlign(alClient);
    auto* B = Form.CreateControl<TvylPNGButton>();
    B->SetLeft(10);
    B->SetTop(10);
    // A button without mask or pictures is 24 x 24, and its mask is a 32-bit picture of that size.
    EXPECT_EQ(B->BoundsRect(), Bounds(10, 10, 24, 24));
    EXPECT_EQ(B->Mask().Width(), 24);
    EXPECT_EQ(B->Mask().Height(), 24);
    EXPECT_EQ(B->Mask().PixelFormat(), pf32bit);
    EXPECT_TRUE(B->ImgNormal().Empty());
    Form.Repaint();
    // Every pixel of the 24 x 24 square shows the background, so nothing of the button is drawn.
    for (int Y = 10; Y < 34; ++Y)
        for (int X = 10; X < 34; ++X)
            ASSERT_EQ(Form.Canvas().Pixels(X, Y), BackColour) << X << "," << Y;

    int Downs = 0;
    B->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++Downs; };
    TMouse Mouse(Form.Widget());
    // From the points, the hit area is 1 to 22 in both directions; row and column 0 and 23 miss.
    struct Point
    {
        int X, Y;
        bool Hit;
    } Points[] = {{0, 0, false},  {1, 1, true},   {22, 22, true}, {23, 23, false},
                  {23, 5, false}, {5, 23, false}, {12, 0, false}, {11, 11, true}};
    for (const auto& P : Points) {
        SCOPED_TRACE(testing::Message() << P.X << "," << P.Y);
        Downs = 0;
        Mouse.Press(10 + P.X, 10 + P.Y, mbLeft);
        Mouse.Release(10 + P.X, 10 + P.Y, mbLeft);
        EXPECT_EQ(Downs, P.Hit ? 1 : 0);
    }
    // Presses that miss the hit area but fall inside the button's rectangle do not reach the
    // background either.
    EXPECT_EQ(Back->Presses, 0);
}

TEST(LoadingButtonTest, NormalPictureWrittenWhileLoadingResetsTheMask)
{
    TForm Form;
    Form.SetBounds(0, 0, 100, 100);
    // While the form is loading, a normal picture sets the button's size and resets the mask.
    Form.BeginLoading();
    auto* B = Form.CreateControl<TvylPNGButton>();
    TBitmap Face(50, 30, NormalColour);
    B->SetImgNormal(Face);
    // The size is taken from the 50 x 30 normal picture.
    EXPECT_EQ(B->Width(), 50);
    EXPECT_EQ(B->Height(), 30);
    const TPicture& M = B->Mask();
    ASSERT_EQ(M.Width(), 50);
    ASSERT_EQ(M.Height(), 30);
    // White up to (48, 28), the last column and row grey, and grey at the
    // bottom-left, which makes grey the key colour.
    for (int Y = 0; Y < 30; ++Y)
        for (int X = 0; X < 50; ++X) {
            const TColor Expected = (X == 49 || Y == 29) ? clGray : clWhite;
            // The bottom-left pixel is grey as part of the last row; the branch only leaves its
            // coordinates out of the failure message.
            if (X == 0 && Y == 29) {
                ASSERT_EQ(M.Pixels(X, Y), clGray);
            } else {
                ASSERT_EQ(M.Pixels(X, Y), Expected) << X << "," << Y;
            }
        }
    Form.EndLoading();

    int Downs = 0;
    B->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++Downs; };
    TMouse Mouse(Form.Widget());
    // Grey is the key colour in the reset mask, so white points such as (0, 0) and (48, 28) hit,
    // while the grey last column and row miss.
    for (auto [X, Y, Hit] : {std::tuple{0, 0, true},
                             {48, 28, true},
                             {49, 0, false},
                             {0, 29, false},
                             {25, 29, false}}) {
        SCOPED_TRACE(testing::Message() << X << "," << Y);
        Downs = 0;
        Mouse.Press(X, Y, mbLeft);
        Mouse.Release(X, Y, mbLeft);
        EXPECT_EQ(Downs, Hit ? 1 : 0);
    }
}

TEST(LoadingButtonTest, StoredMaskAfterTheNormalPictureReplacesTheReset)
{
    TForm Form;
    Form.BeginLoading();
    auto* B = Form.CreateControl<TvylPNGButton>();
    TBitmap Face(43, 28, NormalColour);
    B->SetImgNormal(Face);
    TBitmap Mask;
    SmallMask(Mask);
    // A mask set after the normal picture during loading replaces the reset mask.
    B->SetMask(Mask);
    Form.EndLoading();
    EXPECT_EQ(B->Width(), 43);
    EXPECT_EQ(B->Height(), 28);
    // (0, 27) is white as in SmallMask, where the reset mask would have made the last row grey.
    EXPECT_EQ(B->Mask().Pixels(0, 27), clWhite);
    EXPECT_EQ(B->Mask().Pixels(20, 14), clBlack);
    // The caller's mask stays its own.
    Mask.FillRect(Rect(0, 0, 43, 28), clRed);
    EXPECT_EQ(B->Mask().Pixels(20, 14), clBlack);
}

} // namespace
