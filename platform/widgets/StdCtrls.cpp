#include "platform/widgets/StdCtrls.h"

#include "platform/widgets/Forms.h"
#include "platform/widgets/WinWidget.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOptionComplex>
#include <QValidator>

#include <optional>

namespace {

QString ToQ(const std::string& S)
{
    return QString::fromStdString(S);
}

// Characters (code points) before the UTF-16 position Units of S.
int CharsBefore(const QString& S, int Units)
{
    return static_cast<int>(QStringView(S).left(Units).toUcs4().size());
}

// The UTF-16 position of character Chars of S; the end when S is shorter.
int UnitsOf(const QString& S, int Chars)
{
    int Units = 0;
    while (Chars > 0 && Units < S.size()) {
        Units += S[Units].isHighSurrogate() && Units + 1 < S.size() ? 2 : 1;
        --Chars;
    }
    return Units;
}

// What the desktop's edit reads of a key that the toolkit binds to a
// command on the text.
struct TDesktopKey
{
    enum
    {
        // The key is the desktop's own for what it does, or does nothing to
        // the text.
        Same,
        // The desktop's edit has another key for the command: Key.
        Other,
        // The desktop's edit has no key for the command.
        None
    } Kind = Same;
    QKeyCombination Key = {};
};

TDesktopKey DesktopKeyOf(const QKeyEvent& E)
{
    // The keys the desktop's edit reads as it stands: Ctrl with a letter
    // makes a control character, and Backspace, Insert and Delete act by
    // their key code.
    const int K = E.key();
    if (((E.modifiers() & Qt::ControlModifier) && K >= Qt::Key_A && K <= Qt::Key_Z) ||
        K == Qt::Key_Backspace || K == Qt::Key_Insert || K == Qt::Key_Delete)
        return {};
    struct TCommand
    {
        QKeySequence::StandardKey Command;
        QKeyCombination Desktop;
    };
    static const TCommand Commands[] = {
        {QKeySequence::Paste, Qt::SHIFT | Qt::Key_Insert},
        {QKeySequence::Cut, Qt::SHIFT | Qt::Key_Delete},
        {QKeySequence::Copy, Qt::CTRL | Qt::Key_Insert},
        {QKeySequence::Undo, Qt::CTRL | Qt::Key_Z},
        {QKeySequence::Delete, QKeyCombination(Qt::Key_Delete)},
        {QKeySequence::DeleteStartOfWord, Qt::CTRL | Qt::Key_Backspace},
        {QKeySequence::DeleteEndOfWord, Qt::CTRL | Qt::Key_Delete},
        {QKeySequence::Redo, {}},
        {QKeySequence::DeleteEndOfLine, {}},
        {QKeySequence::DeleteCompleteLine, {}},
    };
    for (const TCommand& C : Commands)
        if (E.matches(C.Command))
            return {C.Desktop.key() == Qt::Key_unknown ? TDesktopKey::None : TDesktopKey::Other,
                    C.Desktop};
    return {};
}

// The edit's word on a text that the toolkit's edit is about to show. The
// toolkit takes back a change of the user's that its validator calls
// invalid, and drops it from the undo history, so a refused text leaves no
// trace.
class TEntryCheck : public QValidator
{
public:
    explicit TEntryCheck(const TCustomEdit& AEdit) : Edit(AEdit) {}

    State validate(QString& Input, int&) const override
    {
        if (Edit.AcceptsText(Input.toStdString()))
            return Acceptable;
        Refused = true;
        return Invalid;
    }

    mutable bool Refused = false;

private:
    const TCustomEdit& Edit;
};

class TEditWidget : public TWinWidget<QLineEdit>
{
public:
    explicit TEditWidget(TCustomEdit& AEdit)
        : TWinWidget<QLineEdit>(AEdit), Edit(AEdit), Check(AEdit)
    {
        // Characters arrive as key presses, each one through the edit's
        // checks, rather than composed; a commit that comes all the same is
        // checked as a whole (inputMethodEvent).
        setAttribute(Qt::WA_InputMethodEnabled, false);
    }

protected:
    void focusInEvent(QFocusEvent* E) override
    {
        TWinWidget<QLineEdit>::focusInEvent(E);
        // The toolkit selects the text on a keyboard focus by itself; the
        // edit's AutoSelect decides here.
        if (!Edit.AutoSelect() && MovesFocus(E->reason()) && E->reason() != Qt::MouseFocusReason)
            deselect();
    }

