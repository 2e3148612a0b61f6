// The notification area, icons by handle, window messages, the pop-up menu
// and actions, and the canvas copies that an icon's mask is made with.

#include "platform/widgets/ShellApi.h"
#include "platform/core/ActnList.h"
#include "platform/widgets/Desktop.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/Graphics.h"
#include "platform/widgets/Menus.h"

#include "FakeNotifyArea.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Fills a notify-icon record for Form with the message, icon and tip flags, the callback WM_USER +
// 7 and the tip "tip". The tests then change single fields of it. snprintf is bounded by the size
// of szTip, so the tip always ends in a terminator.
NOTIFYICONDATA Record(TForm* Form, HICON Icon)
{
    NOTIFYICONDATA D;
    D.cbSize = NotifyIconDataSize;
    D.hWnd = Form;
    D.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    D.uCallbackMessage = WM_USER + 7;
    D.hIcon = Icon;
    std::snprintf(D.szTip, sizeof D.szTip, "tip");
    return D;
}

// An add reaches the area behind the fake with a picture copied from the icon. So the icon can be
// destroyed right after the add and the area still has what it was given.
TEST(NotifyArea, RequestsReachTheAreaWithACopyOfTheIcon)
{
    TFakeNotifyArea Area;
    TForm Form;
    TBitmap Colour(16, 16, clRed);
    TBitmap Mask(16, 16, clBlack);
    // The mask comes before the colour bitmap. An all-black mask leaves every colour pixel opaque.
    const HICON Icon = CreateIconIndirect({true, 0, 0, &Mask, &Colour});
    ASSERT_NE(Icon, 0u);
    EXPECT_TRUE(Shell_NotifyIcon(NIM_ADD, Record(&Form, Icon)));
    // A handle is destroyed once; the second DestroyIcon on it fails.
    EXPECT_TRUE(DestroyIcon(Icon));
    EXPECT_FALSE(DestroyIcon(Icon));
    ASSERT_EQ(Area.Calls.size(), 1u);
    // What the area was given stays its own after the icon went.
    EXPECT_EQ(Area.Calls[0].Picture.pixel(3, 3), qRgba(255, 0, 0, 255));
    EXPECT_EQ(Area.Calls[0].Tip(), "tip");

    // A record of another size is refused before anything is asked.
    NOTIFYICONDATA Wrong = Record(&Form, ApplicationIcon());
    // 504 is not NotifyIconDataSize, so the call fails and the fake sees nothing, leaving its
    // count at one.
    Wrong.cbSize = 504;
    EXPECT_FALSE(Shell_NotifyIcon(NIM_MODIFY, Wrong));
    // The request code 7 is refused as well, and it reaches the fake no more than the wrong size
    // did.
    EXPECT_FALSE(Shell_NotifyIcon(7, Record(&Form, 0)));
    EXPECT_EQ(Area.Calls.size(), 1u);
    // Once the icon is deleted, a modify for the same window finds no icon and fails.
    EXPECT_TRUE(Shell_NotifyIcon(NIM_DELETE, Record(&Form, 0)));
    EXPECT_FALSE(Shell_NotifyIcon(NIM_MODIFY, Record(&Form, 0)));
}

// Without a tray, Shell_NotifyIcon still keeps one icon per window. A second add for the same
// window fails, and modify succeeds only while the icon is held. Its rectangle is empty since it
// is drawn nowhere.
TEST(NotifyArea, WithoutATrayTheDesktopsAreaKeepsTheIconAndSaysSo)
{
    // The offscreen platform has no tray.
    TForm Form;
    EXPECT_FALSE(NotifyAreaAvailable());
    const NOTIFYICONDATA D = Record(&Form, ApplicationIcon());
    EXPECT_TRUE(Shell_NotifyIcon(NIM_ADD, D));
    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, D));
    EXPECT_TRUE(Shell_NotifyIcon(NIM_MODIFY, D));
    EXPECT_TRUE(Shell_NotifyIconGetRect(&Form, 0).IsEmpty());
    EXPECT_TRUE(Shell_NotifyIcon(NIM_DELETE, D));
    EXPECT_FALSE(Shell_NotifyIcon(NIM_MODIFY, D));
}

// NotifyIconPressed sends the message it is given to the form, with the id 3 in WParam and the
// mouse message in LParam.
TEST(NotifyArea, APressReachesTheWindowProcedureAsItsCallbackMessage)
{
    TForm Form;
    std::vector<TMessage> Got;
    Form.SetMessageHandler(WM_USER + 7, [&](TMessage& M) { Got.push_back(M); });
    NotifyIconPressed(&Form, 3, WM_USER + 7, WM_RBUTTONDOWN);
    // The form has no handler for WM_USER + 8, so this press leaves Got as it was.
    NotifyIconPressed(&Form, 3, WM_USER + 8, WM_LBUTTONDOWN);
    ASSERT_EQ(Got.size(), 1u);
    EXPECT_EQ(Got[0].WParam, 3u);
    EXPECT_EQ(Got[0].LParam, static_cast<intptr_t>(WM_RBUTTONDOWN));
}

