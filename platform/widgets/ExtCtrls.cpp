/*
 * Implements the panel as a windowed control built on a QFrame, 185 by 41 at first and raised. The
 * bevel setting picks the frame's style: no frame, a sunken panel or a raised panel.
 */
#include "platform/widgets/ExtCtrls.h"

#include "platform/widgets/WinWidget.h"

#include <QFrame>

TPanel::TPanel(TForm* AForm, TWinControl* AParent)
    : TWinControl(AForm, AParent, std::make_unique<TWinWidget<QFrame>>(*this), false)
{
    Widget()->setGeometry(0, 0, 185, 41);
    SetBevelOuter(bvRaised);
}

void TPanel::SetBevelOuter(TPanelBevel Value)
{
    FBevelOuter = Value;
    auto* F = static_cast<QFrame*>(Widget());
    switch (Value) {
    case bvNone:
        F->setFrameStyle(QFrame::NoFrame);
        break;
    case bvLowered:
        F->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        break;
    case bvRaised:
        F->setFrameStyle(QFrame::Panel | QFrame::Raised);
        break;
    }
}
