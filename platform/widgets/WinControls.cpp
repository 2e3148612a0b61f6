/*
 * Implements the windowed controls' shared behaviour by forwarding each property setter to the
 * owned widget and reading positions, focus and tool tips back from it. RouteKeyPress is called by
 * the widget on each key press: it offers Enter and Esc to the form's dialog keys, then runs the
 * key down and the character through the control's handlers, and answers what the widget should do
 * next. The widget also reports focus changes through DispatchEnter and DispatchExit, which do
 * nothing while the form is being destroyed.
 */
#include "platform/widgets/WinControls.h"

#include "platform/widgets/Forms.h"
#include "platform/widgets/QtKeys.h"
#include "platform/widgets/WinWidget.h"

#include <QWidget>

#include <algorithm>

namespace {

// The character a key press makes, as the desktop's message path gives it;
// false for a key that makes none.
bool CharacterOf(const QKeyEvent* E, char& C)
{
    const Qt::KeyboardModifiers M = E->modifiers();
    const bool Ctrl = (M & Qt::ControlModifier) != 0;
    const bool Alt = (M & Qt::AltModifier) != 0;
    switch (E->key()) {
    case Qt::Key_Backspace:
        // Plain Backspace gives 8; with Ctrl it gives 127.
        C = Ctrl ? '\x7F' : '\b';
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        C = '\r';
        return true;
    case Qt::Key_Escape:
        C = '\x1B';
        return true;
    case Qt::Key_Tab:
        C = '\t';
        return true;
    case Qt::Key_Delete:
        return false;
    default:
        break;
    }
    // Alt makes the accelerators' keys, not characters.
    if (Alt && !Ctrl)
        return false;
    // Ctrl+A to Ctrl+Z map to 1 to 26; for example, Ctrl+C gives Key_C - Key_A + 1 = 3.
    if (Ctrl && E->key() >= Qt::Key_A && E->key() <= Qt::Key_Z) {
        C = static_cast<char>(E->key() - Qt::Key_A + 1);
        return true;
    }
    // Ctrl with any other key makes no character.
    if (Ctrl)
        return false;
    const QString T = E->text();
    if (T.isEmpty())
        return false;
    // U is 0 when the text holds more than one unit, so such text falls through to the substitute
    // character.
    const char16_t U = T.size() == 1 ? T[0].unicode() : 0;
    if (U >= 32 && U < 256 && U != 127) {
        C = static_cast<char>(static_cast<unsigned char>(U));
        return true;
    }
    // A character beyond the 8-bit set, or several at once, reaches the
    // handlers as the substitute character, which they can refuse.
    C = '\x1A';
    return true;
}

} // namespace

TKeyRoute RouteKeyPress(TWinControl& Control, QKeyEvent* E, char& Typed)
{
    // Key is not const because the key-down handler may set it to 0 to refuse it.
    uint16_t Key = VirtualKeyOf(E->key());
    const TShiftState Shift = ShiftStateOf(E->modifiers());
    // A dialog key taken by the form ends the press here, so the focused control never sees it.
    if ((Key == VK_RETURN || Key == VK_ESCAPE) && (Shift & (ssCtrl | ssAlt)) == 0 &&
        Control.Form()->DispatchDialogKey(Key))
        return TKeyRoute::Drop;
    bool KeyTaken = true;
    if (Key != 0) {
        Control.DispatchKeyDown(Key, Shift);
        // KeyTaken holds whether the handler left the key nonzero; a press with no virtual-key
        // code counts as taken.
        KeyTaken = Key != 0;
    }
    // Keys held with Alt are the accelerators' and the menus', never the
    // control's.
    if ((Shift & (ssAlt | ssCtrl)) == ssAlt)
        return TKeyRoute::Ignore;
    char C = 0;
    // A refused key down does not stop the character that the same press
    // makes: that one comes as a message of its own.
    if (!CharacterOf(E, C))
        return KeyTaken ? TKeyRoute::PassOnKey : TKeyRoute::Drop;
    const char Original = C;
    Control.DispatchKeyPress(C);
    if (C == 0)
        return TKeyRoute::Drop;
    // A character the handler changed to another printable one is typed instead; for example, 'a'
    // changed to 'A' returns Type with 'A'. A change to a control code is not typed and falls
    // through to PassOn.
    if (C != Original && static_cast<unsigned char>(C) >= 32 && C != '\x7F') {
        Typed = C;
        return TKeyRoute::Type;
    }
    return TKeyRoute::PassOn;
}

