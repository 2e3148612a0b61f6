#pragma once

// The white-skinned panel's main window: the black window in the white
// layout. Its layout places it as designed on a first start and starts the
// presence timer with the window, so that the first tick after the start of
// polling already compares against a recorded mouse position. It draws the
// pictures of its own program, loaded by the same names.

#include "panel/fMainBlack.h"

class TfmMainWhite : public TfmMainBlack
{
public:
    // Builds the components from the layout resource "TFMMAINWHITE"; raises
    // ELayoutError when it is missing or does not fit the window.
    TfmMainWhite();
};
