#pragma once

// The compact panel's main window: the shared main window with the compact
// layout, a smaller table of room variables in an order of its own, and a
// smaller display. The shared window's routines address the table through
// the compact table's places (SmallGadgetTable); every routine that draws at
// a place of the layout has its compact variant here. The state machine, the
// buttons and keys, the settings, the tray icon and the options dialog are
// the shared window's.
//
// The compact window has no presence symbol and no bio offset caption, so
// picPresence and picBioOffset stay empty.

#include "compact/uSmallGadgetVars.h"
#include "panel/fMainBlack.h"

// Where the compact display is set into its skin.
inline constexpr int SmallDisplayLeft = 64;
inline constexpr int SmallDisplayTop = 53;

class TfmMainSmall : public TfmMainBlack
{
public:
    // Builds the components from the layout resource "TFMMAINSMALL"; raises
    // ELayoutError when it is missing or does not fit the window.
    TfmMainSmall();

    // The check list and the display, smaller.
    void DrawStatus(bool Error) override;
    void UpdateDisplay() override;

    // The compact painters, in place of the black window's of the same
    // names, each on the canvas of the display bitmap; an unbound variable
    // leaves its part undrawn.
    void DrawTemperatures(TCanvas& Canvas) override;
    void DrawHvacMode(TCanvas& Canvas) override;
    void DrawLights(TCanvas& Canvas) override;
    void DrawValve(TCanvas& Canvas) override;
    void DrawFanSpeed(TCanvas& Canvas) override;
    void DrawFanMaxTimer(TCanvas& Canvas) override;

protected:
    // The 13 pictures of the compact display.
    std::span<const TDisplayPicture> DisplayPictures() const override;
    TPoint DisplayOrigin() const override { return {SmallDisplayLeft, SmallDisplayTop}; }
    // The 18 entries of the compact table, which the shared buttons, keys,
    // presence report, options and button enabling address.
    const TGadgetTable& GadgetTable() const override { return SmallGadgetTable; }
};
