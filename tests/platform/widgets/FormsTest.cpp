/*
 * Tests the form and control layer. It covers mouse dispatch among overlapping graphic controls,
 * the painting order and what the canvas keeps, window regions read from a binary block, the
 * TCoolForm skin control, labels, key translation, form geometry and window flags, loading, and
 * timers. Most tests build a TForm with TProbe controls that write each mouse callback as a line
 * of text. They then drive it with synthetic events through TMouse or QApplication::sendEvent and
 * compare the log or the canvas pixels with expected values.
 */
#include "platform/widgets/Forms.h"
#include "platform/core/Timers.h"
#include "platform/widgets/WindowRegion.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegion>
#include <QScreen>
#include <QWidget>

#include "MouseEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A control that paints itself in one colour and writes down what reaches it.
class TProbe : public TGraphicControl
{
public:
    // Each probe writes its lines into a shared log, prefixed by its name.
    TProbe(TForm* AOwner, std::string AName, TColor AColor, std::vector<std::string>* ALog)
        : TGraphicControl(AOwner), Colour(AColor), Log(ALog)
    {
        SetName(AName);
    }

    TColor Colour;
    // Not owned; in the fixture it points at DispatchTest::Log, which is declared before Form and
    // so outlives the controls.
    std::vector<std::string>* Log;

protected:
    void Paint(TCanvas& Canvas) override
    {
        Canvas.Brush.Color = Colour;
        Canvas.FillRect(ClientRect());
    }
    // Coordinates arrive relative to the control: a press at form point (15,15) on A, whose corner
    // is at (10,10), logs (5,5).
    void MouseDown(TMouseButton B, TShiftState S, int X, int Y) override
    {
        Write("Down", B, S, X, Y);
    }
    void MouseUp(TMouseButton B, TShiftState S, int X, int Y) override { Write("Up", B, S, X, Y); }
    void MouseMove(TShiftState, int X, int Y) override
    {
        Log->push_back(Name() + ".Move(" + std::to_string(X) + "," + std::to_string(Y) + ")");
    }
    void Click() override { Log->push_back(Name() + ".Click"); }
    void MouseEnter() override { Log->push_back(Name() + ".Enter"); }
    void MouseLeave() override { Log->push_back(Name() + ".Leave"); }

private:
    void Write(const char* What, TMouseButton B, TShiftState S, int X, int Y)
    {
        static const char* Buttons[] = {"L", "R", "M"};
        // The expected lines show mbLeft, mbRight and mbMiddle indexing L, R and M; a trailing "2"
        // marks ssDouble, as in "A.Down(L2,5,5)".
        Log->push_back(Name() + "." + What + "(" + Buttons[B] + (S & ssDouble ? "2" : "") + "," +
                       std::to_string(X) + "," + std::to_string(Y) + ")");
    }
};

// Background over the whole client area, A, and B above A overlapping it:
//   Back (0,0)-(100,60); A (10,10)-(40,30); B (30,20)-(60,40).
class DispatchTest : public testing::Test
{
protected:
    // Form is declared before Mouse, so the widget exists when Mouse is built from it.
    DispatchTest() : Mouse(Form.Widget())
    {
        Form.SetBounds(0, 0, 100, 60);
        Back = Form.CreateControl<TProbe>("Back", clGray, &Log);
        // alClient makes Back cover the whole client area, (0,0)-(100,60).
        Back->SetAlign(alClient);
        A = Form.CreateControl<TProbe>("A", clRed, &Log);
        // SetBounds takes left, top, width and height, so A spans (10,10)-(40,30).
        A->SetBounds(10, 10, 30, 20);
        // Created after A, so B lies above A where they overlap.
        B = Form.CreateControl<TProbe>("B", clBlue, &Log);
        B->SetBounds(30, 20, 30, 20);
        Form.Show();
    }

    // Returns the lines written so far and empties the log, so each check sees only the events
    // since the last Take.
    std::vector<std::string> Take() { return std::exchange(Log, {}); }

    std::vector<std::string> Log;
    TForm Form;
    TMouse Mouse;
    TProbe* Back;
    TProbe* A;
    TProbe* B;
};

using TEventLines = std::vector<std::string>;

