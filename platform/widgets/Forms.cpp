#include "platform/widgets/Forms.h"

#include "platform/widgets/Application.h"
#include "platform/widgets/FormMessages.h"
#include "platform/widgets/QtKeys.h"
#include "platform/widgets/WindowManager.h"
#include "platform/widgets/WindowRegion.h"
#include "platform/widgets/XConnection.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QEventLoop>
#include <QFont>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <optional>

namespace {

std::optional<TMouseButton> ToButton(Qt::MouseButton B)
{
    switch (B) {
    case Qt::LeftButton:
        return mbLeft;
    case Qt::RightButton:
        return mbRight;
    case Qt::MiddleButton:
        return mbMiddle;
    default:
        return std::nullopt;
    }
}

TRect ToTRect(const QRect& R)
{
    return Bounds(R.x(), R.y(), R.width(), R.height());
}

QRect ToQRect(const TRect& R)
{
    return QRect(R.Left, R.Top, R.Width(), R.Height());
}

// A window near the screen's edge would be cut: its client area Placed is
// moved so that it and the frame around it lie inside the work area of
// the screen that holds its centre, the top-left corner first when it is
// larger than that.
QRect InsideWorkArea(QRect Placed, const QWidget& W, const TFrameExtents& Frame)
{
    const QScreen* S = QGuiApplication::screenAt(Placed.center()) != nullptr
                           ? QGuiApplication::screenAt(Placed.center())
                           : W.screen();
    if (S == nullptr)
        return Placed;
    const QRect Area =
        S->availableGeometry().adjusted(Frame.Left, Frame.Top, -Frame.Right, -Frame.Bottom);
    Placed.moveLeft(
        std::max(Area.left(), std::min(Placed.left(), Area.right() + 1 - Placed.width())));
    Placed.moveTop(
        std::max(Area.top(), std::min(Placed.top(), Area.bottom() + 1 - Placed.height())));
    return Placed;
}

// How long a form whose frame the manager has not told yet waits for it
// once shown: 50 looks, 20 ms apart.
constexpr int FrameWatchInterval = 20;
constexpr int FrameWatchCount = 50;

} // namespace

// ---- the window ----

struct TForm::TImpl
{
    class TWidget;

    explicit TImpl(TForm& AForm);
    ~TImpl();

    void EnsureSurface();
    void Compose(const QRegion& Area);
    // Shows Area of the surface now.
    void Blit(const QRegion& Area);
    Qt::WindowFlags Flags() const;
    void ApplyFlags();
    // The native window exists now, perhaps anew: the toolkit makes it anew
    // as it shows it when some of its flags changed (keeping on top among
    // them), without a word to the widget, and the new one carries a class
    // of the toolkit's choosing. Called on every showing.
    void NativeWindowMade();
    // Where the frame was not known as the form was placed, it is looked
    // for from now on and the window moved inside the work area once known.
    void WatchForTheFrame();

    TForm& Form;
    std::unique_ptr<TWidget> Widget;
    QImage Surface;
    QRegion Invalid;
    std::unique_ptr<TCanvas> Canvas;
    bool Painting = false;
    // A blit shows the surface as it stands: what the canvas drew must not be
    // composed away before it has been on the screen.
    bool Presenting = false;
    // While the form shows modally; the loop of that showing while it runs.
    bool Modal = false;
    QEventLoop* ModalLoop = nullptr;
    // The native window last told of.
    TWindowHandle Native = 0;
    // While the form shows modally over a window that keeps on top, it
    // keeps on top too, or it would open beneath that window.
    bool OnTopWhileModal = false;
    // Placed before the window manager told its frame: it is watched for
    // once the window is shown, a bounded number of times.
    bool FrameToCome = false;
    std::unique_ptr<QTimer> FrameWatch;
    int FrameWatchTicks = 0;
    // Where the last press was, on the screen: a move the window system
    // cannot do starts from there.
    QPoint PressedAt;
    // While the window follows the pointer itself: the pointer's place
    // relative to the window's.
    std::optional<QPoint> Grip;
};

