/*
 * Creates the windowed controls of a layout and defers the properties that name other controls.
 * Create handles one line: it finds the parent, makes the control (a program class from the table
 * takes precedence over a platform one), names it, and applies each property through the class's
 * own setter and then the common one. FocusControl and Associate are stored as closures in
 * FReferences and FAttachments. Finish runs these in that order, then realigns every windowed
 * control. Finish must therefore come after the last Create.
 */
#include "platform/widgets/LayoutLoaderWinControls.h"

#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/StdCtrls.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

using TProp = TLayoutProperty;
using TItem = TLayoutComponent;

// What every windowed control takes; false for another property.
bool ApplyCommon(const TLayout& L, const TItem& Item, const TProp& P, TWinControl& C)
{
    // Matches the names listed here; an unknown Align word fails inside Choice rather than
    // answering false.
    if (P.Name == "Left")
        C.SetLeft(L.Integer(Item, P));
    else if (P.Name == "Top")
        C.SetTop(L.Integer(Item, P));
    else if (P.Name == "Width")
        C.SetWidth(L.Integer(Item, P));
    else if (P.Name == "Height")
        C.SetHeight(L.Integer(Item, P));
    else if (P.Name == "Visible")
        C.SetVisible(L.Boolean(Item, P));
    else if (P.Name == "Enabled")
        C.SetEnabled(L.Boolean(Item, P));
    else if (P.Name == "Hint")
        C.SetHint(L.Text(Item, P));
    else if (P.Name == "ShowHint")
        C.SetShowHint(L.Boolean(Item, P));
    else if (P.Name == "Tag")
        C.SetTag(L.Integer(Item, P));
    else if (P.Name == "TabOrder")
        C.SetTabOrder(L.Integer(Item, P));
    else if (P.Name == "TabStop")
        C.SetTabStop(L.Boolean(Item, P));
    else if (P.Name == "Align")
        C.SetAlign(L.Choice<TAlign, 4>(Item, P,
                                       {{{"alNone", alNone},
                                         {"alTop", alTop},
                                         {"alBottom", alBottom},
                                         {"alClient", alClient}}}));
    else
        return false;
    return true;
}

// Any name starting with "Items." is treated as a line, even when the rest is not a number.
bool ApplyCombo(const TLayout& L, const TItem& Item, const TProp& P, TComboBox& C)
{
    // The lines come as Items.0, Items.1 and so on, in their order.
    const std::string Lines = "Items.";
    if (P.Name.rfind(Lines, 0) == 0) {
        // With two lines already added, only Items.2 is accepted; Items.3, or Items.1 given again,
        // fails the line.
        if (P.Name != Lines + std::to_string(C.ItemCount()))
            L.Fail(Item, P.Name + " of " + Item.Name + " is not the next line");
        C.AddItem(L.Text(Item, P));
    } else if (P.Name == "Style")
        C.SetStyle(L.Choice<TComboBoxStyle, 2>(
            Item, P, {{{"csDropDown", csDropDown}, {"csDropDownList", csDropDownList}}}));
    else if (P.Name == "ItemIndex")
        C.SetItemIndex(L.Integer(Item, P));
    else
        return false;
    return true;
}

// ModalResult takes only the three listed words; any other name falls through as false.
bool ApplyButton(const TLayout& L, const TItem& Item, const TProp& P, TButton& B)
{
    if (P.Name == "Caption")
        B.SetCaption(L.Text(Item, P));
    else if (P.Name == "Default")
        B.SetDefault(L.Boolean(Item, P));
    else if (P.Name == "Cancel")
        B.SetCancel(L.Boolean(Item, P));
    else if (P.Name == "ModalResult")
        B.SetModalResult(L.Choice<TModalResult, 3>(
            Item, P, {{{"mrNone", mrNone}, {"mrOk", mrOk}, {"mrCancel", mrCancel}}}));
    else
        return false;
    return true;
}

// Values are passed on as read; this function does not check Min against Max or Position against
// the range.
bool ApplyUpDown(const TLayout& L, const TItem& Item, const TProp& P, TUpDown& U)
{
    if (P.Name == "Min")
        U.SetMin(L.Integer(Item, P));
    else if (P.Name == "Max")
        U.SetMax(L.Integer(Item, P));
    else if (P.Name == "Position")
        U.SetPosition(L.Integer(Item, P));
    else if (P.Name == "Increment")
        U.SetIncrement(L.Integer(Item, P));
    else if (P.Name == "Wrap")
        U.SetWrap(L.Boolean(Item, P));
    else if (P.Name == "ArrowKeys")
        U.SetArrowKeys(L.Boolean(Item, P));
    else
        return false;
    return true;
}

} // namespace

// Looks a name up only among windowed controls, so a drawn control's name fails here. Fail throws
// before a null could be dereferenced.
TWinControl& TWinControlLoader::Named(const TLayoutComponent& Item, const std::string& Name) const
{
    TWinControl* C = FForm.FindWinControl(Name);
    if (C == nullptr)
        FLayout.Fail(Item, Item.Name + " names " + Name + ", which is no windowed control");
    return *C;
}

