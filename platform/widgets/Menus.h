#pragma once

#include "platform/core/Events.h"

#include <memory>
#include <string>
#include <vector>

class TAction;

// A menu item. Its caption marks the key letter with "&" ("E&xit"). A click
// raises OnClick; an item without one that is linked to an action runs the
// action instead. The item's own caption is what the menu shows.
class TMenuItem : public TObject
{
public:
    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value) { FName = Value; }
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value) { FCaption = Value; }
    TAction* Action() const { return FAction; }
    void SetAction(TAction* Value) { FAction = Value; }

    void Click();

    TNotifyEvent OnClick;

private:
    std::string FName;
    std::string FCaption;
    TAction* FAction = nullptr;
};

// A menu that opens at a point of the screen. Owns its items, top first.
class TPopupMenu : public TObject
{
public:
    TPopupMenu();
    ~TPopupMenu() override;

    TMenuItem* Add(const std::string& Name, const std::string& Caption);
    int Count() const { return static_cast<int>(FItems.size()); }
    // Null out of range.
    TMenuItem* Items(int Index) const;

    // Opens the menu with its top-left corner at (X, Y) of the screen and
    // returns once it has closed; the item chosen, if any, has been clicked
    // by then. Messages are handled while the menu is open.
    void Popup(int X, int Y);
    // True while Popup runs.
    bool Open() const { return FOpen; }

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
    std::vector<std::unique_ptr<TMenuItem>> FItems;
    bool FOpen = false;
};
