#include "panel/uGadgetVars.h"

void TGadgetVar::Bind(TTavixVar* Var)
{
    BoundVar = Var;
    if (BoundVar != nullptr && HasIndex())
        BoundVar->Index = Index;
}

void TGadgetVarList::UnbindAll()
{
    for (int I = 0; I < Count(); ++I)
        Items(I)->BoundVar = nullptr;
}
