#pragma once

// The numeric edit: a single-line edit for a whole number in one of four
// radixes, optionally kept within a range. What the user types, what the
// clipboard keys would do, text put in without a key (the context menu's
// Paste, the middle button, a drop, an input method) and what the context
// menu's Cut and Delete would leave is checked before it is shown, so that
// under them the text stays a number of the radix and, with Validate on,
// one within MinValue and MaxValue: emptying the edit by the menu is
// refused as Ctrl+X and Delete of the whole text are. Ctrl+Z undoes the
// last change. Text that arrives another way (the program, an attached
// up-down, the context menu's Undo and Redo) is not checked; leaving the
// edit rewrites the text from its value, and with Validate on the value
// read is that one already.

#include "platform/widgets/StdCtrls.h"

#include <cstdint>
#include <string>

enum TEditBase : uint8_t
{
    ebDec,
    ebHex,
    ebBin,
    ebOct
};

class THexEdit : public TCustomEdit
{
public:
    // Decimal, both bounds 0, Validate off, the text "0".
    THexEdit(TForm* AForm, TWinControl* AParent);

    // Each write below re-formats the text at once: the radix keeps the
    // value and writes it anew; the bounds and Validate write the value
    // back, clamped when Validate is on.
    TEditBase NumBase() const { return FNumBase; }
    void SetNumBase(TEditBase Value);
    int32_t MaxValue() const { return FMaxValue; }
    void SetMaxValue(int32_t Value);
    int32_t MinValue() const { return FMinValue; }
    void SetMinValue(int32_t Value);
    bool Validate() const { return FValidate; }
    void SetValidate(bool Value);

    // The text read as a number of the radix. With Validate on, the value
    // that leaving the edit would show: clamped, a text beyond 32 bits
    // counting as above the range; with it off, not clamped, and digits
    // beyond 32 bits wrap. Written, the value is clamped when Validate is on
    // and shown without leading zeros, hexadecimal in upper case; a negative
    // value shows as its 32-bit two's complement.
    int32_t Value() const;
    void SetValue(int32_t Value);

    // Whether a typed character (already in upper case) or Backspace (8)
    // would leave a valid text; a derived edit may accept other keys.
    virtual bool IsValidKey(char Key);
    // A pasted, dropped or committed text is checked as Ctrl+V's is.
    bool AcceptsText(const std::string& Text) const override;

protected:
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyPress(char& Key) override;
    void DoEnter() override;
    void DoExit() override;

private:
    // The text's number before the clamp: with Validate on, a text beyond
    // 32 bits reads as the largest value; with it off, it wraps.
    int32_t TextValue() const;
    int32_t StrToValue(const std::string& S) const;
    // The number S shows, without wrapping; 2^32 for any number beyond 32
    // bits.
    uint64_t ExactValue(const std::string& S) const;
    std::string ValueToStr(int32_t V) const;
    int32_t ClampValue(int32_t V) const;
    bool IsValidText(const std::string& S) const;
    bool CanCopy() const;
    bool CanPaste() const;
    bool CanCut() const;
    bool CanDelete() const;

    // The text the edit would show with the selection replaced by Middle.
    std::string ReplacingSelection(const std::string& Middle) const;
    // The text with Count characters from character Position (from 0) on
    // removed.
    std::string Removing(int Position, int Count) const;

    int32_t FMinValue = 0;
    int32_t FMaxValue = 0;
    bool FValidate = false;
    TEditBase FNumBase = ebDec;
};
