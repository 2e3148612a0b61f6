// The numeric edit: what typing, the clipboard keys, Ctrl+Z, text put in
// without a key and leaving the edit do to its text and value in each
// radix, with and without its range.

#include "panel/HexEdits.h"

#include "ChildTest.h"
#include "KeyEvents.h"
#include "TextEntry.h"
#include "XServer.h"
#include "platform/widgets/Clipbrd.h"
#include "platform/widgets/Forms.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// The edit on a form, with a second edit to take the focus from it.
class THost : public TForm
{
public:
    // Edit sits above Other on the same form, so the Leave step and the Shift+Backtab checks can
    // move the focus between the two and back.
    THost()
    {
        SetBounds(0, 0, 200, 80);
        Edit = CreateWinControl<THexEdit>(nullptr);
        Edit->SetBounds(10, 10, 100, 21);
        Other = CreateWinControl<TEdit>(nullptr);
        Other->SetBounds(10, 40, 100, 21);
    }

    // The one edit every case in a test works on; Run sets its base, bounds, validation, text,
    // selection and the clipboard anew before each case, but not its handlers or AutoSelect.
    THexEdit* Edit;
    TEdit* Other;
};

// One thing done to the edit.
struct THexEditStep
{
    // Run dispatches on this. Type and Press send key clicks. The Context kinds choose an entry in
    // the edit's own menu. Drop, MiddleClick and Commit put in the case's Clipboard text by other
    // routes. Leave moves the focus away.
    enum TKind
    {
        Type,
        Press,
        ContextPaste,
        ContextCut,
        ContextDelete,
        Drop,
        MiddleClick,
        Commit,
        Leave
    };
    TKind Kind;
    // Read only for Type; Key and Modifiers are read only for Press.
    char Char = 0;
    Qt::Key Key = Qt::Key_unknown;
    Qt::KeyboardModifiers Modifiers = {};
};

// A click of one character key with no modifiers; the remaining fields keep their defaults.
THexEditStep Type(char C)
{
    return {THexEditStep::Type, C};
}
// Braced in field order, so Char is 0 and the key and its modifiers follow.
THexEditStep Press(Qt::Key K, Qt::KeyboardModifiers M = {})
{
    return {THexEditStep::Press, 0, K, M};
}
// Paste chosen in the edit's own context menu.
const THexEditStep ContextPaste = {THexEditStep::ContextPaste};
// Cut and Delete chosen there.
const THexEditStep ContextCut = {THexEditStep::ContextCut};
const THexEditStep ContextDelete = {THexEditStep::ContextDelete};
// The case's clipboard text dragged from elsewhere and dropped at the end.
const THexEditStep Drop = {THexEditStep::Drop};
// The case's clipboard text as the X selection, pasted by a click of the
// middle button at the end.
const THexEditStep MiddleClick = {THexEditStep::MiddleClick};
// The case's clipboard text committed by an input method.
const THexEditStep Commit = {THexEditStep::Commit};
// The focus goes to the other edit.
const THexEditStep Leave = {THexEditStep::Leave};

// Short names so that a case can write a chord as Ctrl | Shift.
const Qt::KeyboardModifiers Ctrl = Qt::ControlModifier;
const Qt::KeyboardModifiers Shift = Qt::ShiftModifier;
const Qt::KeyboardModifiers Alt = Qt::AltModifier;

// Unless a case says otherwise, an edit as the options dialog has them:
// decimal, within 1 to 30, the caret at the start.
struct THexEditCase
{
    // Passed to SCOPED_TRACE, so each failed expectation names the case it came from.
    const char* Name;
    TEditBase Base = ebDec;
    // When false, Min and Max are still set by Run but do not limit what is typed, pasted or shown
    // on leaving.
    bool Validate = true;
    int32_t Min = 1;
    int32_t Max = 30;
    // Put there by the program, then the selection.
    const char* Text;
    // SelStart counts characters from the start of Text; with SelLength 0 it places only the
    // caret.
    int SelStart = 0;
    int SelLength = 0;
    // Null: the clipboard holds no text.
    const char* Clipboard = nullptr;
    // Done in order. An empty list checks only what the program's text reads as.
    std::vector<THexEditStep> Actions = {};
    // Result is compared with Text() and Value with Value() after every action has run; the two
    // can differ, as with "99" in 1 to 30 reading 30.
    const char* Result;
    int32_t Value;
};

