// The start-up check list, drawn over the display while the connection
// walks its steps.

#include "panel/fMainBlack.h"

void TfmMainBlack::DrawStatus(bool Error)
{
    if (Error)
        State = csFailed;
}
