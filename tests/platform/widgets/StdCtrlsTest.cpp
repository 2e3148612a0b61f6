// The windowed controls of a dialog: the dialog keys and the modal result,
// the tab order, accelerators, the way keys reach a control's handlers, the
// check of text put into an edit without a key, the up-down attached to an
// edit and the combo box's choice.

#include "platform/widgets/StdCtrls.h"
#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/Forms.h"

#include "KeyEvents.h"
#include "TextEntry.h"

#include <QClipboard>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A small dialog: an edit with its label, a check box, and OK and Cancel on
// a panel along the bottom.
class TTestDialog : public TForm
{
public:
    // A null parent puts a control straight on the form. The buttons are given Panel, so their
    // bounds are measured inside the panel.
    TTestDialog()
    {
        SetBorderStyle(bsDialog);
        SetBounds(0, 0, 300, 160);
        Label = CreateWinControl<TStaticText>(nullptr);
        Label->SetBounds(10, 14, 60, 16);
        Label->SetCaption("&Name:");
        Edit = CreateWinControl<TEdit>(nullptr);
        Edit->SetBounds(80, 10, 120, 21);
        // A static text takes no focus itself. Its accelerator, Alt+N from "&Name:", moves the
        // focus to Edit instead.
        Label->SetFocusControl(Edit);
        Check = CreateWinControl<TCheckBox>(nullptr);
        Check->SetBounds(80, 40, 120, 17);
        Check->SetCaption("&Bold");
        Panel = CreateWinControl<TPanel>(nullptr);
        Panel->SetHeight(40);
        // alBottom stretches the 40-pixel panel along the form's bottom edge, whatever bounds it
        // had.
        Panel->SetAlign(alBottom);
        OK = CreateWinControl<TButton>(Panel);
        OK->SetBounds(130, 8, 75, 25);
        OK->SetCaption("&OK");
        // As default button, OK is clicked by Enter from a control that is not a button. Its modal
        // result, like Cancel's, becomes ShowModal's answer when it is clicked.
        OK->SetDefault(true);
        OK->SetModalResult(mrOk);
        Cancel = CreateWinControl<TButton>(Panel);
        Cancel->SetBounds(215, 8, 75, 25);
        Cancel->SetCaption("&Cancel");
        // As cancel button, this one is clicked by Esc from any control.
        Cancel->SetCancel(true);
        Cancel->SetModalResult(mrCancel);
        // The clicks are logged in order so a case can tell which button answered, and whether any
        // did.
        OK->OnClick = [this](TObject*) { Log.push_back("OK.Click"); };
        Cancel->OnClick = [this](TObject*) { Log.push_back("Cancel.Click"); };
    }

    TStaticText* Label;
    TEdit* Edit;
    TCheckBox* Check;
    TPanel* Panel;
    TButton* OK;
    TButton* Cancel;
    std::vector<std::string> Log;
};

// Each case answers the dialog from inside ShowModal. It then checks the result, the clicks logged
// and that the dialog is hidden again. The close box and no answer at all both give mrCancel with
// no click logged.
TEST(StdCtrls, ADialogClosesWithTheResultOfHowItWasAnswered)
{
    struct TCase
    {
        const char* Name;
        std::function<void(TTestDialog&)> Answer;
        TModalResult Result;
        // The buttons' clicks, none unless given.
        std::vector<std::string> Log = {};
    };
    const std::vector<TCase> Cases = {
        {.Name = "Enter in the edit clicks the default button",
         .Answer =
             [](TTestDialog& D) {
                 D.Edit->SetFocus();
                 PressKey(D.Widget(), Qt::Key_Return);
             },
         .Result = mrOk,
         .Log = {"OK.Click"}},
        {.Name = "Enter on a button clicks that button",
         .Answer =
             [](TTestDialog& D) {
                 D.Cancel->SetFocus();
                 PressKey(D.Widget(), Qt::Key_Return);
             },
         .Result = mrCancel,
         .Log = {"Cancel.Click"}},
        {.Name = "Esc clicks the cancel button",
         .Answer =
             [](TTestDialog& D) {
                 D.Check->SetFocus();
                 PressKey(D.Widget(), Qt::Key_Escape);
             },
         .Result = mrCancel,
         .Log = {"Cancel.Click"}},
        {.Name = "Space on the focused OK",
         .Answer =
             [](TTestDialog& D) {
                 D.OK->SetFocus();
                 PressKey(D.Widget(), Qt::Key_Space);
             },
         .Result = mrOk,
         .Log = {"OK.Click"}},
        {.Name = "the accelerator of OK",
         .Answer =
             [](TTestDialog& D) {
                 // Alt+O is OK's accelerator, taken from its caption "&OK".
                 PressKey(D.Widget(), Qt::Key_O, Qt::AltModifier);
                 // The button shows itself pressed for a moment before it clicks.
                 EXPECT_TRUE(QTest::qWaitFor([&] { return !D.Log.empty(); }, 2000));
             },
         .Result = mrOk,
         .Log = {"OK.Click"}},
        {.Name = "the close box", .Answer = [](TTestDialog& D) { D.Close(); }, .Result = mrCancel},
        {.Name = "no answer at all", .Answer = [](TTestDialog&) {}, .Result = mrCancel},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TTestDialog D;
        // The answer runs once the dialog is visible and active, still inside ShowModal. ShowModal
        // returns after it, with mrCancel when nothing answered.
        SetNextModalAnswer([&](TForm&) {
            ASSERT_TRUE(D.Visible());
            ASSERT_EQ(QApplication::activeWindow(), D.Widget());
            C.Answer(D);
        });
        EXPECT_EQ(D.ShowModal(), C.Result);
        EXPECT_EQ(D.Log, C.Log);
        EXPECT_FALSE(D.Visible());
    }
}

