/*
 * Builds the up-down from a widget with two auto-repeating arrow buttons and from a key filter on
 * the attached edit's widget, and both end in Step. Step reads Position, which prefers the edit's
 * text when it parses. It moves that by Increment, stops or wraps at the ends of the range, and
 * hands the result to Store, which clamps it and writes the decimal text back into the edit.
 */
#include "platform/widgets/ComCtrls.h"

#include "platform/widgets/StdCtrls.h"
#include "platform/widgets/WinWidget.h"

#include <QKeyEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <charconv>
#include <string>

namespace {

// The two arrows, stacked, sharing the control's height.
class TUpDownWidget : public TWinWidget<QWidget>
{
public:
    explicit TUpDownWidget(TWinControl& AControl) : TWinWidget<QWidget>(AControl)
    {
        for (QToolButton* B : {&Upper, &Lower}) {
            B->setParent(this);
            B->setFocusPolicy(Qt::NoFocus);
            B->setAutoRepeat(true);
        }
        Upper.setArrowType(Qt::UpArrow);
        Lower.setArrowType(Qt::DownArrow);
    }

    QToolButton Upper;
    QToolButton Lower;

protected:
    void resizeEvent(QResizeEvent* E) override
    {
        const int W = E->size().width();
        const int H = E->size().height();
        Upper.setGeometry(0, 0, W, H / 2);
        // The lower button takes the odd pixel: with a height of 21, the upper button is 10 high
        // and the lower one is 11 high, starting at y 10.
        Lower.setGeometry(0, H / 2, W, H - H / 2);
    }
};

// Up and Down in the attached edit, when the up-down takes them.
class TArrowKeyFilter : public QObject
{
public:
    explicit TArrowKeyFilter(TUpDown& AUpDown) : UpDown(AUpDown) {}

protected:
    bool eventFilter(QObject*, QEvent* E) override
    {
        // Returning false lets the edit handle the key itself. Only a plain Up or Down is taken,
        // and only while ArrowKeys is on and the up-down's widget is enabled.
        if (E->type() != QEvent::KeyPress || !UpDown.ArrowKeys() || !UpDown.Widget()->isEnabled())
            return false;
        const auto* K = static_cast<QKeyEvent*>(E);
        if (K->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        if (K->key() != Qt::Key_Up && K->key() != Qt::Key_Down)
            return false;
        UpDown.Step(K->key() == Qt::Key_Up);
        return true;
    }

private:
    TUpDown& UpDown;
};

// A whole decimal number, with an optional minus sign and nothing else.
bool ReadWhole(const std::string& Text, int& Value)
{
    const char* Begin = Text.data();
    const char* End = Begin + Text.size();
    const auto [Ptr, Ec] = std::from_chars(Begin, End, Value);
    // Ptr must reach the end, so trailing text such as "12a" fails. from_chars also fails on a
    // leading plus, on spaces and on a value beyond int's range.
    return Ec == std::errc() && Ptr == End && !Text.empty();
}

} // namespace

struct TUpDown::TImpl
{
    explicit TImpl(TUpDown& UpDown) : Filter(UpDown) {}
    TArrowKeyFilter Filter;
    // The QPointer turns null if the edit's widget is destroyed first, so the destructor and
    // SetAssociate only remove the filter from a widget that still exists.
    QPointer<QWidget> Watched;
};

TUpDown::TUpDown(TForm* AForm, TWinControl* AParent)
    : TWinControl(AForm, AParent, std::make_unique<TUpDownWidget>(*this), false),
      FImpl(std::make_unique<TImpl>(*this))
{
    auto* W = static_cast<TUpDownWidget*>(Widget());
    W->setGeometry(0, 0, 17, 21);
    QObject::connect(&W->Upper, &QToolButton::clicked, [this] { Step(true); });
    QObject::connect(&W->Lower, &QToolButton::clicked, [this] { Step(false); });
}

TUpDown::~TUpDown()
{
    if (FImpl->Watched)
        FImpl->Watched->removeEventFilter(&FImpl->Filter);
}

int TUpDown::Clamped(int Value) const
{
    // Min and Max may be given in either order: with Min 10 and Max 0, values are still held to 0
    // through 10.
    const int Low = std::min(FMin, FMax);
    const int High = std::max(FMin, FMax);
    return std::clamp(Value, Low, High);
}

void TUpDown::SetMin(int Value)
{
    FMin = Value;
    Store(FPosition);
}

void TUpDown::SetMax(int Value)
{
    FMax = Value;
    Store(FPosition);
}

int TUpDown::Position() const
{
    int FromText = 0;
    // Edit text that parses wins over the stored position; it is clamped but not stored. Text that
    // does not parse leaves FPosition in use.
    if (FAssociate != nullptr && ReadWhole(FAssociate->Text(), FromText))
        return Clamped(FromText);
    return FPosition;
}

void TUpDown::SetPosition(int Value)
{
    Store(Value);
}

void TUpDown::Store(int Value)
{
    FPosition = Clamped(Value);
    if (FAssociate != nullptr)
        FAssociate->SetText(std::to_string(FPosition));
}

void TUpDown::SetAssociate(TCustomEdit* Value)
{
    if (FImpl->Watched)
        FImpl->Watched->removeEventFilter(&FImpl->Filter);
    FImpl->Watched = nullptr;
    FAssociate = Value;
    if (FAssociate == nullptr)
        return;
    FImpl->Watched = FAssociate->Widget();
    FImpl->Watched->installEventFilter(&FImpl->Filter);
    Store(FPosition);
}

void TUpDown::Step(bool Up)
{
    const int Low = std::min(FMin, FMax);
    const int High = std::max(FMin, FMax);
    // A range given high to low steps the other way.
    const bool Rising = Up == (FMin <= FMax);
    // The sum is worked in long long, so adding Increment cannot overflow int before the range
    // test. Example: Min 0, Max 10, position 9, Increment 5 gives To 14, which is above High and
    // so becomes 10, or 0 with Wrap.
    const long long From = Position();
    long long To = Rising ? From + FIncrement : From - FIncrement;
    if (To > High)
        To = FWrap ? Low : High;
    else if (To < Low)
        To = FWrap ? High : Low;
    Store(static_cast<int>(To));
    if (OnClick)
        OnClick(this);
}