// Google Test makes a new fixture for each TEST_F, so each test starts with a fresh form and edit.
// The cases within one test share that edit.
class HexEdit : public ::testing::Test
{
protected:
    // The window is activated and the focus asserted before anything is typed, so every test
    // starts with the keys going to the edit; a failed ASSERT here stops the test.
    void SetUp() override
    {
        F.Show();
        ASSERT_TRUE(Activate(F.Widget()));
        F.Edit->SetFocus();
        ASSERT_TRUE(F.Edit->Focused());
    }

    // Applies one case to the fixture's edit, then checks its text and its value.
    void Run(const THexEditCase& C)
    {
        SCOPED_TRACE(C.Name);
        THexEdit& E = *F.Edit;
        // With validation on, each setter reformats and clamps the text at once, as
        // PropertiesReformatTheTextAtOnce shows. Turning it off while the base and bounds change
        // keeps the previous case's settings from clamping the text before the new ones are all in
        // place.
        E.SetValidate(false);
        E.SetNumBase(C.Base);
        E.SetMaxValue(C.Max);
        E.SetMinValue(C.Min);
        E.SetValidate(C.Validate);
        // A previous case's Leave step left the focus in Other. It is brought back before the text
        // and selection are set, so the steps act on the focused edit.
        E.SetFocus();
        // Text put in this way is not checked here: "99" stays "99" until the edit is left.
        E.SetText(C.Text);
        E.SetSelStart(C.SelStart);
        E.SetSelLength(C.SelLength);
        // A null Clipboard empties the clipboard, so a paste finds no text. Drop, MiddleClick and
        // Commit also take their text from this field.
        if (C.Clipboard != nullptr)
            Clipboard().SetAsText(C.Clipboard);
        else
            Clipboard().Clear();
        for (const THexEditStep& A : C.Actions) {
            switch (A.Kind) {
            case THexEditStep::Type:
                QTest::keyClick(E.Widget(), A.Char);
                break;
            case THexEditStep::Press:
                QTest::keyClick(E.Widget(), A.Key, A.Modifiers);
                break;
            case THexEditStep::ContextPaste:
                // EXPECT rather than ASSERT, so a menu step that fails is reported and the case
                // still checks its result.
                EXPECT_TRUE(MenuPaste(E.Widget()));
                break;
            case THexEditStep::ContextCut:
                EXPECT_TRUE(MenuCut(E.Widget()));
                break;
            case THexEditStep::ContextDelete:
                EXPECT_TRUE(MenuDelete(E.Widget()));
                break;
            case THexEditStep::Drop:
                DropText(E.Widget(), C.Clipboard);
                break;
            case THexEditStep::MiddleClick:
                MiddlePaste(E.Widget(), C.Clipboard);
                break;
            case THexEditStep::Commit:
                CommitText(E.Widget(), C.Clipboard);
                break;
            case THexEditStep::Leave:
                // If the focus did not move, ASSERT_FALSE returns from Run at once and skips this
                // case's result checks; the loop in the test goes on with the next case.
                F.Other->SetFocus();
                ASSERT_FALSE(E.Focused());
                break;
            }
        }
        // Checked only at the end, so a refused step shows as the text left as it was before.
        EXPECT_EQ(E.Text(), C.Result);
        EXPECT_EQ(E.Value(), C.Value);
    }

    THost F;
};

