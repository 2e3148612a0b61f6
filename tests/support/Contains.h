#pragma once

#include <string>

// Whether Part occurs in Text: what the tests look for in a file's text, in
// an error message or in a layout.
inline bool Contains(const std::string& Text, const std::string& Part)
{
    return Text.find(Part) != std::string::npos;
}
