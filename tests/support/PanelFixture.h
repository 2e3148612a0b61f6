#pragma once

// What the window tests share: a registry of their own in a temporary
// folder, the window made from its skin's own layout, pictures and masks,
// and real mouse and key events.

#include "MouseEvents.h"
#include "TestRegistry.h"
#include "panel/fMainBlack.h"

#include <QApplication>
#include <QColor>
#include <QDeadlineTimer>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// Runs the event loop, the window's own timers with it, until Done holds or
// TimeoutMs have passed on the real clock; whether Done holds.
template <class TDone> bool RunUntil(int TimeoutMs, TDone Done)
{
    QDeadlineTimer Deadline(TimeoutMs);
    while (!Done() && !Deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return Done();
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

// Binds the table's entry at Position to a controller array of 8 elements
// of Type, as a download of the allocation list does, with the room's
// element at Value. The window's allocation list owns the variable.
inline TTavixVar* BindVar(TfmMainBlack& W, int Position, const TVariant& Value,
                          uint8_t Type = typeLong)
{
    TGadgetVar* G = W.GadgetVars->Items(Position);
    auto Var = std::make_unique<TTavixVar>(G->Name, 0x100 + 8 * Position, 4, 8, 0, scopeGlobal,
                                           Type, "", Value);
    TTavixVar* Raw = Var.get();
    W.AllocationVars->Add(std::move(Var));
    G->Bind(Raw);
    return Raw;
}

// The set point at Position stepped at the ends of its type, by the buttons'
// handlers and by the keys, while polling: a step stops at the type's end,
// and one that starts there writes nothing.
inline void ExpectSetpointStepsStopAtTheirTypesEnds(TfmMainBlack& W, int Position)
{
    struct TCase
    {
        const char* Type;
        uint8_t Code;
        int32_t Before;
        bool Up;
        std::optional<int32_t> Written;
    };
    const TCase Cases[] = {
        {"int", typeInt, 215, true, 220},
        {"int", typeInt, 32765, true, 32767},
        {"int", typeInt, 32763, true, 32767},
        {"int", typeInt, 32767, true, std::nullopt},
        {"int", typeInt, -32766, false, -32768},
        {"int", typeInt, -32768, false, std::nullopt},
        {"word", typeWord, 65533, true, 65535},
        {"word", typeWord, 65535, true, std::nullopt},
        {"word", typeWord, 2, false, 0},
        {"word", typeWord, 0, false, std::nullopt},
        {"bit", typeBit, 253, true, 255},
        {"bit", typeBit, 255, true, std::nullopt},
        {"long", typeLong, INT32_MAX - 3, true, INT32_MAX},
        {"long", typeLong, INT32_MAX, true, std::nullopt},
        {"long", typeLong, INT32_MIN, false, std::nullopt},
        {"long", typeLong, 0, false, -5},
        {"real", typeReal, INT32_MIN + 1, false, INT32_MIN},
    };
    W.State = csPolling;
    for (const TCase& C : Cases)
        for (const bool ByKey : {false, true}) {
            SCOPED_TRACE(std::string(C.Type) + " " + std::to_string(C.Before) +
                         (C.Up ? " up" : " down") + (ByKey ? " by key" : " by button"));
            W.GadgetVars->UnbindAll();
            const TVariant Before =
                C.Code == typeReal ? TVariant(static_cast<double>(C.Before)) : TVariant(C.Before);
            TTavixVar* Set = BindVar(W, Position, Before, C.Code);
            W.WritePending = false;
            if (ByKey)
                Key(W, C.Up ? Qt::Key_Up : Qt::Key_Down);
            else if (C.Up)
                W.btnUpmousedown(W.btnUp, mbLeft, 0, 0, 0);
            else
                W.btnDownmousedown(W.btnDown, mbLeft, 0, 0, 0);
            EXPECT_EQ(Set->Changed, C.Written.has_value());
            EXPECT_EQ(W.WritePending, C.Written.has_value());
            EXPECT_EQ(Set->Value, C.Written ? TVariant(*C.Written) : Before);
        }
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

// What the tests of every window start from: the window of class TWindow
// made on a registry of its own, provisioned for room RoomIndex, and shown;
// room variables bound the way a download binds them; and the window put in
// the state of polling. A fixture gives the window what it needs before it
// is shown (the skin's button masks) in BeforeShow.
template <class TWindow, int RoomIndex = 1> class TWindowTest : public ::testing::Test
{
protected:
    static constexpr int Room = RoomIndex;

    void SetUp() override
    {
        Registry.Write(ProvisionedValues(Room));
        W = Create();
    }

    // A window made on the registry as it stands now.
    TMainWindowPtr<TWindow> Create()
    {
        TMainWindowPtr<TWindow> Window = TfmMainBlack::New<TWindow>();
        BeforeShow(*Window);
        Window->Show();
        return Window;
    }
    virtual void BeforeShow(TWindow&) {}

    TTavixVar* Bind(int Position, const TVariant& Value) { return BindVar(*W, Position, Value); }
    TTavixVar* Bind(int Position, int32_t Value) { return Bind(Position, TVariant(Value)); }

    // The window as it stands while polling, its buttons enabled as the
    // refresh of a room that is on leaves them.
    void Poll()
    {
        W->State = csPolling;
        W->EnableButtons();
    }

    TTestRegistry Registry;
    TMainWindowPtr<TWindow> W;
};