bool TWinControlLoader::Create(const TLayoutComponent& Item)
{
    // Platform windowed classes; a name outside this list needs a program entry with
    // CreateWinControl.
    static const std::array<const char*, 7> Classes = {
        "TGroupBox", "TPanel", "TStaticText", "TComboBox", "TCheckBox", "TButton", "TUpDown"};
    const TLayoutClass* Extra = nullptr;
    // The loop does not stop at a match, so the last program entry with this name wins.
    for (const TLayoutClass& C : FClasses)
        if (C.CreateWinControl && Item.ClassName == C.ClassName)
            Extra = &C;
    // False lets ApplyLayout report the class as unknown.
    if (Extra == nullptr &&
        std::find(Classes.begin(), Classes.end(), Item.ClassName) == Classes.end())
        return false;
    const TLayout& L = FLayout;

    // The parent comes first, whatever the property's place on the line.
    TWinControl* Parent = nullptr;
    // The lookup runs now, so a parent must be on an earlier line. If Parent appears more than
    // once, the last one counts.
    for (const TProp& P : Item.Properties)
        if (P.Name == "Parent") {
            Parent = &Named(Item, L.Word(Item, P));
            // Only group boxes and panels may hold controls; an edit or a button named as Parent
            // fails the line.
            if (dynamic_cast<TGroupBox*>(Parent) == nullptr &&
                dynamic_cast<TPanel*>(Parent) == nullptr)
                L.Fail(Item, "the parent " + P.Value + " of " + Item.Name + " holds no controls");
        }

    // Each class's own properties; the common ones are tried after them.
    std::function<bool(const TProp&)> Own;
    TWinControl* Control = nullptr;
    const std::string& Class = Item.ClassName;
    // A program class is checked first, so it replaces a platform class of the same name.
    if (Extra != nullptr) {
        TWinControl* C = Extra->CreateWinControl(FForm, Parent);
        Own = [Extra, &L, &Item, C](const TProp& P) { return Extra->Apply(L, Item, P, *C); };
        Control = C;
    } else if (Class == "TGroupBox") {
        auto* C = FForm.CreateWinControl<TGroupBox>(Parent);
        Own = [&L, &Item, C](const TProp& P) {
            if (P.Name != "Caption")
                return false;
            C->SetCaption(L.Text(Item, P));
            return true;
        };
        Control = C;
    } else if (Class == "TPanel") {
        auto* C = FForm.CreateWinControl<TPanel>(Parent);
        Own = [&L, &Item, C](const TProp& P) {
            if (P.Name != "BevelOuter")
                return false;
            C->SetBevelOuter(L.Choice<TPanelBevel, 3>(
                Item, P, {{{"bvNone", bvNone}, {"bvLowered", bvLowered}, {"bvRaised", bvRaised}}}));
            return true;
        };
        Control = C;
    } else if (Class == "TStaticText") {
        auto* C = FForm.CreateWinControl<TStaticText>(Parent);
        Own = [this, &L, &Item, C](const TProp& P) {
            if (P.Name == "Caption")
                C->SetCaption(L.Text(Item, P));
            else if (P.Name == "AutoSize")
                C->SetAutoSize(L.Boolean(Item, P));
            else if (P.Name == "FocusControl") {
                // The name is copied into the closure; the lookup waits until Finish, so the
                // target may be on a later line.
                const std::string Target = L.Word(Item, P);
                FReferences.push_back(
                    [this, &Item, C, Target] { C->SetFocusControl(&Named(Item, Target)); });
            } else
                return false;
            return true;
        };
        Control = C;
    } else if (Class == "TComboBox") {
        auto* C = FForm.CreateWinControl<TComboBox>(Parent);
        Own = [&L, &Item, C](const TProp& P) { return ApplyCombo(L, Item, P, *C); };
        Control = C;
    } else if (Class == "TCheckBox") {
        auto* C = FForm.CreateWinControl<TCheckBox>(Parent);
        Own = [&L, &Item, C](const TProp& P) {
            if (P.Name == "Caption")
                C->SetCaption(L.Text(Item, P));
            else if (P.Name == "Checked")
                C->SetChecked(L.Boolean(Item, P));
            else
                return false;
            return true;
        };
        Control = C;
    } else if (Class == "TButton") {
        auto* C = FForm.CreateWinControl<TButton>(Parent);
        Own = [&L, &Item, C](const TProp& P) { return ApplyButton(L, Item, P, *C); };
        Control = C;
    } else {
        // Only TUpDown reaches this branch, since the class list and the branches above cover
        // every other accepted name.
        auto* C = FForm.CreateWinControl<TUpDown>(Parent);
        Own = [this, &L, &Item, C](const TProp& P) {
            if (P.Name != "Associate")
                return ApplyUpDown(L, Item, P, *C);
            const std::string Target = L.Word(Item, P);
            // Attaching writes the position into the edit, so it waits until
            // the edit has its own properties.
            FAttachments.push_back([this, &Item, C, Target] {
                // An attach whose target is not a TCustomEdit fails when Finish runs, not on the
                // up-down's own line.
                auto* Edit = dynamic_cast<TCustomEdit*>(&Named(Item, Target));
                if (Edit == nullptr)
                    FLayout.Fail(Item, "an up-down attaches only to an edit, not to " + Target);
                C->SetAssociate(Edit);
            });
            return true;
        };
        Control = C;
    }
    // The name is set before the properties, so lookups through FindWinControl on later lines can
    // find this control.
    Control->SetName(Item.Name);
    // Parent was handled above and is skipped here. Any other name must be taken by Own or by
    // ApplyCommon.
    for (const TProp& P : Item.Properties)
        if (P.Name != "Parent" && !Own(P) && !ApplyCommon(L, Item, P, *Control))
            L.Fail(Item, Class + " has no property " + P.Name);
    return true;
}

// References run before attachments, so every FocusControl is set before any up-down writes into
// its edit.
void TWinControlLoader::Finish()
{
    for (const auto& Set : FReferences)
        Set();
    for (const auto& Attach : FAttachments)
        Attach();
    // Realign runs once at the end, after all sizes and Align values are known, instead of once
    // per property.
    for (int I = 0; I < FForm.WinControlCount(); ++I)
        FForm.WinControls(I)->Realign();
}
