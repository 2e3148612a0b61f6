// The numeric edit: what typing, the clipboard keys and leaving the edit do
// to its text and value in each radix, with and without its range.

#include "panel/HexEdits.h"

#include "ChildTest.h"
#include "KeyEvents.h"
#include "MouseEvents.h"
#include "XServer.h"
#include "platform/widgets/Clipbrd.h"
#include "platform/widgets/Forms.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// The edit on a form, with a second edit to take the focus from it.
class THost : public TForm
{
public:
    THost()
    {
        SetBounds(0, 0, 200, 80);
        Edit = CreateWinControl<THexEdit>(nullptr);
        Edit->SetBounds(10, 10, 100, 21);
        Other = CreateWinControl<TEdit>(nullptr);
        Other->SetBounds(10, 40, 100, 21);
    }

    THexEdit* Edit;
    TEdit* Other;
};

// One thing done to the edit.
struct TAction
{
    enum TKind
    {
        Type,
        Press,
        MenuPaste,
        Drop,
        MiddlePaste,
        Leave
    };
    TKind Kind;
    char Char = 0;
    Qt::Key Key = Qt::Key_unknown;
    Qt::KeyboardModifiers Modifiers = {};
};

TAction Type(char C)
{
    return {TAction::Type, C};
}
TAction Press(Qt::Key K, Qt::KeyboardModifiers M = {})
{
    return {TAction::Press, 0, K, M};
}
// What the edit's own context menu does.
const TAction MenuPaste = {TAction::MenuPaste};
// The case's clipboard text dragged from elsewhere and dropped at the end.
const TAction Drop = {TAction::Drop};
// The case's clipboard text as the X selection, pasted by a click of the
// middle button at the end.
const TAction MiddlePaste = {TAction::MiddlePaste};
// The focus goes to the other edit.
const TAction Leave = {TAction::Leave};

const Qt::KeyboardModifiers Ctrl = Qt::ControlModifier;
const Qt::KeyboardModifiers Shift = Qt::ShiftModifier;
const Qt::KeyboardModifiers Alt = Qt::AltModifier;

struct TCase
{
    const char* Name;
    TEditBase Base;
    bool Validate;
    int32_t Min;
    int32_t Max;
    // Put there by the program, then the selection.
    const char* Text;
    int SelStart;
    int SelLength;
    // Null: the clipboard holds no text.
    const char* Clipboard;
    std::vector<TAction> Actions;
    const char* Result;
    int32_t Value;
};

class HexEdit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        F.Show();
        ASSERT_TRUE(Activate(F.Widget()));
        F.Edit->SetFocus();
        ASSERT_TRUE(F.Edit->Focused());
    }

    void Run(const TCase& C)
    {
        SCOPED_TRACE(C.Name);
        THexEdit& E = *F.Edit;
        E.SetValidate(false);
        E.SetNumBase(C.Base);
        E.SetMaxValue(C.Max);
        E.SetMinValue(C.Min);
        E.SetValidate(C.Validate);
        E.SetFocus();
        E.SetText(C.Text);
        E.SetSelStart(C.SelStart);
        E.SetSelLength(C.SelLength);
        if (C.Clipboard != nullptr)
            Clipboard().SetAsText(C.Clipboard);
        else
            Clipboard().Clear();
        for (const TAction& A : C.Actions) {
            switch (A.Kind) {
            case TAction::Type:
                QTest::keyClick(E.Widget(), A.Char);
                break;
            case TAction::Press:
                QTest::keyClick(E.Widget(), A.Key, A.Modifiers);
                break;
            case TAction::MenuPaste:
                static_cast<QLineEdit*>(E.Widget())->paste();
                break;
            case TAction::Drop:
                DropText(E.Widget(), C.Clipboard);
                break;
            case TAction::MiddlePaste:
                QGuiApplication::clipboard()->setText(C.Clipboard, QClipboard::Selection);
                QTest::mouseClick(E.Widget(), Qt::MiddleButton, {},
                                  QPoint(E.Width() - 2, E.Height() / 2));
                break;
            case TAction::Leave:
                F.Other->SetFocus();
                ASSERT_FALSE(E.Focused());
                break;
            }
        }
        EXPECT_EQ(E.Text(), C.Result);
        EXPECT_EQ(E.Value(), C.Value);
    }

    THost F;
};