class TForm::TImpl::TWidget : public QWidget
{
public:
    explicit TWidget(TImpl& AImpl) : FImpl(AImpl)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent* E) override
    {
        FImpl.EnsureSurface();
        FImpl.Painting = true;
        // Only what was invalidated is composed afresh; the rest of the
        // surface still holds what the form's canvas drew there.
        if (!FImpl.Presenting)
            FImpl.Compose(FImpl.Invalid & E->region());
        QPainter P(this);
        for (const QRect& R : E->region())
            P.drawImage(R, FImpl.Surface, R);
        FImpl.Painting = false;
    }

    void resizeEvent(QResizeEvent*) override
    {
        FImpl.EnsureSurface();
        FImpl.Form.RealignControls();
    }

    void showEvent(QShowEvent*) override { FImpl.Invalid = QRegion(rect()); }

    void mousePressEvent(QMouseEvent* E) override { Press(E, 0); }

    void mouseDoubleClickEvent(QMouseEvent* E) override { Press(E, ssDouble); }

    void mouseReleaseEvent(QMouseEvent* E) override
    {
        // The release that ends the window's own move is the move's, as it
        // would be the window manager's.
        if (FImpl.Grip) {
            if (E->buttons() == Qt::NoButton)
                FImpl.Grip.reset();
            return;
        }
        if (const auto B = ToButton(E->button())) {
            const QPoint P = E->position().toPoint();
            FImpl.Form.DispatchMouseUp(*B, ShiftStateOf(E->modifiers(), E->buttons()), P.x(),
                                       P.y());
        }
    }

    void mouseMoveEvent(QMouseEvent* E) override
    {
        if (FImpl.Grip && E->buttons() == Qt::NoButton)
            FImpl.Grip.reset();
        if (FImpl.Grip) {
            move(E->globalPosition().toPoint() - *FImpl.Grip);
            return;
        }
        const QPoint P = E->position().toPoint();
        FImpl.Form.DispatchMouseMove(ShiftStateOf(E->modifiers(), E->buttons()), P.x(), P.y());
    }

    void leaveEvent(QEvent*) override { FImpl.Form.DispatchMouseExit(); }

    void keyPressEvent(QKeyEvent* E) override
    {
        const uint16_t Key = VirtualKeyOf(E->key());
        const TShiftState Shift = ShiftStateOf(E->modifiers());
        // A dialog key that a windowed control left over, or one pressed
        // where no control has the focus.
        if ((Key == VK_RETURN || Key == VK_ESCAPE) && (Shift & (ssCtrl | ssAlt)) == 0 &&
            FImpl.Form.DispatchDialogKey(Key))
            return;
        if (Key != 0)
            FImpl.Form.DispatchKeyDown(Key, Shift);
        else
            QWidget::keyPressEvent(E);
    }

    void closeEvent(QCloseEvent* E) override
    {
        if (FImpl.Form.OnClose)
            FImpl.Form.OnClose(&FImpl.Form);
        E->accept();
        if (FImpl.Modal && FImpl.Form.FModalResult == mrNone)
            FImpl.Form.FModalResult = mrCancel;
    }

    void hideEvent(QHideEvent*) override
    {
        if (FImpl.ModalLoop != nullptr)
            FImpl.ModalLoop->quit();
    }

    bool event(QEvent* E) override
    {
        if (E->type() == QEvent::WinIdChange)
            FImpl.NativeWindowMade();
        // Brought back by the window manager or another program (a second
        // start maps the minimised window): the hints the toolkit left for
        // the minimised window would minimise it at its next mapping, or as
        // a restarted manager takes the window over.
        if (E->type() == QEvent::WindowStateChange && !isMinimized())
            ClearIconicStart(FImpl.Form);
        if (E->type() == QEvent::ToolTip) {
            const auto* H = static_cast<QHelpEvent*>(E);
            TControl* C = FImpl.Form.ControlAtPos(H->pos().x(), H->pos().y());
            if (C && C->ShowHint() && !C->Hint().empty())
                QToolTip::showText(H->globalPos(), QString::fromStdString(C->Hint()), this,
                                   ToQRect(C->BoundsRect()));
            else
                QToolTip::hideText();
            return true;
        }
        return QWidget::event(E);
    }

private:
    void Press(QMouseEvent* E, TShiftState Extra)
    {
        FImpl.PressedAt = E->globalPosition().toPoint();
        if (const auto B = ToButton(E->button())) {
            const QPoint P = E->position().toPoint();
            FImpl.Form.DispatchMouseDown(*B, ShiftStateOf(E->modifiers(), E->buttons()) | Extra,
                                         P.x(), P.y());
        }
    }

    TImpl& FImpl;
};

