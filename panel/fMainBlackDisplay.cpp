// The room display: its pictures and its refresh.

#include "panel/fMainBlack.h"

void TfmMainBlack::LoadPictures() {}
void TfmMainBlack::FreePictures() {}
void TfmMainBlack::SetLCDColor(int32_t) {}
void TfmMainBlack::DrawStep(int, int, const std::string&) {}