TEST_F(HexEdit, DecimalWithinItsRange)
{
    const std::vector<TCase> Cases = {
        {"Backspace of the only digit is refused: the empty text reads 0",
         ebDec,
         true,
         1,
         30,
         "5",
         1,
         0,
         nullptr,
         {Press(Qt::Key_Backspace)},
         "5",
         5},
        {"Delete of the only digit is refused",
         ebDec,
         true,
         1,
         30,
         "5",
         0,
         0,
         nullptr,
         {Press(Qt::Key_Delete)},
         "5",
         5},
        {"Ctrl+Delete is checked as Delete is",
         ebDec,
         true,
         1,
         30,
         "5",
         0,
         0,
         nullptr,
         {Press(Qt::Key_Delete, Ctrl)},
         "5",
         5},
        {"a digit that would pass the top is refused",
         ebDec,
         true,
         1,
         30,
         "3",
         1,
         0,
         nullptr,
         {Type('1')},
         "3",
         3},
        {"a digit up to the top is taken",
         ebDec,
         true,
         1,
         30,
         "3",
         1,
         0,
         nullptr,
         {Type('0')},
         "30",
         30},
        {"a digit replaces the selection",
         ebDec,
         true,
         1,
         30,
         "12",
         0,
         2,
         nullptr,
         {Type('7')},
         "7",
         7},
        {"a paste replaces the selection",
         ebDec,
         true,
         1,
         30,
         "12",
         0,
         2,
         "7",
         {Press(Qt::Key_V, Ctrl)},
         "7",
         7},
        {"a paste that would pass the top is refused",
         ebDec,
         true,
         1,
         30,
         "12",
         0,
         2,
         "45",
         {Press(Qt::Key_V, Ctrl)},
         "12",
         12},
        {"Shift+Insert pastes under the same check",
         ebDec,
         true,
         1,
         30,
         "12",
         0,
         2,
         "45",
         {Press(Qt::Key_Insert, Shift)},
         "12",
         12},
        {"Shift+Insert of a fitting number",
         ebDec,
         true,
         1,
         30,
         "12",
         1,
         1,
         "5",
         {Press(Qt::Key_Insert, Shift)},
         "15",
         15},
        {"a paste with no text on the clipboard is refused",
         ebDec,
         true,
         1,
         30,
         "2",
         1,
         0,
         nullptr,
         {Press(Qt::Key_V, Ctrl)},
         "2",
         2},
        {"cutting everything is refused",
         ebDec,
         true,
         1,
         30,
         "12",
         0,
         2,
         "x",
         {Press(Qt::Key_X, Ctrl), Press(Qt::Key_Delete, Shift)},
         "12",
         12},
        {"cutting a digit that leaves a number in the range",
         ebDec,
         true,
         1,
         30,
         "12",
         1,
         1,
         "x",
         {Press(Qt::Key_X, Ctrl)},
         "1",
         1},
        {"Delete of the digit after the caret",
         ebDec,
         true,
         1,
         30,
         "12",
         1,
         0,
         nullptr,
         {Press(Qt::Key_Delete)},
         "1",
         1},
        {"Backspace of the digit before the caret",
         ebDec,
         true,
         1,
         30,
         "12",
         1,
         0,
         nullptr,
         {Press(Qt::Key_Backspace)},
         "2",
         2},
        {"Backspace at the start removes nothing",
         ebDec,
         true,
         1,
         30,
         "12",
         0,
         0,
         nullptr,
         {Press(Qt::Key_Backspace)},
         "12",
         12},
        {"letters are no decimal digits",
         ebDec,
         true,
         1,
         30,
         "1",
         1,
         0,
         nullptr,
         {Type('a'), Type('A'), Type('-'), Type(' ')},
         "1",
         1},
        {"Enter, Esc and Ctrl+Backspace are never typed",
         ebDec,
         true,
         1,
         30,
         "1",
         1,
         0,
         nullptr,
         {Press(Qt::Key_Return), Press(Qt::Key_Escape), Press(Qt::Key_Backspace, Ctrl)},
         "1",
         1},
        {"undo is refused",
         ebDec,
         true,
         1,
         30,
         "12",
         2,
         0,
         nullptr,
         {Press(Qt::Key_Backspace), Press(Qt::Key_Z, Ctrl)},
         "1",
         1},
        {"Ctrl+A selects the whole text, so a digit typed then replaces it",
         ebDec,
         true,
         1,
         30,
         "12",
         2,
         0,
         nullptr,
         {Press(Qt::Key_A, Ctrl), Type('7')},
         "7",
         7},
        {"a paste whose number wraps into the range in 32 bits is refused",
         ebDec,
         true,
         1,
         30,
         "12",
         0,
         2,
         "4294967297",
         {Press(Qt::Key_V, Ctrl), Press(Qt::Key_Insert, Shift)},
         "12",
         12},
        {"Ctrl+Alt with a digit types it under the same check",
         ebDec,
         true,
         1,
         30,
         "3",
         1,
         0,
         nullptr,
         {Press(Qt::Key_5, Ctrl | Alt), Press(Qt::Key_0, Ctrl | Alt)},
         "3",
         3},
        {"leaving drops leading zeros", ebDec, true, 1, 30, "007", 0, 0, nullptr, {Leave}, "7", 7},
        {"leaving an empty text gives the lower bound",
         ebDec,
         true,
         1,
         30,
         "",
         0,
         0,
         nullptr,
         {Leave},
         "1",
         1},
        {"text from the program is not checked until the edit is left, but reads as it "
         "would show then",
         ebDec,
         true,
         1,
         30,
         "99",
         0,
         0,
         nullptr,
         {},
         "99",
         30},
        {"a text beyond 32 bits reads as above the range, not as its wrap",
         ebDec,
         true,
         1,
         30,
         "4294967297",
         0,
         0,
         nullptr,
         {},
         "4294967297",
         30},
        {"and leaving shows the upper bound",
         ebDec,
         true,
         1,
         30,
         "4294967297",
         0,
         0,
         nullptr,
         {Leave},
         "30",
         30},
        {"a text of other characters reads within the range",
         ebDec,
         true,
         1,
         30,
         "15abc",
         0,
         0,
         nullptr,
         {},
         "15abc",
         30},
        {"and is brought into the range then",
         ebDec,
         true,
         1,
         30,
         "99",
         0,
         0,
         nullptr,
         {Leave},
         "30",
         30},
        {"the context menu's paste is not checked, but reads within the range",
         ebDec,
         true,
         1,
         30,
         "12",
         0,
         2,
         "45",
         {MenuPaste},
         "45",
         30},
        {"a dropped text is not checked, but reads within the range",
         ebDec,
         true,
         1,
         30,
         "15",
         2,
         0,
         "999",
         {Drop},
         "15999",
         30},
        {"a number pasted below the range reads as the lower bound",
         ebDec,
         true,
         1,
         30,
         "12",
         0,
         2,
         "0",
         {MenuPaste},
         "0",
         1},
        {"the context menu's paste is brought into the range on leaving",
         ebDec,
         true,
         1,
         30,
         "12",
         0,
         2,
         "45",
         {MenuPaste, Leave},
         "30",
         30},
        // No number lies within such a range: each reading is what leaving
        // once more would show.
        {"lower bound above the upper: a low value shows as the lower bound, read as the upper",
         ebDec,
         true,
         20,
         10,
         "5",
         0,
         0,
         nullptr,
         {Leave},
         "20",
         10},
    };
    for (const TCase& C : Cases)
        Run(C);
}