    void keyPressEvent(QKeyEvent* E) override
    {
        // The control checks a key by what the desktop's edit reads of it,
        // its key code and character; the toolkit's edit acts on its own
        // bindings, which give its commands more keys (on X11 F18 pastes,
        // F20 cuts, F14 undoes). Such a key comes to the control as the
        // desktop's key for the same command, so that what the control
        // checked is what happens; a text command the desktop's edit has no
        // key for does not happen at all.
        switch (const TDesktopKey Desktop = DesktopKeyOf(*E); Desktop.Kind) {
        case TDesktopKey::Same:
            break;
        case TDesktopKey::None:
            E->accept();
            return;
        case TDesktopKey::Other: {
            QKeyEvent Same(E->type(), Desktop.Key.key(), Desktop.Key.keyboardModifiers());
            keyPressEvent(&Same);
            E->setAccepted(Same.isAccepted());
            return;
        }
        }
        char Typed = 0;
        switch (RouteKeyPress(Control, E, Typed)) {
        case TKeyRoute::Drop:
            E->accept();
            return;
        case TKeyRoute::Ignore:
            E->ignore();
            return;
        case TKeyRoute::Type:
            if (!isReadOnly())
                insert(QString(QChar(static_cast<char16_t>(static_cast<unsigned char>(Typed)))));
            E->accept();
            return;
        case TKeyRoute::PassOn:
            Act(E);
            return;
        case TKeyRoute::PassOnKey: {
            // The control saw no character, so none may be typed: the
            // toolkit's edit would insert the text of Ctrl+Alt with a digit.
            QKeyEvent Bare(E->type(), E->key(), E->modifiers(), E->nativeScanCode(),
                           E->nativeVirtualKey(), E->nativeModifiers(), QString(),
                           E->isAutoRepeat(), E->count());
            Act(&Bare);
            E->setAccepted(Bare.isAccepted());
            return;
        }
        }
    }

    // The ways text comes in, or goes, without a key press that the
    // control sees. Each runs under the control's check of the text it
    // would leave.

    void contextMenuEvent(QContextMenuEvent* E) override
    {
        QMenu* Menu = createStandardContextMenu();
        QObject* Inner = LineControl();
        for (QAction* Action : Menu->actions()) {
            if (Runs(Action, SLOT(paste()), &QLineEdit::paste))
                QObject::connect(Action, &QAction::triggered, this,
                                 [this] { Checked([this] { paste(); }); });
            else if (Runs(Action, SLOT(cut()), &QLineEdit::cut))
                QObject::connect(Action, &QAction::triggered, this,
                                 [this] { RemovingSelection([this] { cut(); }); });
            // The menu's Delete is the only command the toolkit gives to
            // the edit's inner line control rather than to the edit.
            else if (Inner != nullptr &&
                     QObject::disconnect(Action, &QAction::triggered, Inner, nullptr))
                QObject::connect(Action, &QAction::triggered, this,
                                 [this] { RemovingSelection([this] { del(); }); });
        }
        Menu->setAttribute(Qt::WA_DeleteOnClose);
        Menu->popup(E->globalPos());
    }

    void mouseReleaseEvent(QMouseEvent* E) override
    {
        if (E->button() == Qt::MiddleButton)
            Checked([&] { QLineEdit::mouseReleaseEvent(E); });
        else
            QLineEdit::mouseReleaseEvent(E);
    }

    // The caret follows a drag over the edit; a refused drop puts it back
    // where the drag found it.
    void dragEnterEvent(QDragEnterEvent* E) override
    {
        BeforeDrag = Place();
        QLineEdit::dragEnterEvent(E);
    }

    void dropEvent(QDropEvent* E) override
    {
        // A refused drop is no drop: the source keeps what was dragged.
        if (Checked([&] { QLineEdit::dropEvent(E); }, BeforeDrag)) {
            E->setDropAction(Qt::IgnoreAction);
            E->ignore();
        }
    }

    void inputMethodEvent(QInputMethodEvent* E) override
    {
        Checked([&] { QLineEdit::inputMethodEvent(E); });
    }

private:
    // Whether Action runs the edit's Slot (Method), as the toolkit's own
    // context menu connects it, by name or by member; it then no longer
    // runs it by itself.
    bool Runs(QAction* Action, const char* Slot, void (QLineEdit::*Method)())
    {
        return QObject::disconnect(Action, SIGNAL(triggered()), this, Slot) ||
               QObject::disconnect(Action, &QAction::triggered, this, Method);
    }

    // The toolkit's line control inside the edit, which does its editing.
    QObject* LineControl() const
    {
        for (QObject* Child : children())
            if (Child->inherits("QWidgetLineControl"))
                return Child;
        return nullptr;
    }