// OnShow runs while the form is not yet visible: WasVisible starts true and must end false.
TEST(StdCtrls, ShowingGivesTheFocusToTheFirstTabStopAndRaisesOnShowFirst)
{
    TTestDialog D;
    bool WasVisible = true;
    D.OnShow = [&](TObject*) { WasVisible = D.Visible(); };
    SetNextModalAnswer([&](TForm&) {
        // The label comes first but takes no focus.
        EXPECT_TRUE(D.Edit->Focused());
        EXPECT_EQ(D.ActiveControl(), D.Edit);
    });
    // The label is created first, yet the focus goes to Edit as the first control that takes it.
    D.ShowModal();
    EXPECT_FALSE(WasVisible);
    // A form that already shows is not made modal again.
    D.Show();
    // ShowModal on a form already showing returns mrNone without waiting.
    EXPECT_EQ(D.ShowModal(), mrNone);
}

// TabOrderList follows tab order and takes a container's children at the container's own place.
// Here that gives First(0), then Box(1) with InBoxFirst(0) and InBoxSecond(1), then Last(2). The
// group box adds no stop of its own. Skipped drops out because its tab stop is off. The up-down is
// left out though its order is 3.
TEST(StdCtrls, TabGoesByTabOrderThroughEveryParentAtItsPlace)
{
    TForm F;
    F.SetBounds(0, 0, 300, 200);
    auto* Last = F.CreateWinControl<TEdit>(nullptr);
    auto* Box = F.CreateWinControl<TGroupBox>(nullptr);
    Box->SetBounds(0, 40, 300, 100);
    auto* InBoxSecond = F.CreateWinControl<TEdit>(Box);
    auto* InBoxFirst = F.CreateWinControl<TCheckBox>(Box);
    auto* Skipped = F.CreateWinControl<TEdit>(Box);
    auto* First = F.CreateWinControl<TButton>(nullptr);
    auto* UpDown = F.CreateWinControl<TUpDown>(Box);
    // The orders set here differ from the order of creation, so the list shows that tab order
    // decides.
    Last->SetTabOrder(2);
    Box->SetTabOrder(1);
    First->SetTabOrder(0);
    InBoxSecond->SetTabOrder(1);
    InBoxFirst->SetTabOrder(0);
    Skipped->SetTabOrder(2);
    Skipped->SetTabStop(false);
    UpDown->SetTabOrder(3);

    const std::vector<TWinControl*> Expected = {First, InBoxFirst, InBoxSecond, Last};
    EXPECT_EQ(F.TabOrderList(), Expected);

    F.Show();
    ASSERT_TRUE(Activate(F.Widget()));
    EXPECT_TRUE(First->Focused());
    for (size_t I = 1; I < Expected.size(); ++I) {
        PressKey(F.Widget(), Qt::Key_Tab);
        EXPECT_TRUE(Expected[I]->Focused()) << I;
    }
    // Tab from the last stop goes round to First.
    PressKey(F.Widget(), Qt::Key_Tab);
    EXPECT_TRUE(First->Focused());
}

