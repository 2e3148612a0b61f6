// The compact display's painters, checked pixel by pixel against pictures
// of the tests' own and against the texts composed by hand at the places the
// compact display gives them.

#include "SmallDisplayFixture.h"

#include <set>
#include <string>

namespace {

// The dash columns are x 143 to 148, on the even rows from 172 up to 72, which is 51 rows. 163
// draws nothing, 164 and 165 light row 172, and 166 adds row 170. 300 stops at the full 51 rows,
// and -5 draws none.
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
        // Scanning from row 60 down to the bottom also proves that nothing is drawn above row 72
        // or below row 172.
        for (int Y = 60; Y < 218; ++Y) {
            const bool Dash = C.Rows.count(Y) != 0;
            for (int X = 143; X <= 148; ++X)
                ASSERT_EQ(Display.Pixels(X, Y), Dash ? clWhite : Black) << X << ", " << Y;
            // Columns 142 and 149 stay black, so a dash is exactly 6 pixels wide.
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
    // The last digit is split off, and the sign stays on the integer part even when that part is
    // 0: -5 gives "-0." and "5".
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
            // The integer part, in size 22, ends at X. The last digit, in size 15, starts at X
            // with its top at Y + H1 - H2 - 2, so the two texts sit low together.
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
    // The fixture's pictures tell themselves apart by the colour at (3, 3). Modes 0 to 2 pick one
    // each, while 3 and -1 draw nothing.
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
    // Both the integer 1 and the double 0.5 give the first picture, and 0 gives the other.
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
    // Each light fills x 10 to 45 and rows Y+1 to Y+35, with Y = 60 + 36 N. Light 0 at 1 and light
    // 3 at 2 are both yellow, light 1 at 0 is gray, and unbound light 2 stays black.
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
    // The boxes fill from the bottom up to the speed: 5 is capped at three, and -1 fills none. The
    // marks cover the boxes above the limit, so 0 or less covers all three and 3 or more covers
    // none. With speed 2 and limit 1, box 2 shows the mark instead of red.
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
        // The black pixels just outside x 63 to 82 and y 124 to 183 bound the three 20-pixel
        // boxes.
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
    // The remaining time is time minus elapsed: 300 - 0 = 300 s gives "5:00", 300 - 299 gives
    // "0:01", and 300 - 300 gives "0:00". With fan maximum off, nothing is drawn, not even the
    // picture.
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

} // namespace
