// The start-up check list: the colour of each row for every state of the
// walk, the finished list with its pause, and where the rows stand.

#include "FakeClock.h"
#include "FakeNotifyArea.h"
#include "PanelFixture.h"

#include <QGuiApplication>
#include <QScreen>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr TColor Backdrop = RGB(10, 20, 30);
const std::array<const char*, 7> Texts = {
    "Registry settings",     "Network connection", "Tavix connection", "Tavix plc program",
    "Tavix allocation file", "Tavix running",      "Kelnet password",
};

// A clock whose sleeps the test can watch.
class TWatchedClock : public TFakeClock
{
public:
    void Sleep(uint32_t Ms) override
    {
        Sleeps.push_back(Ms);
        if (OnSleep)
            OnSleep();
        TFakeClock::Sleep(Ms);
    }
    std::vector<uint32_t> Sleeps;
    std::function<void()> OnSleep;
};

// Which of the list's colours an area of a picture shows; clInvalid when it
// shows none or more than one.
TColor ListColourIn(const std::function<TColor(int, int)>& Pixel, const TRect& Area,
                    int* Count = nullptr)
{
    TColor Found = clInvalid;
    int N = 0;
    for (int Y = Area.Top; Y < Area.Bottom; ++Y)
        for (int X = Area.Left; X < Area.Right; ++X) {
            const TColor C = Pixel(X, Y);
            if (C != clGray && C != clYellow && C != clLime && C != clRed)
                continue;
            if (Found != clInvalid && C != Found)
                return clInvalid;
            Found = C;
            ++N;
        }
    if (Count != nullptr)
        *Count = N;
    return Found;
}

class CheckList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Registry.Write(ProvisionedValues(1));
        W = TfmMainBlack::New<TSkinnedWindow>();
        W->picBlind = SolidPicture(403, 297, Backdrop);
        W->Show();
        QCoreApplication::processEvents();
    }

    TColor SurfacePixel(int X, int Y) { return W->Canvas().Pixels(X, Y); }

    // The ring of row I (1 to 7) and the start of its text.
    static TRect RingOf(int I) { return Rect(108, 70 + 25 * I + 7, 112, 70 + 25 * I + 11); }
    static TRect TextOf(int I) { return Rect(120, 70 + 25 * I, 250, 70 + 25 * I + 20); }

    // Each row's colour, checked to be the same on its ring and its text.
    std::vector<TColor> Rows()
    {
        std::vector<TColor> Result;
        const auto Pixel = [this](int X, int Y) { return SurfacePixel(X, Y); };
        for (int I = 1; I <= 7; ++I) {
            int Glyphs = 0;
            const TColor Ring = ListColourIn(Pixel, RingOf(I));
            const TColor Text = ListColourIn(Pixel, TextOf(I), &Glyphs);
            EXPECT_EQ(Ring, Text) << "row " << I;
            EXPECT_GT(Glyphs, 20) << "row " << I << " has hardly any text";
            Result.push_back(Ring);
        }
        return Result;
    }

    TTestRegistry Registry;
    TWatchedClock Clock;
    TFakeNotifyArea Tray;
    TMainWindowPtr<TfmMainBlack> W;
};

