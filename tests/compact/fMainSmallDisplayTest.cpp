// The compact check list, display refresh and painters, checked pixel by
// pixel against pictures of the tests' own and against the texts composed
// by hand at the places the compact display gives them.

#include "SmallFixture.h"

#include "FakeClock.h"
#include "FakeNotifyArea.h"

#include <QImage>

#include <set>
#include <string>

namespace {

constexpr TColor BlindColor = RGB(0, 0, 80);
constexpr TColor Black = clBlack;

// An overlay as the display's are: transparent but for a block of Color.
std::unique_ptr<TPNGObject> Overlay(int Width, int Height, const TRect& Block, TColor Color)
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
void SetFont(TCanvas& C, int Size)
{
    C.Font.SetName("Arial");
    C.Font.SetSize(Size);
    C.Font.SetStyle(fsBold);
    C.Font.SetColor(clWhite);
}

// Where two pictures differ inside Area; empty when they agree.
std::string FirstDifference(const TPicture& A, const TPicture& B, const TRect& Area)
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

TEST_F(SmallDisplay, TheThermometerRisesOneRowPerTenthWithADashOnEveryOtherRow)
{
    struct TCase
    {
        int32_t Value;
        std::set<int> Rows;
    };
    std::set<int> Full;
    for (int Y = 72; Y <= 172; Y += 2)
        Full.insert(Y);
    const TCase Cases[] = {
        {163, {}}, {164, {172}}, {165, {172}}, {166, {172, 170}}, {300, Full}, {-5, {}},
    };
    ASSERT_EQ(Full.size(), 51u);
    TTavixVar* Temperature = Bind(gsRoomTemperature, 0);
    for (const TCase& C : Cases) {
        SCOPED_TRACE("room temperature " + std::to_string(C.Value));
        Temperature->Value = TVariant(C.Value);
        Display.SetSize(182, 218, Black);
        W->DrawTemperatures(Canvas());
        for (int Y = 60; Y < 218; ++Y) {
            const bool Dash = C.Rows.count(Y) != 0;
            for (int X = 143; X <= 148; ++X)
                ASSERT_EQ(Display.Pixels(X, Y), Dash ? clWhite : Black) << X << ", " << Y;
            ASSERT_EQ(Display.Pixels(142, Y), Black) << "row " << Y;
            ASSERT_EQ(Display.Pixels(149, Y), Black) << "row " << Y;
        }
    }
}

TEST_F(SmallDisplay, ValuesInTenthsStandAtTheirPlacesWithTheSmallerDigit)
{
    struct TPlace
    {
        const char* Name;
        int Position;
        int X;
        int Y;
    };
    const TPlace Places[] = {
        {"room temperature", gsRoomTemperature, 100, 62},
        {"set point", gsSetpoint, 162, 9},
        {"outdoor temperature", gsOutdoorTemperature, 100, 9},
    };
    struct TValue
    {
        int32_t V;
        const char* Integer;
        const char* Digit;
    };
    const TValue Values[] = {
        {215, "21.", "5"}, {0, "0.", "0"}, {-5, "-0.", "5"}, {-15, "-1.", "5"}};
    for (const TPlace& P : Places) {
        W->GadgetVars->UnbindAll();
        TTavixVar* Var = Bind(P.Position, 0);
        for (const TValue& V : Values) {
            SCOPED_TRACE(std::string(P.Name) + " " + std::to_string(V.V));
            Var->Value = TVariant(V.V);
            Display.SetSize(182, 218, Black);
            W->DrawTemperatures(Canvas());

            TBitmap Expected(182, 218, Black);
            TCanvas& E = Expected.Canvas();
            E.Brush.Style = bsClear;
            SetFont(E, 22);
            const int H1 = E.TextHeight(V.Integer);
            E.TextOut(P.X - E.TextWidth(V.Integer), P.Y, V.Integer);
            SetFont(E, 15);
            const int H2 = E.TextHeight(V.Digit);
            E.TextOut(P.X, P.Y + H1 - H2 - 2, V.Digit);
            // Left of the thermometer, which the room temperature also draws.
            EXPECT_EQ(FirstDifference(Display, Expected, Rect(0, 0, 140, 218)), "");
            EXPECT_EQ(FirstDifference(Display, Expected, Rect(150, 0, 182, 218)), "");
        }
    }
}

TEST_F(SmallDisplay, ModeValveAndLightsPickTheirPictures)
{
    const auto At3 = [&] { return Display.Pixels(3, 3); };
    TTavixVar* Mode = Bind(gsHvacMode, 0);
    const std::pair<int32_t, TColor> Modes[] = {
        {0, RGB(10, 0, 0)}, {1, RGB(20, 0, 0)}, {2, RGB(30, 0, 0)}, {3, Black}, {-1, Black}};
    for (const auto& [Value, Color] : Modes) {
        SCOPED_TRACE("hvac mode " + std::to_string(Value));
        Mode->Value = TVariant(Value);
        Display.SetSize(182, 218, Black);
        W->DrawHvacMode(Canvas());
        EXPECT_EQ(At3(), Color);
        // The overlay's corner is (3, 3).
        EXPECT_EQ(Display.Pixels(2, 3), Black);
        EXPECT_EQ(Display.Pixels(7, 7), Black);
    }

    TTavixVar* Valve = Bind(gsValve, 0);
    for (const auto& [Value, Color] :
         {std::pair{TVariant(static_cast<int32_t>(1)), RGB(0, 10, 0)},
          std::pair{TVariant(0.5), RGB(0, 10, 0)},
          std::pair{TVariant(static_cast<int32_t>(0)), RGB(0, 20, 0)}}) {
        SCOPED_TRACE("valve " + Value.ToString());
        Valve->Value = Value;
        Display.SetSize(182, 218, Black);
        W->DrawValve(Canvas());
        EXPECT_EQ(At3(), Color);
    }

    // Light 2 is left unbound: its place stays empty.
    Bind(gsLight0, 1);
    Bind(gsLight1, 0);
    Bind(gsLight3, 2);
    Display.SetSize(182, 218, Black);
    W->DrawLights(Canvas());
    const TColor Lights[] = {clYellow, clGray, Black, clYellow};
    for (int N = 0; N < 4; ++N) {
        SCOPED_TRACE("light " + std::to_string(N));
        const int Y = 60 + 36 * N;
        EXPECT_EQ(Display.Pixels(10, Y + 1), Lights[N]);
        EXPECT_EQ(Display.Pixels(45, Y + 35), Lights[N]);
        EXPECT_EQ(Display.Pixels(9, Y + 1), Black);
        EXPECT_EQ(Display.Pixels(46, Y + 1), Black);
    }
}

TEST_F(SmallDisplay, FanStepsFillFromTheBottomAndMarksCoverTheStepsAboveTheLimit)
{
    struct TCase
    {
        const char* Name;
        std::optional<int32_t> Speed;
        std::optional<int32_t> Limit;
        // The boxes at y 164, 144 and 124, bottom first.
        TColor Boxes[3];
    };
    const TCase Cases[] = {
        {"speed 5", 5, std::nullopt, {clRed, clRed, clRed}},
        {"speed 1", 1, std::nullopt, {clRed, Black, Black}},
        {"speed -1", -1, std::nullopt, {Black, Black, Black}},
        {"limit 1", std::nullopt, 1, {Black, clBlue, clBlue}},
        {"limit 3", std::nullopt, 3, {Black, Black, Black}},
        {"limit 7", std::nullopt, 7, {Black, Black, Black}},
        {"limit 0", std::nullopt, 0, {clBlue, clBlue, clBlue}},
        {"limit -2", std::nullopt, -2, {clBlue, clBlue, clBlue}},
        {"speed 2 limit 1", 2, 1, {clRed, clBlue, clBlue}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        W->GadgetVars->UnbindAll();
        if (C.Speed)
            Bind(gsFanSpeed, *C.Speed);
        if (C.Limit)
            Bind(gsFanLimit, *C.Limit);
        Display.SetSize(182, 218, Black);
        W->DrawFanSpeed(Canvas());
        for (int K = 0; K < 3; ++K) {
            const int Y = 164 - 20 * K;
            EXPECT_EQ(Display.Pixels(63, Y), C.Boxes[K]) << "box at y " << Y;
            EXPECT_EQ(Display.Pixels(82, Y + 19), C.Boxes[K]) << "box at y " << Y;
        }
        EXPECT_EQ(Display.Pixels(62, 150), Black);
        EXPECT_EQ(Display.Pixels(83, 150), Black);
        EXPECT_EQ(Display.Pixels(70, 123), Black);
        EXPECT_EQ(Display.Pixels(70, 184), Black);
    }
}

TEST_F(SmallDisplay, TheFanMaximumCountdownShowsOnlyWhileFanMaximumIsOn)
{
    struct TCase
    {
        const char* Name;
        int32_t FanMax;
        bool Timer;
        int32_t Elapsed;
        // The text expected; null for none.
        const char* Minutes;
        const char* Text;
    };
    const TCase Cases[] = {
        {"5:00", 1, true, 0, "5:", "5:00"},
        {"0:01", 1, true, 299, "0:", "0:01"},
        {"0:00", 1, true, 300, "0:", "0:00"},
        {"timer unbound", 1, false, 0, nullptr, nullptr},
        {"fan maximum off", 0, true, 100, nullptr, nullptr},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        W->GadgetVars->UnbindAll();
        Bind(gsFanMax, C.FanMax);
        if (C.Timer) {
            Bind(gsFanMaxTime, 300);
            Bind(gsFanMaxElapsed, C.Elapsed);
        }
        Display.SetSize(182, 218, Black);
        W->DrawFanMaxTimer(Canvas());

        TBitmap Expected(182, 218, Black);
        TCanvas& E = Expected.Canvas();
        E.Brush.Style = bsClear;
        if (C.FanMax > 0)
            E.Draw(3, 3, *W->picFanMax);
        if (C.Text != nullptr) {
            SetFont(E, 11);
            // The colon ends at x 110.
            E.TextOut(110 - E.TextWidth(C.Minutes), 133, C.Text);
        }
        EXPECT_EQ(FirstDifference(Display, Expected, Rect(0, 0, 182, 218)), "");
    }
}

TEST_F(SmallDisplay, TheRefreshLaysItsLayersInOrderAndCoversAnOffRoom)
{
    const auto Corner = [&] { return W->CoolForm1->Picture().Pixels(64 + 3, 53 + 3); };
    W->State = 10;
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
    W->State = 5;
    W->DrawStatus(false);
    EXPECT_EQ(Shown(Expected({L, L, L, Y, G, G, G}, false)), "");
    EXPECT_EQ(W->State, 5);

    W->DrawStatus(true);
    EXPECT_EQ(Shown(Expected({L, L, L, R, G, G, G}, false)), "");
    EXPECT_EQ(W->State, 12);

    // The password row comes last, though its state is 7.
    W->State = 8;
    W->DrawStatus(false);
    EXPECT_EQ(Shown(Expected({L, L, L, L, L, Y, G}, false)), "");
}

TEST_F(SmallCheckList, TheFinishedListStaysTwoSecondsUnderItsLine)
{
    W->State = 10;
    const uint32_t Before = Clock.Now;
    W->DrawStatus(false);
    const TColor L = clLime;
    EXPECT_EQ(Shown(Expected({L, L, L, L, L, L, L}, true)), "");
    EXPECT_EQ(Clock.Now - Before, 2000u);

    // Five failed reads: no row reached, none failed, no pause.
    const TColor G = clGray;
    W->DrawStatus(true);
    EXPECT_EQ(Shown(Expected({G, G, G, G, G, G, G}, false)), "");
    EXPECT_EQ(W->State, 12);
    EXPECT_EQ(Clock.Now - Before, 2000u);
}

TEST_F(SmallCheckList, TheTrayFollowsTheRoomTemperatureAndAStartOverShowsTheIconAgain)
{
    TFakeNotifyArea Tray;
    W->State = 10;
    BindVar(*W, gsRoomTemperature, TVariant(static_cast<int32_t>(214)));
    W->UpdateDisplay();
    EXPECT_EQ(W->LastTrayTemp, 21);
    ASSERT_EQ(Tray.Of(NIM_MODIFY).size(), 1u);
    W->UpdateDisplay();
    EXPECT_EQ(Tray.Of(NIM_MODIFY).size(), 1u) << "the same whole degree renews nothing";

    W->State = 2;
    W->DrawStatus(false);
    EXPECT_EQ(W->LastTrayTemp, 21);
    W->State = 1;
    W->DrawStatus(false);
    EXPECT_EQ(W->LastTrayTemp, 0);
    ASSERT_EQ(Tray.Of(NIM_MODIFY).size(), 2u) << "a start over gives the tray its icon back";
    W->State = 10;
    W->UpdateDisplay();
    EXPECT_EQ(Tray.Of(NIM_MODIFY).size(), 3u);
}

} // namespace
