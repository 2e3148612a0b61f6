#pragma once

// The panel's own controls in a stored layout: the image button
// (TvylPNGButton) and the numeric edit (THexEdit). The platform's layout
// loader makes every other class.

#include "platform/widgets/LayoutLoader.h"

#include <vector>

std::vector<TLayoutClass> PanelLayoutClasses();
