#pragma once

// What the compact window's tests share: the window made on a registry of
// its own, the compact skin's button masks, and room variables bound the way
// a download binds them.

#include "../panel/PanelFixture.h"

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

class SmallWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Registry.Write(ProvisionedValues(Room));
        W = TfmMainBlack::New<TfmMainSmall>();
        GiveSmallButtonsMasks(*W);
        W->Show();
    }

    // Binds the entry at Position to a controller array of 8 elements with
    // the room's element at Value.
    TTavixVar* Bind(int Position, const TVariant& Value)
    {
        TGadgetVar* G = W->GadgetVars->Items(Position);
        auto Var = std::make_unique<TTavixVar>(G->Name, 0x100 + 8 * Position, 4, 8, 0, scopeGlobal,
                                               typeLong, "", Value);
        TTavixVar* Raw = Var.get();
        W->AllocationVars->Add(std::move(Var));
        G->Bind(Raw);
        return Raw;
    }
    TTavixVar* Bind(int Position, int32_t Value) { return Bind(Position, TVariant(Value)); }

    // The window as it stands while polling.
    void Poll()
    {
        W->State = 10;
        W->EnableButtons();
    }

    static constexpr int Room = 3;
    TTestRegistry Registry;
    TMainWindowPtr<TfmMainSmall> W;
};