    // The menu's Cut and Delete remove the selection: the text they would
    // leave is known before they act, and Remove runs only when the control
    // takes it, so that a refused one changes nothing, not even the
    // clipboard, as a refused Ctrl+X does not.
    template <class TRemove> void RemovingSelection(TRemove Remove)
    {
        if (!hasSelectedText())
            return;
        QString Left = text();
        Left.remove(selectionStart(), selectionLength());
        if (Edit.AcceptsText(Left.toStdString()))
            Remove();
    }

    // The caret and the selection.
    struct TPlace
    {
        int Cursor = 0;
        // -1: nothing selected.
        int From = -1;
        int Length = 0;
    };

    TPlace Place() const { return {cursorPosition(), selectionStart(), selectionLength()}; }

    void SetPlace(const TPlace& P)
    {
        if (P.From < 0)
            setCursorPosition(P.Cursor);
        else if (P.Cursor == P.From)
            setSelection(P.From + P.Length, -P.Length);
        else
            setSelection(P.From, P.Length);
    }

    // Runs Put with the control's check in place; true when the check
    // refused the text, which then leaves the caret and the selection as
    // they were before Put, or at Before.
    template <class TPut> bool Checked(TPut Put, std::optional<TPlace> Before = std::nullopt)
    {
        if (!Before)
            Before = Place();
        Check.Refused = false;
        setValidator(&Check);
        Put();
        setValidator(nullptr);
        if (Check.Refused)
            SetPlace(*Before);
        return Check.Refused;
    }

    // The keys that act on the text at their key down, as the desktop's
    // edit has them; Delete with Ctrl removes one character as without it.
    void Act(QKeyEvent* E)
    {
        const Qt::KeyboardModifiers M = E->modifiers();
        if (E->key() == Qt::Key_Delete) {
            if (!isReadOnly()) {
                if (M & Qt::ShiftModifier)
                    cut();
                else
                    del();
            }
            E->accept();
            return;
        }
        if (E->key() == Qt::Key_Insert) {
            if (M & Qt::ShiftModifier) {
                if (!isReadOnly())
                    paste();
            } else if (M & Qt::ControlModifier)
                copy();
            E->accept();
            return;
        }
        QLineEdit::keyPressEvent(E);
    }

    TCustomEdit& Edit;
    TEntryCheck Check;
    TPlace BeforeDrag;
};

QLineEdit& LineEdit(const TWinControl& C)
{
    return *static_cast<QLineEdit*>(C.Widget());
}

} // namespace

// ---- TCustomEdit ----

TCustomEdit::TCustomEdit(TForm* AForm, TWinControl* AParent)
    : TWinControl(AForm, AParent, std::make_unique<TEditWidget>(*this), true)
{
    QLineEdit& E = LineEdit(*this);
    E.setGeometry(0, 0, 121, 21);
    QObject::connect(&E, &QLineEdit::textChanged, [this] { Change(); });
}

bool TCustomEdit::AcceptsText(const std::string&) const
{
    return true;
}

void TCustomEdit::Undo()
{
    LineEdit(*this).undo();
}

std::string TCustomEdit::Text() const
{
    return LineEdit(*this).text().toStdString();
}

void TCustomEdit::SetText(const std::string& Value)
{
    LineEdit(*this).setText(ToQ(Value));
}

int TCustomEdit::SelStart() const
{
    const QLineEdit& E = LineEdit(*this);
    const int Units = E.hasSelectedText() ? E.selectionStart() : E.cursorPosition();
    return CharsBefore(E.text(), Units);
}

int TCustomEdit::SelLength() const
{
    const QLineEdit& E = LineEdit(*this);
    if (!E.hasSelectedText())
        return 0;
    return static_cast<int>(QStringView(E.selectedText()).toUcs4().size());
}

void TCustomEdit::SetSelStart(int Value)
{
    QLineEdit& E = LineEdit(*this);
    E.deselect();
    E.setCursorPosition(UnitsOf(E.text(), std::max(0, Value)));
}

void TCustomEdit::SetSelLength(int Value)
{
    QLineEdit& E = LineEdit(*this);
    const QString T = E.text();
    const int Start = UnitsOf(T, SelStart());
    const int End = UnitsOf(T, SelStart() + std::max(0, Value));
    E.setSelection(Start, End - Start);
}

void TCustomEdit::SelectAll()
{
    LineEdit(*this).selectAll();
}

std::string TCustomEdit::SelText() const
{
    return LineEdit(*this).selectedText().toStdString();
}

