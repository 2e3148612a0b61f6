#pragma once

// The window region block: the shape of a window as a list of rectangles,
// as the skins store it and the forms and controls take it. One
// little-endian block:
//   0   N       bytes that follow; 0 means no region and nothing follows
//   4   32      header size
//   8   1       region kind: rectangles
//   12  C       number of rectangles
//   16  16 * C  size of the rectangle list
//   20  16      bounding rectangle: left, top, right, bottom
//   36  16 * C  the rectangles, right and bottom exclusive

#include "platform/widgets/Graphics.h"

#include <cstdint>
#include <vector>

// Reads a window region block into its rectangles, checking every length
// and count against the block before it is used; false for a malformed
// block. N = 0 and C = 0 give no rectangles. The bounding rectangle is not
// relied on.
bool ParseWindowRegion(const std::vector<uint8_t>& Block, std::vector<TRect>& Rects);