TEST_F(DispatchTest, PressGoesToTheTopmostVisibleEnabledControlUnderThePoint)
{
    struct Case
    {
        const char* Name;
        bool AEnabled, BEnabled, BVisible;
        const char* Receiver;
    } Cases[] = {
        {"all there", true, true, true, "B"},
        {"top disabled", true, false, true, "A"},
        {"top hidden", true, true, false, "A"},
        {"both disabled", false, false, true, "Back"},
        {"lower disabled only", false, true, true, "B"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        A->SetEnabled(C.AEnabled);
        B->SetEnabled(C.BEnabled);
        B->SetVisible(C.BVisible);
        // (35,25) lies inside A, B and Back; moving there first and then clearing the log drops
        // the Enter and Move lines, so the first line left names the receiver of the press.
        Mouse.Move(35, 25);
        Take();
        Mouse.Press(35, 25);
        Mouse.Release(35, 25);
        const TEventLines Got = Take();
        ASSERT_FALSE(Got.empty());
        EXPECT_EQ(Got.front().substr(0, Got.front().find('.')), C.Receiver);
        // The hit test by itself must pick the same control as the dispatch.
        EXPECT_EQ(Form.ControlAtPos(35, 25)->Name(), C.Receiver);
    }
}

TEST_F(DispatchTest, PressedControlKeepsTheMouseUntilTheRelease)
{
    Mouse.Move(15, 15);
    Take();
    Mouse.Press(15, 15);
    EXPECT_EQ(Form.CaptureControl(), A);
    Mouse.Move(50, 35); // over B
    Mouse.Move(90, 55); // over the background only
    Mouse.Release(90, 55);
    EXPECT_EQ(Form.CaptureControl(), nullptr);
    // Once captured, A gets every move in its own coordinates: (50,35) minus (10,10) gives
    // (40,25). A leaves but stays captured; the release outside A gives no Click, and Back only
    // enters after the release.
    EXPECT_EQ(Take(), (TEventLines{"A.Down(L,5,5)", "A.Move(40,25)", "A.Leave", "A.Move(80,45)",
                                   "A.Up(L,80,45)", "Back.Enter"}));
    // Without a capture, moves go to whatever lies under the mouse.
    Mouse.Move(50, 35);
    // The move is delivered before the Leave and Enter it causes.
    EXPECT_EQ(Take(), (TEventLines{"B.Move(20,15)", "Back.Leave", "B.Enter"}));
}

TEST_F(DispatchTest, LeaveAndEnterFollowTheControlUnderTheMouse)
{
    Mouse.Move(5, 5);
    Mouse.Move(6, 5);
    Mouse.Move(15, 15);
    Mouse.Move(35, 25); // where B lies over A
    Mouse.Move(5, 5);
    Mouse.Exit();
    // Each Move comes before the Leave and Enter it causes; Exit gives only the Leave of the
    // control last under the mouse.
    EXPECT_EQ(Take(), (TEventLines{"Back.Move(5,5)", "Back.Enter", "Back.Move(6,5)", "A.Move(5,5)",
                                   "Back.Leave", "A.Enter", "B.Move(5,5)", "A.Leave", "B.Enter",
                                   "Back.Move(5,5)", "B.Leave", "Back.Enter", "Back.Leave"}));
}

TEST_F(DispatchTest, CapturedControlLeavesWhenTheMouseIsOffItAndEntersWhenBack)
{
    Mouse.Move(15, 15);
    Mouse.Press(15, 15);
    Take();
    Mouse.Move(5, 5);
    Mouse.Move(16, 15);
    Mouse.Release(16, 15);
    // Coordinates go negative off the captured control, and A enters again on return, so a release
    // inside still gives a Click.
    EXPECT_EQ(Take(), (TEventLines{"A.Move(-5,-5)", "A.Leave", "A.Move(6,5)", "A.Enter", "A.Click",
                                   "A.Up(L,6,5)"}));
}

TEST_F(DispatchTest, ClickComesBeforeTheUpOnlyForALeftReleaseInside)
{
    struct Case
    {
        const char* Name;
        TMouseButton Button;
        int ReleaseX, ReleaseY;
        TEventLines Expected;
    } Cases[] = {
        {"left inside", mbLeft, 20, 20, {"A.Down(L,5,5)", "A.Click", "A.Up(L,10,10)"}},
        {"left outside", mbLeft, 5, 5, {"A.Down(L,5,5)", "A.Up(L,-5,-5)"}},
        {"left on the edge", mbLeft, 40, 15, {"A.Down(L,5,5)", "A.Up(L,30,5)"}},
        {"right inside", mbRight, 20, 20, {"A.Down(R,5,5)", "A.Up(R,10,10)"}},
        {"middle inside", mbMiddle, 20, 20, {"A.Down(M,5,5)", "A.Up(M,10,10)"}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Mouse.Move(15, 15);
        Take();
        Mouse.Press(15, 15, C.Button);
        Mouse.Release(C.ReleaseX, C.ReleaseY, C.Button);
        TEventLines Got = Take();
        std::erase_if(Got, [](const std::string& L) {
            return L.find(".Enter") != std::string::npos || L.find(".Leave") != std::string::npos;
        });
        EXPECT_EQ(Got, C.Expected);
    }
}

TEST_F(DispatchTest, DoubleClickGivesTwoPressesAndOneClick)
{
    Mouse.Move(15, 15);
    Take();
    Mouse.Press(15, 15);
    Mouse.Release(15, 15);
    Mouse.DoublePress(15, 15);
    Mouse.Release(15, 15);
    // The second press carries ssDouble and gives no second Click; the release that follows does
    // not carry it.
    EXPECT_EQ(Take(), (TEventLines{"A.Down(L,5,5)", "A.Click", "A.Up(L,5,5)", "A.Down(L2,5,5)",
                                   "A.Up(L,5,5)"}));
}

TEST_F(DispatchTest, ReleaseWithoutAPressGoesToTheControlUnderTheMouse)
{
    Mouse.Move(15, 15);
    Take();
    Mouse.Release(15, 15);
    // With no press there is no capture and no Click; the release goes by hit test alone.
    EXPECT_EQ(Take(), (TEventLines{"A.Up(L,5,5)"}));
}

TEST_F(DispatchTest, PaintsControlsInStackingOrder)
{
    Form.Repaint();
    TCanvas& Surface = Form.Canvas();
    EXPECT_EQ(Surface.Pixels(5, 5), clGray);
    EXPECT_EQ(Surface.Pixels(15, 15), clRed);
    EXPECT_EQ(Surface.Pixels(35, 25), clBlue);
    // B's right and bottom edges are exclusive: (59,39) is B's last pixel and (60,40) is Back.
    EXPECT_EQ(Surface.Pixels(59, 39), clBlue);
    EXPECT_EQ(Surface.Pixels(60, 40), clGray);

    B->SetVisible(false);
    Form.Update();
    // With B hidden, A's pixels show through where B was, and the rest of B's area falls back to
    // Back.
    EXPECT_EQ(Surface.Pixels(35, 25), clRed);
    EXPECT_EQ(Surface.Pixels(50, 35), clGray);
}

TEST_F(DispatchTest, WhatTheCanvasDrewLastsUntilThatAreaIsRepainted)
{
    Form.Repaint();
    TCanvas& C = Form.Canvas();
    C.Brush.Color = clYellow;
    C.FillRect(Rect(0, 0, 100, 60));
    // Nothing was invalidated, so Update leaves the canvas as drawn.
    Form.Update(); // nothing was waiting
    EXPECT_EQ(C.Pixels(15, 15), clYellow);
    // A paint the window system asks for shows it and does not wipe it.
    QImage Shot(Form.Width(), Form.Height(), QImage::Format_RGB32);
    // render makes a paint from outside the form; the canvas content must be shown and survive it.
    Form.Widget()->render(&Shot);
    EXPECT_EQ(Shot.pixel(15, 15), qRgb(255, 255, 0));
    EXPECT_EQ(C.Pixels(15, 15), clYellow);
    A->Invalidate();
    Form.Update();
    // Only A's rectangle is repainted, so (5,5) outside A keeps the yellow.
    EXPECT_EQ(C.Pixels(15, 15), clRed);
    EXPECT_EQ(C.Pixels(5, 5), clYellow);
    Form.Repaint();
    EXPECT_EQ(C.Pixels(5, 5), clGray);

    // Shown again, the window is composed afresh.
    C.FillRect(Rect(0, 0, 100, 60));
    Form.Hide();
    Form.Show();
    Form.Update();
    // Hiding and showing again rebuilds the whole surface, dropping what the canvas drew.
    EXPECT_EQ(C.Pixels(5, 5), clGray);
}

// Appends V little-endian; 0x01020304 becomes 04 03 02 01.
void PutU32(std::vector<uint8_t>& B, uint32_t V)
{
    for (int I = 0; I < 4; ++I)
        B.push_back(static_cast<uint8_t>(V >> (8 * I)));
}

// Builds a region block: a total length, then a 32-byte header (header size 32, kind 1, rectangle
// count, list size 16 per rectangle, bounding rectangle), then each rectangle as Left, Top, Right,
// Bottom. For 13 rectangles the length is 32 + 208 = 240, and the block is 244 bytes with the
// length field.
std::vector<uint8_t> RegionBlock(const std::vector<TRect>& Rects, const TRect& Bound)
{
    std::vector<uint8_t> B;
    const uint32_t C = static_cast<uint32_t>(Rects.size());
    PutU32(B, 32 + 16 * C);
    PutU32(B, 32);
    PutU32(B, 1);
    PutU32(B, C);
    PutU32(B, 16 * C);
    for (int V : {Bound.Left, Bound.Top, Bound.Right, Bound.Bottom})
        PutU32(B, static_cast<uint32_t>(V));
    for (const TRect& R : Rects)
        for (int V : {R.Left, R.Top, R.Right, R.Bottom})
            PutU32(B, static_cast<uint32_t>(V));
    return B;
}

// One rectangle per band of rows, narrower at the top and bottom bands to round the corners; Right
// and Bottom are exclusive and the bands do not overlap.
const std::vector<TRect> BlackSkin = {
    {23, 11, 620, 12},   {21, 12, 622, 13},   {20, 13, 623, 14},   {19, 14, 624, 15},
    {18, 15, 625, 16},   {17, 16, 626, 18},   {16, 18, 627, 452},  {17, 452, 626, 454},
    {18, 454, 625, 455}, {19, 455, 624, 456}, {20, 456, 623, 457}, {21, 457, 622, 458},
    {23, 458, 620, 459},
};

TEST(WindowRegionTest, BlackSkinRegionClipsTheWindowToItsRoundedOutline)
{
    const std::vector<uint8_t> Block = RegionBlock(BlackSkin, Rect(16, 11, 627, 459));
    ASSERT_EQ(Block.size(), 4u + 240u);
    TForm Form;
    Form.SetBorderStyle(bsNone);
    Form.SetBounds(0, 0, 638, 469);
    ASSERT_TRUE(Form.SetWindowRegion(Block));
    EXPECT_EQ(Form.WindowRegion(), BlackSkin);

    const QRegion Mask = Form.Widget()->mask();
    // QRect takes width and height: 627 - 16 = 611 and 459 - 11 = 448, the block's bound.
    EXPECT_EQ(Mask.boundingRect(), QRect(16, 11, 611, 448));
    struct Point
    {
        int X, Y;
        bool Inside;
    } Points[] = {
        {23, 11, true},    {22, 11, false},   {619, 11, true},  {620, 11, false},
        {16, 18, true},    {16, 17, false},   {17, 17, true},   {626, 451, true},
        {627, 300, false}, {16, 452, false},  {17, 453, true},  {23, 458, true},
        {620, 458, false}, {300, 459, false}, {300, 240, true}, {0, 0, false},
    };
    for (const auto& P : Points)
        EXPECT_EQ(Mask.contains(QPoint(P.X, P.Y)), P.Inside) << P.X << "," << P.Y;
    int Area = 0;
    for (const TRect& R : BlackSkin)
        Area += R.Width() * R.Height();
    int MaskArea = 0;
    for (const QRect& R : Mask)
        MaskArea += R.width() * R.height();
    // The bands are disjoint, so equal areas show the mask holds exactly their pixels, no more and
    // no fewer.
    EXPECT_EQ(MaskArea, Area);
}

TEST(WindowRegionTest, MalformedBlocksAreRefusedAndLeaveTheRegion)
{
    const std::vector<uint8_t> Good = RegionBlock(BlackSkin, Rect(16, 11, 627, 459));
    // Overwrites the 32-bit field at Offset. The offsets are 0 length, 4 header size, 8 kind, 12
    // count, 16 list size, and 36 onward the first rectangle; 36 + 8 is its Right, set to 10 below
    // its Left of 23.
    auto With = [&](size_t Offset, uint32_t V) {
        std::vector<uint8_t> B = Good;
        for (int I = 0; I < 4; ++I)
            B[Offset + I] = static_cast<uint8_t>(V >> (8 * I));
        return B;
    };
    std::vector<uint8_t> Longer = Good;
    Longer.push_back(0);
    struct Case
    {
        const char* Name;
        std::vector<uint8_t> Block;
    } Cases[] = {
        {"no bytes", {}},
        {"short length field", {0, 0, 0}},
        {"one byte extra", Longer},
        {"length larger than the block", With(0, 241)},
        {"length smaller than the block", With(0, 239)},
        {"header size 31", With(4, 31)},
        {"region kind 2", With(8, 2)},
        {"count one too many", With(12, 14)},
        {"count one too few", With(12, 12)},
        {"huge count", With(12, 0xFFFFFFFFu)},
        {"list size disagrees", With(16, 16 * 12)},
        {"inverted rectangle", With(36 + 8, 10)},
        {"zero with bytes after it", {0, 0, 0, 0, 1}},
    };
    TForm Form;
    Form.SetBounds(0, 0, 638, 469);
    ASSERT_TRUE(Form.SetWindowRegion(Good));
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Starts non-empty so the check shows a refused parse also clears its output.
        std::vector<TRect> Rects{{1, 1, 2, 2}};
        EXPECT_FALSE(ParseWindowRegion(C.Block, Rects));
        EXPECT_TRUE(Rects.empty());
        EXPECT_FALSE(Form.SetWindowRegion(C.Block));
        // A refused block leaves the form's earlier region in place.
        EXPECT_EQ(Form.WindowRegion(), BlackSkin);
    }
    // Every cut of a good block is refused.
    for (size_t Len = 0; Len < Good.size(); ++Len) {
        std::vector<TRect> Rects;
        EXPECT_FALSE(ParseWindowRegion({Good.begin(), Good.begin() + Len}, Rects)) << Len;
    }
    // A length of 0 is the empty region: the window is no longer clipped.
    EXPECT_TRUE(Form.SetWindowRegion({0, 0, 0, 0}));
    EXPECT_TRUE(Form.WindowRegion().empty());
    EXPECT_TRUE(Form.Widget()->mask().isEmpty());
}

TEST(CoolFormTest, DrawsItsPictureWithoutTheKeyColourAndSetsTheRegion)
{
    TForm Form;
    Form.SetBounds(0, 0, 6, 4);
    Form.SetColor(clBlack);
    auto* Skin = Form.CreateControl<TCoolForm>();
    // The skin fills the form's client area.
    EXPECT_EQ(Skin->BoundsRect(), Rect(0, 0, 6, 4));
    // The picture's ground is this grey, which the comment below shows is left undrawn, so the
    // form's black shows through.
    TBitmap P(4, 3, RGB(0xB8, 0xB8, 0xB8));
    // Red covers pixels (1..2, 0..1) of the 4 x 3 picture.
    P.FillRect(Rect(1, 0, 3, 2), clRed);
    Skin->SetPicture(P);
    Form.Repaint();
    TCanvas& S = Form.Canvas();
    EXPECT_EQ(S.Pixels(0, 0), clBlack); // the key colour is not drawn
    EXPECT_EQ(S.Pixels(1, 0), clRed);
    EXPECT_EQ(S.Pixels(2, 1), clRed);
    EXPECT_EQ(S.Pixels(5, 3), clBlack); // beyond the picture

    // Drawing into the picture shows without being asked for.
    Skin->Picture().Canvas().Brush.Color = clBlue;
    Skin->Picture().Canvas().FillRect(Rect(0, 0, 1, 1));
    // The change to the picture's canvas reaches the form on Update, with no Invalidate.
    Form.Update();
    EXPECT_EQ(S.Pixels(0, 0), clBlue);
    EXPECT_EQ(S.Pixels(1, 0), clRed);

    EXPECT_TRUE(Skin->SetMask2(RegionBlock({{1, 0, 3, 2}}, Rect(1, 0, 3, 2))));
    EXPECT_EQ(Form.WindowRegion(), (std::vector<TRect>{{1, 0, 3, 2}}));
    EXPECT_FALSE(Skin->SetMask2({1, 2, 3}));
    // The refused block leaves the earlier one: 4 + 32 header + 16 for one rectangle.
    EXPECT_EQ(Skin->Mask2().size(), 4u + 48u);
    // An empty region is kept, but the window keeps its outline.
    EXPECT_TRUE(Skin->SetMask2({0, 0, 0, 0}));
    EXPECT_EQ(Form.WindowRegion(), (std::vector<TRect>{{1, 0, 3, 2}}));

    // Growing the window grows the background with it.
    Form.SetBounds(0, 0, 20, 10);
    // Growing the form grows the skin's bounds with it.
    EXPECT_EQ(Skin->BoundsRect(), Rect(0, 0, 20, 10));
}

TEST(CoolFormTest, LeftPressLetsGoOfTheMouseForTheWindowMove)
{
    TForm Form;
    Form.SetBounds(0, 0, 40, 40);
    auto* Skin = Form.CreateControl<TCoolForm>();
    int Downs = 0;
    Skin->OnMouseDown = [&](TObject* Sender, TMouseButton, TShiftState, int, int) {
        EXPECT_EQ(Sender, Skin);
        ++Downs;
    };
    Form.Show();
    TMouse Mouse(Form.Widget());
    Mouse.Press(10, 10, mbRight);
    // A right press captures the skin as for any control.
    EXPECT_EQ(Form.CaptureControl(), Skin);
    Mouse.Release(10, 10, mbRight);
    Mouse.Press(10, 10, mbLeft);
    // A left press releases the capture, so the window system can take over the move; OnMouseDown
    // still runs for both presses.
    EXPECT_EQ(Form.CaptureControl(), nullptr);
    Mouse.Release(10, 10, mbLeft);
    EXPECT_EQ(Downs, 2);
}

namespace {

// A mouse event at a point of the screen, wherever the window is by then,
// as the window system reports a pointer that the window follows.
void SendAtScreenPoint(QWidget* W, QEvent::Type Type, QPoint Screen, Qt::MouseButton Button,
                       Qt::MouseButtons Held)
{
    // Measured from where the window is now, so the same screen point maps to a new local point
    // once the window has moved.
    const QPointF Local = QPointF(Screen - W->mapToGlobal(QPoint(0, 0)));
    QMouseEvent E(Type, Local, QPointF(Screen), Button, Held, Qt::NoModifier);
    QApplication::sendEvent(W, &E);
}

} // namespace

// No window manager moves the window here (the test's window system offers
// no move, as a manager without _NET_WM_MOVERESIZE does not): the window
// follows the pointer itself from the press to the release, and stays.
TEST(CoolFormTest, AMoveNoWindowManagerDoesTheWindowDoesItselfUntilTheRelease)
{
    TForm Form;
    Form.SetBorderStyle(bsNone);
    Form.SetBounds(100, 80, 40, 40);
    auto* Skin = Form.CreateControl<TCoolForm>();
    std::vector<std::string> Heard;
    Skin->OnMouseMove = [&](TObject*, TShiftState, int, int) { Heard.push_back("move"); };
    Skin->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { Heard.push_back("up"); };
    Form.Show();
    QWidget* W = Form.Widget();
    const QPoint Start = W->mapToGlobal(QPoint(10, 10));
    SendAtScreenPoint(W, QEvent::MouseButtonPress, Start, Qt::LeftButton, Qt::LeftButton);
    // Right and down, then back past the start: the window keeps the
    // pointer where it took hold of it.
    for (const QPoint By : {QPoint(30, 20), QPoint(-50, -5)}) {
        SendAtScreenPoint(W, QEvent::MouseMove, Start + By, Qt::NoButton, Qt::LeftButton);
        // The position follows the offset from the press point, not the sum of the moves: (100,80)
        // + (-50,-5) = (50,75).
        EXPECT_EQ(QPoint(Form.Left(), Form.Top()), QPoint(100, 80) + By);
    }
    SendAtScreenPoint(W, QEvent::MouseButtonRelease, Start + QPoint(-50, -5), Qt::LeftButton,
                      Qt::NoButton);
    EXPECT_EQ(QPoint(Form.Left(), Form.Top()), QPoint(50, 75));
    // Moves and the release during the drag reach neither OnMouseMove nor OnMouseUp.
    EXPECT_TRUE(Heard.empty()) << Heard.size();

    // Released, the pointer moves over the window as over any other.
    SendAtScreenPoint(W, QEvent::MouseMove, Start + QPoint(-45, 0), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(QPoint(Form.Left(), Form.Top()), QPoint(50, 75));
    EXPECT_EQ(Heard, std::vector<std::string>{"move"});

    // A right press is no move.
    SendAtScreenPoint(W, QEvent::MouseButtonPress, Start, Qt::RightButton, Qt::RightButton);
    SendAtScreenPoint(W, QEvent::MouseMove, Start + QPoint(5, 5), Qt::NoButton, Qt::RightButton);
    // Right button held: the window does not follow the pointer.
    EXPECT_EQ(QPoint(Form.Left(), Form.Top()), QPoint(50, 75));
}

TEST(LabelTest, CentresItsCaptionAndFillsOnlyWhenOpaque)
{
    TForm Form;
    Form.SetBounds(0, 0, 200, 40);
    Form.SetColor(clBlack);
    auto* L = Form.CreateControl<TLabel>();
    L->SetBounds(20, 5, 160, 29);
    L->Font().SetName("Arial");
    L->Font().SetHeight(-19);
    L->Font().SetColor(clMedGray);
    L->SetAlignment(taCenter);
    L->SetTransparent(true);
    L->SetCaption("Room 12");
    Form.Repaint();
    TCanvas& S = Form.Canvas();
    // Start the bounds inverted so the first non-black pixel sets them all; Right stays -1 if
    // nothing was drawn.
    int Left = 200, Right = -1, Top = 40, Bottom = -1;
    for (int Y = 0; Y < 40; ++Y)
        for (int X = 0; X < 200; ++X)
            if (S.Pixels(X, Y) != clBlack) {
                Left = std::min(Left, X);
                Right = std::max(Right, X);
                Top = std::min(Top, Y);
                Bottom = std::max(Bottom, Y);
            }
    ASSERT_GE(Right, 0);
    // The ink is centred in the label's rectangle within a pixel or two and
    // lies in the text cell at its top.
    EXPECT_NEAR((Left + Right + 1) / 2.0, 100.0, 2.0);
    EXPECT_GE(Top, 5);
    // A font height of -19 gives a cell 19 rows high, starting at the label's top at y = 5.
    EXPECT_LT(Bottom, 5 + 19);

    L->SetTransparent(false);
    L->SetColor(clBlue);
    Form.Update();
    // Opaque, the label fills its own rectangle, which starts at x = 20, and nothing to its left.
    EXPECT_EQ(S.Pixels(21, 6), clBlue);
    EXPECT_EQ(S.Pixels(19, 6), clBlack);
}

TEST(KeyTest, KeysReachTheHandlerAsVirtualKeyCodes)
{
    TForm Form;
    std::vector<std::pair<uint16_t, TShiftState>> Got;
    Form.OnKeyDown = [&](TObject* Sender, uint16_t& Key, TShiftState Shift) {
        EXPECT_EQ(Sender, &Form);
        Got.emplace_back(Key, Shift);
    };
    struct Case
    {
        int QtKey;
        Qt::KeyboardModifiers Mods;
        bool Repeat;
        uint16_t Key;
        TShiftState Shift;
    } Cases[] = {
        {Qt::Key_Space, Qt::NoModifier, false, VK_SPACE, 0},
        {Qt::Key_Up, Qt::NoModifier, false, VK_UP, 0},
        {Qt::Key_Up, Qt::NoModifier, true, VK_UP, 0}, // held: repeated key downs
        {Qt::Key_Down, Qt::ShiftModifier, false, VK_DOWN, ssShift},
        {Qt::Key_A, Qt::ControlModifier, false, 'A', ssCtrl},
        {Qt::Key_7, Qt::AltModifier, false, '7', ssAlt},
        {Qt::Key_F5, Qt::NoModifier, false, VK_F1 + 4, 0},
        {Qt::Key_Escape, Qt::NoModifier, false, VK_ESCAPE, 0},
    };
    for (const auto& C : Cases) {
        QKeyEvent E(QEvent::KeyPress, C.QtKey, C.Mods, QString(), C.Repeat);
        QApplication::sendEvent(Form.Widget(), &E);
    }
    // A key without a code here reaches no handler.
    QKeyEvent Media(QEvent::KeyPress, Qt::Key_MediaPlay, Qt::NoModifier);
    QApplication::sendEvent(Form.Widget(), &Media);
    // The media key adds nothing, so there are exactly as many calls as cases.
    ASSERT_EQ(Got.size(), std::size(Cases));
    for (size_t I = 0; I < Got.size(); ++I) {
        EXPECT_EQ(Got[I].first, Cases[I].Key) << I;
        EXPECT_EQ(Got[I].second, Cases[I].Shift) << I;
    }
}

TEST(FormTest, GeometryCaptionAndVisibility)
{
    TForm Form;
    Form.SetBorderStyle(bsNone);
    Form.SetBounds(30, 40, 638, 469);
    Form.SetCaption("Quillory Gadget Black");
    Form.SetWindowClassName("TfmMainBlack");
    EXPECT_EQ(Form.Width(), 638);
    EXPECT_EQ(Form.Height(), 469);
    EXPECT_EQ(Form.Widget()->windowTitle().toStdString(), "Quillory Gadget Black");
    // bsNone gives a frameless window.
    EXPECT_TRUE(Form.Widget()->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(Form.Visible());

    int Closes = 0;
    Form.OnClose = [&](TObject*) { ++Closes; };
    Form.Show();
    EXPECT_TRUE(Form.Visible());
    Form.SetStayOnTop(true);
    EXPECT_TRUE(Form.Widget()->windowFlags() & Qt::WindowStaysOnTopHint);
    // Changing the top-level flags of a shown window must not leave it hidden.
    EXPECT_TRUE(Form.Visible());
    Form.SetStayOnTop(false);
    EXPECT_FALSE(Form.Widget()->windowFlags() & Qt::WindowStaysOnTopHint);
    Form.Hide();
    EXPECT_FALSE(Form.Visible());
    Form.BringToFront();
    // BringToFront also shows a hidden form.
    EXPECT_TRUE(Form.Visible());
    Form.Close();
    EXPECT_FALSE(Form.Visible());
    EXPECT_EQ(Closes, 1);
    // Closing a hidden window (one that lives in the tray) is still a close.
    Form.Close();
    EXPECT_EQ(Closes, 2);
}

TEST(FormTest, ADialogCentredOnAWindowNearTheEdgeStaysInsideTheScreen)
{
    // availableGeometry's right() and bottom() are the last pixel, hence the + 1 in the bounds
    // checks below.
    const QRect Screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct TCase
    {
        const char* Name;
        int Left, Top;
    };
    const TCase Cases[] = {
        {"the compact window at the top-left corner", Screen.left(), Screen.top()},
        {"a window at the bottom-right corner", Screen.right() - 100, Screen.bottom() - 100},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TForm Main;
        Main.SetBorderStyle(bsNone);
        Main.SetBounds(C.Left, C.Top, 356, 334);
        Main.Show();
        TForm Dialog;
        Dialog.SetBorderStyle(bsDialog);
        Dialog.SetPosition(poMainFormCenter);
        Dialog.SetBounds(0, 0, 434, 364);
        // Centred on a 356 x 334 main window at a corner, a 434 x 364 dialog would stick out past
        // the screen edge; the test requires it to be moved inside.
        Dialog.Show();
        EXPECT_GE(Dialog.Left(), Screen.left());
        EXPECT_GE(Dialog.Top(), Screen.top());
        EXPECT_LE(Dialog.Left() + Dialog.Width(), Screen.right() + 1);
        EXPECT_LE(Dialog.Top() + Dialog.Height(), Screen.bottom() + 1);
    }
}

TEST(FormTest, AFixedFrameTellsItsSizeAndStillTakesANewOne)
{
    for (const TFormBorderStyle Style : {bsNone, bsDialog}) {
        SCOPED_TRACE(Style == bsNone ? "bsNone" : "bsDialog");
        TForm Form;
        Form.SetBorderStyle(Style);
        Form.SetBounds(10, 10, 300, 200);
        Form.Show();
        // A fixed frame pins both its minimum and maximum size to the current size.
        EXPECT_EQ(Form.Widget()->minimumSize(), QSize(300, 200));
        EXPECT_EQ(Form.Widget()->maximumSize(), QSize(300, 200));
        Form.SetBounds(10, 10, 320, 210);
        EXPECT_EQ(Form.Width(), 320);
        // SetBounds moves both limits with the new size.
        EXPECT_EQ(Form.Widget()->maximumSize(), QSize(320, 210));
    }
}

TEST(FormTest, LoadingHoldsBackResizeUntilTheEnd)
{
    class TSized : public TGraphicControl
    {
    public:
        using TGraphicControl::TGraphicControl;
        int Resizes = 0;
        int Loads = 0;

    protected:
        void Resize() override { ++Resizes; }
        void Loaded() override { ++Loads; }
    };
    TForm Form;
    Form.BeginLoading();
    auto* C = Form.CreateControl<TSized>();
    EXPECT_TRUE(C->Loading());
    C->SetBounds(1, 2, 3, 4);
    // While loading, a change of bounds gives no Resize.
    EXPECT_EQ(C->Resizes, 0);
    Form.EndLoading();
    EXPECT_FALSE(C->Loading());
    EXPECT_EQ(C->Loads, 1);
    C->SetWidth(9);
    C->SetWidth(9);
    // The end of loading and the two equal widths give exactly one Resize in all.
    EXPECT_EQ(C->Resizes, 1);
}

TEST(TimerTest, TicksWithItselfAsSenderWhileEnabled)
{
    TTimer Timer;
    // Disabled before the interval is set, so no tick comes before the handler is in place.
    Timer.SetEnabled(false);
    Timer.SetInterval(1);
    int Ticks = 0;
    Timer.OnTimer = [&](TObject* Sender) {
        EXPECT_EQ(Sender, &Timer);
        // The handler disables the timer on the second tick, so the loop below ends after two
        // ticks or after 5 s.
        if (++Ticks == 2)
            Timer.SetEnabled(false);
    };
    Timer.SetEnabled(true);
    QElapsedTimer Waited;
    Waited.start();
    while (Timer.Enabled() && Waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(Ticks, 2);
    EXPECT_FALSE(Timer.Enabled());
}

TEST(FormTest, WhatTheCanvasDrawsIsShownEvenOverAnAreaThatWaitsToBeRepainted)
{
    TForm Form;
    Form.SetBounds(0, 0, 200, 100);
    Form.SetColor(clGray);
    Form.Show();
    QCoreApplication::processEvents();
    // A repaint waits for the loop; the drawing comes first and is on the
    // screen before any message is handled, as a blocking pause needs.
    Form.Invalidate();
    TCanvas& C = Form.Canvas();
    C.Brush.Color = clLime;
    C.FillRect(Rect(10, 10, 50, 50));
    // Puts what the canvas drew on the screen now, before the loop runs the pending repaint.
    Form.Flush();
    const QImage Screen =
        QGuiApplication::primaryScreen()->grabWindow(Form.Widget()->winId()).toImage();
    EXPECT_EQ(Screen.pixel(20, 20), qRgb(0, 255, 0));
    // The waiting repaint still comes and composes the window afresh.
    QCoreApplication::processEvents();
    // The repaint from Invalidate runs later and paints the form's grey over the drawing.
    EXPECT_EQ(C.Pixels(20, 20), clGray);
}

} // namespace
