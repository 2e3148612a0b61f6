#include "panel/vylPNGButton.h"

namespace {

// The colour the mask takes where it grows, and that marks its key pixel
// after a reset.
constexpr TColor MaskFill = clGray;

} // namespace

TvylPNGButton::TvylPNGButton(TForm* AOwner) : TGraphicControl(AOwner)
{
    SetBounds(Left(), Top(), 24, 24);
    FPressedFlag = false;
    FHoverFlag = false;
    // A new button is pressable on a grey square inside a white border, so
    // it works, and shows where it is, before it gets a mask of its own.
    FMask = std::make_unique<TPicture>();
    FMask->SetSize(24, 24, clWhite, pf32bit);
    FMask->FillRect(Rect(1, 1, 23, 23), MaskFill);
    FHover = std::make_unique<TPicture>();
    FPressed = std::make_unique<TPicture>();
    FNormal = std::make_unique<TPicture>();
    FDisabled = std::make_unique<TPicture>();
}

TvylPNGButton::~TvylPNGButton()
{
    FMask.reset();
    FHover.reset();
    FPressed.reset();
    FNormal.reset();
    FDisabled.reset();
}

void TvylPNGButton::SetImgNormal(const TPicture& Value)
{
    FNormal->Assign(Value);
    SetBounds(Left(), Top(), FNormal->Width(), FNormal->Height());
    Invalidate();
    // Outside loading the size has already snapped back to the mask's. While
    // a layout loads, the normal picture comes before the mask, and a mask
    // of another size is replaced by one that is pressable everywhere but in
    // its last column and row, until the stored mask follows.
    if (FMask->Width() != Width() || FMask->Height() != Height()) {
        FMask->Resize(Width(), Height(), MaskFill);
        FMask->FillRect(Rect(0, 0, Width() - 1, Height() - 1), clWhite);
        FMask->SetPixel(0, Height() - 1, MaskFill);
    }
}

void TvylPNGButton::SetImgDisabled(const TPicture& Value)
{
    FDisabled->Assign(Value);
}

void TvylPNGButton::SetImgHover(const TPicture& Value)
{
    FHover->Assign(Value);
}

void TvylPNGButton::SetImgPressed(const TPicture& Value)
{
    FPressed->Assign(Value);
}

void TvylPNGButton::SetMask(const TPicture& Value)
{
    FMask->Assign(Value);
    SetBounds(Left(), Top(), FMask->Width(), FMask->Height());
}

bool TvylPNGButton::OnMask(int X, int Y) const
{
    if (!FMask || X < 0 || Y < 0 || X >= FMask->Width() || Y >= FMask->Height())
        return false;
    // Read at every test, so that a new mask counts at once.
    const TColor Key = FMask->Pixels(0, FMask->Height() - 1);
    return FMask->Pixels(X, Y) != Key;
}

TPicture* TvylPNGButton::CurrentPicture() const
{
    if (!FMask)
        return nullptr;
    if (!Enabled())
        return FDisabled.get();
    if (!FHoverFlag)
        return FNormal.get();
    return FPressedFlag ? FPressed.get() : FHover.get();
}

void TvylPNGButton::Paint(TCanvas& Canvas)
{
    TGraphicControl::Paint(Canvas);
    if (const TPicture* Picture = CurrentPicture(); Picture && !Picture->Empty())
        Canvas.Draw(0, 0, *Picture);
}

void TvylPNGButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (OnMask(X, Y)) {
        TGraphicControl::MouseDown(Button, Shift, X, Y);
        FPressedFlag = true;
    } else {
        FPressedFlag = false;
    }
    Invalidate();
}

void TvylPNGButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    FPressedFlag = false;
    Invalidate();
    TGraphicControl::MouseUp(Button, Shift, X, Y);
}

// The form noted every left press as a possible click; only one that began
// on the mask becomes one.
void TvylPNGButton::Click()
{
    if (!FPressedFlag)
        return;
    FPressedFlag = false;
    Invalidate();
    TGraphicControl::Click();
}

// Follows the mask under the mouse; a button reports no moves.
void TvylPNGButton::MouseMove(TShiftState, int X, int Y)
{
    if (X >= 0 && X < Width() && Y >= 0 && Y < Height()) {
        const bool Over = OnMask(X, Y);
        if (Over != FHoverFlag) {
            FHoverFlag = Over;
            Invalidate();
        }
    } else if (FHoverFlag) {
        FHoverFlag = false;
        Invalidate();
    }
}

// Leaving ends a press too: a press that comes back is no click.
void TvylPNGButton::MouseLeave()
{
    FHoverFlag = false;
    FPressedFlag = false;
    Invalidate();
    TGraphicControl::MouseLeave();
}

void TvylPNGButton::Resize()
{
    TGraphicControl::Resize();
    if (FMask)
        SetBounds(Left(), Top(), FMask->Width(), FMask->Height());
    else
        SetBounds(Left(), Top(), 24, 24);
}
