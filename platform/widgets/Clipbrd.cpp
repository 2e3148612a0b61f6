/*
 * Passes each clipboard call to the toolkit's application clipboard, converting between
 * std::string and the toolkit's string; the one instance is a function-local static made on first
 * use.
 */
#include "platform/widgets/Clipbrd.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

TClipboard& Clipboard()
{
    static TClipboard TheClipboard;
    return TheClipboard;
}

bool TClipboard::HasText() const
{
    const QMimeData* Data = QGuiApplication::clipboard()->mimeData();
    // Clipboard data that is null counts as no text.
    return Data != nullptr && Data->hasText();
}

std::string TClipboard::AsText() const
{
    return QGuiApplication::clipboard()->text().toStdString();
}

void TClipboard::SetAsText(const std::string& Value)
{
    QGuiApplication::clipboard()->setText(QString::fromStdString(Value));
}

void TClipboard::Clear()
{
    QGuiApplication::clipboard()->clear();
}
