// The tray icon: its record, what its presses do, its menu, and the icon
// made from a small bitmap with one colour transparent.

#include "FakeNotifyArea.h"
#include "PanelFixture.h"

#include <QAction>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QTimer>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Writes the registry values before creation and sets the display name the tray tip is taken from.
// It then creates and shows the window and counts its OnClose calls.
class TrayIcon : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Registry.Write(ProvisionedValues(1));
        QGuiApplication::setApplicationDisplayName("Quillory");
        W = TfmMainBlack::New();
        W->OnClose = [this](TObject*) { ++Closes; };
        W->Show();
    }

    // Calls the notify callback as the tray would, with the mouse message in the last argument.
    void Press(uint32_t Mouse) { NotifyIconPressed(W.get(), 0, WM_TRAYICON, Mouse); }

    // Runs Choose on the open pop-up menu once it is there.
    void WhenTheMenuOpens(std::function<void(QMenu&)> Choose)
    {
        // The menu runs inside Press, so the check must come from the event loop while it is open;
        // a zero-time single shot fires there.
        QTimer::singleShot(0, [this, Choose] {
            auto* Menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (Menu == nullptr) {
                ADD_FAILURE() << "no menu opened";
                return;
            }
            // The position and captions are kept so the test can check them after Press returns.
            MenuPos = Menu->pos();
            for (QAction* A : Menu->actions())
                Captions.push_back(A->text().toStdString());
            Choose(*Menu);
        });
    }

    TTestRegistry Registry;
    TFakeNotifyArea Tray;
    TMainWindowPtr<TfmMainBlack> W;
    int Closes = 0;
    QPoint MenuPos;
    std::vector<std::string> Captions;
};

// The record handed to the tray is compared field by field, its icon handle being the application
// icon. Destroying the window must delete it once and leave nothing shown.
TEST_F(TrayIcon, TheIconIsAddedWithItsRecordAtCreationAndDeletedAtTheEnd)
{
    ASSERT_EQ(Tray.Of(NIM_ADD).size(), 1u);
    const NOTIFYICONDATA D = Tray.Of(NIM_ADD)[0].Data;
    EXPECT_EQ(D.cbSize, 88u);
    EXPECT_EQ(D.hWnd, W.get());
    EXPECT_EQ(D.uID, 0u);
    EXPECT_EQ(D.uFlags, 7u);
    EXPECT_EQ(D.uCallbackMessage, 0x0402u);
    EXPECT_EQ(D.hIcon, ApplicationIcon());
    EXPECT_EQ(Tray.Of(NIM_ADD)[0].Tip(), "Quillory");
    EXPECT_FALSE(Tray.Of(NIM_ADD)[0].Picture.isNull());
    EXPECT_TRUE(W->TrayIconOn);

    W.reset();
    ASSERT_EQ(Tray.Of(NIM_DELETE).size(), 1u);
    EXPECT_FALSE(Tray.Shown);

    // A title longer than the record holds is cut, never overrun.
    QGuiApplication::setApplicationDisplayName(QString(100, 'T'));
    W = TfmMainBlack::New();
    EXPECT_EQ(Tray.Of(NIM_ADD).back().Tip(), std::string(63, 'T'));
    QGuiApplication::setApplicationDisplayName("Quillory");
}

TEST_F(TrayIcon, ALeftPressShowsTheWindowAndOtherMouseMessagesDoNothing)
{
    // Only WM_LBUTTONDOWN shows the window; moves, releases, right double clicks and middle
    // presses leave it hidden.
    const uint32_t Nothing[] = {WM_MOUSEMOVE, WM_LBUTTONUP,     WM_LBUTTONDBLCLK,
                                WM_RBUTTONUP, WM_RBUTTONDBLCLK, WM_MBUTTONDOWN};
    W->Hide();
    for (uint32_t M : Nothing) {
        Press(M);
        EXPECT_FALSE(W->Visible()) << M;
    }
    Press(WM_LBUTTONDOWN);
    EXPECT_TRUE(W->Visible());
    // The second press of a double click changes nothing.
    Press(WM_LBUTTONDBLCLK);
    EXPECT_TRUE(W->Visible());
    EXPECT_EQ(Closes, 0);
}