// Every case keeps the defaults unless it says otherwise: decimal, validation on, 1 to 30.
TEST_F(HexEdit, DecimalWithinItsRange)
{
    // Each edit is judged on the text it would leave. With "3" and the caret after it, a typed 1
    // would give 31, past 30, and is refused, while 0 gives 30 and is taken. 4294967297 is 2^32 +
    // 1 and would wrap to 1, inside the range, yet it is refused. 3000000000 wraps to -1294967296,
    // which lies within INT32_MIN to 30, and it is refused as well. With Min 20 and Max 10,
    // leaving "5" shows 20 but reads 10.
    const std::vector<THexEditCase> Cases = {
        {.Name = "Backspace of the only digit is refused: the empty text reads 0",
         .Text = "5",
         .SelStart = 1,
         .Actions = {Press(Qt::Key_Backspace)},
         .Result = "5",
         .Value = 5},
        {.Name = "Delete of the only digit is refused",
         .Text = "5",
         .Actions = {Press(Qt::Key_Delete)},
         .Result = "5",
         .Value = 5},
        {.Name = "Ctrl+Delete is checked as Delete is",
         .Text = "5",
         .Actions = {Press(Qt::Key_Delete, Ctrl)},
         .Result = "5",
         .Value = 5},
        {.Name = "a digit that would pass the top is refused",
         .Text = "3",
         .SelStart = 1,
         .Actions = {Type('1')},
         .Result = "3",
         .Value = 3},
        {.Name = "a digit up to the top is taken",
         .Text = "3",
         .SelStart = 1,
         .Actions = {Type('0')},
         .Result = "30",
         .Value = 30},
        {.Name = "a digit replaces the selection",
         .Text = "12",
         .SelLength = 2,
         .Actions = {Type('7')},
         .Result = "7",
         .Value = 7},
        {.Name = "a paste replaces the selection",
         .Text = "12",
         .SelLength = 2,
         .Clipboard = "7",
         .Actions = {Press(Qt::Key_V, Ctrl)},
         .Result = "7",
         .Value = 7},
        {.Name = "a paste that would pass the top is refused",
         .Text = "12",
         .SelLength = 2,
         .Clipboard = "45",
         .Actions = {Press(Qt::Key_V, Ctrl)},
         .Result = "12",
         .Value = 12},
        {.Name = "Shift+Insert pastes under the same check",
         .Text = "12",
         .SelLength = 2,
         .Clipboard = "45",
         .Actions = {Press(Qt::Key_Insert, Shift)},
         .Result = "12",
         .Value = 12},
        {.Name = "Shift+Insert of a fitting number",
         .Text = "12",
         .SelStart = 1,
         .SelLength = 1,
         .Clipboard = "5",
         .Actions = {Press(Qt::Key_Insert, Shift)},
         .Result = "15",
         .Value = 15},
        {.Name = "a paste with no text on the clipboard is refused",
         .Text = "2",
         .SelStart = 1,
         .Actions = {Press(Qt::Key_V, Ctrl)},
         .Result = "2",
         .Value = 2},
        {.Name = "cutting everything is refused",
         .Text = "12",
         .SelLength = 2,
         .Clipboard = "x",
         .Actions = {Press(Qt::Key_X, Ctrl), Press(Qt::Key_Delete, Shift)},
         .Result = "12",
         .Value = 12},
        {.Name = "cutting a digit that leaves a number in the range",
         .Text = "12",
         .SelStart = 1,
         .SelLength = 1,
         .Clipboard = "x",
         .Actions = {Press(Qt::Key_X, Ctrl)},
         .Result = "1",
         .Value = 1},
        // The context menu's Cut and Delete take the selection away as
        // Ctrl+X and Delete do, under the same check.
        {.Name = "the menu's Cut and Delete of the only digit are refused",
         .Text = "5",
         .SelLength = 1,
         .Clipboard = "x",
         .Actions = {ContextCut, ContextDelete},
         .Result = "5",
         .Value = 5},
        {.Name = "and of the whole text",
         .Text = "12",
         .SelLength = 2,
         .Clipboard = "x",
         .Actions = {ContextCut, ContextDelete},
         .Result = "12",
         .Value = 12},
        {.Name = "and of a digit that would leave a number below the range",
         .Text = "10",
         .SelLength = 1,
         .Clipboard = "x",
         .Actions = {ContextCut, ContextDelete},
         .Result = "10",
         .Value = 10},
        {.Name = "the menu's Cut of a digit that leaves a number in the range",
         .Text = "12",
         .SelStart = 1,
         .SelLength = 1,
         .Clipboard = "x",
         .Actions = {ContextCut},
         .Result = "1",
         .Value = 1},
        {.Name = "the menu's Delete of a digit that leaves a number in the range",
         .Text = "12",
         .SelLength = 1,
         .Actions = {ContextDelete},
         .Result = "2",
         .Value = 2},
        {.Name = "Delete of the digit after the caret",
         .Text = "12",
         .SelStart = 1,
         .Actions = {Press(Qt::Key_Delete)},
         .Result = "1",
         .Value = 1},
        {.Name = "Backspace of the digit before the caret",
         .Text = "12",
         .SelStart = 1,
         .Actions = {Press(Qt::Key_Backspace)},
         .Result = "2",
         .Value = 2},
        {.Name = "Backspace at the start removes nothing",
         .Text = "12",
         .Actions = {Press(Qt::Key_Backspace)},
         .Result = "12",
         .Value = 12},
        {.Name = "letters are no decimal digits",
         .Text = "1",
         .SelStart = 1,
         .Actions = {Type('a'), Type('A'), Type('-'), Type(' ')},
         .Result = "1",
         .Value = 1},
        {.Name = "Enter, Esc and Ctrl+Backspace are never typed",
         .Text = "1",
         .SelStart = 1,
         .Actions = {Press(Qt::Key_Return), Press(Qt::Key_Escape), Press(Qt::Key_Backspace, Ctrl)},
         .Result = "1",
         .Value = 1},
        {.Name = "Ctrl+Z undoes the last change",
         .Text = "12",
         .SelStart = 2,
         .Actions = {Press(Qt::Key_Backspace), Press(Qt::Key_Z, Ctrl)},
         .Result = "12",
         .Value = 12},
        {.Name = "and a paste",
         .Text = "12",
         .SelLength = 2,
         .Clipboard = "7",
         .Actions = {Press(Qt::Key_V, Ctrl), Press(Qt::Key_Z, Ctrl)},
         .Result = "12",
         .Value = 12},
        // The toolkit binds redo to these; the desktop's edit has no key for
        // it, and a redo would pass the edit's checks by.
        {.Name = "no key redoes: Ctrl+Y, Ctrl+Shift+Z, Alt+Shift+Backspace",
         .Text = "12",
         .SelLength = 2,
         .Clipboard = "7",
         .Actions = {Press(Qt::Key_V, Ctrl), Press(Qt::Key_Z, Ctrl), Press(Qt::Key_Y, Ctrl),
                     Press(Qt::Key_Z, Ctrl | Shift), Press(Qt::Key_Backspace, Alt | Shift)},
         .Result = "12",
         .Value = 12},
        {.Name = "Ctrl+A selects the whole text, so a digit typed then replaces it",
         .Text = "12",
         .SelStart = 2,
         .Actions = {Press(Qt::Key_A, Ctrl), Type('7')},
         .Result = "7",
         .Value = 7},
        {.Name = "a paste whose number wraps into the range in 32 bits is refused",
         .Text = "12",
         .SelLength = 2,
         .Clipboard = "4294967297",
         .Actions = {Press(Qt::Key_V, Ctrl), Press(Qt::Key_Insert, Shift)},
         .Result = "12",
         .Value = 12},
        {.Name = "so is one that wraps to 0, in a range from 0",
         .Min = 0,
         .Text = "12",
         .SelLength = 2,
         .Clipboard = "4294967296",
         .Actions = {Press(Qt::Key_V, Ctrl), ContextPaste},
         .Result = "12",
         .Value = 12},
        {.Name = "and one that wraps below 0, in a range from the lowest 32-bit number",
         .Min = INT32_MIN,
         .Text = "12",
         .SelLength = 2,
         .Clipboard = "3000000000",
         .Actions = {Press(Qt::Key_V, Ctrl), ContextPaste},
         .Result = "12",
         .Value = 12},
        {.Name = "Ctrl+Alt with a digit types it under the same check",
         .Text = "3",
         .SelStart = 1,
         .Actions = {Press(Qt::Key_5, Ctrl | Alt), Press(Qt::Key_0, Ctrl | Alt)},
         .Result = "3",
         .Value = 3},
        {.Name = "leaving drops leading zeros",
         .Text = "007",
         .Actions = {Leave},
         .Result = "7",
         .Value = 7},
        {.Name = "leaving an empty text gives the lower bound",
         .Text = "",
         .Actions = {Leave},
         .Result = "1",
         .Value = 1},
        {.Name = "text from the program is not checked until the edit is left, but reads as it "
                 "would show then",
         .Text = "99",
         .Result = "99",
         .Value = 30},
        {.Name = "a text beyond 32 bits reads as above the range, not as its wrap",
         .Text = "4294967297",
         .Result = "4294967297",
         .Value = 30},
        {.Name = "and leaving shows the upper bound",
         .Text = "4294967297",
         .Actions = {Leave},
         .Result = "30",
         .Value = 30},
        {.Name = "a text of other characters reads within the range",
         .Text = "15abc",
         .Result = "15abc",
         .Value = 30},
        {.Name = "and is brought into the range then",
         .Text = "99",
         .Actions = {Leave},
         .Result = "30",
         .Value = 30},
        {.Name = "the context menu's paste runs the same check as Ctrl+V",
         .Text = "12",
         .SelLength = 2,
         .Clipboard = "45",
         .Actions = {ContextPaste},
         .Result = "12",
         .Value = 12},
        {.Name = "also below the range",
         .Text = "12",
         .SelLength = 2,
         .Clipboard = "0",
         .Actions = {ContextPaste},
         .Result = "12",
         .Value = 12},
        {.Name = "and pastes a fitting number",
         .Text = "12",
         .SelLength = 2,
         .Clipboard = "7",
         .Actions = {ContextPaste},
         .Result = "7",
         .Value = 7},
        {.Name = "a drop runs it on the text it would leave",
         .Text = "15",
         .SelStart = 2,
         .Clipboard = "999",
         .Actions = {Drop},
         .Result = "15",
         .Value = 15},
        {.Name = "and drops a fitting number",
         .Text = "1",
         .SelStart = 1,
         .Clipboard = "5",
         .Actions = {Drop},
         .Result = "15",
         .Value = 15},
        {.Name = "an input method's commit runs it too",
         .Text = "12",
         .SelLength = 2,
         .Clipboard = "\uFF11\uFF12",
         .Actions = {Commit},
         .Result = "12",
         .Value = 12},
        {.Name = "and commits a fitting number",
         .Text = "12",
         .SelLength = 2,
         .Clipboard = "7",
         .Actions = {Commit},
         .Result = "7",
         .Value = 7},
        // No number lies within such a range: each reading is what leaving
        // once more would show.
        {.Name =
             "lower bound above the upper: a low value shows as the lower bound, read as the upper",
         .Min = 20,
         .Max = 10,
         .Text = "5",
         .Actions = {Leave},
         .Result = "20",
         .Value = 10},
    };
    // The cases run one after another on the same edit, each set up afresh by Run.
    for (const THexEditCase& C : Cases)
        Run(C);
}