int TCustomEdit::MaxLength() const
{
    const int L = LineEdit(*this).maxLength();
    // The toolkit's own ceiling stands for no limit.
    return L >= 32767 ? 0 : L;
}

void TCustomEdit::SetMaxLength(int Value)
{
    LineEdit(*this).setMaxLength(Value > 0 ? Value : 32767);
}

bool TCustomEdit::ReadOnly() const
{
    return LineEdit(*this).isReadOnly();
}

void TCustomEdit::SetReadOnly(bool Value)
{
    LineEdit(*this).setReadOnly(Value);
}

void TCustomEdit::DoEnter()
{
    if (FAutoSelect && !EnteredWithMouse())
        SelectAll();
    TWinControl::DoEnter();
}

void TCustomEdit::Change()
{
    if (OnChange)
        OnChange(this);
}

// ---- TButton ----

namespace {

QPushButton& PushButton(const TWinControl& C)
{
    return *static_cast<QPushButton*>(C.Widget());
}

} // namespace

TButton::TButton(TForm* AForm, TWinControl* AParent)
    : TWinControl(AForm, AParent, std::make_unique<TWinWidget<QPushButton>>(*this), true)
{
    QPushButton& B = PushButton(*this);
    // Enter reaches the buttons as the form's dialog key, never the
    // toolkit's own way.
    B.setAutoDefault(false);
    B.setGeometry(0, 0, 75, 25);
    QObject::connect(&B, &QPushButton::clicked, [this] { Click(); });
}

std::string TButton::Caption() const
{
    return PushButton(*this).text().toStdString();
}

void TButton::SetCaption(const std::string& Value)
{
    PushButton(*this).setText(ToQ(Value));
}

void TButton::SetDefault(bool Value)
{
    FDefault = Value;
    // Only the look: the frame of the default button.
    PushButton(*this).setDefault(Value);
}

void TButton::Click()
{
    if (FModalResult != mrNone)
        Form()->SetModalResult(FModalResult);
    if (OnClick)
        OnClick(this);
}

bool TButton::DialogKey(uint16_t Key)
{
    if (!Widget()->isVisible() || !Widget()->isEnabled())
        return false;
    if (Key == VK_RETURN) {
        const TWinControl* Active = Form()->ActiveControl();
        const bool OtherButton = Active != this && dynamic_cast<const TButton*>(Active) != nullptr;
        if (Active == this || (FDefault && !OtherButton)) {
            Click();
            return true;
        }
    } else if (Key == VK_ESCAPE && FCancel) {
        Click();
        return true;
    }
    return false;
}

// ---- TCheckBox ----

namespace {

QCheckBox& CheckBox(const TWinControl& C)
{
    return *static_cast<QCheckBox*>(C.Widget());
}

} // namespace

TCheckBox::TCheckBox(TForm* AForm, TWinControl* AParent)
    : TWinControl(AForm, AParent, std::make_unique<TWinWidget<QCheckBox>>(*this), true)
{
    QCheckBox& B = CheckBox(*this);
    B.setGeometry(0, 0, 97, 17);
    QObject::connect(&B, &QCheckBox::clicked, [this] {
        if (OnClick)
            OnClick(this);
    });
}

std::string TCheckBox::Caption() const
{
    return CheckBox(*this).text().toStdString();
}

void TCheckBox::SetCaption(const std::string& Value)
{
    CheckBox(*this).setText(ToQ(Value));
}

bool TCheckBox::Checked() const
{
    return CheckBox(*this).isChecked();
}

void TCheckBox::SetChecked(bool Value)
{
    CheckBox(*this).setChecked(Value);
}

// ---- TComboBox ----

namespace {

// The combo box as dialogs have it on the desktop: a narrow arrow button
// and the text close to the left edge, so that a line fits a box sized for
// it.
class TComboStyle : public QProxyStyle
{
public:
    QRect subControlRect(ComplexControl CC, const QStyleOptionComplex* Option, SubControl SC,
                         const QWidget* Widget) const override
    {
        if (CC != CC_ComboBox || (SC != SC_ComboBoxArrow && SC != SC_ComboBoxEditField))
            return QProxyStyle::subControlRect(CC, Option, SC, Widget);
        constexpr int Frame = 2;
        constexpr int Arrow = 17;
        const QRect R = Option->rect;
        const QRect ArrowRect(R.right() - Frame - Arrow + 1, R.top() + Frame, Arrow,
                              R.height() - 2 * Frame);
        if (SC == SC_ComboBoxArrow)
            return ArrowRect;
        return QRect(R.left() + Frame + 1, R.top() + Frame, ArrowRect.left() - R.left() - Frame - 1,
                     R.height() - 2 * Frame);
    }
};

QStyle* ComboStyle()
{
    // Owned by the application, so that it goes with the widgets' toolkit.
    static QPointer<QStyle> Style;
    if (Style == nullptr) {
        Style = new TComboStyle;
        Style->setParent(QCoreApplication::instance());
    }
    return Style;
}

QComboBox& Combo(const TWinControl& C)
{
    return *static_cast<QComboBox*>(C.Widget());
}

} // namespace

