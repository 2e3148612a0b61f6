#pragma once

#include "platform/core/Events.h"
#include "platform/widgets/Graphics.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TForm;

enum TMouseButton : uint8_t
{
    mbLeft,
    mbRight,
    mbMiddle
};

// The state of the modifier keys and mouse buttons with an event, as bits.
enum : uint16_t
{
    ssShift = 1 << 0,
    ssAlt = 1 << 1,
    ssCtrl = 1 << 2,
    ssLeft = 1 << 3,
    ssRight = 1 << 4,
    ssMiddle = 1 << 5,
    ssDouble = 1 << 6
};
using TShiftState = uint16_t;

using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
// The handler may change Key.
using TKeyEvent = std::function<void(TObject* Sender, uint16_t& Key, TShiftState Shift)>;

enum TCursor : uint8_t
{
    crDefault,
    crArrow,
    crHandPoint
};

enum TAlign : uint8_t
{
    alNone,
    alClient,
    // Windowed controls only (WinControls.h).
    alTop,
    alBottom
};

enum TAlignment : uint8_t
{
    taLeftJustify,
    taRightJustify,
    taCenter
};

// A windowless control: a rectangle of its form that the form paints and
// hands the mouse to (see TForm for the rules of that dispatch). Positions
// are in the form's client area; the mouse handlers get the control's own
// coordinates. The form that a control is created on owns it.
class TControl : public TObject
{
public:
    explicit TControl(TForm* AOwner);
    ~TControl() override;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    TForm* Parent() const { return FParent; }

    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
    void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
    void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
    void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
    // When anything changed: repaints the old and the new rectangle, then
    // runs Resize unless the form is loading.
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    TRect BoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
    TRect ClientRect() const { return Rect(0, 0, FWidth, FHeight); }

    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    // Either change repaints the control.
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);

    TAlign Align() const { return FAlign; }
    // alClient makes the control cover the form's whole client area.
    void SetAlign(TAlign Value);

    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& Value) { FHint = Value; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool Value) { FShowHint = Value; }
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor Value);
    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value) { FName = Value; }
    intptr_t Tag() const { return FTag; }
    void SetTag(intptr_t Value) { FTag = Value; }

    // Asks the form to repaint the control's rectangle later.
    void Invalidate();
    // Repaints the control's rectangle now.
    void Repaint();

    // True while the form loads its layout.
    bool Loading() const;

    // While a control has the mouse captured, the form gives it every move
    // and the release.
    bool MouseCapture() const;
    void SetMouseCapture(bool Value);

    TNotifyEvent OnClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TNotifyEvent OnResize;

protected:
    friend class TForm;

    // Draws the control with its top-left corner at (0, 0) of Canvas.
    virtual void Paint(TCanvas& Canvas);
    // Runs once the form has loaded its layout.
    virtual void Loaded() {}
    // Each of these raises the event of the same name.
    virtual void Click();
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseEnter();
    virtual void MouseLeave();
    virtual void Resize();

private:
    TForm* FParent;
    int FLeft = 0;
    int FTop = 0;
    int FWidth = 0;
    int FHeight = 0;
    bool FVisible = true;
    bool FEnabled = true;
    TAlign FAlign = alNone;
    std::string FHint;
    bool FShowHint = false;
    TCursor FCursor = crDefault;
    std::string FName;
    intptr_t FTag = 0;
    // A left press began here and may still become a click.
    bool FClicked = false;
};

// A control without a window of its own that paints on its form.
class TGraphicControl : public TControl
{
public:
    using TControl::TControl;
};

// A line of text over the form.
class TLabel : public TGraphicControl
{
public:
    explicit TLabel(TForm* AOwner);

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    // After changing the font, repaint with Invalidate.
    TFont& Font() { return FFont; }
    const TFont& Font() const { return FFont; }
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    // A transparent label draws only its text; otherwise it first fills its
    // rectangle with Color.
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    // Only false is supported: the label keeps the size it is given.
    bool AutoSize() const { return false; }

protected:
    void Paint(TCanvas& Canvas) override;

private:
    std::string FCaption;
    TFont FFont;
    TAlignment FAlignment = taLeftJustify;
    bool FTransparent = false;
    TColor FColor = clBtnFace;
};

// The shaped-form background: a client-aligned picture, lowest in the
// stacking order, drawn unscaled at (0, 0); while Transparent, pixels of the
// picture's bottom-left colour are not drawn. It holds the window region
// block and makes it the form's region. A left press on it drags the window.
class TCoolForm : public TGraphicControl
{
public:
    explicit TCoolForm(TForm* AOwner);

    // Drawing on Picture().Canvas() repaints what it changed; a change made
    // to the picture in another way shows after Invalidate.
    TPicture& Picture() { return FPicture; }
    const TPicture& Picture() const { return FPicture; }
    void SetPicture(const TPicture& Value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);

    // The stored region block (see TForm::SetWindowRegion for its layout).
    // A block that is not empty becomes the form's region at once. False,
    // and nothing changes, when the block is malformed.
    bool SetMask2(const std::vector<uint8_t>& Block);
    const std::vector<uint8_t>& Mask2() const { return FMask2; }

protected:
    void Paint(TCanvas& Canvas) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    TPicture FPicture;
    bool FTransparent = true;
    std::vector<uint8_t> FMask2;
};
