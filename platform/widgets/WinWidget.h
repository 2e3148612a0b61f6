#pragma once

// The toolkit side of the windowed controls, used only inside the layer: a
// widget of any kind that hands its focus changes and key presses to its
// control.

#include "platform/widgets/WinControls.h"

#include <QFocusEvent>
#include <QKeyEvent>

#include <utility>

// What the widget does with a key press once its control has seen it.
enum class TKeyRoute
{
    // Taken (a dialog key) or refused: nothing more happens.
    Drop,
    // Not the control's: the key goes on to its parents and the form.
    Ignore,
    // The widget acts on the key as the toolkit's widget would.
    PassOn,
    // The same, for a key that made no character for the control: a widget
    // that types must type none of it.
    PassOnKey,
    // The control changed the character: the widget types this one instead.
    Type
};

// Runs a key press through the control (see WinControls.h); for Type, the
// character to type.
TKeyRoute RouteKeyPress(TWinControl& Control, QKeyEvent* E, char& Typed);

// Whether a focus change of this reason moves the focus between controls;
// the window's activation and a popup of the control's own do not.
inline bool MovesFocus(Qt::FocusReason Reason)
{
    return Reason != Qt::ActiveWindowFocusReason && Reason != Qt::PopupFocusReason;
}

template <class TBase> class TWinWidget : public TBase
{
public:
    template <class... TArgs>
    explicit TWinWidget(TWinControl& AControl, TArgs&&... Args)
        : TBase(std::forward<TArgs>(Args)...), Control(AControl)
    {
    }

protected:
    void focusInEvent(QFocusEvent* E) override
    {
        TBase::focusInEvent(E);
        if (MovesFocus(E->reason()))
            Control.DispatchEnter(E->reason() == Qt::MouseFocusReason);
    }

    void focusOutEvent(QFocusEvent* E) override
    {
        TBase::focusOutEvent(E);
        if (MovesFocus(E->reason()))
            Control.DispatchExit();
    }

    void keyPressEvent(QKeyEvent* E) override
    {
        char Typed = 0;
        switch (RouteKeyPress(Control, E, Typed)) {
        case TKeyRoute::Drop:
            E->accept();
            break;
        case TKeyRoute::Ignore:
            E->ignore();
            break;
        case TKeyRoute::PassOn:
        case TKeyRoute::PassOnKey:
        case TKeyRoute::Type:
            TBase::keyPressEvent(E);
            break;
        }
    }

    TWinControl& Control;
};