// Transparency comes only from the mask. Its white pixel at (0,0) becomes fully transparent, while
// Colour's black pixel at (1,0) stays opaque black under a black mask.
TEST(Icons, TheMaskMakesWhiteTransparentAndTheApplicationIconIsNeverMissing)
{
    TBitmap Colour(4, 2, clBlue);
    Colour.SetPixel(1, 0, clBlack);
    TBitmap Mask(4, 2, clBlack);
    Mask.SetPixel(0, 0, clWhite);
    TIcon Icon;
    Icon.SetHandle(CreateIconIndirect({true, 0, 0, &Mask, &Colour}));
    const QImage I = IconOf(Icon.Handle()).pixmap(4, 2).toImage();
    EXPECT_EQ(qAlpha(I.pixel(0, 0)), 0);
    EXPECT_EQ(I.pixel(1, 0), qRgba(0, 0, 0, 255));
    EXPECT_EQ(I.pixel(2, 1), qRgba(0, 0, 255, 255));

    TBitmap Small(3, 3);
    // A mask whose size differs from the colour bitmap (3x3 against 4x2) makes CreateIconIndirect
    // return 0, and so does a missing mask.
    EXPECT_EQ(CreateIconIndirect({true, 0, 0, &Small, &Colour}), 0u);
    EXPECT_EQ(CreateIconIndirect({true, 0, 0, nullptr, &Colour}), 0u);

    // A program that set no icon still has one to show.
    const QIcon Before = QApplication::windowIcon();
    QApplication::setWindowIcon(QIcon());
    EXPECT_FALSE(IconOf(ApplicationIcon()).isNull());
    QImage Own(16, 16, QImage::Format_ARGB32);
    Own.fill(qRgba(1, 2, 3, 255));
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(Own)));
    // ApplicationIcon follows the application's window icon, so the pixel filled with (1,2,3)
    // comes back from it.
    EXPECT_EQ(IconOf(ApplicationIcon()).pixmap(16, 16).toImage().pixel(5, 5), qRgba(1, 2, 3, 255));
    // The application icon's handle is not one that DestroyIcon will free.
    EXPECT_FALSE(DestroyIcon(ApplicationIcon()));
    QApplication::setWindowIcon(Before);
    EXPECT_EQ(GetSystemMetrics(SM_CXSMICON), 16);
    EXPECT_EQ(GetSystemMetrics(SM_CYSMICON), 16);
}

// BrushCopy copies the source but paints the pixels of the given colour (clBlack) with the
// target's brush colour. Here both black ends turn lime while the red middle survives.
TEST(CanvasCopies, BrushCopyReplacesOneColourAndSrcInvertCombinesByExclusiveOr)
{
    TBitmap Source(3, 1, clBlack);
    Source.SetPixel(1, 0, clRed);
    TBitmap Target(3, 1, clWhite);
    Target.Canvas().Brush.Color = clLime;
    Target.Canvas().BrushCopy(Rect(0, 0, 3, 1), Source, Rect(0, 0, 3, 1), clBlack);
    EXPECT_EQ(Target.Pixels(0, 0), clLime);
    EXPECT_EQ(Target.Pixels(1, 0), clRed);
    EXPECT_EQ(Target.Pixels(2, 0), clLime);

    TBitmap Xor(3, 1, RGB(0xF0, 0x0F, 0xFF));
    Xor.Canvas().CopyMode = cmSrcInvert;
    Xor.Canvas().CopyRect(Rect(0, 0, 3, 1), Target.Canvas(), Rect(0, 0, 3, 1));
    // cmSrcInvert XORs each channel. (F0,0F,FF) against lime (00,FF,00) gives (F0,F0,FF), and
    // against red (FF,00,00) gives (0F,0F,FF).
    EXPECT_EQ(Xor.Pixels(0, 0), RGB(0xF0, 0xF0, 0xFF));
    EXPECT_EQ(Xor.Pixels(1, 0), RGB(0x0F, 0x0F, 0xFF));
    // Copying a picture onto itself by exclusive or clears it.
    Xor.Canvas().CopyRect(Rect(0, 0, 3, 1), Xor.Canvas(), Rect(0, 0, 3, 1));
    EXPECT_EQ(Xor.Pixels(2, 0), clBlack);
    // Past the source's edge nothing is copied.
    TBitmap Wide(5, 1, clBlue);
    // The source rectangle runs from column 1 to 6 on a picture three wide. Column 1 (red) lands
    // at 0 and column 2 (black) at 1. From column 2 on, the target keeps its blue.
    Wide.Canvas().CopyRect(Rect(0, 0, 5, 1), Source.Canvas(), Rect(1, 0, 6, 1));
    EXPECT_EQ(Wide.Pixels(0, 0), clRed);
    EXPECT_EQ(Wide.Pixels(2, 0), clBlue);

    TBitmap Mono(3, 1, clWhite);
    Mono.SetPixel(1, 0, RGB(254, 255, 255));
    // Going monochrome keeps only pure white as white. RGB(254,255,255), one step off, turns
    // black.
    Mono.SetMonochrome(true);
    EXPECT_EQ(Mono.Pixels(0, 0), clWhite);
    EXPECT_EQ(Mono.Pixels(1, 0), clBlack);
}

