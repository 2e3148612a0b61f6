// The display painters and the texts they share with the check list.

#include "panel/fMainBlack.h"

void NormalizeFontSize(TFont&) {}
void SetDisplayFont(TCanvas&, int, TFontStyles) {}
void DrawTenths(TCanvas&, int32_t, int, int, int) {}
void DrawCountdownText(TCanvas&, int32_t, int32_t, int, int, int) {}
void DrawCountdownBar(TCanvas&, int32_t, int32_t, int, int) {}
void DrawMarker(int, int, TCanvas&) {}

void TfmMainBlack::DrawClock(TCanvas&) {}
void TfmMainBlack::DrawTemperatures(TCanvas&) {}
void TfmMainBlack::DrawDayBar(TCanvas&) {}
void TfmMainBlack::DrawPresence(TCanvas&) {}
void TfmMainBlack::DrawBioOffset(TCanvas&) {}
void TfmMainBlack::DrawHvacMode(TCanvas&) {}
void TfmMainBlack::DrawFanMaxTimer(TCanvas&) {}
void TfmMainBlack::DrawLights(TCanvas&) {}
void TfmMainBlack::DrawValve(TCanvas&) {}
void TfmMainBlack::DrawFanSpeed(TCanvas&) {}
