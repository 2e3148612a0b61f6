#include "panel/uPanelLayoutClasses.h"

#include "panel/HexEdits.h"
#include "panel/vylPNGButton.h"
#include "platform/widgets/Graphics.h"

#include <array>
#include <utility>

namespace {

// The image button's pictures; the rest are any drawn control's.
bool ApplyButtonProperty(const TLayout& Layout, const TLayoutComponent& Item,
                         const TLayoutProperty& P, TvylPNGButton& B)
{
    // The state pictures are PNG pictures with alpha, the mask a bitmap;
    // each is applied where it stands, so that ImgNormal sizes the button
    // before Mask replaces the mask that sizing reset.
    using TSetter = void (TvylPNGButton::*)(const TPicture&);
    static const std::array<std::pair<const char*, TSetter>, 4> States = {{
        {"ImgNormal", &TvylPNGButton::SetImgNormal},
        {"ImgDisabled", &TvylPNGButton::SetImgDisabled},
        {"ImgHover", &TvylPNGButton::SetImgHover},
        {"ImgPressed", &TvylPNGButton::SetImgPressed},
    }};
    for (const auto& [Name, Setter] : States) {
        if (P.Name == Name) {
            TPNGObject Picture;
            LoadLayoutPicture(Layout, Item, P, false, Picture);
            (B.*Setter)(Picture);
            return true;
        }
    }
    if (P.Name == "Mask") {
        TBitmap Picture;
        LoadLayoutPicture(Layout, Item, P, true, Picture);
        B.SetMask(Picture);
        return true;
    }
    return false;
}

// The numeric edit's properties; the rest are any windowed control's.
bool ApplyEditProperty(const TLayout& L, const TLayoutComponent& Item, const TLayoutProperty& P,
                       THexEdit& E)
{
    if (P.Name == "NumBase")
        E.SetNumBase(L.Choice<TEditBase, 4>(
            Item, P, {{{"ebDec", ebDec}, {"ebHex", ebHex}, {"ebBin", ebBin}, {"ebOct", ebOct}}}));
    else if (P.Name == "MaxValue")
        E.SetMaxValue(L.Integer(Item, P));
    else if (P.Name == "MinValue")
        E.SetMinValue(L.Integer(Item, P));
    else if (P.Name == "Validate")
        E.SetValidate(L.Boolean(Item, P));
    else if (P.Name == "Value")
        E.SetValue(L.Integer(Item, P));
    else if (P.Name == "AutoSelect")
        E.SetAutoSelect(L.Boolean(Item, P));
    else if (P.Name == "MaxLength")
        E.SetMaxLength(L.Integer(Item, P));
    else if (P.Name == "ReadOnly")
        E.SetReadOnly(L.Boolean(Item, P));
    else
        return false;
    return true;
}

} // namespace

std::vector<TLayoutClass> PanelLayoutClasses()
{
    return {LayoutClass<TvylPNGButton>("TvylPNGButton", ApplyButtonProperty),
            LayoutClass<THexEdit>("THexEdit", ApplyEditProperty)};
}