// Validation is off in every case here, so the radix alone decides which characters are taken, and
// values are read modulo 2^32.
TEST_F(HexEdit, TheOtherRadixesAndNoRange)
{
    // Worked numbers: binary 110 is 6 and octal 17 is 15. 21474836470 minus 5 × 4294967296 is -10,
    // and shown unsigned that is 4294967286. Hexadecimal FFFFFFFF1 keeps its low 32 bits,
    // FFFFFFF1, which is -15 as a signed number.
    const std::vector<THexEditCase> Cases = {
        {.Name = "a typed b is entered as B",
         .Base = ebHex,
         .Validate = false,
         .Text = "0",
         .SelStart = 1,
         .Actions = {Type('b')},
         .Result = "0B",
         .Value = 11},
        {.Name = "and leaving drops the leading zero",
         .Base = ebHex,
         .Validate = false,
         .Text = "0",
         .SelStart = 1,
         .Actions = {Type('b'), Leave},
         .Result = "B",
         .Value = 11},
        {.Name = "G is no hexadecimal digit",
         .Base = ebHex,
         .Validate = false,
         .Text = "A",
         .SelStart = 1,
         .Actions = {Type('g')},
         .Result = "A",
         .Value = 10},
        {.Name = "a pasted ff is refused: only typed letters are upper-cased",
         .Base = ebHex,
         .Validate = false,
         .Text = "0",
         .SelStart = 1,
         .Clipboard = "ff",
         .Actions = {Press(Qt::Key_V, Ctrl)},
         .Result = "0",
         .Value = 0},
        {.Name = "a pasted FF is taken",
         .Base = ebHex,
         .Validate = false,
         .Text = "0",
         .SelStart = 1,
         .Clipboard = "FF",
         .Actions = {Press(Qt::Key_V, Ctrl)},
         .Result = "0FF",
         .Value = 255},
        {.Name = "binary takes only 0 and 1",
         .Base = ebBin,
         .Validate = false,
         .Text = "1",
         .SelStart = 1,
         .Actions = {Type('2'), Type('1'), Type('0')},
         .Result = "110",
         .Value = 6},
        {.Name = "octal takes 0 to 7",
         .Base = ebOct,
         .Validate = false,
         .Text = "1",
         .SelStart = 1,
         .Actions = {Type('8'), Type('7')},
         .Result = "17",
         .Value = 15},
        {.Name = "without validation a digit past the bounds is taken",
         .Validate = false,
         .Text = "3",
         .SelStart = 1,
         .Actions = {Type('5')},
         .Result = "35",
         .Value = 35},
        {.Name = "and an empty text is too, reading 0",
         .Validate = false,
         .Text = "3",
         .SelStart = 1,
         .Actions = {Press(Qt::Key_Backspace)},
         .Result = "",
         .Value = 0},
        {.Name = "a value past 31 bits reads wrapped to 32",
         .Validate = false,
         .Text = "2147483647",
         .SelStart = 10,
         .Actions = {Type('0')},
         .Result = "21474836470",
         .Value = -10},
        {.Name = "and shows as its 32-bit pattern once left",
         .Validate = false,
         .Text = "21474836470",
         .Actions = {Leave},
         .Result = "4294967286",
         .Value = -10},
        {.Name = "hexadecimal wraps the same way",
         .Base = ebHex,
         .Validate = false,
         .Text = "FFFFFFFF",
         .SelStart = 8,
         .Actions = {Type('1'), Leave},
         .Result = "FFFFFFF1",
         .Value = -15},
    };
    for (const THexEditCase& C : Cases)
        Run(C);
}

