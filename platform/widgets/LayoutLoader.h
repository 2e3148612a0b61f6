#pragma once

// Builds a window from its stored layout: the window's own line sets the
// form's properties, every other line creates a control of its class on the
// form, in stacking order, under the layout's name, or sets the properties of
// one of the window's timers. The form owns the controls; the window finds
// them by name. The platform's controls are known here; a program names its
// own control classes in a table of TLayoutClass.

#include "platform/widgets/Forms.h"
#include "platform/widgets/LayoutParser.h"

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

class TPicture;
class TTimer;

struct TLayoutTimer
{
    std::string Name;
    TTimer* Timer;
};

// A control class of the program's own that a layout may name. One of the
// two makers is set: a drawn control is made on the form, a windowed one in
// the windowed control that its Parent names (null: the form). Apply sets
// one of the class's own properties and is false for a name that is none of
// them, which is then tried among those that every control of its kind
// takes. LayoutClass<T> fills one in.
struct TLayoutClass
{
    using TApply = std::function<bool(const TLayout&, const TLayoutComponent&,
                                      const TLayoutProperty&, TObject&)>;
    std::string ClassName;
    std::function<TControl*(TForm&)> CreateControl;
    std::function<TWinControl*(TForm&, TWinControl* Parent)> CreateWinControl;
    TApply Apply;
};

template <class T, class TOwn> TLayoutClass LayoutClass(std::string ClassName, TOwn Own)
{
    TLayoutClass C;
    C.ClassName = std::move(ClassName);
    if constexpr (std::is_base_of_v<TWinControl, T>)
        C.CreateWinControl = [](TForm& Form, TWinControl* Parent) -> TWinControl* {
            return Form.CreateWinControl<T>(Parent);
        };
    else
        C.CreateControl = [](TForm& Form) -> TControl* { return Form.CreateControl<T>(); };
    C.Apply = [Own](const TLayout& Layout, const TLayoutComponent& Item, const TLayoutProperty& P,
                    TObject& Control) { return Own(Layout, Item, P, static_cast<T&>(Control)); };
    return C;
}

// Loads the picture that P names into Picture; raises for bytes that are no
// picture and, where Bitmap is set, for a picture with an alpha channel.
void LoadLayoutPicture(const TLayout& Layout, const TLayoutComponent& Item,
                       const TLayoutProperty& P, bool Bitmap, TPicture& Picture);

// Raises ELayoutError for a class, a property or a value that the form
// cannot take, and for a timer that is not among Timers.
void ApplyLayout(const TLayout& Layout, TForm& Form, const std::vector<TLayoutTimer>& Timers,
                 const std::vector<TLayoutClass>& Classes = {});