TWinControl::TWinControl(TForm* AForm, TWinControl* AParent, std::unique_ptr<QWidget> AWidget,
                         bool TakesFocus)
    : FForm(AForm), FParent(AParent), FWidget(std::move(AWidget)), FTabStop(TakesFocus),
      FTakesFocus(TakesFocus)
{
    // A null AParent places the widget directly on the form's widget.
    FWidget->setParent(FParent ? FParent->Widget() : FForm->Widget());
    ApplyFocusPolicy();
    FWidget->setVisible(true);
}

TWinControl::~TWinControl()
{
    if (FForm)
        FForm->WinControlDestroying(this);
}

int TWinControl::Left() const
{
    return FWidget->x();
}
int TWinControl::Top() const
{
    return FWidget->y();
}
int TWinControl::Width() const
{
    return FWidget->width();
}
int TWinControl::Height() const
{
    return FWidget->height();
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    // Negative sizes are clamped to 0.
    FWidget->setGeometry(ALeft, ATop, std::max(0, AWidth), std::max(0, AHeight));
    // Realign runs after the geometry is set, so an aligned control overrides the requested
    // bounds.
    Realign();
}

void TWinControl::SetAlign(TAlign Value)
{
    FAlign = Value;
    Realign();
}

void TWinControl::Realign()
{
    if (FAlign == alNone)
        return;
    const QWidget* P = FWidget->parentWidget();
    if (P == nullptr)
        return;
    const int W = P->width();
    const int H = P->height();
    // alTop and alBottom keep the control's own height; for example, with a parent 200 high and a
    // control 30 high, alBottom puts it at y 170.
    const int Own = FWidget->height();
    switch (FAlign) {
    case alTop:
        FWidget->setGeometry(0, 0, W, Own);
        break;
    case alBottom:
        FWidget->setGeometry(0, H - Own, W, Own);
        break;
    case alClient:
        FWidget->setGeometry(0, 0, W, H);
        break;
    case alNone:
        break;
    }
}

void TWinControl::SetVisible(bool Value)
{
    FVisible = Value;
    FWidget->setVisible(Value);
}

void TWinControl::SetEnabled(bool Value)
{
    FEnabled = Value;
    FWidget->setEnabled(Value);
}

void TWinControl::SetHint(const std::string& Value)
{
    FHint = Value;
    ApplyHint();
}

void TWinControl::SetShowHint(bool Value)
{
    FShowHint = Value;
    ApplyHint();
}

std::string TWinControl::ShownHint() const
{
    return FWidget->toolTip().toStdString();
}

void TWinControl::ApplyHint()
{
    // The hint text is kept while ShowHint is off, so turning it back on restores the tool tip.
    FWidget->setToolTip(FShowHint ? QString::fromStdString(FHint) : QString());
}

void TWinControl::SetTabOrder(int Value)
{
    FTabOrder = Value;
    // The form is told so that it can rebuild its tab order.
    FForm->WinControlTabOrderChanged();
}

void TWinControl::SetTabStop(bool Value)
{
    FTabStop = Value;
    ApplyFocusPolicy();
}

void TWinControl::ApplyFocusPolicy()
{
    // A control with TabStop off can still take the focus by a click.
    if (!FTakesFocus)
        FWidget->setFocusPolicy(Qt::NoFocus);
    else
        FWidget->setFocusPolicy(FTabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

bool TWinControl::Focused() const
{
    return FWidget->hasFocus();
}

bool TWinControl::CanFocus() const
{
    // isVisible is true only while every parent widget is shown too.
    return FTakesFocus && FWidget->isVisible() && FWidget->isEnabled();
}

void TWinControl::SetFocus()
{
    FWidget->setFocus(Qt::OtherFocusReason);
}

void TWinControl::DispatchEnter(bool WithMouse)
{
    // A form that is going away moves its focus on as its controls go; that
    // is no user's doing.
    if (FForm->FDestroying)
        return;
    // The flag is set only for the length of DoEnter.
    FEnteredWithMouse = WithMouse;
    DoEnter();
    FEnteredWithMouse = false;
}

void TWinControl::DispatchExit()
{
    if (FForm->FDestroying)
        return;
    DoExit();
}

void TWinControl::DispatchKeyDown(uint16_t& Key, TShiftState Shift)
{
    KeyDown(Key, Shift);
}

void TWinControl::DispatchKeyPress(char& Key)
{
    KeyPress(Key);
}

void TWinControl::KeyDown(uint16_t& Key, TShiftState Shift)
{
    if (OnKeyDown)
        OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyPress(char& Key)
{
    if (OnKeyPress)
        OnKeyPress(this, Key);
}

void TWinControl::DoEnter()
{
    if (OnEnter)
        OnEnter(this);
}

void TWinControl::DoExit()
{
    if (OnExit)
        OnExit(this);
}

bool TWinControl::DialogKey(uint16_t)
{
    return false;
}
