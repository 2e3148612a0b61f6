#pragma once

// Inside the layer: what a form asks of the X11 window manager beyond what
// the toolkit asks for it, and what the manager tells back: keeping on top
// (its state and its layer) and the state a window starts in when it is
// mapped.

class TForm;

// Asks the window manager to keep the form's mapped window above other
// windows, or no longer: the window's own state is read by the manager only
// when the window is mapped, and a change while it is mapped is a request
// to the manager (_NET_WM_STATE_ABOVE added or removed).
void RequestStayOnTop(TForm& Form, bool OnTop);

// The form's window is to come up in its normal state when it is mapped
// next: a "start iconic" in its WM_HINTS, left there by a minimising that
// the manager or another program undid, is taken back. A form the toolkit
// holds minimised keeps it.
void ClearIconicStart(TForm& Form);
