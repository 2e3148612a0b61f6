#pragma once

// The stored layout of a window: a text with one line per component, the
// window itself first, then its components from the lowest to the highest
// in stacking order. A line names the component and its class and then sets
// its properties:
//
//   # a comment
//   btnPower TvylPNGButton Left=491 Top=287 Hint="Power on/off" ShowHint=true
//
// A value is a bare word without spaces or a text in double quotes, in which
// \" and \\ stand for the quote and the backslash. The text says nothing of
// what a property means; the window that loads it does. Pictures and other
// binary values are resources of the program, named by a bare word:
//
//   btnPower TvylPNGButton ImgNormal=BLACK_LARGE_NORMAL Mask=BLACK_LARGE_MASK

#include "platform/core/SysUtils.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Raised for a layout that cannot be read or does not fit its window; the
// message names the layout and, where there is one, the line.
class ELayoutError : public Exception
{
public:
    using Exception::Exception;
};

struct TLayoutProperty
{
    std::string Name;
    std::string Value;
    bool Quoted = false;
};

struct TLayoutComponent
{
    std::string Name;
    std::string ClassName;
    std::vector<TLayoutProperty> Properties;
    // 1-based, for messages.
    int Line = 0;
};

class TLayout
{
public:
    // Raises ELayoutError at the first line that is not a component line, for
    // a property given twice on one line and for a component name used twice.
    static TLayout Parse(const std::string& Text, const std::string& Source);
    // The compiled-in resource ":/<Name>".
    static TLayout LoadFromResource(const std::string& Name);

    const std::string& Source() const { return FSource; }
    // The window's own line, then the components in stacking order.
    const std::vector<TLayoutComponent>& Components() const { return FComponents; }

    // "<source>, line <n>: <what>", for the window's checks of the values.
    [[noreturn]] void Fail(const TLayoutComponent& Component, const std::string& What) const;
    [[noreturn]] void Fail(const std::string& What) const;

    // Typed readings of a property's value; a value of another form raises.
    int32_t Integer(const TLayoutComponent& Component, const TLayoutProperty& Property) const;
    bool Boolean(const TLayoutComponent& Component, const TLayoutProperty& Property) const;
    // A quoted text; a bare word raises, so that a text is always recognisable.
    const std::string& Text(const TLayoutComponent& Component,
                            const TLayoutProperty& Property) const;
    // A bare word, such as an enumeration's name.
    const std::string& Word(const TLayoutComponent& Component,
                            const TLayoutProperty& Property) const;
    // One of the names of an enumeration, as a bare word; another word raises.
    template <class T, size_t N>
    T Choice(const TLayoutComponent& Component, const TLayoutProperty& Property,
             const std::array<std::pair<const char*, T>, N>& Names) const
    {
        const std::string& W = Word(Component, Property);
        for (const auto& [Name, Value] : Names)
            if (W == Name)
                return Value;
        Fail(Component, "unknown value " + W + " of " + Property.Name);
    }
    // The bytes of the compiled-in resource that a bare word names: a layout
    // keeps its pictures and its window region as resources of the program
    // and names them, so that the text stays readable.
    std::string Resource(const TLayoutComponent& Component, const TLayoutProperty& Property) const;

private:
    std::string FSource;
    std::vector<TLayoutComponent> FComponents;
};
