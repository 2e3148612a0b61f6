/*
 * Turns a parsed layout into a live window. The first component sets the form's own properties.
 * Each later component either configures one of the caller's timers, creates a platform drawn
 * control (TCoolForm, TLabel), creates a program drawn class found in the TLayoutClass table, or
 * is handed to TWinControlLoader for windowed classes. Property setters are chained: a
 * class-specific function answers false for a name it does not know, and the shared control setter
 * is tried next. Any class, property or value that cannot be applied ends loading through
 * TLayout::Fail, which throws.
 */
#include "platform/widgets/LayoutLoader.h"

#include "platform/core/Timers.h"
#include "platform/widgets/LayoutLoaderWinControls.h"
#include "platform/widgets/WindowRegion.h"

#include <array>
#include <utility>

namespace {

// Answers false, leaving Color untouched, for text that is neither a listed name nor exactly '#'
// followed by six hex digits.
bool ParseColor(const std::string& Text, TColor& Color)
{
    // Names are compared first and must match exactly, so "clblack" falls through to the hex test
    // and fails there.
    static const std::array<std::pair<const char*, TColor>, 12> Named = {{
        {"clBlack", clBlack},
        {"clWhite", clWhite},
        {"clGray", clGray},
        {"clMedGray", clMedGray},
        {"clYellow", clYellow},
        {"clLime", clLime},
        {"clRed", clRed},
        {"clBlue", clBlue},
        {"clBtnFace", clBtnFace},
        {"clWindowText", clWindowText},
        {"clSilver", RGB(192, 192, 192)},
        {"clNavy", RGB(0, 0, 128)},
    }};
    for (const auto& [Name, Value] : Named) {
        if (Text == Name) {
            Color = Value;
            return true;
        }
    }
    // #RRGGBB, as picture tools write colours.
    if (Text.size() != 7 || Text[0] != '#')
        return false;
    // Each hex digit shifts four bits in, so "#1A2B3C" builds V = 0x1A2B3C.
    uint32_t V = 0;
    for (size_t I = 1; I < Text.size(); ++I) {
        const char C = Text[I];
        int D = -1;
        if (C >= '0' && C <= '9')
            D = C - '0';
        else if (C >= 'A' && C <= 'F')
            D = C - 'A' + 10;
        else if (C >= 'a' && C <= 'f')
            D = C - 'a' + 10;
        // Any other character, such as 'g' or a space, rejects the whole colour.
        if (D < 0)
            return false;
        V = (V << 4) | static_cast<uint32_t>(D);
    }
    // Casting to uint8_t keeps the low byte of each shift, so 0x1A2B3C gives red 0x1A, green 0x2B
    // and blue 0x3C.
    Color =
        RGB(static_cast<uint8_t>(V >> 16), static_cast<uint8_t>(V >> 8), static_cast<uint8_t>(V));
    return true;
}

// The properties that every control of a layout may set; false for a name
// that is none of them.
bool ApplyControlProperty(const TLayout& Layout, const TLayoutComponent& Item,
                          const TLayoutProperty& P, TControl& C)
{
    // Each name is matched once. A matched name whose value is wrong still ends in Fail, so false
    // means only that the name is not listed here.
    if (P.Name == "Left")
        C.SetLeft(Layout.Integer(Item, P));
    else if (P.Name == "Top")
        C.SetTop(Layout.Integer(Item, P));
    else if (P.Name == "Width")
        C.SetWidth(Layout.Integer(Item, P));
    else if (P.Name == "Height")
        C.SetHeight(Layout.Integer(Item, P));
    else if (P.Name == "Visible")
        C.SetVisible(Layout.Boolean(Item, P));
    else if (P.Name == "Enabled")
        C.SetEnabled(Layout.Boolean(Item, P));
    else if (P.Name == "Hint")
        C.SetHint(Layout.Text(Item, P));
    else if (P.Name == "ShowHint")
        C.SetShowHint(Layout.Boolean(Item, P));
    else if (P.Name == "Tag")
        C.SetTag(Layout.Integer(Item, P));
    else if (P.Name == "Cursor") {
        // Word refuses a quoted value, so Cursor="crArrow" fails even though the word itself is
        // known.
        const std::string& W = Layout.Word(Item, P);
        if (W == "crDefault")
            C.SetCursor(crDefault);
        else if (W == "crArrow")
            C.SetCursor(crArrow);
        else if (W == "crHandPoint")
            C.SetCursor(crHandPoint);
        else
            Layout.Fail(Item, "unknown cursor " + W);
    } else if (P.Name == "Align") {
        const std::string& W = Layout.Word(Item, P);
        if (W == "alNone")
            C.SetAlign(alNone);
        else if (W == "alClient")
            C.SetAlign(alClient);
        else
            Layout.Fail(Item, "unknown alignment " + W);
    } else
        return false;
    return true;
}

// Label-only names are matched first; any other name falls through to ApplyControlProperty, whose
// false becomes this function's false.
bool ApplyLabelProperty(const TLayout& Layout, const TLayoutComponent& Item,
                        const TLayoutProperty& P, TLabel& L)
{
    if (P.Name == "Caption")
        L.SetCaption(Layout.Text(Item, P));
    else if (P.Name == "Transparent")
        L.SetTransparent(Layout.Boolean(Item, P));
    else if (P.Name == "Alignment") {
        const std::string& W = Layout.Word(Item, P);
        if (W == "taLeftJustify")
            L.SetAlignment(taLeftJustify);
        else if (W == "taRightJustify")
            L.SetAlignment(taRightJustify);
        else if (W == "taCenter")
            L.SetAlignment(taCenter);
        else
            Layout.Fail(Item, "unknown text alignment " + W);
    } else if (P.Name == "Color" || P.Name == "Font.Color") {
        TColor Color = 0;
        // Fail throws, so a colour that cannot be parsed never reaches the setters below.
        if (!ParseColor(Layout.Word(Item, P), Color))
            Layout.Fail(Item, "unknown colour " + P.Value);
        if (P.Name == "Color")
            L.SetColor(Color);
        else
            L.Font().SetColor(Color);
    } else if (P.Name == "Font.Name")
        L.Font().SetName(Layout.Text(Item, P));
    else if (P.Name == "Font.Height")
        L.Font().SetHeight(Layout.Integer(Item, P));
    else if (P.Name == "Font.Style") {
        // Style names joined by '+', as in fsBold+fsItalic.
        TFontStyles Styles = 0;
        const std::string& W = Layout.Word(Item, P);
        size_t Start = 0;
        // For "fsBold+fsItalic", the first pass takes "fsBold" and moves Start to 7, the second
        // takes "fsItalic" and moves Start to 16, which ends the loop. An empty value or a
        // trailing '+' yields an empty piece, which fails as an unknown style.
        while (Start <= W.size()) {
            size_t End = W.find('+', Start);
            if (End == std::string::npos)
                End = W.size();
            const std::string S = W.substr(Start, End - Start);
            if (S == "fsBold")
                Styles |= fsBold;
            else if (S == "fsItalic")
                Styles |= fsItalic;
            else if (S == "fsUnderline")
                Styles |= fsUnderline;
            else if (S == "fsStrikeOut")
                Styles |= fsStrikeOut;
            else
                Layout.Fail(Item, "unknown font style " + S);
            // Stepping past the '+' makes Start one beyond the size after the last piece, and that
            // ends the loop.
            Start = End + 1;
        }
        L.Font().SetStyle(Styles);
    } else
        return ApplyControlProperty(Layout, Item, P, L);
    return true;
}

// The picture that the property names among the program's resources. A
// bitmap (the background, a mask) must have no alpha channel: its pixels are
// read as colours, and a transparent one would read as black.
bool ApplyCoolFormProperty(const TLayout& Layout, const TLayoutComponent& Item,
                           const TLayoutProperty& P, TCoolForm& C)
{
    // Names this function does not know fall through to ApplyControlProperty, as they do for
    // labels.
    if (P.Name == "Transparent")
        C.SetTransparent(Layout.Boolean(Item, P));
    else if (P.Name == "Picture") {
        TBitmap Picture;
        // Passing true refuses a picture with an alpha channel.
        LoadLayoutPicture(Layout, Item, P, true, Picture);
        C.SetPicture(Picture);
    } else if (P.Name == "Mask2") {
        // The window region block; the form takes it at once.
        const std::string Bytes = Layout.Resource(Item, P);
        const std::vector<uint8_t> Block(Bytes.begin(), Bytes.end());
        std::vector<TRect> Rects;
        // ParseWindowRegion checks the block first; Rects is only its output. If either the parse
        // or SetMask2 answers false, the line fails.
        if (!ParseWindowRegion(Block, Rects) || !C.SetMask2(Block))
            Layout.Fail(Item, "Mask2 of " + Item.Name + ": " + P.Value +
                                  " is no well-formed window region");
    } else
        return ApplyControlProperty(Layout, Item, P, C);
    return true;
}

// Only entries with CreateControl are drawn classes; windowed ones are left for TWinControlLoader.
// The first match wins.
const TLayoutClass* DrawnClass(const std::vector<TLayoutClass>& Classes, const std::string& Name)
{
    for (const TLayoutClass& C : Classes)
        if (C.CreateControl && C.ClassName == Name)
            return &C;
    return nullptr;
}

// Every property of the window's line either applies here or fails the line; none falls through to
// a shared setter.
void ApplyFormProperties(const TLayout& Layout, const TLayoutComponent& Item, TForm& Form)
{
    Form.SetWindowClassName(Item.ClassName);
    // Left and Top are only remembered while the loop runs. They apply after it and only with
    // Position=poDesigned, so their place on the line does not matter.
    bool Designed = false;
    int DesignedLeft = 0;
    int DesignedTop = 0;
    for (const TLayoutProperty& P : Item.Properties) {
        if (P.Name == "Caption")
            Form.SetCaption(Layout.Text(Item, P));
        else if (P.Name == "ClientWidth")
            Form.SetWidth(Layout.Integer(Item, P));
        else if (P.Name == "ClientHeight")
            Form.SetHeight(Layout.Integer(Item, P));
        else if (P.Name == "Left")
            DesignedLeft = Layout.Integer(Item, P);
        else if (P.Name == "Top")
            DesignedTop = Layout.Integer(Item, P);
        else if (P.Name == "BorderStyle") {
            const std::string& W = Layout.Word(Item, P);
            if (W == "bsNone")
                Form.SetBorderStyle(bsNone);
            else if (W == "bsSizeable")
                Form.SetBorderStyle(bsSizeable);
            else if (W == "bsDialog")
                Form.SetBorderStyle(bsDialog);
            else
                Layout.Fail(Item, "unknown border style " + W);
        } else if (P.Name == "Color") {
            TColor Color = 0;
            if (!ParseColor(Layout.Word(Item, P), Color))
                Layout.Fail(Item, "unknown colour " + P.Value);
            Form.SetColor(Color);
        } else if (P.Name == "Position") {
            // poDefault leaves the first placement to the window system; the
            // stored position is used only as designed.
            const std::string& W = Layout.Word(Item, P);
            // poDefault is accepted but sets nothing.
            if (W == "poDesigned")
                Designed = true;
            else if (W == "poMainFormCenter")
                Form.SetPosition(poMainFormCenter);
            else if (W == "poScreenCenter")
                Form.SetPosition(poScreenCenter);
            else if (W != "poDefault")
                Layout.Fail(Item, "unknown position " + W);
        } else if (P.Name == "Font.Name") {
            // The font of the window's windowed controls.
            TFont F = Form.Font();
            // The font is copied, changed and set back whole, so an earlier Font.Name survives a
            // later Font.Height.
            F.SetName(Layout.Text(Item, P));
            Form.SetFont(F);
        } else if (P.Name == "Font.Height") {
            TFont F = Form.Font();
            F.SetHeight(Layout.Integer(Item, P));
            Form.SetFont(F);
        } else
            Layout.Fail(Item, "the window has no property " + P.Name);
    }
    // Without poDesigned, the stored Left and Top are read and checked but dropped.
    if (Designed) {
        Form.SetLeft(DesignedLeft);
        Form.SetTop(DesignedTop);
    }
}

} // namespace

