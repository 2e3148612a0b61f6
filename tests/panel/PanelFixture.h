#pragma once

// What the window tests share: a registry of their own in a temporary
// folder, pictures for the buttons' masks, and real mouse and key events.

#include "MouseEvents.h"
#include "panel/fMainBlack.h"

#include <QApplication>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

// Points XDG_CONFIG_HOME at a new temporary folder for its lifetime, so that
// the window's registry key is the file Quillory.reg there.
class TTestRegistry
{
public:
    TTestRegistry()
    {
        if (const char* Old = std::getenv("XDG_CONFIG_HOME"))
            FOld = Old;
        ::setenv("XDG_CONFIG_HOME", FDir.path().toLocal8Bit().constData(), 1);
    }
    ~TTestRegistry()
    {
        if (FOld)
            ::setenv("XDG_CONFIG_HOME", FOld->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }
    TTestRegistry(const TTestRegistry&) = delete;
    TTestRegistry& operator=(const TTestRegistry&) = delete;

    std::string Folder() const { return FDir.path().toStdString(); }
    std::string FileName() const { return Folder() + "/Marnovex/Sorvane Gadgets/Quillory.reg"; }

    // The key with these value lines, as a provisioner writes it.
    void Write(const std::string& Values) const
    {
        WriteRaw("Windows Registry Editor Version 5.00\r\n\r\n"
                 "[HKEY_CURRENT_USER\\Software\\Marnovex\\Sorvane Gadgets\\Quillory]\r\n" +
                 Values + "\r\n");
    }
    void WriteRaw(const std::string& Bytes) const
    {
        QDir().mkpath(QString::fromStdString(Folder() + "/Marnovex/Sorvane Gadgets"));
        QFile F(QString::fromStdString(FileName()));
        ASSERT_TRUE(F.open(QIODevice::WriteOnly | QIODevice::Truncate));
        F.write(Bytes.data(), static_cast<qint64>(Bytes.size()));
    }
    // The file's text; empty when it does not exist.
    std::string Read() const
    {
        QFile F(QString::fromStdString(FileName()));
        if (!F.open(QIODevice::ReadOnly))
            return {};
        return F.readAll().toStdString();
    }
    bool Exists() const { return QFile::exists(QString::fromStdString(FileName())); }

private:
    QTemporaryDir FDir;
    std::optional<std::string> FOld;
};

// The provisioned values of a panel that is set up, for room Room.
inline std::string ProvisionedValues(int Room = 1)
{
    char Line[64];
    std::snprintf(Line, sizeof Line, "\"RoomIndex\"=dword:%08x\r\n", Room);
    return std::string("\"UserName\"=\"Room 12\"\r\n") + Line +
           "\"TavixNad\"=dword:00000002\r\n"
           "\"Password\"=\"secret\"\r\n"
           "\"LightCount\"=dword:00000004\r\n";
}

// A mask as the skins draw them: white around a black shape whose inclusive
// extent is given.
inline void MakeMask(TPicture& Mask, int Width, int Height, const TRect& Shape)
{
    Mask.SetSize(Width, Height, clWhite);
    Mask.FillRect(Shape, clBlack);
}

// The black skin's masks, by the extents of their shapes.
inline void GiveButtonsMasks(TfmMainBlack& W)
{
    TBitmap Large;
    MakeMask(Large, 100, 50, Rect(11, 7, 90, 43));
    TBitmap Small;
    MakeMask(Small, 43, 28, Rect(4, 4, 39, 24));
    for (TvylPNGButton* B : {W.btnPower, W.btnMax, W.btnUp, W.btnDown})
        B->SetMask(Large);
    for (TvylPNGButton* B :
         {W.btnLights0, W.btnLights1, W.btnLights2, W.btnLights3, W.btnSetup, W.btnExit})
        B->SetMask(Small);
}

// A press and a release delivered to the window as the window system
// delivers them, at (X, Y) of the client area.
inline void Click(TForm& Form, int X, int Y, TMouseButton Button = mbLeft)
{
    TMouse(Form.Widget()).Click(X, Y, Button);
}

// The centre of a control's rectangle, in the client area.
inline QPoint Centre(const TControl& C)
{
    return {C.Left() + C.Width() / 2, C.Top() + C.Height() / 2};
}

inline void Key(TForm& Form, Qt::Key K)
{
    QKeyEvent Down(QEvent::KeyPress, K, Qt::NoModifier);
    QApplication::sendEvent(Form.Widget(), &Down);
    QKeyEvent Up(QEvent::KeyRelease, K, Qt::NoModifier);
    QApplication::sendEvent(Form.Widget(), &Up);
}

// Binds the table's entry at Position to a controller array of 8 elements,
// as a download of the allocation list does, with the room's element at
// Value. The window's allocation list owns the variable.
inline TTavixVar* BindVar(TfmMainBlack& W, int Position, const TVariant& Value)
{
    TGadgetVar* G = W.GadgetVars->Items(Position);
    auto Var = std::make_unique<TTavixVar>(G->Name, 0x100 + 8 * Position, 4, 8, 0, scopeGlobal,
                                           typeLong, "", Value);
    TTavixVar* Raw = Var.get();
    W.AllocationVars->Add(std::move(Var));
    G->Bind(Raw);
    return Raw;
}

// A picture of one colour, with an alpha channel when Alpha is below 255.
inline std::unique_ptr<TPNGObject> SolidPicture(int Width, int Height, TColor Colour,
                                                int Alpha = 255)
{
    QImage Image(Width, Height, Alpha < 255 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    Image.fill(QColor(GetRValue(Colour), GetGValue(Colour), GetBValue(Colour), Alpha));
    auto Picture = std::make_unique<TPNGObject>();
    Picture->SetImage(Image);
    return Picture;
}

// The skin's background colour where the skins have no picture yet.
inline constexpr TColor SkinColour = RGB(60, 60, 66);

// The black window with a background picture of one colour, as the skin
// gives it, before its creation runs.
class TSkinnedWindow : public TfmMainBlack
{
public:
    TSkinnedWindow()
    {
        TBitmap Skin(642, 470, SkinColour);
        // The key colour of the skins, at the bottom-left pixel only.
        Skin.SetPixel(0, 469, RGB(0xB8, 0xB8, 0xB8));
        CoolForm1->SetPicture(Skin);
    }
};
