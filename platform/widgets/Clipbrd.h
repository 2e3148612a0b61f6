#pragma once

// The desktop's clipboard, as far as the program uses it: text.

#include <string>

class TClipboard
{
public:
    // Whether the clipboard holds text, the empty text included.
    bool HasText() const;
    // The text it holds; empty when it holds none.
    std::string AsText() const;
    void SetAsText(const std::string& Value);
    void Clear();
};

// The one clipboard of the desktop.
TClipboard& Clipboard();
