#pragma once

// A panel: a plain area that holds other controls, often laid along an edge
// of the form.

#include "platform/widgets/WinControls.h"

#include <cstdint>

enum TPanelBevel : uint8_t
{
    bvNone,
    bvLowered,
    bvRaised
};

class TPanel : public TWinControl
{
public:
    TPanel(TForm* AForm, TWinControl* AParent);

    // The outer edge; raised unless set otherwise.
    TPanelBevel BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TPanelBevel Value);

private:
    TPanelBevel FBevelOuter = bvRaised;
};