TForm::TImpl::TImpl(TForm& AForm) : Form(AForm), Widget(std::make_unique<TWidget>(*this)) {}

TForm::TImpl::~TImpl() = default;

void TForm::TImpl::NativeWindowMade()
{
    FormWindowCreated(Form);
    const QWindow* W = Widget->windowHandle();
    const TWindowHandle Now =
        W != nullptr && W->handle() != nullptr ? static_cast<TWindowHandle>(W->winId()) : 0;
    if (Now == Native)
        return;
    const bool Renewed = Native != 0;
    Native = Now;
    if (Renewed && Form.OnHandleChange)
        Form.OnHandleChange(&Form);
}

void TForm::TImpl::EnsureSurface()
{
    const QSize Size = Widget->size();
    if (Surface.size() == Size)
        return;
    // The canvas refers to this very object, so it is assigned, not replaced.
    Surface = QImage(Size, QImage::Format_RGB32);
    Invalid = QRegion(0, 0, Size.width(), Size.height());
}

void TForm::TImpl::Compose(const QRegion& Area)
{
    EnsureSurface();
    const QRegion Clipped = Area & QRegion(0, 0, Surface.width(), Surface.height());
    Invalid -= Clipped;
    for (const QRect& QR : Clipped) {
        const TRect R = ToTRect(QR);
        TCanvas Back(Surface);
        Back.Brush.Color = Form.FColor;
        Back.FillRect(R);
        for (const auto& C : Form.FControls) {
            if (!C->Visible())
                continue;
            const TRect B = C->BoundsRect();
            const TRect Clip = Rect(std::max(B.Left, R.Left), std::max(B.Top, R.Top),
                                    std::min(B.Right, R.Right), std::min(B.Bottom, R.Bottom));
            if (Clip.IsEmpty())
                continue;
            TCanvas ControlCanvas(Surface);
            ControlCanvas.SetOrigin(B.Left, B.Top);
            ControlCanvas.SetClipRect(Clip);
            C->Paint(ControlCanvas);
        }
    }
}

void TForm::TImpl::Blit(const QRegion& Area)
{
    if (Painting || !Widget->isVisible() || Area.isEmpty())
        return;
    Presenting = true;
    Widget->repaint(Area);
    Presenting = false;
    // The repaint may have taken along areas that wait to be composed; they
    // are asked for again, to be composed when messages are handled.
    if (!Invalid.isEmpty())
        Widget->update(Invalid);
}

Qt::WindowFlags TForm::TImpl::Flags() const
{
    Qt::WindowFlags F = Qt::Window;
    if (Form.FBorderStyle == bsNone)
        F |= Qt::FramelessWindowHint;
    if (Form.FBorderStyle == bsDialog)
        F = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
            Qt::WindowCloseButtonHint;
    if (Form.FStayOnTop || OnTopWhileModal)
        F |= Qt::WindowStaysOnTopHint;
    return F;
}

void TForm::TImpl::ApplyFlags()
{
    const Qt::WindowFlags F = Flags();
    if (Widget->windowFlags() == F)
        return;
    if (QWindow* W = Widget->windowHandle()) {
        // The window exists already: tell the window system directly, which
        // keeps the window mapped and in place.
        Widget->overrideWindowFlags(F);
        W->setFlags(F);
    } else {
        Widget->setWindowFlags(F);
    }
}

// ---- TForm ----

namespace {

// Without an application object (or before it has one), the main form is the
// first form made while no other is alive.
TForm* TheMainForm = nullptr;
int LiveForms = 0;
// The form that shows modally now; null when none does.
TForm* TheModalForm = nullptr;

TForm* MainFormNow()
{
    return Application() != nullptr && Application()->MainForm() != nullptr
               ? Application()->MainForm()
               : TheMainForm;
}

TModalAnswer& NextModalAnswer()
{
    static TModalAnswer Answer;
    return Answer;
}

// The desktop fonts that layouts name, as the fonts of this desktop with the
// same measures.
void SubstituteFonts()
{
    static const bool Done = [] {
        QFont::insertSubstitutions("MS Sans Serif", {"Liberation Sans", "Arial", "DejaVu Sans"});
        QFont::insertSubstitutions("MS Shell Dlg", {"Liberation Sans", "Arial", "DejaVu Sans"});
        return true;
    }();
    (void)Done;
}

} // namespace

void SetNextModalAnswer(TModalAnswer Answer)
{
    NextModalAnswer() = std::move(Answer);
}

