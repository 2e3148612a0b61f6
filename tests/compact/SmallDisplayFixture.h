#pragma once

// What the compact display's tests share: the compact window with pictures
// whose every pixel the tests know, a display bitmap of its own, and the
// helpers that compose the expected pictures and compare them.

#include "SmallFixture.h"

#include <QImage>

#include <memory>
#include <string>

inline constexpr TColor BlindColor = RGB(0, 0, 80);
inline constexpr TColor Black = clBlack;

// An overlay as the display's are: transparent but for a block of Color.
inline std::unique_ptr<TPNGObject> Overlay(int Width, int Height, const TRect& Block, TColor Color)
{
    QImage Image(Width, Height, QImage::Format_ARGB32);
    Image.fill(Qt::transparent);
    for (int Y = Block.Top; Y < Block.Bottom; ++Y)
        for (int X = Block.Left; X < Block.Right; ++X)
            Image.setPixel(X, Y, qRgb(GetRValue(Color), GetGValue(Color), GetBValue(Color)));
    auto P = std::make_unique<TPNGObject>();
    P->SetImage(Image);
    return P;
}

// The font the display's texts are set in, chosen by hand.
inline void SetFont(TCanvas& C, int Size)
{
    C.Font.SetName("Arial");
    C.Font.SetSize(Size);
    C.Font.SetStyle(fsBold);
    C.Font.SetColor(clWhite);
}

// Where two pictures differ inside Area; empty when they agree.
inline std::string FirstDifference(const TPicture& A, const TPicture& B, const TRect& Area)
{
    for (int Y = Area.Top; Y < Area.Bottom; ++Y)
        for (int X = Area.Left; X < Area.Right; ++X)
            if (A.Pixels(X, Y) != B.Pixels(X, Y))
                return "first difference at " + std::to_string(X) + ", " + std::to_string(Y);
    return {};
}

class SmallDisplay : public SmallWindow
{
protected:
    void SetUp() override
    {
        SmallWindow::SetUp();
        // Pictures whose every pixel the tests know.
        W->picBlind = SolidPicture(182, 218, BlindColor);
        W->picOff = SolidPicture(182, 218, RGB(40, 40, 40));
        W->picNoVars = Overlay(176, 211, Rect(0, 0, 4, 4), RGB(1, 1, 1));
        W->picFanOff = Overlay(176, 211, Rect(0, 0, 4, 4), RGB(10, 0, 0));
        W->picFanHeat = Overlay(176, 211, Rect(0, 0, 4, 4), RGB(20, 0, 0));
        W->picFanCool = Overlay(176, 211, Rect(0, 0, 4, 4), RGB(30, 0, 0));
        W->picValveOpen = Overlay(176, 211, Rect(0, 0, 4, 4), RGB(0, 10, 0));
        W->picValveClose = Overlay(176, 211, Rect(0, 0, 4, 4), RGB(0, 20, 0));
        W->picFanMax = Overlay(176, 211, Rect(0, 0, 4, 4), RGB(0, 0, 10));
        W->picLight = SolidPicture(36, 37, clYellow);
        W->picLightOff = SolidPicture(36, 37, clGray);
        W->picFill = SolidPicture(20, 20, clRed);
        W->picMark = SolidPicture(20, 20, clBlue);
        TBitmap Skin(350, 327, RGB(200, 200, 200));
        W->CoolForm1->SetPicture(Skin);
        Display.SetSize(182, 218, Black);
    }

    TCanvas& Canvas()
    {
        TCanvas& C = Display.Canvas();
        C.Pen.Color = clWhite;
        C.Font.SetColor(clWhite);
        C.Brush.Style = bsClear;
        return C;
    }

    TBitmap Display;
};
