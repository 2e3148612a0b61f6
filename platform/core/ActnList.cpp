/*
 * Actions run through their handler; the list owns each one behind its own unique pointer, so a
 * pointer Add returns stays valid while the list lives.
 */
#include "platform/core/ActnList.h"

bool TAction::Execute()
{
    if (!OnExecute)
        return false;
    OnExecute(this);
    return true;
}

TAction* TActionList::Add(const std::string& Name, const std::string& Caption,
                          const std::string& Hint)
{
    auto Action = std::make_unique<TAction>();
    Action->SetName(Name);
    Action->SetCaption(Caption);
    Action->SetHint(Hint);
    FActions.push_back(std::move(Action));
    return FActions.back().get();
}

TAction* TActionList::Actions(int Index) const
{
    if (Index < 0 || Index >= ActionCount())
        return nullptr;
    return FActions[static_cast<size_t>(Index)].get();
}