TForm::TForm() : FImpl(std::make_unique<TImpl>(*this))
{
    if (LiveForms++ == 0)
        TheMainForm = this;
    FImpl->ApplyFlags();
    FImpl->Widget->resize(320, 240);
}

TForm::~TForm()
{
    FormDestroyed(*this);
    FDestroying = true;
    --LiveForms;
    if (TheMainForm == this)
        TheMainForm = nullptr;
    if (TheModalForm == this)
        TheModalForm = nullptr;
    // Windowed controls go highest first, so that every one goes before the
    // parent it was made in; then the windowless ones, while the window
    // they refer to still exists.
    while (!FWinControls.empty())
        FWinControls.pop_back();
    while (!FControls.empty())
        FControls.pop_back();
    FCaptureControl = nullptr;
    FMouseControl = nullptr;
    FImpl->Canvas.reset();
    FImpl->Widget.reset();
}

void TForm::InsertControl(std::unique_ptr<TControl> Control)
{
    FControls.push_back(std::move(Control));
    TControl* C = FControls.back().get();
    if (C->Align() == alClient)
        C->SetBounds(0, 0, Width(), Height());
    C->Invalidate();
}

void TForm::InsertWinControl(std::unique_ptr<TWinControl> Control)
{
    // The form's keys belong to its controls from now on; the form's own
    // window takes the focus only where it has none.
    FImpl->Widget->setFocusPolicy(Qt::NoFocus);
    FWinControls.push_back(std::move(Control));
    WinControlTabOrderChanged();
}

void TForm::WinControlDestroying(TWinControl*) {}

TWinControl* TForm::WinControls(int Index) const
{
    if (Index < 0 || Index >= WinControlCount())
        return nullptr;
    return FWinControls[static_cast<size_t>(Index)].get();
}

TWinControl* TForm::FindWinControl(const std::string& Name) const
{
    for (const auto& C : FWinControls)
        if (C->Name() == Name)
            return C.get();
    return nullptr;
}

TWinControl* TForm::ActiveControl() const
{
    for (const auto& C : FWinControls)
        if (C->Focused())
            return C.get();
    return nullptr;
}

std::vector<TWinControl*> TForm::TabOrderList() const
{
    std::vector<TWinControl*> Result;
    // Depth first: each parent's controls in tab order, a control's own
    // controls right after it.
    const auto Visit = [this, &Result](const auto& Self, const TWinControl* Parent) -> void {
        std::vector<TWinControl*> Children;
        for (const auto& C : FWinControls)
            if (C->Parent() == Parent)
                Children.push_back(C.get());
        std::stable_sort(Children.begin(), Children.end(),
                         [](const TWinControl* A, const TWinControl* B) {
                             return A->TabOrder() < B->TabOrder();
                         });
        for (TWinControl* C : Children) {
            if (C->TakesFocus() && C->TabStop())
                Result.push_back(C);
            Self(Self, C);
        }
    };
    Visit(Visit, nullptr);
    return Result;
}

void TForm::WinControlTabOrderChanged()
{
    const std::vector<TWinControl*> Order = TabOrderList();
    for (size_t I = 1; I < Order.size(); ++I)
        QWidget::setTabOrder(Order[I - 1]->Widget(), Order[I]->Widget());
}

bool TForm::DispatchDialogKey(uint16_t Key)
{
    for (size_t I = 0; I < FWinControls.size(); ++I)
        if (FWinControls[I]->DialogKey(Key))
            return true;
    return false;
}

void TForm::SetModalResult(TModalResult Value)
{
    FModalResult = Value;
    if (Value != mrNone && FImpl->ModalLoop != nullptr)
        FImpl->ModalLoop->quit();
}

