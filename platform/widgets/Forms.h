#pragma once

#include "platform/core/Events.h"
#include "platform/core/InstanceMapping.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/Graphics.h"
#include "platform/widgets/WinControls.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QWidget;

// Virtual-key codes of the keys, as key handlers receive them.
inline constexpr uint16_t VK_BACK = 0x08;
inline constexpr uint16_t VK_TAB = 0x09;
inline constexpr uint16_t VK_RETURN = 0x0D;
inline constexpr uint16_t VK_SHIFT = 0x10;
inline constexpr uint16_t VK_CONTROL = 0x11;
inline constexpr uint16_t VK_MENU = 0x12;
inline constexpr uint16_t VK_ESCAPE = 0x1B;
inline constexpr uint16_t VK_SPACE = 0x20;
inline constexpr uint16_t VK_PRIOR = 0x21;
inline constexpr uint16_t VK_NEXT = 0x22;
inline constexpr uint16_t VK_END = 0x23;
inline constexpr uint16_t VK_HOME = 0x24;
inline constexpr uint16_t VK_LEFT = 0x25;
inline constexpr uint16_t VK_UP = 0x26;
inline constexpr uint16_t VK_RIGHT = 0x27;
inline constexpr uint16_t VK_DOWN = 0x28;
inline constexpr uint16_t VK_INSERT = 0x2D;
inline constexpr uint16_t VK_DELETE = 0x2E;
// '0'..'9' and 'A'..'Z' are their own codes.
inline constexpr uint16_t VK_F1 = 0x70; // F2..F12 follow

// A window message: what other programs post to a window (see
// TWindowSystem::PostMessage) reaches its WndProc as one.
struct TMessage
{
    uint32_t Msg = 0;
    uintptr_t WParam = 0;
    intptr_t LParam = 0;
    intptr_t Result = 0;
};
// The first message number that a program may give a meaning of its own.
inline constexpr uint32_t WM_USER = 0x0400;

enum TFormBorderStyle : uint8_t
{
    bsNone,
    bsSizeable,
    // A dialog's frame: fixed size, a title and the close box only.
    bsDialog
};

// Where a form places itself each time it shows.
enum TPosition : uint8_t
{
    // Where it was put.
    poDesigned,
    // Where the window system puts it the first time.
    poDefault,
    poScreenCenter,
    // Centred on the program's main form (the screen when it is the main
    // form itself).
    poMainFormCenter
};

class TForm;

// What answers the next modal showing of a form in place of a person; a
// test sets it. The next ShowModal, once its form shows, calls it with the
// form instead of waiting: whatever it does to the form (keys, clicks,
// ModalResult) is the answer, and a form that it leaves open is cancelled.
// It answers one showing.
using TModalAnswer = std::function<void(TForm& Form)>;
void SetNextModalAnswer(TModalAnswer Answer);

// A top-level window that owns windowless controls in stacking order, lowest
// first, paints them in that order and hands them the mouse:
// - a press goes to the topmost visible and enabled control whose rectangle
//   holds the point (a hidden or disabled one lets it through to the one
//   below); that control captures the mouse until the release;
// - a move goes to the captured control, else to the control under the
//   mouse; then, when the control under the mouse has changed (with a
//   capture: the captured control or none), the old one gets MouseLeave and
//   the new one MouseEnter; leaving the window counts as moving off all;
// - the release goes to the captured control, else to the control under
//   the mouse; a left release inside the rectangle of a control that took
//   a single left press calls its Click before its MouseUp (the second press
//   of a double-click carries ssDouble and leads to no Click).
// Keys reach KeyDown and OnKeyDown with virtual-key codes; a held key
// repeats its key downs.
//
// It also holds windowed controls (WinControls.h), which lie above the
// windowless ones and take the keyboard: Enter and Esc go to them as dialog
// keys first (the default and the cancel button), and keys that they leave
// reach the form's KeyDown. The form's Font is theirs unless they have their
// own.
//
// The program's main form is the application's; without an application
// object, the first form made while no other is alive.
//
// The window is double-buffered: what it shows is a surface composed from
// the form colour and the controls. Canvas draws straight onto that surface
// and shows at once; what it drew stays until that area is composed again,
// which happens to every area that is invalidated (Invalidate, a control's
// change, Repaint) and to the whole window when it is shown.
class TForm : public TObject
{
public:
    TForm();
    ~TForm() override;
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    // Creates a control on this form, above all others; the form owns it.
    template <class T, class... TArgs> T* CreateControl(TArgs&&... Args)
    {
        auto Control = std::make_unique<T>(this, std::forward<TArgs>(Args)...);
        T* Result = Control.get();
        InsertControl(std::move(Control));
        return Result;
    }
    int ControlCount() const { return static_cast<int>(FControls.size()); }
    TControl* Controls(int Index) const;
    // Null when no control has the name.
    TControl* FindControl(const std::string& Name) const;
    // The control that takes a press at (X, Y) of the client area; null when
    // none does.
    TControl* ControlAtPos(int X, int Y) const;
    TControl* CaptureControl() const { return FCaptureControl; }
    // Null releases the capture.
    void SetCaptureControl(TControl* Control);
    TControl* MouseControl() const { return FMouseControl; }

