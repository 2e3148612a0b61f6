#pragma once

// Real mouse events, as the window system hands them to a window, so that
// tests go through the same dispatch as a person's hand.

#include "platform/widgets/Controls.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QWidget>

#include <string>

inline Qt::MouseButton ToQt(TMouseButton B)
{
    return B == mbLeft ? Qt::LeftButton : B == mbRight ? Qt::RightButton : Qt::MiddleButton;
}

class TMouse
{
public:
    explicit TMouse(QWidget* AWidget) : W(AWidget) {}

    void Move(int X, int Y) { Send(QEvent::MouseMove, X, Y, Qt::NoButton); }
    void Press(int X, int Y, TMouseButton B = mbLeft)
    {
        Held |= ToQt(B);
        Send(QEvent::MouseButtonPress, X, Y, ToQt(B));
    }
    void DoublePress(int X, int Y, TMouseButton B = mbLeft)
    {
        Held |= ToQt(B);
        Send(QEvent::MouseButtonDblClick, X, Y, ToQt(B));
    }
    void Release(int X, int Y, TMouseButton B = mbLeft)
    {
        Held &= ~ToQt(B);
        Send(QEvent::MouseButtonRelease, X, Y, ToQt(B));
    }
    void Click(int X, int Y, TMouseButton B = mbLeft)
    {
        Press(X, Y, B);
        Release(X, Y, B);
    }
    // The mouse leaves the window.
    void Exit()
    {
        QEvent E(QEvent::Leave);
        QApplication::sendEvent(W, &E);
    }

private:
    void Send(QEvent::Type T, int X, int Y, Qt::MouseButton B)
    {
        const QPointF P(X, Y);
        QMouseEvent E(T, P, W->mapToGlobal(P), B, Held, Qt::NoModifier);
        QApplication::sendEvent(W, &E);
    }

    QWidget* W;
    Qt::MouseButtons Held = Qt::NoButton;
};

// Text dragged from another program over the widget's right end and dropped
// there, as the window system delivers a drag; whether the widget took the
// drop.
inline bool DropText(QWidget* Target, const std::string& Text)
{
    QMimeData Data;
    Data.setText(QString::fromStdString(Text));
    const QPoint At(Target->width() - 2, Target->height() / 2);
    QDragEnterEvent Enter(At, Qt::CopyAction, &Data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Target, &Enter);
    QDragMoveEvent Move(At, Qt::CopyAction, &Data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Target, &Move);
    QDropEvent Dropped(QPointF(At), Qt::CopyAction, &Data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Target, &Dropped);
    return Dropped.isAccepted() && Dropped.dropAction() != Qt::IgnoreAction;
}
