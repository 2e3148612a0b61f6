#pragma once

#include "platform/core/Events.h"

#include <memory>
#include <string>
#include <vector>

// An action: one command with its caption and hint, run by whatever is
// linked to it (menu items) or called directly.
class TAction : public TObject
{
public:
    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value) { FName = Value; }
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value) { FCaption = Value; }
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& Value) { FHint = Value; }

    // Raises OnExecute with the action as the sender; false when there is
    // no handler.
    bool Execute();

    TNotifyEvent OnExecute;

private:
    std::string FName;
    std::string FCaption;
    std::string FHint;
};

// Owns its actions.
class TActionList : public TObject
{
public:
    TAction* Add(const std::string& Name, const std::string& Caption, const std::string& Hint);
    int ActionCount() const { return static_cast<int>(FActions.size()); }
    // Null out of range.
    TAction* Actions(int Index) const;

private:
    std::vector<std::unique_ptr<TAction>> FActions;
};
