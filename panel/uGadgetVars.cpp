/*
 * Binds table entries to controller variables and reads their values, turning an unbound entry or
 * a value without a whole-number form into no reading rather than an error.
 */
#include "panel/uGadgetVars.h"

#include "platform/core/SysUtils.h"

void TGadgetVar::Bind(TTavixVar* Var)
{
    BoundVar = Var;
    if (BoundVar != nullptr && HasIndex())
        BoundVar->Index = Index;
}

void TGadgetVarList::UnbindAll()
{
    // Clears only the pointers; the list keeps its entries for the next binding.
    for (int I = 0; I < Count(); ++I)
        Items(I)->BoundVar = nullptr;
}

const TVariant* ValueOf(const TGadgetVar* Gadget)
{
    if (Gadget == nullptr || Gadget->BoundVar == nullptr)
        return nullptr;
    return &Gadget->BoundVar->Value;
}

std::optional<int32_t> IntOf(const TGadgetVar* Gadget)
{
    const TVariant* V = ValueOf(Gadget);
    if (V == nullptr)
        return std::nullopt;
    try {
        return V->ToInt32();
    } catch (const EVariantError&) {
        return std::nullopt;
    }
}

bool AboveZero(const TGadgetVar* Gadget)
{
    const TVariant* V = ValueOf(Gadget);
    return V != nullptr && *V > TVariant(static_cast<int32_t>(0));
}

bool EqualTo(const TVariant& Value, int32_t N)
{
    return Value == TVariant(N);
}
