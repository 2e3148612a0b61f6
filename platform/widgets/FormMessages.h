#pragma once

// Inside the layer: how a form is found and reached by other programs, and
// what it asks of the window manager. On X11 its window carries the form's
// class in WM_CLASS, and the client messages posted to it
// (TWindowSystem::PostMessage) reach its WndProc from the message loop.

class TForm;

// The form's window exists now (again): its class goes onto it, and
// messages to it reach the form.
void FormWindowCreated(TForm& Form);
// The form's class changed.
void ApplyFormWindowClass(TForm& Form);
// The form goes: messages to its window are dropped from now on.
void FormDestroyed(TForm& Form);

// Asks the window manager to keep the form's mapped window above other
// windows, or no longer: the window's own state is read by the manager only
// when the window is mapped, and a change while it is mapped is a request
// to the manager (_NET_WM_STATE_ABOVE added or removed).
void RequestStayOnTop(TForm& Form, bool OnTop);
