#pragma once

// The up-down control: a pair of arrow buttons that steps a number, shown in
// the edit it is attached to.

#include "platform/widgets/WinControls.h"

#include <memory>

class TCustomEdit;

// The position stays within Min and Max. Attached to an edit (Associate),
// the up-down writes every new position into the edit's text in decimal,
// and takes the edit's text as its position whenever that text is a whole
// number in decimal; with ArrowKeys (on unless set otherwise) Up and Down in
// the edit step it too. A step goes from the position by Increment and stops
// at the end of the range, or with Wrap goes round to the other end. The
// buttons never take the focus.
class TUpDown : public TWinControl
{
public:
    TUpDown(TForm* AForm, TWinControl* AParent);
    ~TUpDown() override;

    int Min() const { return FMin; }
    void SetMin(int Value);
    int Max() const { return FMax; }
    void SetMax(int Value);
    int Increment() const { return FIncrement; }
    void SetIncrement(int Value) { FIncrement = Value; }
    bool Wrap() const { return FWrap; }
    void SetWrap(bool Value) { FWrap = Value; }
    bool ArrowKeys() const { return FArrowKeys; }
    void SetArrowKeys(bool Value) { FArrowKeys = Value; }

    int Position() const;
    void SetPosition(int Value);

    TCustomEdit* Associate() const { return FAssociate; }
    // Attaching writes the position into the edit's text at once.
    void SetAssociate(TCustomEdit* Value);

    // What a click on the upper (Up true) or the lower arrow does.
    void Step(bool Up);

    // Follows every step.
    TNotifyEvent OnClick;

private:
    struct TImpl;

    int Clamped(int Value) const;
    void Store(int Value);

    std::unique_ptr<TImpl> FImpl;
    int FMin = 0;
    int FMax = 100;
    int FPosition = 0;
    int FIncrement = 1;
    bool FWrap = false;
    bool FArrowKeys = true;
    TCustomEdit* FAssociate = nullptr;
};