// A label's accelerator focuses its FocusControl. A check box's accelerator clicks it, checking it
// after a short pressed display. The label's caption keeps its ampersand.
TEST(StdCtrls, AcceleratorsFocusALabelsControlAndClickButtonsAndCheckBoxes)
{
    TTestDialog D;
    D.Show();
    ASSERT_TRUE(Activate(D.Widget()));
    D.Check->SetFocus();
    PressKey(D.Widget(), Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(D.Edit->Focused());
    PressKey(D.Widget(), Qt::Key_B, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return D.Check->Checked(); }, 2000));
    EXPECT_EQ(D.Label->Caption(), "&Name:");
}

// An edit whose handlers write down what reaches them and act as told.
class TKeyEdit : public TForm
{
public:
    TKeyEdit()
    {
        SetBounds(0, 0, 200, 80);
        Edit = CreateWinControl<TEdit>(nullptr);
        Edit->SetBounds(10, 10, 150, 21);
        // OnKeyDown gets the virtual key code, 88 for the X key. Setting Key to 0 refuses it.
        Edit->OnKeyDown = [this](TObject*, uint16_t& Key, TShiftState Shift) {
            // The modifier keys come as keys of their own; not written down.
            if (Key == VK_SHIFT || Key == VK_CONTROL || Key == VK_MENU)
                return;
            Log.push_back("down " + std::to_string(Key) + (Shift & ssCtrl ? "+ctrl" : "") +
                          (Shift & ssShift ? "+shift" : ""));
            if (Key == RefuseKey)
                Key = 0;
        };
        // OnKeyPress gets the character, 120 for x. Setting it to 0 refuses it, and lower-case
        // letters are turned upper-case, so x types X.
        Edit->OnKeyPress = [this](TObject*, char& Key) {
            Log.push_back("press " + std::to_string(static_cast<unsigned char>(Key)));
            if (Key == RefuseChar)
                Key = 0;
            else if (Key >= 'a' && Key <= 'z')
                Key = static_cast<char>(Key - 'a' + 'A');
        };
    }

    TEdit* Edit;
    std::vector<std::string> Log;
    // Nothing the tests press matches these values, so nothing is refused unless a test sets them.
    uint16_t RefuseKey = 0xFFFF;
    char RefuseChar = '\xFF';
};