TEST_F(HexEdit, TheOtherRadixesAndNoRange)
{
    const std::vector<TCase> Cases = {
        {"a typed b is entered as B",
         ebHex,
         false,
         0,
         0,
         "0",
         1,
         0,
         nullptr,
         {Type('b')},
         "0B",
         11},
        {"and leaving drops the leading zero",
         ebHex,
         false,
         0,
         0,
         "0",
         1,
         0,
         nullptr,
         {Type('b'), Leave},
         "B",
         11},
        {"G is no hexadecimal digit", ebHex, false, 0, 0, "A", 1, 0, nullptr, {Type('g')}, "A", 10},
        {"a pasted ff is refused: only typed letters are upper-cased",
         ebHex,
         false,
         0,
         0,
         "0",
         1,
         0,
         "ff",
         {Press(Qt::Key_V, Ctrl)},
         "0",
         0},
        {"a pasted FF is taken",
         ebHex,
         false,
         0,
         0,
         "0",
         1,
         0,
         "FF",
         {Press(Qt::Key_V, Ctrl)},
         "0FF",
         255},
        {"binary takes only 0 and 1",
         ebBin,
         false,
         0,
         0,
         "1",
         1,
         0,
         nullptr,
         {Type('2'), Type('1'), Type('0')},
         "110",
         6},
        {"octal takes 0 to 7",
         ebOct,
         false,
         0,
         0,
         "1",
         1,
         0,
         nullptr,
         {Type('8'), Type('7')},
         "17",
         15},
        {"without validation a digit past the bounds is taken",
         ebDec,
         false,
         1,
         30,
         "3",
         1,
         0,
         nullptr,
         {Type('5')},
         "35",
         35},
        {"and an empty text is too, reading 0",
         ebDec,
         false,
         1,
         30,
         "3",
         1,
         0,
         nullptr,
         {Press(Qt::Key_Backspace)},
         "",
         0},
        {"a value past 31 bits reads wrapped to 32",
         ebDec,
         false,
         0,
         0,
         "2147483647",
         10,
         0,
         nullptr,
         {Type('0')},
         "21474836470",
         -10},
        {"and shows as its 32-bit pattern once left",
         ebDec,
         false,
         0,
         0,
         "21474836470",
         0,
         0,
         nullptr,
         {Leave},
         "4294967286",
         -10},
        {"hexadecimal wraps the same way",
         ebHex,
         false,
         0,
         0,
         "FFFFFFFF",
         8,
         0,
         nullptr,
         {Type('1'), Leave},
         "FFFFFFF1",
         -15},
    };
    for (const TCase& C : Cases)
        Run(C);
}