// On an X display the toolkit binds more keys to its own clipboard and undo
// commands (F18 pastes, F20 cuts, F14 undoes, Ctrl+Shift+Insert pastes the
// selection) and the middle button pastes the selection. These cases run in
// a child on a display of the test's own.
constexpr const char* HexEditX11ChildVariable = "QUILLORY_HEXEDIT_X11_CHILD";

// A fixture of its own name, so the child's filter can pick this one test; it keeps HexEdit's
// SetUp.
class HexEditChild : public HexEdit
{
};

// Google Test leaves DISABLED_ tests out of a normal run. The environment check below also makes
// this test skip unless it was started as the child.
TEST_F(HexEditChild, DISABLED_TheToolkitsX11KeysRunTheEditsChecks)
{
    if (std::getenv(HexEditX11ChildVariable) == nullptr)
        GTEST_SKIP() << "runs only as the child of TheToolkitsX11KeysRunTheEditsChecks";
    // The keys tested here are bound only by the X11 platform, so on any other platform the test
    // fails at once rather than checking nothing.
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    // The same defaults as DecimalWithinItsRange apply: decimal, validation on, 1 to 30 unless a
    // case sets Max.
    const std::vector<THexEditCase> Cases = {
        {.Name = "F18 of a paste that would pass the top is refused",
         .Text = "12",
         .SelLength = 2,
         .Clipboard = "45",
         .Actions = {Press(Qt::Key_F18)},
         .Result = "12",
         .Value = 12},
        {.Name = "F18 of letters is refused",
         .Text = "15",
         .SelStart = 2,
         .Clipboard = "abc",
         .Actions = {Press(Qt::Key_F18)},
         .Result = "15",
         .Value = 15},
        {.Name = "F18 of a fitting number pastes it",
         .Text = "1",
         .SelStart = 1,
         .Clipboard = "5",
         .Actions = {Press(Qt::Key_F18)},
         .Result = "15",
         .Value = 15},
        {.Name = "Ctrl+Shift+Insert pastes the clipboard under the same check",
         .Text = "12",
         .SelLength = 2,
         .Clipboard = "45",
         .Actions = {Press(Qt::Key_Insert, Ctrl | Shift)},
         .Result = "12",
         .Value = 12},
        {.Name = "F20 cutting everything is refused",
         .Max = 3,
         .Text = "2",
         .SelLength = 1,
         .Actions = {Press(Qt::Key_F20)},
         .Result = "2",
         .Value = 2},
        {.Name = "F20 cutting a digit that leaves a number in the range",
         .Text = "12",
         .SelStart = 1,
         .SelLength = 1,
         .Actions = {Press(Qt::Key_F20)},
         .Result = "1",
         .Value = 1},
        {.Name = "F14 undoes, as Ctrl+Z",
         .Text = "12",
         .SelStart = 2,
         .Actions = {Press(Qt::Key_Backspace), Press(Qt::Key_F14)},
         .Result = "12",
         .Value = 12},
        {.Name = "and no key redoes",
         .Text = "12",
         .SelStart = 2,
         .Actions = {Press(Qt::Key_Backspace), Press(Qt::Key_F14), Press(Qt::Key_Z, Ctrl | Shift),
                     Press(Qt::Key_Y, Ctrl)},
         .Result = "12",
         .Value = 12},
        {.Name = "Ctrl+K, Ctrl+U and Ctrl+D delete nothing",
         .Text = "12",
         .Actions = {Press(Qt::Key_K, Ctrl), Press(Qt::Key_U, Ctrl), Press(Qt::Key_D, Ctrl)},
         .Result = "12",
         .Value = 12},
        {.Name = "the middle button's paste runs the same check as Ctrl+V",
         .Text = "15",
         .SelStart = 2,
         .Clipboard = "abc",
         .Actions = {MiddleClick},
         .Result = "15",
         .Value = 15},
        {.Name = "and pastes a fitting number",
         .Text = "1",
         .SelStart = 1,
         .Clipboard = "5",
         .Actions = {MiddleClick},
         .Result = "15",
         .Value = 15},
    };
    for (const THexEditCase& C : Cases)
        Run(C);
}

