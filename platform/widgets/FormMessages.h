#pragma once

// Inside the layer: how a form is found and reached by other programs. On
// X11 its window carries the form's class in WM_CLASS, and the client
// messages posted to it (TWindowSystem::PostMessage) reach its WndProc from
// the message loop.

class TForm;

// The form's window exists now (again): its class goes onto it, and
// messages to it reach the form.
void FormWindowCreated(TForm& Form);
// The form's class changed.
void ApplyFormWindowClass(TForm& Form);
// The form goes: messages to its window are dropped from now on.
void FormDestroyed(TForm& Form);
