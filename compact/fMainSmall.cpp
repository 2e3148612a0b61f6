// The compact window's life.

#include "compact/fMainSmall.h"

TfmMainSmall::TfmMainSmall() : TfmMainBlack(TLayout::LoadFromResource("TFMMAINSMALL")) {}