    // Creates a windowed control in AParent, null for the form itself, above
    // all others; the form owns it. A parent is made before its controls.
    template <class T, class... TArgs> T* CreateWinControl(TWinControl* AParent, TArgs&&... Args)
    {
        auto Control = std::make_unique<T>(this, AParent, std::forward<TArgs>(Args)...);
        T* Result = Control.get();
        InsertWinControl(std::move(Control));
        return Result;
    }
    int WinControlCount() const { return static_cast<int>(FWinControls.size()); }
    TWinControl* WinControls(int Index) const;
    // Null when no windowed control has the name.
    TWinControl* FindWinControl(const std::string& Name) const;
    // The windowed control with the focus; null when none has it.
    TWinControl* ActiveControl() const;
    // The windowed controls that Tab visits, in its order.
    std::vector<TWinControl*> TabOrderList() const;
    // Offers Enter or Esc to the windowed controls; true when one took it.
    bool DispatchDialogKey(uint16_t Key);

    // Shows the form as a modal dialog: the program's other windows take no
    // input until it closes, while timers and painting go on. It closes when
    // ModalResult becomes other than mrNone, and with mrCancel when it is
    // closed or hidden otherwise; the answer is that result. A form that is
    // already showing is not shown again: the answer is mrNone.
    TModalResult ShowModal();
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult Value);
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition Value) { FPosition = Value; }
    const TFont& Font() const { return FFont; }
    void SetFont(const TFont& Value);

    // Loading a layout: controls see Loading() until EndLoading, which then
    // runs every control's Loaded, lowest first.
    void BeginLoading() { FLoading = true; }
    void EndLoading();
    bool Loading() const { return FLoading; }

    // Window position and client size.
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int Value);
    void SetTop(int Value);
    void SetWidth(int Value);
    void SetHeight(int Value);
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    // Moves the window to a place the user chose, such as one kept from an
    // earlier run: the window manager is told that the position is the
    // user's (on X11 USPosition in WM_NORMAL_HINTS), so that it keeps it,
    // even where it is the window's present one. Without this, where the
    // window first shows is the window manager's choice.
    void SetUserPosition(int ALeft, int ATop);

    bool Visible() const;
    // Showing raises OnShow first, then places the form by its Position and
    // gives the focus to the first tab stop when no control of the form has
    // it.
    void SetVisible(bool Value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Raises OnClose and hides the window; a close asked by the window
    // system comes the same way. Ending the run is the caller's matter.
    void Close();
    // Raises the window and makes it the active one; a minimised window is
    // restored first.
    void BringToFront();
    // Minimises the window to the taskbar; it stays visible there, and
    // BringToFront brings it back.
    void Minimize();
    bool Minimized() const;

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    // The window's class, the name other programs find it by: on X11 the
    // class of its WM_CLASS, whose instance name stays the program's.
    const std::string& WindowClassName() const { return FWindowClassName; }
    void SetWindowClassName(const std::string& Value);
    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    // Keeps the window above other windows; the window manager is told at
    // once, also while the window is shown.
    bool StayOnTop() const { return FStayOnTop; }
    void SetStayOnTop(bool Value);

    // Clips the window to a region block (see WindowRegion.h). N = 0
    // removes the region. A block whose fields disagree with each other or
    // with its length is refused: false, and the region stays as it was.
    bool SetWindowRegion(const std::vector<uint8_t>& Block);
    // The rectangles of the region in force; empty when there is none.
    const std::vector<TRect>& WindowRegion() const { return FRegion; }

    // Moves the window with the mouse from the press being handled until
    // the button is released: the window system moves it where it can;
    // where it cannot (no window manager, or one that offers no such move)
    // the window follows the pointer itself. The controls get neither the
    // moves nor the release meanwhile. Left and Top give the new place.
    void StartSystemMove();

    // The surface the window shows (see above).
    TCanvas& Canvas();
    void Invalidate();
    void InvalidateRect(const TRect& R);
    // Composes and shows the whole window now.
    void Repaint();
    // Carries out the repaints that are waiting, now.
    void Update();
    // Hands what the window shows to the window system and waits until it
    // has taken it, so that it is on the screen even while the program then
    // blocks without handling messages. Repaints that are waiting stay
    // waiting.
    void Flush();

    // The window procedure: every message sent (Perform) or posted to the
    // window, from this program (PostMessage) or from outside
    // (TWindowSystem::PostMessage), passes here, on the main thread. This one
    // hands the message to the handler set for its number, if any; a window
    // that overrides it calls it first.
    virtual void WndProc(TMessage& Message);
    void SetMessageHandler(uint32_t Msg, std::function<void(TMessage&)> Handler);
    // Sends a message: WndProc runs now; gives the message's Result.
    intptr_t Perform(uint32_t Msg, uintptr_t WParam, intptr_t LParam);

    // The window itself, for what the layer does not cover.
    QWidget* Widget() const;
    // The window's number on the window system, which other programs find
    // it by; the window is made (not shown) when it does not exist yet.
    TWindowHandle Handle() const;

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    // The window's number changed: the window system's window was made
    // anew (the toolkit does that as it shows a window whose kind of frame
    // or keeping on top changed). Other programs find it by the new number.
    TNotifyEvent OnHandleChange;
    TNotifyEvent OnShow;
    TNotifyEvent OnClose;
    TKeyEvent OnKeyDown;

    // The window's input, in client coordinates; the window calls these.
    void DispatchMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    void DispatchMouseMove(TShiftState Shift, int X, int Y);
    void DispatchMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    void DispatchMouseExit();
    void DispatchKeyDown(uint16_t Key, TShiftState Shift);

protected:
    // Raises OnKeyDown.
    virtual void KeyDown(uint16_t& Key, TShiftState Shift);
    // Raise OnCreate and OnDestroy; a derived window calls them at the end
    // of its construction and at the start of its destruction.
    void DoCreate();
    void DoDestroy();

private:
    friend class TControl;
    friend class TWinControl;
    struct TImpl;

    void InsertControl(std::unique_ptr<TControl> Control);
    void ControlDestroying(TControl* Control);
    void InsertWinControl(std::unique_ptr<TWinControl> Control);
    void WinControlDestroying(TWinControl* Control);
    void WinControlTabOrderChanged();
    void PlaceForShowing();
    void RealignControls();
    void SetMouseControl(TControl* Control);
    void UpdateCursor();

    std::unique_ptr<TImpl> FImpl;
    std::vector<std::unique_ptr<TControl>> FControls;
    std::vector<std::unique_ptr<TWinControl>> FWinControls;
    TControl* FCaptureControl = nullptr;
    TControl* FMouseControl = nullptr;
    bool FLoading = false;
    std::string FCaption;
    std::string FWindowClassName;
    TFormBorderStyle FBorderStyle = bsSizeable;
    TColor FColor = clBtnFace;
    bool FStayOnTop = false;
    std::vector<TRect> FRegion;
    std::map<uint32_t, std::function<void(TMessage&)>> FMessageHandlers;
    TModalResult FModalResult = mrNone;
    TPosition FPosition = poDefault;
    TFont FFont;
    bool FDestroying = false;
};

// Posts a message: the window's WndProc runs once the message loop handles
// it; a window destroyed by then gets nothing.
void PostMessage(TForm* Form, uint32_t Msg, uintptr_t WParam, intptr_t LParam);