// Starts an X server, then runs the child test above on its display with HexEditX11ChildVariable
// set. The child's output is printed only when it fails.
TEST(HexEditOnX11, TheToolkitsX11KeysRunTheEditsChecks)
{
    TXServer X;
    // Without a server the test is skipped, not failed.
    if (!X.Start())
        GTEST_SKIP() << "needs Xvfb for the toolkit's X11 key bindings: " << X.Error();
    std::string Output;
    EXPECT_TRUE(RunChildTestOnDisplay(X.Display(),
                                      "HexEditChild.DISABLED_TheToolkitsX11KeysRunTheEditsChecks",
                                      HexEditX11ChildVariable, Output))
        << Output;
}

// Ctrl+C and Ctrl+Insert each copy the selection. The clipboard is cleared between them, so the
// second check cannot pass on the first copy's text.
TEST_F(HexEdit, CopyingLeavesTheTextAndFillsTheClipboard)
{
    THexEdit& E = *F.Edit;
    E.SetValue(1234);
    E.SelectAll();
    Clipboard().Clear();
    QTest::keyClick(E.Widget(), Qt::Key_C, Ctrl);
    EXPECT_EQ(Clipboard().AsText(), "1234");
    Clipboard().Clear();
    QTest::keyClick(E.Widget(), Qt::Key_Insert, Ctrl);
    EXPECT_EQ(Clipboard().AsText(), "1234");
    EXPECT_EQ(E.Text(), "1234");
}

