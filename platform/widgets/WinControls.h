#pragma once

// Controls with a window of their own: the standard controls of a dialog.
// Each one is a widget of the toolkit set into its parent, the form or
// another windowed control, and drawn in the desktop's standard look; the
// form owns them all (TForm::CreateWinControl). Unlike the windowless
// controls they take the keyboard focus and follow the form's tab order.
//
// Keys reach a focused control as the desktop's message path hands them
// over: Enter and Esc are first offered to the form's dialog keys (the
// default and the cancel button); then every key press raises KeyDown with
// its virtual-key code and, when it makes a character, KeyPress with that
// character: a printable one, Backspace (8), Ctrl+A to Ctrl+Z (1 to 26),
// Ctrl+Backspace (127), Enter (13) or Esc (27); keys held with Alt make
// none, as they are the accelerators'. A handler refuses a key by setting it
// to 0; a refused key down keeps the control from acting on that key, a
// refused character is not typed, and a character changed by the handler is
// typed as changed.
//
// The focus moving from one control of the form to another raises DoExit on
// the one that had it, then DoEnter on the one that takes it; the window
// itself losing or regaining the activation moves nothing.

#include "platform/core/Events.h"
#include "platform/widgets/Controls.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QWidget;
class TForm;

// How a modal form was closed.
using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;

using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;

class TWinControl : public TObject
{
public:
    // AParent null puts the control on the form itself. TakesFocus tells
    // whether the kind of control can have the focus at all; such controls
    // start as tab stops.
    TWinControl(TForm* AForm, TWinControl* AParent, std::unique_ptr<QWidget> AWidget,
                bool TakesFocus);
    ~TWinControl() override;
    TWinControl(const TWinControl&) = delete;
    TWinControl& operator=(const TWinControl&) = delete;

    TForm* Form() const { return FForm; }
    // Null when the control sits on the form itself.
    TWinControl* Parent() const { return FParent; }

    // Positions are in the parent's client area.
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int Value) { SetBounds(Value, Top(), Width(), Height()); }
    void SetTop(int Value) { SetBounds(Left(), Value, Width(), Height()); }
    void SetWidth(int Value) { SetBounds(Left(), Top(), Value, Height()); }
    void SetHeight(int Value) { SetBounds(Left(), Top(), Width(), Value); }
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    TRect BoundsRect() const { return Bounds(Left(), Top(), Width(), Height()); }

    TAlign Align() const { return FAlign; }
    // alBottom keeps the control's height and lays it along the bottom of
    // its parent at the parent's full width; alClient covers the parent.
    void SetAlign(TAlign Value);
    // Lays an aligned control out again in its parent's present size.
    void Realign();

    // The control's own setting; it shows only while its parents do too.
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);

    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value) { FName = Value; }
    intptr_t Tag() const { return FTag; }
    void SetTag(intptr_t Value) { FTag = Value; }
    // The hint shows as the control's tool tip while ShowHint is on.
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& Value);
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool Value);
    // The hint the mouse would show over the control now; empty for none.
    std::string ShownHint() const;

    // Among the controls of one parent, Tab goes in rising TabOrder (ties in
    // the order of creation), each parent's own controls at the parent's
    // place; controls that are no tab stops are passed over.
    int TabOrder() const { return FTabOrder; }
    void SetTabOrder(int Value);
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool Value);
    bool TakesFocus() const { return FTakesFocus; }

    // Whether the control has its form's focus.
    bool Focused() const;
    // Visible and enabled with all its parents, and able to have the focus.
    bool CanFocus() const;
    void SetFocus();

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;

    // The widget, for what the layer does not cover and for tests.
    QWidget* Widget() const { return FWidget.get(); }

    // The widget's input; the widget calls these.
    void DispatchEnter(bool WithMouse);
    void DispatchExit();
    void DispatchKeyDown(uint16_t& Key, TShiftState Shift);
    void DispatchKeyPress(char& Key);

protected:
    friend class TForm;

    // Raise OnKeyDown and OnKeyPress.
    virtual void KeyDown(uint16_t& Key, TShiftState Shift);
    virtual void KeyPress(char& Key);
    // The focus arrives (raises OnEnter) and leaves (raises OnExit).
    virtual void DoEnter();
    virtual void DoExit();
    // True while DoEnter runs for a focus that came with a press of the
    // mouse, which places the caret itself.
    bool EnteredWithMouse() const { return FEnteredWithMouse; }
    // Enter or Esc offered to every control of the form, in the order of
    // their creation, until one takes it; true when this one does.
    virtual bool DialogKey(uint16_t Key);

private:
    void ApplyHint();
    void ApplyFocusPolicy();

    TForm* FForm;
    TWinControl* FParent;
    std::unique_ptr<QWidget> FWidget;
    TAlign FAlign = alNone;
    bool FVisible = true;
    bool FEnabled = true;
    std::string FName;
    intptr_t FTag = 0;
    std::string FHint;
    bool FShowHint = false;
    int FTabOrder = 0;
    bool FTabStop;
    bool FTakesFocus;
    bool FEnteredWithMouse = false;
};
