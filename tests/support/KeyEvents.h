#pragma once

// Real key presses, given to the widget that has the window's focus as the
// window system gives them, accelerators included.

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <string>

// The widget of Window that keys go to now: its focus widget, else itself.
inline QWidget* KeyTarget(QWidget* Window)
{
    QWidget* W = Window->window()->focusWidget();
    return W != nullptr ? W : Window;
}

inline void PressKey(QWidget* Window, Qt::Key Key, Qt::KeyboardModifiers Modifiers = {})
{
    QTest::keyClick(KeyTarget(Window), Key, Modifiers);
}

// Types each character of Text as its own key press.
inline void TypeText(QWidget* Window, const std::string& Text)
{
    for (const char C : Text)
        QTest::keyClick(KeyTarget(Window), C);
}

// Lets the window system's word that a window is active arrive; the focus
// and the accelerators of a window need it.
inline bool Activate(QWidget* Window)
{
    Window->activateWindow();
    return QTest::qWaitForWindowActive(Window, 2000);
}
