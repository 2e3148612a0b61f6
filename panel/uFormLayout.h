#pragma once

// Builds a window from its stored layout: the window's own line sets the
// form's properties, every other line creates a control of its class on the
// form, in stacking order, under the layout's name, or sets the properties of
// one of the window's timers. The form owns the controls; the window finds
// them by name.

#include "panel/uLayout.h"
#include "platform/widgets/Forms.h"

#include <string>
#include <vector>

class TTimer;

struct TLayoutTimer
{
    std::string Name;
    TTimer* Timer;
};

// Raises ELayoutError for a class, a property or a value that the form
// cannot take, and for a timer that is not among Timers.
void ApplyLayout(const TLayout& Layout, TForm& Form, const std::vector<TLayoutTimer>& Timers);
