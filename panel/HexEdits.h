#pragma once

// The numeric edit: a single-line edit for a whole number in one of four
// radixes, optionally kept within a range. What the user types and what the
// clipboard keys would do is checked before it happens, so that under them
// the text stays a number of the radix and, with Validate on, one within
// MinValue and MaxValue. Text that arrives another way (the program, an
// attached up-down, the edit's context menu, a drop) is not checked; leaving
// the edit rewrites the text from its value.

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

    // The text read as a number of the radix, not clamped; digits beyond
    // 32 bits wrap. Written, the value is clamped when Validate is on and
    // shown without leading zeros, hexadecimal in upper case; a negative
    // value shows as its 32-bit two's complement.
    int32_t Value() const;
    void SetValue(int32_t Value);

    // Whether a typed character (already in upper case) or Backspace (8)
    // would leave a valid text; a derived edit may accept other keys.
    virtual bool IsValidKey(char Key);

protected:
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyPress(char& Key) override;
    void DoEnter() override;
    void DoExit() override;

private:
    int32_t StrToValue(const std::string& S) const;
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