TModalResult TForm::ShowModal()
{
    if (Visible())
        return mrNone;
    QWidget& W = *FImpl->Widget;
    FModalResult = mrNone;
    FImpl->Modal = true;
    W.setWindowModality(Qt::ApplicationModal);
    // The dialog belongs to the main window (the window manager keeps it
    // above that window, not above the toolkit's hidden group leader), and
    // keeps on top while that window does.
    TForm* Owner = MainFormNow();
    if (Owner == this)
        Owner = nullptr;
    FImpl->OnTopWhileModal = Owner != nullptr && Owner->FStayOnTop;
    FImpl->ApplyFlags();
    W.winId();
    if (Owner != nullptr) {
        Owner->Widget()->winId();
        W.windowHandle()->setTransientParent(Owner->Widget()->windowHandle());
    }
    TForm* const OuterModal = std::exchange(TheModalForm, this);
    SetVisible(true);
    W.activateWindow();
    if (TModalAnswer Answer = std::exchange(NextModalAnswer(), nullptr)) {
        // The window system's word that the form is active comes as an
        // event; the answer's keys need the focus that it brings.
        QCoreApplication::processEvents();
        Answer(*this);
        if (FModalResult == mrNone)
            FModalResult = mrCancel;
    } else if (FModalResult == mrNone && W.isVisible()) {
        QEventLoop Loop;
        FImpl->ModalLoop = &Loop;
        Loop.exec(QEventLoop::DialogExec);
        FImpl->ModalLoop = nullptr;
        if (FModalResult == mrNone)
            FModalResult = mrCancel;
    }
    W.hide();
    W.setWindowModality(Qt::NonModal);
    TheModalForm = OuterModal;
    W.windowHandle()->setTransientParent(nullptr);
    FImpl->OnTopWhileModal = false;
    FImpl->ApplyFlags();
    FImpl->Modal = false;
    return FModalResult;
}

void TForm::SetFont(const TFont& Value)
{
    FFont = Value;
    SubstituteFonts();
    QFont F(QString::fromStdString(Value.Name()));
    // A negative height is the characters' height in pixels, a positive one
    // that of the whole cell; here both are taken as the pixel size.
    F.setPixelSize(std::max(1, std::abs(Value.Height())));
    F.setBold((Value.Style() & fsBold) != 0);
    F.setItalic((Value.Style() & fsItalic) != 0);
    F.setUnderline((Value.Style() & fsUnderline) != 0);
    F.setStrikeOut((Value.Style() & fsStrikeOut) != 0);
    // The dialogs' old bitmap font is a little narrower than the faces that
    // stand in for it here; at this width a text fits the box designed for
    // it.
    if (Value.Name() == "MS Sans Serif")
        F.setStretch(94);
    FImpl->Widget->setFont(F);
}

void TForm::PlaceForShowing()
{
    QWidget& W = *FImpl->Widget;
    // The window manager is told that only a sizeable frame may be resized
    // (or maximised).
    if (FBorderStyle != bsSizeable)
        W.setFixedSize(W.size());
    if (FPosition != poScreenCenter && FPosition != poMainFormCenter)
        return;
    // The form's client area is centred on that of the main form, or on the
    // screen; the window system adds the frame around it.
    QRect Area;
    TForm* Main = MainFormNow();
    if (FPosition == poMainFormCenter && Main != nullptr && Main != this)
        Area = Main->FImpl->Widget->geometry();
    else if (const QScreen* S = W.screen())
        Area = S->availableGeometry();
    if (Area.isEmpty())
        return;
    QRect Placed(QPoint(Area.x() + (Area.width() - W.width()) / 2,
                        Area.y() + (Area.height() - W.height()) / 2),
                 W.size());
    // The frame that the window manager puts around a framed form lies
    // inside too: its title bar holds the close box and the only grip to
    // move a dialog by, and a desktop's bar would cover it. A manager that
    // tells the frame only once it manages the window (fluxbox) has it
    // moved in as soon as it does.
    std::optional<TFrameExtents> Frame;
    if (FBorderStyle != bsNone) {
        Frame = FrameExtents(*this);
        FImpl->FrameToCome = !Frame.has_value() && ToolkitConnection() != nullptr;
    }
    W.setGeometry(InsideWorkArea(Placed, W, Frame.value_or(TFrameExtents{})));
}

void TForm::TImpl::WatchForTheFrame()
{
    if (!FrameToCome)
        return;
    FrameToCome = false;
    if (!FrameWatch) {
        FrameWatch = std::make_unique<QTimer>();
        FrameWatch->setInterval(FrameWatchInterval);
        QObject::connect(FrameWatch.get(), &QTimer::timeout, Widget.get(), [this] {
            const std::optional<TFrameExtents> Frame = KnownFrameExtents(Form);
            if (!Widget->isVisible() || Frame.has_value() || --FrameWatchTicks <= 0)
                FrameWatch->stop();
            if (!Widget->isVisible() || !Frame.has_value())
                return;
            const QRect Now = Widget->geometry();
            if (const QRect Inside = InsideWorkArea(Now, *Widget, *Frame); Inside != Now)
                Widget->setGeometry(Inside);
        });
    }
    FrameWatchTicks = FrameWatchCount;
    FrameWatch->start();
}

