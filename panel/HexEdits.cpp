#include "panel/HexEdits.h"

#include "platform/widgets/Clipbrd.h"
#include "platform/widgets/Forms.h"

#include <array>
#include <limits>

namespace {

constexpr std::array<uint32_t, 4> Radixes = {10, 16, 2, 8};
constexpr char Backspace = '\b';
constexpr char CtrlA = '\x01';
constexpr char CtrlC = '\x03';
constexpr char CtrlV = '\x16';
constexpr char CtrlX = '\x18';

bool IsDigitChar(char C)
{
    return (C >= '0' && C <= '9') || (C >= 'A' && C <= 'F');
}

// Digits, then letters from 10 on; other characters never get here through
// the checks, and read as whatever this gives them.
uint8_t DigitValue(char Ch)
{
    const auto C = static_cast<unsigned char>(Ch);
    const auto Digit = static_cast<uint8_t>(C - 48);
    return Digit > 10 ? static_cast<uint8_t>(C - 55) : Digit;
}

// Above every 32-bit number: what a text too long for 32 bits reads as.
constexpr uint64_t Beyond32Bits = uint64_t{1} << 32;

// The bytes of the first Chars characters of a UTF-8 text.
size_t ByteOffset(const std::string& S, int Chars)
{
    size_t I = 0;
    while (I < S.size() && Chars > 0) {
        ++I;
        while (I < S.size() && (static_cast<unsigned char>(S[I]) & 0xC0) == 0x80)
            ++I;
        --Chars;
    }
    return I;
}

} // namespace

THexEdit::THexEdit(TForm* AForm, TWinControl* AParent) : TCustomEdit(AForm, AParent)
{
    SetValue(0);
}

void THexEdit::SetNumBase(TEditBase Value)
{
    const int32_t V = TextValue();
    FNumBase = Value;
    SetValue(V);
}

void THexEdit::SetMaxValue(int32_t Value)
{
    FMaxValue = Value;
    SetValue(TextValue());
}

void THexEdit::SetMinValue(int32_t Value)
{
    FMinValue = Value;
    SetValue(TextValue());
}

void THexEdit::SetValidate(bool Value)
{
    FValidate = Value;
    SetValue(TextValue());
}

int32_t THexEdit::Value() const
{
    // Text that reached the edit unchecked (the program, an attached
    // up-down) is read as leaving the edit would show it, so that no reader
    // ever sees a number outside the range.
    return ClampValue(TextValue());
}

int32_t THexEdit::TextValue() const
{
    const std::string S = Text();
    if (!FValidate)
        return StrToValue(S);
    constexpr int32_t Top = std::numeric_limits<int32_t>::max();
    const uint64_t V = ExactValue(S);
    return V > static_cast<uint64_t>(Top) ? Top : static_cast<int32_t>(V);
}

void THexEdit::SetValue(int32_t Value)
{
    SetText(ValueToStr(ClampValue(Value)));
}

int32_t THexEdit::StrToValue(const std::string& S) const
{
    const uint32_t Radix = Radixes[FNumBase];
    uint32_t V = 0;
    for (const char C : S)
        V = V * Radix + DigitValue(C);
    return static_cast<int32_t>(V);
}

uint64_t THexEdit::ExactValue(const std::string& S) const
{
    const uint64_t Radix = Radixes[FNumBase];
    uint64_t V = 0;
    for (const char C : S) {
        V = V * Radix + DigitValue(C);
        if (V >= Beyond32Bits)
            return Beyond32Bits;
    }
    return V;
}

std::string THexEdit::ValueToStr(int32_t Value) const
{
    const uint32_t Radix = Radixes[FNumBase];
    auto V = static_cast<uint32_t>(Value);
    std::string S;
    do {
        S.insert(S.begin(), "0123456789ABCDEF"[V % Radix]);
        V /= Radix;
    } while (V != 0);
    return S;
}

int32_t THexEdit::ClampValue(int32_t V) const
{
    if (!FValidate)
        return V;
    if (V < FMinValue)
        return FMinValue;
    if (V > FMaxValue)
        return FMaxValue;
    return V;
}

