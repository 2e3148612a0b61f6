#pragma once

// The layer's reading of the toolkit's keyboard and mouse input: virtual-key
// codes and shift states as key and mouse handlers receive them. Used only
// inside the layer.

#include "platform/widgets/Controls.h"

#include <Qt>

#include <cstdint>

// The virtual-key code of a key; 0 for keys that have none here.
uint16_t VirtualKeyOf(int QtKey);
TShiftState ShiftStateOf(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons = Qt::NoButton);
