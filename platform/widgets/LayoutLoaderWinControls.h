#pragma once

// The windowed controls of a stored layout (see LayoutParser.h for the text):
// group boxes, panels, labels, combo boxes, check boxes, buttons, numeric
// edits and up-downs. A control sits in the windowed control that its
// Parent names, made on an earlier line, or on the form itself. FocusControl
// (of a label) and Associate (of an up-down) may name a control of any line;
// they are set once every control is made, the up-downs' last.

#include "platform/widgets/Forms.h"
#include "platform/widgets/LayoutLoader.h"

#include <functional>
#include <string>
#include <vector>

class TWinControlLoader
{
public:
    // Classes are the program's own windowed classes, besides the platform's.
    TWinControlLoader(const TLayout& Layout, TForm& Form, const std::vector<TLayoutClass>& Classes)
        : FLayout(Layout), FForm(Form), FClasses(Classes)
    {
    }

    // Makes the control of Item and applies its properties; false when
    // Item's class is no windowed control. Raises ELayoutError for a
    // property or a value that the control cannot take.
    bool Create(const TLayoutComponent& Item);
    // Sets the references by name, then lays the aligned controls out.
    void Finish();

private:
    TWinControl& Named(const TLayoutComponent& Item, const std::string& Name) const;

    const TLayout& FLayout;
    TForm& FForm;
    const std::vector<TLayoutClass>& FClasses;
    std::vector<std::function<void()>> FReferences;
    std::vector<std::function<void()>> FAttachments;
};
