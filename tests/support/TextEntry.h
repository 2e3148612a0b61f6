#pragma once

// The ways text comes into an edit, or leaves it, without a key press, as
// the toolkit delivers them to the edit's widget: the context menu's Paste,
// Cut and Delete, the middle button's paste of the X selection, and an input
// method's commit (a drop is DropText, MouseEvents.h).

#include "MouseEvents.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <string>

// Opens the edit's context menu with the mouse and chooses the item whose
// caption begins with Caption, worded as the toolkit's own; false when the
// menu did not open or holds no such item that can be chosen.
inline bool MenuChoose(QWidget* Edit, const QString& Caption)
{
    const QPoint At(2, Edit->height() / 2);
    QContextMenuEvent Open(QContextMenuEvent::Mouse, At, Edit->mapToGlobal(At));
    QApplication::sendEvent(Edit, &Open);
    for (QMenu* Menu : Edit->findChildren<QMenu*>()) {
        if (!Menu->isVisible())
            continue;
        bool Chosen = false;
        for (QAction* Item : Menu->actions())
            if (!Chosen && Item->isEnabled() && Item->text().startsWith(Caption)) {
                Item->trigger();
                Chosen = true;
            }
        Menu->close();
        return Chosen;
    }
    return false;
}

// The context menu's Paste, Cut and Delete.
inline bool MenuPaste(QWidget* Edit)
{
    return MenuChoose(Edit, QLineEdit::tr("&Paste"));
}
inline bool MenuCut(QWidget* Edit)
{
    return MenuChoose(Edit, QLineEdit::tr("Cu&t"));
}
inline bool MenuDelete(QWidget* Edit)
{
    return MenuChoose(Edit, QLineEdit::tr("Delete"));
}

// Text as the X selection, pasted by a click of the middle button at the
// edit's right end. Only where the platform has a selection (X11).
inline void MiddlePaste(QWidget* Edit, const std::string& Text)
{
    QGuiApplication::clipboard()->setText(QString::fromStdString(Text), QClipboard::Selection);
    QTest::mouseClick(Edit, Qt::MiddleButton, {}, QPoint(Edit->width() - 2, Edit->height() / 2));
}

// Text (UTF-8) that an input method composed, committed in one piece.
inline void CommitText(QWidget* Edit, const std::string& Text)
{
    QInputMethodEvent Commit;
    Commit.setCommitString(QString::fromStdString(Text));
    QApplication::sendEvent(Edit, &Commit);
}