TEST_F(CheckList, EachStateColoursItsRowsAndAFailureTurnsItsRowRed)
{
    const TColor G = clGray, Yl = clYellow, L = clLime, R = clRed;
    struct TCase
    {
        uint8_t State;
        bool Error;
        std::vector<TColor> Rows;
    };
    const TCase Cases[] = {
        {1, false, {G, G, G, G, G, G, G}},
        {2, false, {Yl, G, G, G, G, G, G}},
        {5, false, {L, L, L, Yl, G, G, G}},
        {8, false, {L, L, L, L, L, Yl, G}},
        {7, false, {L, L, L, L, L, L, Yl}},
        {2, true, {R, G, G, G, G, G, G}},
        {3, true, {L, R, G, G, G, G, G}},
        {4, true, {L, L, R, G, G, G, G}},
        {5, true, {L, L, L, R, G, G, G}},
        {6, true, {L, L, L, L, R, G, G}},
        // The controller-running check is row 6, the password row 7.
        {8, true, {L, L, L, L, L, R, G}},
        {7, true, {L, L, L, L, L, L, R}},
        // Five failed reads while polling: no row is to blame.
        {10, true, {G, G, G, G, G, G, G}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE("state " + std::to_string(C.State) + (C.Error ? " failed" : ""));
        W->State = C.State;
        W->DrawStatus(C.Error);
        EXPECT_EQ(Rows(), C.Rows);
        EXPECT_EQ(W->State, C.Error ? 12 : C.State);
        // No pause and no closing line but for the finished list.
        EXPECT_TRUE(Clock.Sleeps.empty());
        EXPECT_EQ(ListColourIn([this](int X, int Y) { return SurfacePixel(X, Y); },
                               Rect(110, 295, 250, 315)),
                  clInvalid);
    }
}

TEST_F(CheckList, TheFinishedListIsOnTheScreenThroughItsPauseAndGoesAtTheNextRepaint)
{
    W->State = csPolling;
    QImage Screen;
    Clock.OnSleep = [&] {
        // What the window system shows while the thread blocks.
        Screen = QGuiApplication::primaryScreen()->grabWindow(W->Widget()->winId()).toImage();
    };
    const uint32_t Before = Clock.Now;
    W->DrawStatus(false);

    EXPECT_EQ(Rows(), std::vector<TColor>(7, clLime));
    EXPECT_EQ(W->State, csPolling);
    EXPECT_EQ(Clock.Sleeps, std::vector<uint32_t>{2000});
    EXPECT_EQ(Clock.Now - Before, 2000u);
    int Glyphs = 0;
    EXPECT_EQ(ListColourIn([this](int X, int Y) { return SurfacePixel(X, Y); },
                           Rect(110, 295, 250, 315), &Glyphs),
              clLime);
    EXPECT_GT(Glyphs, 20);

    ASSERT_FALSE(Screen.isNull());
    const auto OnScreen = [&](int X, int Y) {
        const QRgb P = Screen.pixel(X, Y);
        return RGB(qRed(P), qGreen(P), qBlue(P));
    };
    EXPECT_EQ(ListColourIn(OnScreen, Rect(110, 295, 250, 315)), clLime);
    for (int I = 1; I <= 7; ++I)
        EXPECT_EQ(ListColourIn(OnScreen, TextOf(I)), clLime) << "row " << I;

    // Messages again: the window shows its own picture where the list was.
    QCoreApplication::processEvents();
    EXPECT_EQ(SurfacePixel(120, 300), W->CoolForm1->Picture().Pixels(120, 300));
    EXPECT_EQ(
        ListColourIn([this](int X, int Y) { return SurfacePixel(X, Y); }, Rect(100, 90, 300, 320)),
        clInvalid);
}

TEST_F(CheckList, TheListIsDrawnOnTheWindowNotIntoItsPicture)
{
    W->State = csConnect;
    W->DrawStatus(false);
    EXPECT_EQ(SurfacePixel(DisplayLeft + 1, DisplayTop + 1), Backdrop);
    // The skin's picture still holds what was there.
    EXPECT_NE(W->CoolForm1->Picture().Pixels(DisplayLeft + 1, DisplayTop + 1), Backdrop);
    W->Repaint();
    EXPECT_EQ(
        ListColourIn([this](int X, int Y) { return SurfacePixel(X, Y); }, Rect(100, 90, 300, 320)),
        clInvalid);
}

TEST_F(CheckList, RowsStandInTheirPlaceAndTheTextKeepsItsPixelHeightAt120PixelsPerInch)
{
    TFont Probe;
    Probe.SetPixelsPerInch(120);
    Probe.SetSize(15);
    NormalizeFontSize(Probe);
    ASSERT_EQ(Probe.Size(), 12) << "the font routine does not scale to the screen";
    for (int Ppi : {96, 120}) {
        SCOPED_TRACE(std::to_string(Ppi) + " pixels per inch");
        W->Canvas().Font.SetPixelsPerInch(Ppi);
        W->State = csRestart;
        W->DrawStatus(false);
        EXPECT_EQ(W->Canvas().Font.Name(), "Arial");
        EXPECT_EQ(W->Canvas().Font.Size(), Ppi == 96 ? 15 : 12);
        // An em of 20 pixels, in a cell of 22.
        EXPECT_EQ(W->Canvas().TextHeight("X"), 22);
        const auto Pixel = [this](int X, int Y) { return SurfacePixel(X, Y); };
        for (int I = 1; I <= 7; ++I) {
            SCOPED_TRACE("row " + std::to_string(I));
            // The ring lies between x 108 and 112, left of the text at 120.
            EXPECT_EQ(ListColourIn(Pixel, RingOf(I)), clGray);
            EXPECT_EQ(ListColourIn(Pixel, Rect(100, 70 + 25 * I, 108, 70 + 25 * I + 20)),
                      clInvalid);
            EXPECT_EQ(ListColourIn(Pixel, Rect(112, 70 + 25 * I, 120, 70 + 25 * I + 20)),
                      clInvalid);
            // The text is in its cell, and the row above (its descenders
            // included) ends clear of it.
            EXPECT_EQ(ListColourIn(Pixel, TextOf(I)), clGray);
            EXPECT_EQ(ListColourIn(Pixel, Rect(120, 70 + 25 * I - 2, 250, 70 + 25 * I)), clInvalid);
        }
    }
}

TEST_F(CheckList, AStartOverPutsTheApplicationsIconBackIntoTheTray)
{
    BindVar(*W, gvRoomTemperature, TVariant(static_cast<int32_t>(214)));
    W->State = csPolling;
    W->UpdateDisplay();
    ASSERT_EQ(W->LastTrayTemp, 21);
    ASSERT_EQ(Tray.Of(NIM_MODIFY).size(), 1u);
    EXPECT_NE(Tray.Of(NIM_MODIFY).back().Data.hIcon, ApplicationIcon());

    W->State = csRestart;
    W->DrawStatus(false);
    ASSERT_EQ(Tray.Of(NIM_MODIFY).size(), 2u);
    EXPECT_EQ(Tray.Of(NIM_MODIFY).back().Data.hIcon, ApplicationIcon());
    EXPECT_EQ(W->LastTrayTemp, NoTrayTemperature);
    // Any other state leaves the tray alone.
    W->State = csNetwork;
    W->DrawStatus(false);
    W->State = csNetwork;
    W->DrawStatus(true);
    EXPECT_EQ(Tray.Of(NIM_MODIFY).size(), 2u);
}

TEST_F(CheckList, AnEmptyRowDrawsNothing)
{
    W->Repaint();
    const TColor Before = SurfacePixel(109, 208);
    W->Canvas().Pen.Color = clRed;
    W->Canvas().Font.SetColor(clRed);
    W->DrawStep(110, 200, "");
    EXPECT_EQ(
        ListColourIn([this](int X, int Y) { return SurfacePixel(X, Y); }, Rect(100, 195, 300, 225)),
        clInvalid);
    EXPECT_EQ(SurfacePixel(109, 208), Before);
}

} // namespace