// Starts from the edit as made, since no case has run: decimal, no validation, text "0". Each
// setter must rewrite the text at once. For example, 255 shows as FF, then 11111111, then 377,
// then 255.
TEST_F(HexEdit, PropertiesReformatTheTextAtOnce)
{
    THexEdit& E = *F.Edit;
    EXPECT_EQ(E.NumBase(), ebDec);
    EXPECT_FALSE(E.Validate());
    EXPECT_EQ(E.Text(), "0");

    E.SetValue(255);
    E.SetNumBase(ebHex);
    EXPECT_EQ(E.Text(), "FF");
    E.SetNumBase(ebBin);
    EXPECT_EQ(E.Text(), "11111111");
    E.SetNumBase(ebOct);
    EXPECT_EQ(E.Text(), "377");
    E.SetNumBase(ebDec);
    EXPECT_EQ(E.Text(), "255");

    // The bounds alone do nothing until validation is on.
    E.SetValue(0);
    E.SetMaxValue(30);
    E.SetMinValue(1);
    EXPECT_EQ(E.Text(), "0");
    // Once validation is on, 0 is clamped up to the lower bound 1. A value of 31 comes down to 30,
    // and lowering the top to 20 brings the shown 30 down with it.
    E.SetValidate(true);
    EXPECT_EQ(E.Text(), "1");
    E.SetValue(31);
    EXPECT_EQ(E.Text(), "30");
    E.SetMaxValue(20);
    EXPECT_EQ(E.Text(), "20");

    E.SetValidate(false);
    // With validation off, -1 shows as its unsigned 32-bit pattern, 2^32 - 1, yet it still reads
    // back as -1.
    E.SetValue(-1);
    EXPECT_EQ(E.Text(), "4294967295");
    EXPECT_EQ(E.Value(), -1);
}

