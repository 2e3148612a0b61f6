/*
 * Gives the black window's code the "TFMMAINWHITE" layout resource to build from.
 */
#include "panel/fMainWhite.h"

TfmMainWhite::TfmMainWhite() : TfmMainBlack(TLayout::LoadFromResource("TFMMAINWHITE")) {}