void TForm::ControlDestroying(TControl* Control)
{
    if (FCaptureControl == Control)
        FCaptureControl = nullptr;
    if (FMouseControl == Control)
        FMouseControl = nullptr;
}

TControl* TForm::Controls(int Index) const
{
    if (Index < 0 || Index >= ControlCount())
        return nullptr;
    return FControls[static_cast<size_t>(Index)].get();
}

TControl* TForm::FindControl(const std::string& Name) const
{
    for (const auto& C : FControls)
        if (C->Name() == Name)
            return C.get();
    return nullptr;
}

TControl* TForm::ControlAtPos(int X, int Y) const
{
    for (auto It = FControls.rbegin(); It != FControls.rend(); ++It) {
        TControl* C = It->get();
        if (C->Visible() && C->Enabled() && C->BoundsRect().Contains(X, Y))
            return C;
    }
    return nullptr;
}

void TForm::SetCaptureControl(TControl* Control)
{
    FCaptureControl = Control;
}

void TForm::EndLoading()
{
    FLoading = false;
    for (size_t I = 0; I < FControls.size(); ++I)
        FControls[I]->Loaded();
}

int TForm::Left() const
{
    return FImpl->Widget->x();
}
int TForm::Top() const
{
    return FImpl->Widget->y();
}
int TForm::Width() const
{
    return FImpl->Widget->width();
}
int TForm::Height() const
{
    return FImpl->Widget->height();
}

void TForm::SetLeft(int Value)
{
    SetBounds(Value, Top(), Width(), Height());
}
void TForm::SetTop(int Value)
{
    SetBounds(Left(), Value, Width(), Height());
}
void TForm::SetWidth(int Value)
{
    SetBounds(Left(), Top(), Value, Height());
}
void TForm::SetHeight(int Value)
{
    SetBounds(Left(), Top(), Width(), Value);
}

void TForm::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    QWidget& W = *FImpl->Widget;
    if (ALeft != W.x() || ATop != W.y())
        W.move(ALeft, ATop);
    if (AWidth != W.width() || AHeight != W.height()) {
        const QSize Size(std::max(0, AWidth), std::max(0, AHeight));
        if (W.minimumSize() == W.maximumSize())
            W.setFixedSize(Size);
        else
            W.resize(Size);
        FImpl->EnsureSurface();
        RealignControls();
    }
}

void TForm::SetUserPosition(int ALeft, int ATop)
{
    QWidget& W = *FImpl->Widget;
    W.move(ALeft, ATop);
    // The toolkit tells the window manager that a position is the user's
    // only once its window has been placed explicitly; a move to where the
    // widget already is does not count as that.
    W.winId();
    if (QWindow* Native = W.windowHandle())
        Native->setPosition(ALeft, ATop);
}

void TForm::RealignControls()
{
    for (const auto& C : FControls)
        if (C->Align() == alClient)
            C->SetBounds(0, 0, Width(), Height());
    for (const auto& C : FWinControls)
        if (C->Parent() == nullptr)
            C->Realign();
}

bool TForm::Visible() const
{
    return FImpl->Widget->isVisible();
}

void TForm::SetVisible(bool Value)
{
    QWidget& W = *FImpl->Widget;
    if (!Value && W.isVisible()) {
        // Where the window is now, also when the window manager chose the
        // place or the user dragged it there: shown again, it comes back
        // here rather than being placed anew.
        QWindow* Native = W.windowHandle();
        const QPoint At = Native != nullptr ? Native->framePosition() : W.pos();
        W.setVisible(false);
        if (Native != nullptr)
            Native->setFramePosition(At);
        return;
    }
    if (!Value || W.isVisible()) {
        W.setVisible(Value);
        return;
    }
    if (OnShow)
        OnShow(this);
    PlaceForShowing();
    ClearIconicStart(*this);
    W.setVisible(true);
    FImpl->NativeWindowMade();
    FImpl->WatchForTheFrame();
    if (ActiveControl() == nullptr && W.focusWidget() == nullptr)
        for (TWinControl* C : TabOrderList())
            if (C->CanFocus()) {
                C->Widget()->setFocus(Qt::TabFocusReason);
                break;
            }
}

