#include "panel/uGadgetVars.h"

void TGadgetVar::Bind(TTavixVar* Var)
{
    BoundVar = Var;
    if (BoundVar != nullptr && HasIndex())
        BoundVar->Index = Index;
}

int TGadgetVarList::Add(std::unique_ptr<TGadgetVar> Var)
{
    FItems.push_back(std::move(Var));
    return Count() - 1;
}

TGadgetVar* TGadgetVarList::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        return nullptr;
    return FItems[static_cast<size_t>(Index)].get();
}

void TGadgetVarList::Clear()
{
    while (!FItems.empty())
        FItems.pop_back();
}

void TGadgetVarList::UnbindAll()
{
    for (const auto& Var : FItems)
        Var->BoundVar = nullptr;
}
