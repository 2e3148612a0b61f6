// The options dialog as the main window runs it.

#include "fMainBlack.h"

void TfmMainBlack::acSetupExecute(TObject*) {}