void TForm::Close()
{
    // A hidden window gets no close event from the toolkit, but closing it is
    // still how the program ends from the tray.
    if (FImpl->Widget->isVisible())
        FImpl->Widget->close();
    else if (OnClose)
        OnClose(this);
}

void TForm::BringToFront()
{
    QWidget& W = *FImpl->Widget;
    if (W.isMinimized())
        W.setWindowState(W.windowState() & ~Qt::WindowMinimized);
    ClearIconicStart(*this);
    W.show();
    FImpl->NativeWindowMade();
    W.raise();
    W.activateWindow();
    // Never over its own modal dialog: that comes forward with it.
    if (TheModalForm != nullptr && TheModalForm != this && MainFormNow() == this)
        TheModalForm->BringToFront();
}

void TForm::Minimize()
{
    QWidget& W = *FImpl->Widget;
    W.setWindowState(W.windowState() | Qt::WindowMinimized);
    W.show();
    FImpl->NativeWindowMade();
}

bool TForm::Minimized() const
{
    return FImpl->Widget->isMinimized();
}

void TForm::SetCaption(const std::string& Value)
{
    FCaption = Value;
    FImpl->Widget->setWindowTitle(QString::fromStdString(Value));
}

void TForm::SetWindowClassName(const std::string& Value)
{
    FWindowClassName = Value;
    ApplyFormWindowClass(*this);
}

void TForm::SetBorderStyle(TFormBorderStyle Value)
{
    FBorderStyle = Value;
    FImpl->ApplyFlags();
}

void TForm::SetColor(TColor Value)
{
    FColor = Value;
    Invalidate();
}

void TForm::SetStayOnTop(bool Value)
{
    FStayOnTop = Value;
    FImpl->ApplyFlags();
    // The window manager reads the flag only as the window is mapped; a
    // mapped window's manager is asked, on every call, so that the window
    // is as told also where the manager had it otherwise.
    RequestStayOnTop(*this, Value);
}

bool TForm::SetWindowRegion(const std::vector<uint8_t>& Block)
{
    std::vector<TRect> Rects;
    if (!ParseWindowRegion(Block, Rects))
        return false;
    FRegion = std::move(Rects);
    if (FRegion.empty()) {
        FImpl->Widget->clearMask();
        return true;
    }
    QRegion Region;
    for (const TRect& R : FRegion)
        Region += ToQRect(R);
    FImpl->Widget->setMask(Region);
    return true;
}

void TForm::StartSystemMove()
{
    if (RequestSystemMove(*this))
        return;
    // A frameless window that nothing moves would be stuck where it is.
    FImpl->Grip = FImpl->PressedAt - FImpl->Widget->pos();
}

TCanvas& TForm::Canvas()
{
    FImpl->EnsureSurface();
    if (!FImpl->Canvas) {
        FImpl->Canvas = std::make_unique<TCanvas>(FImpl->Surface);
        FImpl->Canvas->OnChange = [this](const TRect& R) { FImpl->Blit(QRegion(ToQRect(R))); };
    }
    return *FImpl->Canvas;
}

void TForm::Invalidate()
{
    InvalidateRect(Rect(0, 0, Width(), Height()));
}

void TForm::InvalidateRect(const TRect& R)
{
    if (R.IsEmpty())
        return;
    FImpl->Invalid += ToQRect(R);
    FImpl->Widget->update(ToQRect(R));
}

void TForm::Repaint()
{
    FImpl->Invalid = QRegion(0, 0, Width(), Height());
    Update();
}

void TForm::Update()
{
    if (FImpl->Painting)
        return;
    const QRegion Area = FImpl->Invalid;
    FImpl->Compose(Area);
    FImpl->Blit(Area);
}

void TForm::Flush()
{
    // A round trip: once the server answers, it has carried out every
    // request before it, the pictures of the last repaints included.
    if (xcb_connection_t* C = ToolkitConnection())
        TXReply<xcb_get_input_focus_reply_t>(
            xcb_get_input_focus_reply(C, xcb_get_input_focus(C), nullptr));
}

void TForm::WndProc(TMessage& Message)
{
    const auto It = FMessageHandlers.find(Message.Msg);
    if (It != FMessageHandlers.end() && It->second)
        It->second(Message);
}

void TForm::SetMessageHandler(uint32_t Msg, std::function<void(TMessage&)> Handler)
{
    FMessageHandlers[Msg] = std::move(Handler);
}

