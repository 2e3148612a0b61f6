#pragma once

// Inside the layer: what a form asks of the X11 window manager, and what the
// manager tells back: keeping on top (its state and its layer), the move
// with the mouse, the state a window starts in when it is mapped, and the
// size of the frame the manager puts around a window.

#include <optional>

class TForm;

// Whether the running window manager says it supports the standard's hint
// Name (in _NET_SUPPORTED); false where none runs.
bool WindowManagerSupports(const char* Name);

// Asks the window manager to keep the form's mapped window above other
// windows, or no longer: the window's own state is read by the manager only
// when the window is mapped, and a change while it is mapped is a request
// to the manager (_NET_WM_STATE_ABOVE added or removed).
void RequestStayOnTop(TForm& Form, bool OnTop);

// Asks the window manager to move the form's window with the pointer from
// the press being handled until the button is released
// (_NET_WM_MOVERESIZE, sent by the toolkit); false where no manager runs
// or it offers no such move.
bool RequestSystemMove(TForm& Form);

// The form's window is to come up in its normal state when it is mapped
// next: a "start iconic" in its WM_HINTS, left there by a minimising that
// the manager or another program undid, is taken back. A form the toolkit
// holds minimised keeps it.
void ClearIconicStart(TForm& Form);

// How far the window manager's frame reaches beyond the client area on
// each side.
struct TFrameExtents
{
    int Left = 0;
    int Right = 0;
    int Top = 0;
    int Bottom = 0;
};
// The frame the manager puts around the form's window, asked for before the
// window is mapped (_NET_REQUEST_FRAME_EXTENTS) and waited for a bounded
// time; none where no manager tells.
std::optional<TFrameExtents> FrameExtents(TForm& Form);
// The frame as far as the manager has told it (_NET_FRAME_EXTENTS), without
// asking or waiting; none until it has.
std::optional<TFrameExtents> KnownFrameExtents(const TForm& Form);