// Perform runs WndProc at once and returns the Result it set. PostMessage waits for the event
// loop, and a message posted to a window destroyed before the loop runs is dropped.
TEST(Messages, SentMessagesRunAtOncePostedOnesWithTheLoopAndNotAfterTheWindow)
{
    struct TOwn : TForm
    {
        void WndProc(TMessage& M) override
        {
            // The base WndProc runs the handler set with SetMessageHandler, so Handled counts
            // before Seen records the message.
            TForm::WndProc(M);
            Seen.push_back(M.Msg);
            M.Result = 42;
        }
        std::vector<uint32_t> Seen;
    };
    auto Form = std::make_unique<TOwn>();
    int Handled = 0;
    Form->SetMessageHandler(WM_USER + 1, [&](TMessage&) { ++Handled; });
    EXPECT_EQ(Form->Perform(WM_USER + 1, 0, 0), 42);
    EXPECT_EQ(Handled, 1);
    PostMessage(Form.get(), WM_NULL, 0, 0);
    // Right after PostMessage only the sent message has been seen.
    EXPECT_EQ(Form->Seen.size(), 1u);
    QCoreApplication::processEvents();
    EXPECT_EQ(Form->Seen, (std::vector<uint32_t>{WM_USER + 1, WM_NULL}));
    PostMessage(Form.get(), WM_USER + 1, 0, 0);
    // The window is destroyed while its posted message still waits, so the loop that follows must
    // not deliver it.
    Form.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(Handled, 1);
}

TEST(Messages, AMinimisedWindowComesBackToTheFront)
{
    TForm Form;
    Form.Show();
    // A minimised form still counts as Visible, and BringToFront restores it.
    Form.Minimize();
    EXPECT_TRUE(Form.Minimized());
    EXPECT_TRUE(Form.Visible());
    Form.BringToFront();
    EXPECT_FALSE(Form.Minimized());
}

// A chosen item runs its action's OnExecute when one is linked, otherwise its own OnClick. Either
// way it runs after the menu closed, so the own item's handler sees Open() false and logs "two".
TEST(PopupMenu, AChosenItemRunsItsHandlerOrItsActionAfterTheMenuClosed)
{
    TActionList Actions;
    TAction* Act = Actions.Add("acOne", "&One", "the first");
    std::vector<std::string> Ran;
    // Sender is the action itself, not the menu item that was chosen.
    Act->OnExecute = [&](TObject* Sender) { Ran.push_back(Sender == Act ? "action" : "?"); };
    TPopupMenu Menu;
    TMenuItem* Linked = Menu.Add("pmOne", "&Uno");
    Linked->SetAction(Act);
    TMenuItem* Own = Menu.Add("pmTwo", "&Two");
    Own->OnClick = [&](TObject*) { Ran.push_back(Menu.Open() ? "open" : "two"); };

    // Items 0 and 1 are chosen with Return. -1 closes the menu with no choice and adds nothing to
    // Ran.
    for (int Item : {0, 1, -1}) {
        std::vector<std::string> Captions;
        // Popup returns only once the menu closes, so the timer fires while the menu shows and
        // answers it from inside.
        QTimer::singleShot(0, [&] {
            auto* M = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(M, nullptr);
            for (QAction* A : M->actions())
                Captions.push_back(A->text().toStdString());
            if (Item < 0) {
                M->close();
                return;
            }
            M->setActiveAction(M->actions()[Item]);
            QKeyEvent Enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(M, &Enter);
        });
        Menu.Popup(10, 10);
        // The linked item keeps its own caption "&Uno" rather than the action's "&One", and the
        // ampersand stays in the QAction's text.
        EXPECT_EQ(Captions, (std::vector<std::string>{"&Uno", "&Two"}));
    }
    EXPECT_EQ(Ran, (std::vector<std::string>{"action", "two"}));
    EXPECT_FALSE(Menu.Open());
    // Asking for an item past the last (index 2 of two) gives nullptr.
    EXPECT_EQ(Menu.Items(2), nullptr);
    EXPECT_EQ(Actions.Actions(0), Act);
}

} // namespace
