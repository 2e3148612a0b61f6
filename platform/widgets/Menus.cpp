/*
 * Popup builds a fresh toolkit menu from the items each time it opens, runs it until it closes,
 * maps the chosen toolkit action back to its item, and clicks that item only after the open state
 * and the shared action list have been reset. A call to Popup while a menu is already open does
 * nothing.
 */
#include "platform/widgets/Menus.h"

#include "platform/core/ActnList.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

// An item with neither OnClick nor a linked action does nothing when clicked.
void TMenuItem::Click()
{
    if (OnClick)
        OnClick(this);
    else if (FAction != nullptr)
        FAction->Execute();
}

struct TPopupMenu::TImpl
{
    QPointer<QMenu> Menu;
    // Pairs each toolkit action with the item it was made for, so that the chosen action can be
    // traced back to an item; it holds entries only while Popup runs.
    std::vector<std::pair<QAction*, TMenuItem*>> Actions;
};

TPopupMenu::TPopupMenu() : FImpl(std::make_unique<TImpl>()) {}

TPopupMenu::~TPopupMenu() = default;

TMenuItem* TPopupMenu::Add(const std::string& Name, const std::string& Caption)
{
    auto Item = std::make_unique<TMenuItem>();
    Item->SetName(Name);
    Item->SetCaption(Caption);
    FItems.push_back(std::move(Item));
    return FItems.back().get();
}

TMenuItem* TPopupMenu::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        return nullptr;
    return FItems[static_cast<size_t>(Index)].get();
}

void TPopupMenu::Popup(int X, int Y)
{
    // Messages handled while the menu is open could call Popup again; that call returns at once
    // instead of opening a second menu.
    if (FOpen)
        return;
    // Made afresh each time, so that the captions shown are the items' own
    // at this moment.
    QMenu Menu;
    FImpl->Menu = &Menu;
    FImpl->Actions.clear();
    for (const auto& Item : FItems)
        FImpl->Actions.emplace_back(Menu.addAction(QString::fromStdString(Item->Caption())),
                                    Item.get());
    FOpen = true;
    // exec returns null when the menu is dismissed without a choice; Clicked then stays null and
    // no item is clicked.
    QAction* Chosen = Menu.exec(QPoint(X, Y));
    FOpen = false;
    FImpl->Menu = nullptr;
    TMenuItem* Clicked = nullptr;
    for (const auto& [Action, Item] : FImpl->Actions)
        if (Action == Chosen)
            Clicked = Item;
    FImpl->Actions.clear();
    // The menu has closed before the item's handler runs, which may end the
    // program.
    if (Clicked != nullptr)
        Clicked->Click();
}
