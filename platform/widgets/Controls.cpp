/*
 * Implements the windowless controls on top of their form. A change of state asks the parent form
 * to repaint the affected rectangle, and the virtual mouse, click and resize methods raise their
 * event when a handler is set. TLabel paints a caption with an optional fill and alignment.
 * TCoolForm paints a picture, turns drawing on that picture into repaints of the form, sets the
 * form's window region from a parsed block and starts a window-system move on a left press.
 */
#include "platform/widgets/Controls.h"

#include "platform/widgets/Forms.h"
#include "platform/widgets/WindowRegion.h"

// ---- TControl ----

TControl::TControl(TForm* AOwner) : FParent(AOwner) {}

TControl::~TControl()
{
    if (FParent)
        FParent->ControlDestroying(this);
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight)
        return;
    // Invalidating both before and after the change repaints the area the control leaves as well
    // as the one it now covers: a move from (0,0,10,10) to (5,0,10,10) repaints x 0 through 15.
    Invalidate();
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    Invalidate();
    if (!Loading())
        Resize();
}

void TControl::SetVisible(bool Value)
{
    if (Value == FVisible)
        return;
    FVisible = Value;
    // This calls InvalidateRect directly rather than Invalidate, which skips hidden controls, so
    // that hiding a control still repaints the area it leaves.
    if (FParent)
        FParent->InvalidateRect(BoundsRect());
}

void TControl::SetEnabled(bool Value)
{
    if (Value == FEnabled)
        return;
    FEnabled = Value;
    Invalidate();
}

void TControl::SetAlign(TAlign Value)
{
    FAlign = Value;
    // Only alClient changes the bounds, and only at this call; a later resize of the form is not
    // followed here.
    if (FAlign == alClient && FParent)
        SetBounds(0, 0, FParent->Width(), FParent->Height());
}

void TControl::SetCursor(TCursor Value)
{
    FCursor = Value;
    if (FParent)
        FParent->UpdateCursor();
}

void TControl::Invalidate()
{
    if (FParent && FVisible)
        FParent->InvalidateRect(BoundsRect());
}

void TControl::Repaint()
{
    if (!FParent)
        return;
    Invalidate();
    FParent->Update();
}

bool TControl::Loading() const
{
    return FParent && FParent->Loading();
}

bool TControl::MouseCapture() const
{
    return FParent && FParent->CaptureControl() == this;
}

void TControl::SetMouseCapture(bool Value)
{
    if (!FParent)
        return;
    if (Value)
        FParent->SetCaptureControl(this);
    else if (MouseCapture())
        FParent->SetCaptureControl(nullptr);
}

void TControl::Paint(TCanvas&) {}

void TControl::Click()
{
    if (OnClick)
        OnClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (OnMouseDown)
        OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y)
{
    if (OnMouseMove)
        OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (OnMouseUp)
        OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::MouseEnter()
{
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TControl::MouseLeave()
{
    if (OnMouseLeave)
        OnMouseLeave(this);
}

void TControl::Resize()
{
    if (OnResize)
        OnResize(this);
}

// ---- TLabel ----

TLabel::TLabel(TForm* AOwner) : TGraphicControl(AOwner)
{
    SetBounds(0, 0, 65, 17);
}

void TLabel::SetCaption(const std::string& Value)
{
    if (Value == FCaption)
        return;
    FCaption = Value;
    Invalidate();
}

void TLabel::SetAlignment(TAlignment Value)
{
    FAlignment = Value;
    Invalidate();
}

void TLabel::SetTransparent(bool Value)
{
    FTransparent = Value;
    Invalidate();
}

void TLabel::SetColor(TColor Value)
{
    FColor = Value;
    Invalidate();
}

void TLabel::Paint(TCanvas& Canvas)
{
    if (!FTransparent) {
        Canvas.Brush.Color = FColor;
        Canvas.FillRect(ClientRect());
    }
    if (FCaption.empty())
        return;
    Canvas.Font = FFont;
    // A clear brush keeps the text from painting its own background over the fill or over the
    // form.
    Canvas.Brush.Style = bsClear;
    int X = 0;
    if (FAlignment != taLeftJustify) {
        // Free is the width left over after the text. Centring puts half of it on the left, and
        // right-justifying puts all of it there: a label 65 wide with text 45 wide gives X 10
        // centred or 20 right-justified. Text wider than the label gives a negative X.
        const int Free = Width() - Canvas.TextWidth(FCaption);
        X = FAlignment == taCenter ? Free / 2 : Free;
    }
    Canvas.TextOut(X, 0, FCaption);
}

// ---- TCoolForm ----

TCoolForm::TCoolForm(TForm* AOwner) : TGraphicControl(AOwner)
{
    SetAlign(alClient);
    // The display is drawn into the picture once a second; what changed is
    // repainted without the caller having to ask.
    FPicture.Canvas().OnChange = [this](const TRect& R) {
        // The canvas reports rectangles in picture coordinates; adding Left and Top turns them
        // into the form's client coordinates.
        if (Parent() && Visible())
            Parent()->InvalidateRect(
                Rect(R.Left + Left(), R.Top + Top(), R.Right + Left(), R.Bottom + Top()));
    };
}

void TCoolForm::SetPicture(const TPicture& Value)
{
    FPicture.Assign(Value);
    Invalidate();
}

void TCoolForm::SetTransparent(bool Value)
{
    FTransparent = Value;
    Invalidate();
}

bool TCoolForm::SetMask2(const std::vector<uint8_t>& Block)
{
    std::vector<TRect> Rects;
    // An empty block is accepted without parsing; it clears the stored block and leaves the form's
    // region as it was.
    if (!Block.empty() && !ParseWindowRegion(Block, Rects))
        return false;
    FMask2 = Block;
    // A block that parses to no rectangles is stored but not applied to the form.
    if (!Rects.empty() && Parent())
        return Parent()->SetWindowRegion(Block);
    return true;
}

void TCoolForm::Paint(TCanvas& Canvas)
{
    if (FPicture.Empty())
        return;
    if (FTransparent)
        Canvas.DrawTransparent(0, 0, FPicture, FPicture.Pixels(0, FPicture.Height() - 1));
    else
        Canvas.Draw(0, 0, FPicture);
}

void TCoolForm::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || !Parent())
        return;
    // The window system's move takes the mouse from here on; a capture of
    // ours would keep giving the moves to this control instead.
    SetMouseCapture(false);
    Parent()->StartSystemMove();
}