TComboBox::TComboBox(TForm* AForm, TWinControl* AParent)
    : TWinControl(AForm, AParent, std::make_unique<TWinWidget<QComboBox>>(*this), true)
{
    QComboBox& C = Combo(*this);
    C.setStyle(ComboStyle());
    C.setEditable(true);
    C.setInsertPolicy(QComboBox::NoInsert);
    C.setGeometry(0, 0, 145, 21);
    QObject::connect(&C, &QComboBox::activated, [this] {
        if (OnChange)
            OnChange(this);
    });
}

void TComboBox::SetStyle(TComboBoxStyle Value)
{
    FStyle = Value;
    QComboBox& C = Combo(*this);
    C.setEditable(Value == csDropDown);
    if (Value == csDropDown)
        C.setInsertPolicy(QComboBox::NoInsert);
}

int TComboBox::ItemCount() const
{
    return Combo(*this).count();
}

std::string TComboBox::Items(int Index) const
{
    return Combo(*this).itemText(Index).toStdString();
}

void TComboBox::AddItem(const std::string& Item)
{
    QComboBox& C = Combo(*this);
    // The first line is not chosen by being added.
    const QSignalBlocker Block(C);
    const int Before = C.currentIndex();
    C.addItem(ToQ(Item));
    if (Before < 0)
        C.setCurrentIndex(-1);
}

void TComboBox::AddItems(const TStringList& Lines)
{
    for (const std::string& L : Lines.Items())
        AddItem(L);
}

void TComboBox::Clear()
{
    QComboBox& C = Combo(*this);
    C.clear();
    if (C.isEditable())
        C.clearEditText();
}

int TComboBox::ItemIndex() const
{
    return Combo(*this).currentIndex();
}

void TComboBox::SetItemIndex(int Value)
{
    QComboBox& C = Combo(*this);
    C.setCurrentIndex(Value >= 0 && Value < C.count() ? Value : -1);
}

std::string TComboBox::Text() const
{
    return Combo(*this).currentText().toStdString();
}

// ---- TGroupBox ----

namespace {

QGroupBox& GroupBox(const TWinControl& C)
{
    return *static_cast<QGroupBox*>(C.Widget());
}

} // namespace

TGroupBox::TGroupBox(TForm* AForm, TWinControl* AParent)
    : TWinControl(AForm, AParent, std::make_unique<TWinWidget<QGroupBox>>(*this), false)
{
    GroupBox(*this).setGeometry(0, 0, 185, 105);
}

std::string TGroupBox::Caption() const
{
    return GroupBox(*this).title().toStdString();
}

void TGroupBox::SetCaption(const std::string& Value)
{
    GroupBox(*this).setTitle(ToQ(Value));
}

// ---- TStaticText ----

namespace {

QLabel& Label(const TWinControl& C)
{
    return *static_cast<QLabel*>(C.Widget());
}

} // namespace

TStaticText::TStaticText(TForm* AForm, TWinControl* AParent)
    : TWinControl(AForm, AParent, std::make_unique<TWinWidget<QLabel>>(*this), false)
{
    QLabel& L = Label(*this);
    // A caption is text, never markup: a user name shows as it is written.
    L.setTextFormat(Qt::PlainText);
    L.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    L.setGeometry(0, 0, 65, 17);
}

std::string TStaticText::Caption() const
{
    return Label(*this).text().toStdString();
}

void TStaticText::SetCaption(const std::string& Value)
{
    Label(*this).setText(ToQ(Value));
    Fit();
}

void TStaticText::SetAutoSize(bool Value)
{
    FAutoSize = Value;
    Fit();
}

void TStaticText::SetFocusControl(TWinControl* Value)
{
    FFocusControl = Value;
    Label(*this).setBuddy(Value ? Value->Widget() : nullptr);
    Fit();
}

void TStaticText::Fit()
{
    if (FAutoSize)
        Label(*this).adjustSize();
}