TEST_F(TrayIcon, ARightPressOpensTheMenuAtTheMouse)
{
    W->Hide();
    QCursor::setPos(300, 200);
    // The menu is closed without a choice, leaving its captions and position to check.
    WhenTheMenuOpens([](QMenu& Menu) { Menu.close(); });
    Press(WM_RBUTTONDOWN);
    EXPECT_EQ(Captions, (std::vector<std::string>{"&Restore", "&Settings", "E&xit"}));
    EXPECT_EQ(MenuPos, QPoint(300, 200));
    // Closed without a choice: nothing happens.
    EXPECT_FALSE(W->Visible());
    EXPECT_EQ(Closes, 0);

    struct TChoice
    {
        int Item;
        bool Visible;
        int Closes;
    };
    // Choosing Restore (item 0) shows the window, and choosing Exit (item 2) closes it once. Both
    // are chosen with Return on the active action, as a user would.
    const TChoice Choices[] = {{0, true, 0}, {2, false, 1}};
    for (const TChoice& C : Choices) {
        SCOPED_TRACE(C.Item);
        W->Hide();
        WhenTheMenuOpens([&C](QMenu& Menu) {
            Menu.setActiveAction(Menu.actions()[C.Item]);
            QKeyEvent Enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(&Menu, &Enter);
        });
        Press(WM_RBUTTONDOWN);
        EXPECT_EQ(W->Visible(), C.Visible);
        EXPECT_EQ(Closes, C.Closes);
        // After each choice, the menu must no longer be open.
        EXPECT_FALSE(W->PopupMenu1->Open());
    }
}

TEST_F(TrayIcon, TheActionsAndTheMenuAreThoseOfTheWindow)
{
    EXPECT_EQ(W->acExit->Caption(), "E&xit");
    EXPECT_EQ(W->acExit->Hint(), "Exit program");
    EXPECT_EQ(W->acSetup->Caption(), "&Setup");
    EXPECT_EQ(W->acSetup->Hint(), "Modify gadget options");
    EXPECT_EQ(W->ActionList1->ActionCount(), 2);
    ASSERT_EQ(W->PopupMenu1->Count(), 3);
    EXPECT_EQ(W->PopupMenu1->Items(0), W->pmRestore);
    EXPECT_EQ(W->PopupMenu1->Items(1), W->pmSettings);
    EXPECT_EQ(W->PopupMenu1->Items(2), W->pmClose);
    EXPECT_EQ(W->pmSettings->Action(), W->acSetup);
    EXPECT_EQ(W->pmSettings->Caption(), "&Settings");

    // The exit action is the exit button's: with a tray running it hides.
    EXPECT_TRUE(W->acExit->Execute());
    EXPECT_FALSE(W->Visible());
    EXPECT_EQ(Closes, 0);

    // A right press on the window itself opens no menu.
    W->Show();
    bool Opened = false;
    // The single shot looks for a pop-up while the click's events are processed, and closes one if
    // found so the test cannot hang.
    QTimer::singleShot(0, [&] {
        if (QApplication::activePopupWidget() != nullptr) {
            Opened = true;
            QApplication::activePopupWidget()->close();
        }
    });
    Click(*W, 300, 400, mbRight);
    QCoreApplication::processEvents();
    EXPECT_FALSE(Opened);
}

