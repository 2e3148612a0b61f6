// The compact window's life and its table.

#include "compact/fMainSmall.h"

#include <memory>

TfmMainSmall::TfmMainSmall() : TfmMainBlack(TLayout::LoadFromResource("TFMMAINSMALL")) {}

void TfmMainSmall::RegisterGadgetVars()
{
    if (GadgetVars == nullptr)
        return;
    GadgetVars->Clear();
    for (const TGadgetVarDef& Def : SmallGadgetVarDefs)
        GadgetVars->Add(std::make_unique<TGadgetVar>(Def.Name, Def.Room ? RoomIndex : -1));
}