bool THexEdit::IsValidText(const std::string& S) const
{
    const uint32_t Radix = Radixes[FNumBase];
    for (const char C : S) {
        if (!IsDigitChar(C))
            return false;
        const uint32_t Digit =
            C <= '9' ? static_cast<uint32_t>(C - '0') : static_cast<uint32_t>(C - 'A' + 10);
        if (Digit >= Radix)
            return false;
    }
    // The number the text shows, not its 32-bit wrap: "4294967297" is far
    // above a range of 1 to 30, though it wraps to 1.
    if (FValidate) {
        const auto V = static_cast<int64_t>(ExactValue(S));
        if (V < FMinValue || V > FMaxValue)
            return false;
    }
    return true;
}

std::string THexEdit::ReplacingSelection(const std::string& Middle) const
{
    const std::string T = Text();
    const size_t Before = ByteOffset(T, SelStart());
    const size_t After = ByteOffset(T, SelStart() + SelLength());
    return T.substr(0, Before) + Middle + T.substr(After);
}

std::string THexEdit::Removing(int Position, int Count) const
{
    const std::string T = Text();
    const size_t From = ByteOffset(T, Position);
    const size_t To = ByteOffset(T, Position + Count);
    return T.substr(0, From) + T.substr(To);
}

bool THexEdit::CanCopy() const
{
    return true;
}

bool THexEdit::CanPaste() const
{
    if (!Clipboard().HasText())
        return false;
    return IsValidText(ReplacingSelection(Clipboard().AsText()));
}

bool THexEdit::AcceptsText(const std::string& Text) const
{
    return IsValidText(Text);
}

bool THexEdit::CanCut() const
{
    return IsValidText(ReplacingSelection(""));
}

bool THexEdit::CanDelete() const
{
    if (SelLength() > 0)
        return IsValidText(ReplacingSelection(""));
    // The character after the caret; at the end there is none to remove.
    return IsValidText(Removing(SelStart(), 1));
}

bool THexEdit::IsValidKey(char Key)
{
    if (Key == Backspace) {
        if (SelLength() > 0)
            return IsValidText(ReplacingSelection(""));
        // The character before the caret; at the start there is none.
        const int S = SelStart();
        return IsValidText(S > 0 ? Removing(S - 1, 1) : Text());
    }
    if (!IsDigitChar(Key))
        return false;
    return IsValidText(ReplacingSelection(std::string(1, Key)));
}

void THexEdit::KeyPress(char& Key)
{
    if (Key == CtrlC || Key == CtrlA) {
        // Copying and selecting everything leave the text as it is.
    } else if (Key == CtrlV) {
        if (!CanPaste())
            Key = 0;
    } else if (Key == CtrlX) {
        if (!CanCut())
            Key = 0;
    } else {
        if (Key >= 'a' && Key <= 'z')
            Key = static_cast<char>(Key - 'a' + 'A');
        // Enter, Esc, Tab and every other control character but Backspace
        // end here.
        if (!IsValidKey(Key))
            Key = 0;
    }
    if (Key != 0)
        TCustomEdit::KeyPress(Key);
}

void THexEdit::KeyDown(uint16_t& Key, TShiftState Shift)
{
    if (Shift & ssShift) {
        if (Key == VK_INSERT && !CanPaste())
            Key = 0;
        else if (Key == VK_DELETE && !CanCut())
            Key = 0;
    } else if (Shift & ssCtrl) {
        if (Key == VK_DELETE && !CanDelete())
            Key = 0;
        // Undone here, as its character is refused below with every other
        // control character; what it gives back the edit showed before.
        else if (Key == 'Z' && (Shift & ssAlt) == 0)
            Undo();
    } else if (Key == VK_DELETE && !CanDelete()) {
        Key = 0;
    }
    TCustomEdit::KeyDown(Key, Shift);
}

void THexEdit::DoEnter()
{
    if (AutoSelect() && !EnteredWithMouse())
        SelectAll();
    TCustomEdit::DoEnter();
}

void THexEdit::DoExit()
{
    TCustomEdit::DoExit();
    // Whatever reached the text unchecked is brought back to a number of
    // the range here: leading zeros go, and an empty text becomes 0 or the
    // lower bound.
    SetValue(TextValue());
}