// The rule the icon keeps: the bottom-left pixel's colour is transparent,
// every other pixel opaque in its colour, the stand-in colour coming out
// black.
void ExpectIconOf(TfmMainBlack& W, const TBitmap& Bitmap)
{
    // The icon is made from a copy, so anything CreateTrayIcon does to its argument cannot alter
    // the colours read from Bitmap.
    TBitmap Copy;
    Copy.Assign(Bitmap);
    const std::unique_ptr<TIcon> Icon = W.CreateTrayIcon(Copy);
    ASSERT_NE(Icon->Handle(), 0u);
    const QImage I =
        IconOf(Icon->Handle()).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(I.size(), QSize(16, 16));
    // In a 16×16 bitmap, (0, 15) is the bottom-left pixel.
    const TColor Key = Bitmap.Pixels(0, 15);
    for (int Y = 0; Y < 16; ++Y)
        for (int X = 0; X < 16; ++X) {
            SCOPED_TRACE(std::to_string(X) + ", " + std::to_string(Y));
            const TColor Src = Bitmap.Pixels(X, Y);
            const QRgb P = I.pixel(X, Y);
            if (Src == Key) {
                EXPECT_EQ(qAlpha(P), 0);
                continue;
            }
            EXPECT_EQ(qAlpha(P), 255);
            // Only RGB(250, 249, 248) is expected to come out black; every other pixel keeps its
            // colour.
            const TColor Expected = Src == RGB(250, 249, 248) ? clBlack : Src;
            EXPECT_EQ(RGB(qRed(P), qGreen(P), qBlue(P)), Expected);
        }
}

TEST_F(TrayIcon, AnIconFromABitmapMakesItsBottomLeftColourTransparent)
{
    struct TCase
    {
        const char* Name;
        TColor Background;
        std::function<void(TCanvas&)> Draw;
    };
    const TCase Cases[] = {
        {"white figures on blue, smoothed", clBlue,
         [](TCanvas& C) {
             C.Font.SetName("Tahoma");
             C.Font.SetSize(8);
             C.Font.SetColor(clWhite);
             C.Brush.Style = bsClear;
             // Smoothed text leaves blended edge pixels, which must stay opaque.
             C.TextOut(0, 1, "21\u00B0");
         }},
        {"on black", clBlack,
         [](TCanvas& C) {
             C.SetPixel(3, 3, clRed);
             C.SetPixel(4, 4, clWhite);
             C.SetPixel(5, 5, RGB(250, 249, 248));
         }},
        {"black on white", clWhite,
         [](TCanvas& C) {
             C.Brush.Color = clBlack;
             C.FillRect(Rect(2, 2, 8, 12));
         }},
        // The key is the bottom-left pixel's colour, not another corner's.
        {"the top-left corner of another colour", clBlue,
         [](TCanvas& C) {
             C.SetPixel(0, 0, clRed);
             C.SetPixel(15, 0, clWhite);
             C.SetPixel(15, 15, clLime);
         }},
        {"a bottom-left pixel of its own", clWhite,
         [](TCanvas& C) { C.SetPixel(0, 15, RGB(0, 128, 0)); }},
        {"the stand-in colour on blue, black kept", clBlue,
         [](TCanvas& C) {
             C.SetPixel(1, 1, RGB(250, 249, 248));
             C.SetPixel(2, 1, clBlack);
             // RGB(0, 0, 254) is one step off the blue key and must stay opaque, so the key match
             // must be exact.
             C.SetPixel(3, 1, RGB(0, 0, 254));
         }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TBitmap B(16, 16, C.Background);
        C.Draw(B.Canvas());
        ExpectIconOf(*W, B);
    }
    // The smoothed figures do have edge pixels that are neither colour.
    TBitmap B(16, 16, clBlue);
    Cases[0].Draw(B.Canvas());
    // Counting blended pixels shows that the first case really tested colours other than the two
    // drawn.
    int Mixed = 0;
    for (int Y = 0; Y < 16; ++Y)
        for (int X = 0; X < 16; ++X)
            Mixed += B.Pixels(X, Y) != clBlue && B.Pixels(X, Y) != clWhite ? 1 : 0;
    EXPECT_GT(Mixed, 0);
}

} // namespace