// Key down comes first with the virtual key. The key press follows only for keys that make a
// character, and decides what is typed. Refusing a letter at key down still types it, but refusing
// Delete there stops it. Alt+5 makes no key press and types nothing. Refused control characters
// (Ctrl+A as 1, Ctrl+Backspace as 127) leave the text as it was.
TEST(StdCtrls, KeysReachTheEditsHandlersBeforeTheEditActs)
{
    struct TCase
    {
        const char* Name;
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers = {};
        // What the edit's handlers refuse: the key at its key down, the
        // character at its key press.
        uint16_t RefuseKey = 0;
        char RefuseChar = 0;
        const char* Text;
        std::vector<std::string> Log;
    };
    // Each starts from "ab|c" with the caret before "c".
    const std::vector<TCase> Cases = {
        {.Name = "a letter, changed by the handler",
         .Key = Qt::Key_X,
         .Text = "abXc",
         .Log = {"down 88", "press 120"}},
        {.Name = "a refused character",
         .Key = Qt::Key_X,
         .RefuseChar = 'x',
         .Text = "abc",
         .Log = {"down 88", "press 120"}},
        {.Name = "a refused key down still types",
         .Key = Qt::Key_X,
         .RefuseKey = 'X',
         .Text = "abXc",
         .Log = {"down 88", "press 120"}},
        {.Name = "Backspace", .Key = Qt::Key_Backspace, .Text = "ac", .Log = {"down 8", "press 8"}},
        {.Name = "Backspace refused as a character",
         .Key = Qt::Key_Backspace,
         .RefuseChar = '\b',
         .Text = "abc",
         .Log = {"down 8", "press 8"}},
        {.Name = "Delete has no character",
         .Key = Qt::Key_Delete,
         .Text = "ab",
         .Log = {"down 46"}},
        {.Name = "Delete refused at its key down",
         .Key = Qt::Key_Delete,
         .RefuseKey = VK_DELETE,
         .Text = "abc",
         .Log = {"down 46"}},
        {.Name = "Ctrl+Delete removes one character",
         .Key = Qt::Key_Delete,
         .Modifiers = Qt::ControlModifier,
         .Text = "ab",
         .Log = {"down 46+ctrl"}},
        {.Name = "Ctrl+A is character 1",
         .Key = Qt::Key_A,
         .Modifiers = Qt::ControlModifier,
         .RefuseChar = 1,
         .Text = "abc",
         .Log = {"down 65+ctrl", "press 1"}},
        {.Name = "Ctrl+Backspace is character 127",
         .Key = Qt::Key_Backspace,
         .Modifiers = Qt::ControlModifier,
         .RefuseChar = '\x7F',
         .Text = "abc",
         .Log = {"down 8+ctrl", "press 127"}},
        {.Name = "Alt makes no character",
         .Key = Qt::Key_5,
         .Modifiers = Qt::AltModifier,
         .Text = "abc",
         .Log = {"down 53"}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TKeyEdit F;
        F.RefuseKey = C.RefuseKey;
        F.RefuseChar = C.RefuseChar;
        F.Show();
        ASSERT_TRUE(Activate(F.Widget()));
        F.Edit->SetText("abc");
        // With the caret at 2, Backspace takes "b" and Delete takes "c".
        F.Edit->SetSelStart(2);
        PressKey(F.Widget(), C.Key, C.Modifiers);
        EXPECT_EQ(F.Edit->Text(), C.Text);
        EXPECT_EQ(F.Log, C.Log);
    }
}

// Shift+Insert pastes "12" over the selected "b", giving "a12c". Ctrl+Insert copies the whole
// text. Shift+Delete cuts characters 1 to 3, leaving "ac" and "12" on the clipboard.
TEST(StdCtrls, TheClipboardKeysOfTheEdit)
{
    TKeyEdit F;
    F.Show();
    ASSERT_TRUE(Activate(F.Widget()));
    QApplication::clipboard()->setText("12");
    F.Edit->SetText("abc");
    F.Edit->SetSelStart(1);
    F.Edit->SetSelLength(1);
    EXPECT_EQ(F.Edit->SelText(), "b");
    PressKey(F.Widget(), Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(F.Edit->Text(), "a12c");
    F.Edit->SelectAll();
    PressKey(F.Widget(), Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "a12c");
    F.Edit->SetSelStart(1);
    F.Edit->SetSelLength(2);
    PressKey(F.Widget(), Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(F.Edit->Text(), "ac");
    EXPECT_EQ(QApplication::clipboard()->text(), "12");
}

// An edit that takes every text but one, and writes down what it was
// offered.
class TPickyEdit : public TEdit
{
public:
    using TEdit::TEdit;

    // The edit asks with the whole text it would hold after the change. A false answer keeps the
    // old text. Offered is mutable because this method is const.
    bool AcceptsText(const std::string& Text) const override
    {
        Offered.push_back(Text);
        return Text != Refused;
    }

    mutable std::vector<std::string> Offered;
    std::string Refused;
};

// Each way of changing the text without a key runs twice: once taken, and once refused by setting
// Refused to the exact text it would produce. AcceptsText must be offered that text once either
// way. When taken, one Undo brings back "abcd". When refused, the text, selection and clipboard
// stay as they were.
TEST(StdCtrls, TextPutIntoOrTakenFromAnEditWithoutAKeyIsOfferedWholeAndARefusalLeavesNoTrace)
{
    struct TStdCtrlsEntryCase
    {
        const char* Name;
        // Puts "12" in, or takes the selection away; false when the edit did
        // not take it.
        std::function<bool(QWidget*)> Put;
        // What it would leave of "ab[c]d", with "c" selected.
        const char* Text;
        // What the clipboard, which held "12", holds after a taken one.
        const char* Clipboard = "12";
    };
    // Returns whether the text moved off "abcd". A menu action that reports success counts as
    // taken only if the text really changed.
    const auto Changed = [](QWidget* W) { return static_cast<QLineEdit*>(W)->text() != "abcd"; };
    const TStdCtrlsEntryCase Cases[] = {
        // Cut and Delete go ahead only once the edit took what they would
        // leave: a refused Cut copies nothing.
        {.Name = "the context menu's Cut",
         .Put = [&](QWidget* W) { return MenuCut(W) && Changed(W); },
         .Text = "abd",
         .Clipboard = "c"},
        {.Name = "the context menu's Delete",
         .Put = [&](QWidget* W) { return MenuDelete(W) && Changed(W); },
         .Text = "abd"},
        {.Name = "the context menu's Paste",
         .Put =
             [](QWidget* W) {
                 QApplication::clipboard()->setText("12");
                 return MenuPaste(W) && static_cast<QLineEdit*>(W)->text() != "abcd";
             },
         .Text = "ab12d"},
        {.Name = "a drop at the end",
         .Put = [](QWidget* W) { return DropText(W, "12"); },
         .Text = "abcd12"},
        {.Name = "an input method's commit",
         .Put =
             [](QWidget* W) {
                 CommitText(W, "12");
                 return static_cast<QLineEdit*>(W)->text() != "abcd";
             },
         .Text = "ab12d"},
    };
    for (const TStdCtrlsEntryCase& C : Cases)
        for (const bool Refuse : {false, true}) {
            SCOPED_TRACE(std::string(C.Name) + (Refuse ? ", refused" : ", taken"));
            QApplication::clipboard()->setText("12");
            TForm F;
            F.SetBounds(0, 0, 200, 80);
            auto* Edit = F.CreateWinControl<TPickyEdit>(nullptr);
            Edit->SetBounds(10, 10, 150, 21);
            F.Show();
            ASSERT_TRUE(Activate(F.Widget()));
            Edit->SetText("abcd");
            Edit->SetSelStart(2);
            Edit->SetSelLength(1);
            if (Refuse)
                Edit->Refused = C.Text;
            const bool Took = C.Put(Edit->Widget());
            EXPECT_EQ(Edit->Offered, std::vector<std::string>{C.Text});
            EXPECT_EQ(Edit->Text(), Refuse ? "abcd" : C.Text);
            EXPECT_EQ(Took, !Refuse);
            // Only a taken Cut changes the clipboard, to the cut "c". Every other case, and every
            // refusal, leaves "12".
            EXPECT_EQ(QApplication::clipboard()->text().toStdString(), Refuse ? "12" : C.Clipboard);
            if (Refuse) {
                EXPECT_EQ(Edit->SelStart(), 2);
                EXPECT_EQ(Edit->SelText(), "c");
                // Nothing to redo: the refused text is gone for good.
                EXPECT_FALSE(static_cast<QLineEdit*>(Edit->Widget())->isRedoAvailable());
            } else {
                Edit->Undo();
                EXPECT_EQ(Edit->Text(), "abcd");
            }
        }
}

TEST(StdCtrls, FocusLeavesOneEditBeforeItEntersTheNext)
{
    TForm F;
    F.SetBounds(0, 0, 200, 80);
    auto* A = F.CreateWinControl<TEdit>(nullptr);
    auto* B = F.CreateWinControl<TEdit>(nullptr);
    B->SetTop(30);
    std::vector<std::string> Log;
    A->OnExit = [&](TObject*) { Log.push_back("A.Exit"); };
    B->OnEnter = [&](TObject*) { Log.push_back("B.Enter " + std::to_string(B->SelLength())); };
    B->SetText("hello");
    F.Show();
    ASSERT_TRUE(Activate(F.Widget()));
    ASSERT_TRUE(A->Focused());
    // The log's order shows A's OnExit has finished before B's OnEnter starts. The 5 is the length
    // of "hello".
    PressKey(F.Widget(), Qt::Key_Tab);
    // From the keyboard the whole text is selected by the time OnEnter runs.
    EXPECT_EQ(Log, (std::vector<std::string>{"A.Exit", "B.Enter 5"}));
}

// Before any associate is set, Position starts at Min, 1. SetAssociate then writes it into the
// edit. Steps stop at Max 3, and from 1 a step down stays at 1. With Wrap on, a step past 3 goes
// round to 1.
TEST(StdCtrls, AnUpDownStepsItsEditWithinItsRange)
{
    TForm F;
    F.SetBounds(0, 0, 200, 80);
    auto* Edit = F.CreateWinControl<TEdit>(nullptr);
    auto* UpDown = F.CreateWinControl<TUpDown>(nullptr);
    UpDown->SetMin(1);
    UpDown->SetMax(3);
    EXPECT_EQ(UpDown->Position(), 1);
    UpDown->SetAssociate(Edit);
    EXPECT_EQ(Edit->Text(), "1");

    UpDown->Step(true);
    UpDown->Step(true);
    EXPECT_EQ(Edit->Text(), "3");
    UpDown->Step(true);
    EXPECT_EQ(Edit->Text(), "3");
    UpDown->SetWrap(true);
    UpDown->Step(true);
    EXPECT_EQ(Edit->Text(), "1");
    UpDown->SetWrap(false);
    UpDown->Step(false);
    EXPECT_EQ(Edit->Text(), "1");

    // The edit's number is where the next step starts, brought into the
    // range; a text that is no number leaves the position as it was.
    Edit->SetText("2");
    UpDown->Step(true);
    EXPECT_EQ(Edit->Text(), "3");
    // "9" is brought into the range as 3. Then "x" is no number, so the next step down starts from
    // 3 and gives 2.
    Edit->SetText("9");
    EXPECT_EQ(UpDown->Position(), 3);
    Edit->SetText("x");
    UpDown->Step(false);
    EXPECT_EQ(Edit->Text(), "2");

    // The arrows of the control and the arrow keys in the edit.
    F.Show();
    ASSERT_TRUE(Activate(F.Widget()));
    Edit->SetFocus();
    // The arrow keys in the focused edit step it: up from 2 to 3, then down twice to 1.
    PressKey(F.Widget(), Qt::Key_Up);
    EXPECT_EQ(Edit->Text(), "3");
    PressKey(F.Widget(), Qt::Key_Down);
    PressKey(F.Widget(), Qt::Key_Down);
    EXPECT_EQ(Edit->Text(), "1");
    // The up-down's two child widgets are its arrows. Clicking the first steps up from 1 to 2, and
    // the focus stays in the edit.
    const auto Arrows = UpDown->Widget()->findChildren<QWidget*>();
    ASSERT_EQ(Arrows.size(), 2);
    QTest::mouseClick(Arrows[0], Qt::LeftButton);
    EXPECT_EQ(Edit->Text(), "2");
    EXPECT_TRUE(Edit->Focused());
}

// Setting ItemIndex in code never fires OnChange. An index past the last item (2 of two) selects
// nothing, giving -1 and empty text. Only the Down key, the user's choice, moves from "one" to
// "two" and fires OnChange once.
TEST(StdCtrls, AComboBoxReportsOnlyTheUsersChoice)
{
    TForm F;
    F.SetBounds(0, 0, 200, 80);
    auto* C = F.CreateWinControl<TComboBox>(nullptr);
    C->SetStyle(csDropDownList);
    int Changes = 0;
    C->OnChange = [&](TObject*) { ++Changes; };
    TStringList Lines;
    Lines.Add("one");
    Lines.Add("two");
    C->AddItems(Lines);
    EXPECT_EQ(C->ItemIndex(), -1);
    EXPECT_EQ(C->Text(), "");
    C->SetItemIndex(1);
    EXPECT_EQ(C->Text(), "two");
    C->SetItemIndex(2);
    EXPECT_EQ(C->ItemIndex(), -1);
    EXPECT_EQ(C->Text(), "");
    EXPECT_EQ(Changes, 0);

    F.Show();
    ASSERT_TRUE(Activate(F.Widget()));
    C->SetItemIndex(0);
    PressKey(F.Widget(), Qt::Key_Down);
    EXPECT_EQ(C->Text(), "two");
    EXPECT_EQ(Changes, 1);

    C->Clear();
    EXPECT_EQ(C->ItemCount(), 0);
    EXPECT_EQ(C->Text(), "");
}

// poMainFormCenter places the dialog on Main's geometry: x is Main's x plus (600-300)/2 = 150, y
// is Main's y plus (400-160)/2 = 120. The dialog keeps its width of 300.
TEST(StdCtrls, AModalFormCentresOnTheMainForm)
{
    TForm Main;
    Main.SetBounds(100, 80, 600, 400);
    Main.Show();
    TTestDialog D;
    D.SetPosition(poMainFormCenter);
    SetNextModalAnswer([&](TForm&) {
        const QRect Outer = Main.Widget()->geometry();
        const QRect Inner = D.Widget()->geometry();
        EXPECT_EQ(Inner.x(), Outer.x() + (600 - 300) / 2);
        EXPECT_EQ(Inner.y(), Outer.y() + (400 - 160) / 2);
        EXPECT_EQ(D.Width(), 300);
    });
    D.ShowModal();
}

} // namespace
