#pragma once

// What the compact window's tests share: the window made on a registry of
// its own, the compact skin's button masks, and room variables bound the way
// a download binds them.

#include "PanelFixture.h"

#include "compact/fMainSmall.h"

#include <memory>

// The compact skin's masks, by the extents of their shapes; the small one is
// the black skin's.
inline void GiveSmallButtonsMasks(TfmMainBlack& W)
{
    TBitmap Large;
    MakeMask(Large, 70, 50, Rect(5, 7, 64, 43));
    TBitmap Small;
    MakeMask(Small, 43, 28, Rect(4, 4, 39, 24));
    for (TvylPNGButton* B : {W.btnPower, W.btnMax, W.btnUp, W.btnDown})
        B->SetMask(Large);
    for (TvylPNGButton* B :
         {W.btnLights0, W.btnLights1, W.btnLights2, W.btnLights3, W.btnSetup, W.btnExit})
        B->SetMask(Small);
}

class SmallWindow : public TWindowTest<TfmMainSmall, 3>
{
protected:
    void BeforeShow(TfmMainSmall& Window) override { GiveSmallButtonsMasks(Window); }
};
