#pragma once

// The standard controls of a dialog: edits, buttons, check boxes, combo
// boxes, group boxes and labels with a window of their own (see
// WinControls.h for what they share). A caption may carry an accelerator:
// "&x" underlines x, and Alt+x acts on the control (a label gives the focus
// to its FocusControl); "&&" shows one "&".

#include "platform/core/Classes.h"
#include "platform/widgets/WinControls.h"

#include <cstdint>
#include <string>

// A single-line edit. Positions and lengths of the selection count
// characters; with no selection SelStart is the caret's place.
//
// Besides typing, the edit acts on the clipboard keys (Ctrl+C, Ctrl+X,
// Ctrl+V; Ctrl+Insert copies, Shift+Insert pastes, Shift+Delete cuts), on
// Delete (the selection or the character after the caret) and on Backspace,
// each only when its key down and its character, where it makes one, were
// not refused. Text that comes in without a key the handlers see - the
// context menu's Paste, the middle button's paste of the selection, a drop,
// an input method's commit - is offered to AcceptsText as the whole text it
// would leave; refused there, it leaves the edit as it was. So are the
// context menu's Cut and Delete, which take away what Ctrl+X and Delete
// would: a refused one leaves the text, the caret, the selection and the
// clipboard as they were. The menu's Undo and Redo, which only bring back
// texts the edit showed, and the program change the text without any check.
class TCustomEdit : public TWinControl
{
public:
    TCustomEdit(TForm* AForm, TWinControl* AParent);

    // Whether the edit takes Text, the whole text that one of the ways of
    // putting text in without a key would leave; every text, unless a
    // derived edit says otherwise.
    virtual bool AcceptsText(const std::string& Text) const;
    // Undoes the user's last change of the text, as the context menu's Undo
    // does.
    void Undo();

    std::string Text() const;
    void SetText(const std::string& Value);
    int SelStart() const;
    int SelLength() const;
    // Moves the caret to Value and drops the selection.
    void SetSelStart(int Value);
    // Selects Value characters from SelStart on.
    void SetSelLength(int Value);
    void SelectAll();
    std::string SelText() const;
    // With AutoSelect (on unless set otherwise) the whole text is selected
    // when the focus comes from the keyboard.
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool Value) { FAutoSelect = Value; }
    // 0: no limit of the edit's own.
    int MaxLength() const;
    void SetMaxLength(int Value);
    bool ReadOnly() const;
    void SetReadOnly(bool Value);

    // Follows every change of the text, by the user or the program.
    TNotifyEvent OnChange;

protected:
    void DoEnter() override;
    virtual void Change();

private:
    bool FAutoSelect = true;
};

class TEdit : public TCustomEdit
{
public:
    using TCustomEdit::TCustomEdit;
};

// A push button. A click (the mouse, Space while it has the focus, its
// accelerator) first gives the form the button's ModalResult when that is
// not mrNone, which closes a modal form, then raises OnClick. Enter clicks
// the button that has the focus, else the Default one; Esc clicks the
// Cancel one.
class TButton : public TWinControl
{
public:
    TButton(TForm* AForm, TWinControl* AParent);

    std::string Caption() const;
    void SetCaption(const std::string& Value);
    bool Default() const { return FDefault; }
    void SetDefault(bool Value);
    bool Cancel() const { return FCancel; }
    void SetCancel(bool Value) { FCancel = Value; }
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult Value) { FModalResult = Value; }

    virtual void Click();

    TNotifyEvent OnClick;

protected:
    bool DialogKey(uint16_t Key) override;

private:
    bool FDefault = false;
    bool FCancel = false;
    TModalResult FModalResult = mrNone;
};

// A check box; the user's click (the mouse, Space, its accelerator) toggles
// it and raises OnClick; setting Checked raises nothing.
class TCheckBox : public TWinControl
{
public:
    TCheckBox(TForm* AForm, TWinControl* AParent);

    std::string Caption() const;
    void SetCaption(const std::string& Value);
    bool Checked() const;
    void SetChecked(bool Value);

    TNotifyEvent OnClick;
};

enum TComboBoxStyle : uint8_t
{
    // Any text may be typed besides choosing a line.
    csDropDown,
    // Only the lines can be chosen; the text is the chosen line's.
    csDropDownList
};

// A drop-down combo box. OnChange follows the user's choice of a line (with
// the mouse or the keys), not a choice made by the program.
class TComboBox : public TWinControl
{
public:
    TComboBox(TForm* AForm, TWinControl* AParent);

    TComboBoxStyle Style() const { return FStyle; }
    void SetStyle(TComboBoxStyle Value);

    int ItemCount() const;
    std::string Items(int Index) const;
    void AddItem(const std::string& Item);
    void AddItems(const TStringList& Lines);
    // Empties the lines and the text.
    void Clear();
    // -1 when no line is chosen; a position outside the lines chooses none.
    int ItemIndex() const;
    void SetItemIndex(int Value);
    // The chosen line, or what was typed; empty when nothing is chosen.
    std::string Text() const;

    TNotifyEvent OnChange;

private:
    TComboBoxStyle FStyle = csDropDown;
};

// A frame with a caption around other controls, whose positions are given
// in the group box.
class TGroupBox : public TWinControl
{
public:
    TGroupBox(TForm* AForm, TWinControl* AParent);

    std::string Caption() const;
    void SetCaption(const std::string& Value);
};

// A label with a window of its own, so that it can sit in a group box. Its
// text starts at its top-left corner; with AutoSize (on unless set otherwise)
// it takes the size of its caption. Its accelerator gives the focus to
// FocusControl.
class TStaticText : public TWinControl
{
public:
    TStaticText(TForm* AForm, TWinControl* AParent);

    std::string Caption() const;
    void SetCaption(const std::string& Value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    TWinControl* FocusControl() const { return FFocusControl; }
    void SetFocusControl(TWinControl* Value);

private:
    void Fit();

    bool FAutoSize = true;
    TWinControl* FFocusControl = nullptr;
};
