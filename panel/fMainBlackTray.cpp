// The tray icon: its record, its callback and its menu, and the icon made
// from the temperature bitmap.

#include "panel/fMainBlack.h"

#include "platform/widgets/Desktop.h"
#include "platform/widgets/ShellApi.h"

#include <algorithm>
#include <cstring>

namespace {

// A colour that stands in for black while black means "transparent".
constexpr TColor Substitute = RGB(250, 249, 248);

} // namespace

void TfmMainBlack::CreateMenus()
{
    ActionList1 = std::make_unique<TActionList>();
    acExit = ActionList1->Add("acExit", "E&xit", "Exit program");
    acSetup = ActionList1->Add("acSetup", "&Setup", "Modify gadget options");
    acExit->OnExecute = [this](TObject* Sender) { acExitExecute(Sender); };
    acSetup->OnExecute = [this](TObject* Sender) { acSetupExecute(Sender); };

    PopupMenu1 = std::make_unique<TPopupMenu>();
    pmRestore = PopupMenu1->Add("pmRestore", "&Restore");
    pmSettings = PopupMenu1->Add("pmSettings", "&Settings");
    pmClose = PopupMenu1->Add("pmClose", "E&xit");
    pmRestore->OnClick = [this](TObject* Sender) { pmRestoreClick(Sender); };
    pmSettings->SetAction(acSetup);
    pmClose->OnClick = [this](TObject* Sender) { pmCloseClick(Sender); };

    SetMessageHandler(WM_TRAYICON, [this](TMessage& Message) { WMTrayIcon(Message); });
}

void TfmMainBlack::FillTrayIconData()
{
    TrayIconData = NOTIFYICONDATA{};
    TrayIconData.cbSize = NotifyIconDataSize;
    TrayIconData.hWnd = this;
    TrayIconData.uID = 0;
    TrayIconData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    TrayIconData.uCallbackMessage = WM_TRAYICON;
    TrayIconData.hIcon = ApplicationIcon();
    // A longer title is cut to what the record holds.
    const std::string Title = ApplicationTitle();
    std::memcpy(TrayIconData.szTip, Title.data(),
                std::min(Title.size(), sizeof TrayIconData.szTip - 1));
}

void TfmMainBlack::SetTrayIcon(bool Value)
{
    TrayIconOn = Value;
    if (Value)
        Shell_NotifyIcon(NIM_ADD, TrayIconData);
}

void TfmMainBlack::WMTrayIcon(TMessage& Message)
{
    switch (static_cast<uint32_t>(Message.LParam)) {
    case WM_LBUTTONDOWN:
        Show();
        BringToFront();
        break;
    case WM_RBUTTONDOWN: {
        SetForegroundWindow(this);
        TPoint At;
        GetCursorPos(At);
        PopupMenu1->Popup(At.X, At.Y);
        PostMessage(this, WM_NULL, 0, 0);
        break;
    }
    default:
        // Moves, releases, double clicks and the middle button do nothing;
        // the second press of a double click thus shows the window once.
        break;
    }
}

std::unique_ptr<TIcon> TfmMainBlack::CreateTrayIcon(TBitmap& Bitmap)
{
    const int W = GetSystemMetrics(SM_CXSMICON);
    const int H = GetSystemMetrics(SM_CYSMICON);
    const TRect All = Rect(0, 0, W, H);

    TBitmap Image(W, H);
    Image.Canvas().Draw(0, 0, Bitmap);
    const TColor Key = Image.Pixels(0, H - 1);

    TBitmap Mask(W, H, clWhite);
    TBitmap Work(W, H);
    // Black marks what becomes transparent below, so the picture's own black
    // is set aside first.
    if (Key != clBlack) {
        Work.Canvas().Brush.Color = Substitute;
        Work.Canvas().FillRect(All);
        Work.Canvas().BrushCopy(All, Image, All, clBlack);
        Image.Assign(Work);
    }
    // Now black is the key and nothing else.
    Work.Canvas().Brush.Color = clBlack;
    Work.Canvas().FillRect(All);
    Work.Canvas().BrushCopy(All, Image, All, Key);
    Image.Assign(Work);

    // The mask: white where the key was, black elsewhere.
    Mask.Canvas().DrawTransparent(0, 0, Image, clBlack);
    Mask.Canvas().CopyMode = cmSrcInvert;
    Mask.Canvas().CopyRect(All, Image.Canvas(), All);
    Mask.SetMonochrome(true);

    // The picture's own black comes back.
    Work.Canvas().Brush.Color = clBlack;
    Work.Canvas().FillRect(All);
    Work.Canvas().BrushCopy(All, Image, All, Substitute);
    Image.Assign(Work);

    ICONINFO Info;
    Info.fIcon = true;
    Info.xHotspot = 0;
    Info.yHotspot = 0;
    Info.hbmMask = &Mask;
    Info.hbmColor = &Image;
    auto Icon = std::make_unique<TIcon>();
    Icon->SetHandle(CreateIconIndirect(Info));
    return Icon;
}
