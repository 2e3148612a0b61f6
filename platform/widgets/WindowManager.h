#pragma once

// Inside the layer: what a form asks of the X11 window manager beyond what
// the toolkit asks for it, and what the manager tells back: keeping on top
// (its state and its layer).

class TForm;

// Asks the window manager to keep the form's mapped window above other
// windows, or no longer: the window's own state is read by the manager only
// when the window is mapped, and a change while it is mapped is a request
// to the manager (_NET_WM_STATE_ABOVE added or removed).
void RequestStayOnTop(TForm& Form, bool OnTop);