// Text "3" in 1 to 30 with the caret after the 3, then a logged run of keys, a program SetText and
// a focus change.
TEST_F(HexEdit, HandlersSeeRefusedKeysAsZeroAndOnlyAcceptedCharacters)
{
    THexEdit& E = *F.Edit;
    E.SetMaxValue(30);
    E.SetMinValue(1);
    E.SetValidate(true);
    E.SetValue(3);
    E.SetSelStart(1);
    std::vector<std::string> Log;
    // Shift and Control downs are left out, so the log holds only the keys that the steps name.
    E.OnKeyDown = [&](TObject*, uint16_t& Key, TShiftState) {
        if (Key != VK_SHIFT && Key != VK_CONTROL)
            Log.push_back("down " + std::to_string(Key));
    };
    E.OnKeyPress = [&](TObject*, char& Key) { Log.push_back(std::string("press ") + Key); };
    E.OnChange = [&](TObject*) { Log.push_back("change " + E.Text()); };
    E.OnExit = [&](TObject*) { Log.push_back("exit " + E.Text()); };

    QTest::keyClick(E.Widget(), '9');
    QTest::keyClick(E.Widget(), '0');
    QTest::keyClick(E.Widget(), Qt::Key_Home);
    QTest::keyClick(E.Widget(), Qt::Key_Delete);
    QTest::keyClick(E.Widget(), Qt::Key_Backspace);
    E.SetText("03");
    F.Other->SetFocus();
    // Trace of the steps. '9' would make 39, so only its down is seen, with no press and no
    // change. '0' makes 30 and is pressed and changed. After Home, Delete would leave "0", below
    // 1, so its down arrives with the key as 0. Backspace at the start is pressed but changes
    // nothing. SetText("03") changes the text unchecked. Leaving fires OnExit with "03" before the
    // leading zero is dropped to "3".
    const std::vector<std::string> Expected = {
        "down 57", "down 48",  "press 0",   "change 30", "down 36",  "down 0",
        "down 8",  "press \b", "change 03", "exit 03",   "change 3",
    };
    EXPECT_EQ(Log, Expected);
}

// Shift+Backtab from Other moves the focus back into the edit. With AutoSelect on, all three
// characters of "123" are selected; with it off, nothing is.
TEST_F(HexEdit, EnteringFromTheKeyboardSelectsTheWholeText)
{
    THexEdit& E = *F.Edit;
    E.SetValue(123);
    F.Other->SetFocus();
    QTest::keyClick(F.Other->Widget(), Qt::Key_Backtab, Shift);
    ASSERT_TRUE(E.Focused());
    EXPECT_EQ(E.SelLength(), 3);

    F.Other->SetFocus();
    E.SetAutoSelect(false);
    QTest::keyClick(F.Other->Widget(), Qt::Key_Backtab, Shift);
    ASSERT_TRUE(E.Focused());
    EXPECT_EQ(E.SelLength(), 0);

    // A press of the mouse places the caret where it falls.
    E.SetAutoSelect(true);
    F.Other->SetFocus();
    // A click near the left edge takes the focus without selecting, even with AutoSelect on.
    QTest::mouseClick(E.Widget(), Qt::LeftButton, {}, QPoint(2, 10));
    ASSERT_TRUE(E.Focused());
    EXPECT_EQ(E.SelLength(), 0);
}

} // namespace
