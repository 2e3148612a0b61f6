#pragma once

#include "platform/widgets/Controls.h"

#include <memory>

// The image button of the main windows: a windowless control that draws one
// of four state pictures over the skin and has a pressable shape given by a
// mask. The mask's key colour is its bottom-left pixel; every other colour is
// the shape. Only a press on the shape is reported, shows the pressed picture
// and can end in a click; the button still takes the mouse over its whole
// rectangle. The mask decides the button's size.
class TvylPNGButton : public TGraphicControl
{
public:
    explicit TvylPNGButton(TForm* AOwner);
    ~TvylPNGButton() override;

    // Writing a picture copies it; the caller keeps its own. Only the normal
    // picture and the mask repaint or size the button.
    const TPicture& ImgNormal() const { return *FNormal; }
    // Sizes the button to the picture; outside loading the size then snaps
    // back to the mask's. While the form loads, a mask of another size is
    // reset to that size: pressable everywhere but in its last column and
    // row, grey being the key colour.
    void SetImgNormal(const TPicture& Value);
    const TPicture& ImgDisabled() const { return *FDisabled; }
    void SetImgDisabled(const TPicture& Value);
    const TPicture& ImgHover() const { return *FHover; }
    void SetImgHover(const TPicture& Value);
    const TPicture& ImgPressed() const { return *FPressed; }
    void SetImgPressed(const TPicture& Value);
    const TPicture& Mask() const { return *FMask; }
    // Also sizes the button to the mask.
    void SetMask(const TPicture& Value);

protected:
    void Paint(TCanvas& Canvas) override;
    void Click() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseLeave() override;
    void Resize() override;

private:
    bool OnMask(int X, int Y) const;
    TPicture* CurrentPicture() const;

    std::unique_ptr<TPicture> FMask;
    std::unique_ptr<TPicture> FHover;
    std::unique_ptr<TPicture> FPressed;
    std::unique_ptr<TPicture> FNormal;
    std::unique_ptr<TPicture> FDisabled;
    bool FPressedFlag = false;
    bool FHoverFlag = false;
};
