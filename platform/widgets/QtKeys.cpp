/*
 * Translates the toolkit's key codes and its modifier and button flags into virtual-key codes and
 * shift-state bits. Letters, digits and F1 to F12 are mapped by offset, because both sides number
 * them in a row; the other keys go through a switch, and any key not listed gives 0.
 */
#include "platform/widgets/QtKeys.h"

#include "platform/widgets/Forms.h"

uint16_t VirtualKeyOf(int Key)
{
    // For example, Key_C lies two after Key_A, so it maps to 'A' + 2, which is 'C'.
    if (Key >= Qt::Key_A && Key <= Qt::Key_Z)
        return static_cast<uint16_t>('A' + (Key - Qt::Key_A));
    if (Key >= Qt::Key_0 && Key <= Qt::Key_9)
        return static_cast<uint16_t>('0' + (Key - Qt::Key_0));
    // Only F1 to F12 are mapped; F13 and higher fall through to the default and give 0.
    if (Key >= Qt::Key_F1 && Key <= Qt::Key_F12)
        return static_cast<uint16_t>(VK_F1 + (Key - Qt::Key_F1));
    switch (Key) {
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Tab:
    // Backtab is what the toolkit reports for Shift+Tab; it gives the Tab code, and the Shift
    // reaches the handler through the shift state.
    case Qt::Key_Backtab:
        return VK_TAB;
    case Qt::Key_Return:
    // Key_Enter is the keypad's Enter; both Enter keys give the same code.
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Shift:
        return VK_SHIFT;
    case Qt::Key_Control:
        return VK_CONTROL;
    case Qt::Key_Alt:
        return VK_MENU;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Insert:
        return VK_INSERT;
    case Qt::Key_Delete:
        return VK_DELETE;
    default:
        return 0;
    }
}

// Each modifier and button sets its own bit. For example, Ctrl held with the left button gives
// ssCtrl | ssLeft.
TShiftState ShiftStateOf(Qt::KeyboardModifiers M, Qt::MouseButtons B)
{
    TShiftState S = 0;
    if (M & Qt::ShiftModifier)
        S |= ssShift;
    if (M & Qt::ControlModifier)
        S |= ssCtrl;
    if (M & Qt::AltModifier)
        S |= ssAlt;
    if (B & Qt::LeftButton)
        S |= ssLeft;
    if (B & Qt::RightButton)
        S |= ssRight;
    if (B & Qt::MiddleButton)
        S |= ssMiddle;
    return S;
}