// On an X display the toolkit binds more keys to its own clipboard and undo
// commands (F18 pastes, F20 cuts, F14 undoes, Ctrl+Shift+Insert pastes the
// selection) and the middle button pastes the selection. These cases run in
// a child on a display of the test's own.
constexpr const char* X11ChildVariable = "QUILLORY_HEXEDIT_X11_CHILD";

class HexEditChild : public HexEdit
{
};

TEST_F(HexEditChild, DISABLED_TheToolkitsX11KeysRunTheEditsChecks)
{
    if (std::getenv(X11ChildVariable) == nullptr)
        GTEST_SKIP() << "runs only as the child of TheToolkitsX11KeysRunTheEditsChecks";
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    const std::vector<TCase> Cases = {
        {"F18 of a paste that would pass the top is refused",
         ebDec,
         true,
         1,
         30,
         "12",
         0,
         2,
         "45",
         {Press(Qt::Key_F18)},
         "12",
         12},
        {"F18 of letters is refused",
         ebDec,
         true,
         1,
         30,
         "15",
         2,
         0,
         "abc",
         {Press(Qt::Key_F18)},
         "15",
         15},
        {"F18 of a fitting number pastes it",
         ebDec,
         true,
         1,
         30,
         "1",
         1,
         0,
         "5",
         {Press(Qt::Key_F18)},
         "15",
         15},
        {"Ctrl+Shift+Insert pastes the clipboard under the same check",
         ebDec,
         true,
         1,
         30,
         "12",
         0,
         2,
         "45",
         {Press(Qt::Key_Insert, Ctrl | Shift)},
         "12",
         12},
        {"F20 cutting everything is refused",
         ebDec,
         true,
         1,
         3,
         "2",
         0,
         1,
         nullptr,
         {Press(Qt::Key_F20)},
         "2",
         2},
        {"F20 cutting a digit that leaves a number in the range",
         ebDec,
         true,
         1,
         30,
         "12",
         1,
         1,
         nullptr,
         {Press(Qt::Key_F20)},
         "1",
         1},
        {"F14 undoes nothing, as Ctrl+Z",
         ebDec,
         true,
         1,
         30,
         "12",
         2,
         0,
         nullptr,
         {Press(Qt::Key_Backspace), Press(Qt::Key_F14)},
         "1",
         1},
        {"Ctrl+K, Ctrl+U and Ctrl+D delete nothing",
         ebDec,
         true,
         1,
         30,
         "12",
         0,
         0,
         nullptr,
         {Press(Qt::Key_K, Ctrl), Press(Qt::Key_U, Ctrl), Press(Qt::Key_D, Ctrl)},
         "12",
         12},
        {"the middle button's paste is not checked, but reads within the range",
         ebDec,
         true,
         1,
         30,
         "15",
         2,
         0,
         "abc",
         {MiddlePaste},
         "15abc",
         30},
        {"and leaving brings it into the range",
         ebDec,
         true,
         1,
         30,
         "15",
         2,
         0,
         "abc",
         {MiddlePaste, Leave},
         "30",
         30},
    };
    for (const TCase& C : Cases)
        Run(C);
}