// Resource fails for a quoted value or a missing resource before any decoding is tried.
void LoadLayoutPicture(const TLayout& Layout, const TLayoutComponent& Item,
                       const TLayoutProperty& P, bool Bitmap, TPicture& Picture)
{
    const std::string Bytes = Layout.Resource(Item, P);
    // Only EInvalidGraphic is turned into a layout error. Fail throws, so the alpha check below
    // runs only on a picture that loaded.
    try {
        Picture.LoadFromData(Bytes);
    } catch (const EInvalidGraphic&) {
        Layout.Fail(Item, P.Name + " of " + Item.Name + ": " + P.Value + " is no picture");
    }
    // The alpha test applies only when the caller asks for a bitmap; other pictures keep their
    // alpha.
    if (Bitmap && Picture.HasAlpha())
        Layout.Fail(Item, P.Name + " of " + Item.Name + ": " + P.Value +
                              " has an alpha channel; a bitmap is needed");
}

// Components are visited in their order in the layout text, so controls are made in stacking
// order. Timers and Classes are searched by exact name.
void ApplyLayout(const TLayout& Layout, TForm& Form, const std::vector<TLayoutTimer>& Timers,
                 const std::vector<TLayoutClass>& Classes)
{
    const auto& Items = Layout.Components();
    // Parse throws for a layout with no components, so a parsed layout always has a front item:
    // the window's line.
    ApplyFormProperties(Layout, Items.front(), Form);

    // Every control is created between BeginLoading and EndLoading.
    Form.BeginLoading();
    // WinControls collects name references from any line and resolves them in Finish, after all
    // lines are made.
    TWinControlLoader WinControls(Layout, Form, Classes);
    for (size_t I = 1; I < Items.size(); ++I) {
        const TLayoutComponent& Item = Items[I];
        if (Item.ClassName == "TTimer") {
            TTimer* Timer = nullptr;
            // The loop does not stop at a match, so if two entries share a name, the last one is
            // used.
            for (const TLayoutTimer& T : Timers)
                if (Item.Name == T.Name)
                    Timer = T.Timer;
            // Fail throws, so Timer is not null in the property loop.
            if (Timer == nullptr)
                Layout.Fail(Item, "the window has no timer " + Item.Name);
            for (const TLayoutProperty& P : Item.Properties) {
                if (P.Name == "Interval")
                    Timer->SetInterval(static_cast<uint32_t>(Layout.Integer(Item, P)));
                else if (P.Name == "Enabled")
                    Timer->SetEnabled(Layout.Boolean(Item, P));
                else
                    Layout.Fail(Item, "a timer has no property " + P.Name);
            }
            continue;
        }

        // Each branch that does not continue either sets Control or throws, so Control is set when
        // it is named below.
        TControl* Control = nullptr;
        if (Item.ClassName == "TCoolForm") {
            auto* C = Form.CreateControl<TCoolForm>();
            for (const TLayoutProperty& P : Item.Properties)
                if (!ApplyCoolFormProperty(Layout, Item, P, *C))
                    Layout.Fail(Item, "TCoolForm has no property " + P.Name);
            Control = C;
        } else if (Item.ClassName == "TLabel") {
            auto* C = Form.CreateControl<TLabel>();
            for (const TLayoutProperty& P : Item.Properties)
                if (!ApplyLabelProperty(Layout, Item, P, *C))
                    Layout.Fail(Item, "TLabel has no property " + P.Name);
            Control = C;
        } else if (const TLayoutClass* Own = DrawnClass(Classes, Item.ClassName)) {
            // Platform drawn classes are tested before program ones, so a program entry named
            // TLabel or TCoolForm is never reached here. The program's own setter is tried before
            // the setter shared by all controls.
            TControl* C = Own->CreateControl(Form);
            for (const TLayoutProperty& P : Item.Properties)
                if (!Own->Apply(Layout, Item, P, *C) && !ApplyControlProperty(Layout, Item, P, *C))
                    Layout.Fail(Item, Item.ClassName + " has no property " + P.Name);
            Control = C;
        } else if (WinControls.Create(Item)) {
            // Create has already named the windowed control and applied its properties.
            continue;
        } else {
            Layout.Fail(Item, "unknown class " + Item.ClassName);
        }
        // Drawn controls are named only after their properties are applied.
        Control->SetName(Item.Name);
    }
    // Finish resolves references by name and realigns before EndLoading, so controls from later
    // lines can be referred to.
    WinControls.Finish();
    Form.EndLoading();
}
