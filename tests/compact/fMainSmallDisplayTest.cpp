// The compact check list and display refresh, checked pixel by pixel
// against pictures of the tests' own.

#include "SmallDisplayFixture.h"

#include "FakeClock.h"
#include "FakeNotifyArea.h"

#include <string>

namespace {

TEST_F(SmallDisplay, TheRefreshLaysItsLayersInOrderAndCoversAnOffRoom)
{
    const auto Corner = [&] { return W->CoolForm1->Picture().Pixels(64 + 3, 53 + 3); };
    W->State = csPolling;
    W->UpdateDisplay();
    // The background shows around the fixed layer; the display stands at
    // (64, 53) of the skin.
    EXPECT_EQ(W->CoolForm1->Picture().Pixels(64, 53), BlindColor);
    EXPECT_EQ(W->CoolForm1->Picture().Pixels(245, 270), BlindColor);
    EXPECT_EQ(W->CoolForm1->Picture().Pixels(63, 53), RGB(200, 200, 200));
    EXPECT_EQ(W->CoolForm1->Picture().Pixels(246, 271), RGB(200, 200, 200));
    EXPECT_EQ(Corner(), RGB(1, 1, 1));

    // Each later overlay covers the earlier ones.
    Bind(gsHvacMode, 2);
    W->UpdateDisplay();
    EXPECT_EQ(Corner(), RGB(30, 0, 0));
    Bind(gsValve, 1);
    W->UpdateDisplay();
    EXPECT_EQ(Corner(), RGB(0, 10, 0));
    Bind(gsFanMax, 1);
    W->UpdateDisplay();
    EXPECT_EQ(Corner(), RGB(0, 0, 10));
    for (const TvylPNGButton* B : {W->btnUp, W->btnDown, W->btnMax, W->btnPower, W->btnLights0,
                                   W->btnLights1, W->btnLights2, W->btnLights3})
        EXPECT_TRUE(B->Enabled()) << B->Name();

    // Off: everything drawn, then covered whole; only the power button stays.
    Bind(gsRoomEnable, 0);
    W->UpdateDisplay();
    for (const TPoint& P : {TPoint{0, 0}, TPoint{3, 3}, TPoint{181, 217}, TPoint{70, 150}})
        EXPECT_EQ(W->CoolForm1->Picture().Pixels(64 + P.X, 53 + P.Y), RGB(40, 40, 40));
    for (const TvylPNGButton* B : {W->btnUp, W->btnDown, W->btnMax, W->btnLights0, W->btnLights1,
                                   W->btnLights2, W->btnLights3})
        EXPECT_FALSE(B->Enabled()) << B->Name();
    EXPECT_TRUE(W->btnPower->Enabled());
}

class SmallCheckList : public SmallDisplay
{
protected:
    // The list as the compact window draws it: the background at (64, 53),
    // then the rows at x 80, y 40 + 22 i in their colours.
    std::unique_ptr<TBitmap> Expected(const TColor (&Colors)[7], bool Finished)
    {
        static const char* const Texts[7] = {
            "Registry settings",     "Network connection", "Tavix connection", "Tavix plc program",
            "Tavix allocation file", "Tavix running",      "Kelnet password"};
        auto E = std::make_unique<TBitmap>(353, 334, RGB(200, 200, 200));
        TCanvas& C = E->Canvas();
        C.Draw(64, 53, *W->picBlind);
        C.Brush.Style = bsClear;
        for (int I = 1; I <= 7; ++I) {
            const int Y = 40 + 22 * I;
            SetFont(C, 11);
            C.Font.SetColor(Colors[I - 1]);
            C.Pen.Color = Colors[I - 1];
            C.TextOut(90, Y, Texts[I - 1]);
            C.Ellipse(78, Y + 7, 82, Y + 11);
        }
        if (Finished) {
            SetFont(C, 11);
            C.Font.SetColor(clLime);
            C.TextOut(80, 238, "Ok, starting...");
        }
        return E;
    }

    std::string Shown(const std::unique_ptr<TBitmap>& E)
    {
        TBitmap Now;
        Now.SetSize(353, 334);
        // What the window's surface holds over the display area.
        for (int Y = 53; Y < 271; ++Y)
            for (int X = 64; X < 246; ++X)
                Now.SetPixel(X, Y, W->Canvas().Pixels(X, Y));
        return FirstDifference(Now, *E, Rect(64, 53, 246, 271));
    }

    TFakeClock Clock{5000};
};

TEST_F(SmallCheckList, RowsShowTheWalkInTheirColours)
{
    const TColor G = clGray, L = clLime, Y = clYellow, R = clRed;
    W->State = csProgram;
    W->DrawStatus(false);
    EXPECT_EQ(Shown(Expected({L, L, L, Y, G, G, G}, false)), "");
    EXPECT_EQ(W->State, csProgram);

    W->DrawStatus(true);
    EXPECT_EQ(Shown(Expected({L, L, L, R, G, G, G}, false)), "");
    EXPECT_EQ(W->State, csFailed);

    // The password row comes last, though its state is 7.
    W->State = csRunning;
    W->DrawStatus(false);
    EXPECT_EQ(Shown(Expected({L, L, L, L, L, Y, G}, false)), "");
}

TEST_F(SmallCheckList, TheFinishedListStaysTwoSecondsUnderItsLine)
{
    W->State = csPolling;
    const uint32_t Before = Clock.Now;
    W->DrawStatus(false);
    const TColor L = clLime;
    EXPECT_EQ(Shown(Expected({L, L, L, L, L, L, L}, true)), "");
    EXPECT_EQ(Clock.Now - Before, 2000u);

    // Five failed reads: no row reached, none failed, no pause.
    const TColor G = clGray;
    W->DrawStatus(true);
    EXPECT_EQ(Shown(Expected({G, G, G, G, G, G, G}, false)), "");
    EXPECT_EQ(W->State, csFailed);
    EXPECT_EQ(Clock.Now - Before, 2000u);
}

TEST_F(SmallCheckList, TheTrayFollowsTheRoomTemperatureAndAStartOverShowsTheIconAgain)
{
    TFakeNotifyArea Tray;
    W->State = csPolling;
    Bind(gsRoomTemperature, TVariant(static_cast<int32_t>(214)));
    W->UpdateDisplay();
    EXPECT_EQ(W->LastTrayTemp, 21);
    ASSERT_EQ(Tray.Of(NIM_MODIFY).size(), 1u);
    W->UpdateDisplay();
    EXPECT_EQ(Tray.Of(NIM_MODIFY).size(), 1u) << "the same whole degree renews nothing";

    W->State = csSettings;
    W->DrawStatus(false);
    EXPECT_EQ(W->LastTrayTemp, 21);
    W->State = csRestart;
    W->DrawStatus(false);
    EXPECT_EQ(W->LastTrayTemp, NoTrayTemperature);
    ASSERT_EQ(Tray.Of(NIM_MODIFY).size(), 2u) << "a start over gives the tray its icon back";
    // A room at 0 degrees is shown too.
    W->State = csPolling;
    W->GadgetVars->Items(gsRoomTemperature)->BoundVar->Value = TVariant(static_cast<int32_t>(-3));
    W->UpdateDisplay();
    EXPECT_EQ(Tray.Of(NIM_MODIFY).size(), 3u);
    EXPECT_EQ(W->LastTrayTemp, 0);
}

} // namespace
