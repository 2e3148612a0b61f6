#pragma once

#include "platform/widgets/Graphics.h"

#include <cstdint>
#include <string>

class TForm;

// The notification area (the tray): icons that a window keeps there, each
// named by its window and its number. A mouse press on an icon reaches the
// window as the icon's callback message through its window procedure:
// WParam the icon's number, LParam the mouse message (WM_LBUTTONDOWN,
// WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_MBUTTONDOWN).

inline constexpr uint32_t WM_NULL = 0x0000;
// Mouse messages, as an icon reports them in LParam.
inline constexpr uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
inline constexpr uint32_t WM_MBUTTONDOWN = 0x0207;

inline constexpr uint32_t NIM_ADD = 0;
inline constexpr uint32_t NIM_MODIFY = 1;
inline constexpr uint32_t NIM_DELETE = 2;

inline constexpr uint32_t NIF_MESSAGE = 1;
inline constexpr uint32_t NIF_ICON = 2;
inline constexpr uint32_t NIF_TIP = 4;

// The icon record in its first form: 88 bytes where the shell counts them.
struct NOTIFYICONDATA
{
    uint32_t cbSize = 0;
    TForm* hWnd = nullptr;
    uint32_t uID = 0;
    uint32_t uFlags = 0;
    uint32_t uCallbackMessage = 0;
    HICON hIcon = 0;
    // Zero-terminated; 63 characters at most.
    char szTip[64] = {};
};
inline constexpr uint32_t NotifyIconDataSize = 88;

// Adds, changes (the parts that uFlags names) or removes an icon; the shell
// copies the icon's picture. False when the request cannot be carried out
// (an icon added twice, a change to one never added). An icon added while no
// tray runs is kept and shows as soon as one starts.
bool Shell_NotifyIcon(uint32_t Message, const NOTIFYICONDATA& Data);

// Where the icon is on the screen; an empty rectangle while it is not shown.
TRect Shell_NotifyIconGetRect(const TForm* Wnd, uint32_t ID);

// Whether a tray runs now, so that an icon added there can be seen.
bool NotifyAreaAvailable();

// What keeps the icons: the desktop's tray, or in tests a stand-in that
// records what it is told.
class TNotifyArea
{
public:
    virtual ~TNotifyArea() = default;
    virtual bool Available() = 0;
    // Data is the whole record; Icon what its handle names, copied.
    virtual bool Add(const NOTIFYICONDATA& Data, const QIcon& Icon) = 0;
    virtual bool Modify(const NOTIFYICONDATA& Data, const QIcon& Icon) = 0;
    virtual bool Delete(const NOTIFYICONDATA& Data) = 0;
    virtual TRect IconRect(const TForm* Wnd, uint32_t ID) = 0;
};

// Test hook: the notification area in use from now on; nullptr restores the
// desktop's. The caller keeps ownership.
void SetNotifyArea(TNotifyArea* Area);

// Hands a press on an icon to its window, as a notification area does.
void NotifyIconPressed(TForm* Wnd, uint32_t ID, uint32_t CallbackMessage, uint32_t MouseMessage);