intptr_t TForm::Perform(uint32_t Msg, uintptr_t WParam, intptr_t LParam)
{
    TMessage Message{Msg, WParam, LParam, 0};
    WndProc(Message);
    return Message.Result;
}

void PostMessage(TForm* Form, uint32_t Msg, uintptr_t WParam, intptr_t LParam)
{
    if (Form == nullptr)
        return;
    // The window's widget goes with the window, and the queued call with it.
    QPointer<QWidget> Guard(Form->Widget());
    QMetaObject::invokeMethod(
        Form->Widget(),
        [Guard, Form, Msg, WParam, LParam] {
            if (Guard)
                Form->Perform(Msg, WParam, LParam);
        },
        Qt::QueuedConnection);
}

QWidget* TForm::Widget() const
{
    return FImpl->Widget.get();
}

TWindowHandle TForm::Handle() const
{
    // The native window of the window object: the widget's own number is not
    // renewed when the toolkit makes the native window anew.
    FImpl->Widget->winId();
    if (const QWindow* W = FImpl->Widget->windowHandle())
        return static_cast<TWindowHandle>(W->winId());
    return static_cast<TWindowHandle>(FImpl->Widget->winId());
}

void TForm::DoCreate()
{
    if (OnCreate)
        OnCreate(this);
}

void TForm::DoDestroy()
{
    if (OnDestroy)
        OnDestroy(this);
}

void TForm::KeyDown(uint16_t& Key, TShiftState Shift)
{
    if (OnKeyDown)
        OnKeyDown(this, Key, Shift);
}

void TForm::DispatchKeyDown(uint16_t Key, TShiftState Shift)
{
    KeyDown(Key, Shift);
}

// ---- the mouse ----

void TForm::SetMouseControl(TControl* Control)
{
    if (Control == FMouseControl)
        return;
    TControl* Old = FMouseControl;
    FMouseControl = Control;
    if (Old)
        Old->MouseLeave();
    if (Control && Control == FMouseControl)
        Control->MouseEnter();
    UpdateCursor();
}

void TForm::UpdateCursor()
{
    QWidget& W = *FImpl->Widget;
    const TCursor C = FMouseControl ? FMouseControl->Cursor() : crDefault;
    switch (C) {
    case crHandPoint:
        W.setCursor(Qt::PointingHandCursor);
        break;
    case crArrow:
        W.setCursor(Qt::ArrowCursor);
        break;
    case crDefault:
        W.unsetCursor();
        break;
    }
}

namespace {

// The control that counts as under the mouse: while one has the mouse
// captured, only that one, and only where it would take the mouse itself.
TControl* UnderMouse(const TForm& Form, int X, int Y)
{
    TControl* C = Form.ControlAtPos(X, Y);
    if (Form.CaptureControl() && C != Form.CaptureControl())
        return nullptr;
    return C;
}

} // namespace

void TForm::DispatchMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    SetMouseControl(UnderMouse(*this, X, Y));
    TControl* Target = FCaptureControl ? FCaptureControl : ControlAtPos(X, Y);
    if (!Target)
        return;
    FCaptureControl = Target;
    if (Button == mbLeft)
        Target->FClicked = (Shift & ssDouble) == 0;
    Target->MouseDown(Button, Shift, X - Target->Left(), Y - Target->Top());
}

void TForm::DispatchMouseMove(TShiftState Shift, int X, int Y)
{
    TControl* Target = FCaptureControl ? FCaptureControl : ControlAtPos(X, Y);
    if (Target)
        Target->MouseMove(Shift, X - Target->Left(), Y - Target->Top());
    SetMouseControl(UnderMouse(*this, X, Y));
}

void TForm::DispatchMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TControl* Target = FCaptureControl ? FCaptureControl : ControlAtPos(X, Y);
    if ((Shift & (ssLeft | ssRight | ssMiddle)) == 0)
        FCaptureControl = nullptr;
    if (Target) {
        const int Cx = X - Target->Left(), Cy = Y - Target->Top();
        if (Button == mbLeft && Target->FClicked) {
            Target->FClicked = false;
            if (Target->ClientRect().Contains(Cx, Cy))
                Target->Click();
        }
        Target->MouseUp(Button, Shift, Cx, Cy);
    }
    SetMouseControl(UnderMouse(*this, X, Y));
}

void TForm::DispatchMouseExit()
{
    if (!FCaptureControl)
        SetMouseControl(nullptr);
}
