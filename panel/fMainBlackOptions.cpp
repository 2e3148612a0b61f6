// The options dialog as the main window runs it.

#include "panel/fMainBlack.h"

void TfmMainBlack::acSetupExecute(TObject*) {}