TEST(HexEditOnX11, TheToolkitsX11KeysRunTheEditsChecks)
{
    TXServer X;
    if (!X.Start())
        GTEST_SKIP() << "needs Xvfb for the toolkit's X11 key bindings: " << X.Error();
    std::string Output;
    EXPECT_TRUE(RunChildTestOnDisplay(X.Display(),
                                      "HexEditChild.DISABLED_TheToolkitsX11KeysRunTheEditsChecks",
                                      X11ChildVariable, Output))
        << Output;
}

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
    E.SetValidate(true);
    EXPECT_EQ(E.Text(), "1");
    E.SetValue(31);
    EXPECT_EQ(E.Text(), "30");
    E.SetMaxValue(20);
    EXPECT_EQ(E.Text(), "20");

    E.SetValidate(false);
    E.SetValue(-1);
    EXPECT_EQ(E.Text(), "4294967295");
    EXPECT_EQ(E.Value(), -1);
}

TEST_F(HexEdit, HandlersSeeRefusedKeysAsZeroAndOnlyAcceptedCharacters)
{
    THexEdit& E = *F.Edit;
    E.SetMaxValue(30);
    E.SetMinValue(1);
    E.SetValidate(true);
    E.SetValue(3);
    E.SetSelStart(1);
    std::vector<std::string> Log;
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
    const std::vector<std::string> Expected = {
        "down 57", "down 48",  "press 0",   "change 30", "down 36",  "down 0",
        "down 8",  "press \b", "change 03", "exit 03",   "change 3",
    };
    EXPECT_EQ(Log, Expected);
}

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
    QTest::mouseClick(E.Widget(), Qt::LeftButton, {}, QPoint(2, 10));
    ASSERT_TRUE(E.Focused());
    EXPECT_EQ(E.SelLength(), 0);
}

} // namespace
