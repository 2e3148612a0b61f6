#pragma once

// What the compact window's tests share: the window made on a registry of
// its own, with the compact skin's layout and masks, and room variables bound
// the way a download binds them.

#include "PanelFixture.h"

#include "compact/fMainSmall.h"

#include <memory>

using SmallWindow = TWindowTest<TfmMainSmall, 3>;
