// The display refresh: its layers, the tray temperature and when the icon is
// renewed, and the display pictures with their colour setting.

#include "FakeNotifyArea.h"
#include "PanelFixture.h"

#include <QIcon>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr TColor Blind = RGB(20, 40, 120);
constexpr TColor Fixed = RGB(200, 10, 10);

class Display : public TWindowTest<TSkinnedWindow>
{
protected:
    void SetUp() override
    {
        TWindowTest::SetUp();
        W->State = csPolling;
    }
    // The window takes its icon out of the tray before the fake tray goes.
    void TearDown() override { W.reset(); }

    // The display as the window's picture holds it.
    TColor At(int X, int Y) const
    {
        return W->CoolForm1->Picture().Pixels(DisplayLeft + X, DisplayTop + Y);
    }

    TFakeNotifyArea Tray;
};

TEST_F(Display, LayersLieInTheirOrderAndTheOffPictureCoversEverything)
{
    // A background with an alpha channel still enters with its colour alone.
    W->picBlind = SolidPicture(403, 297, Blind, 40);
    auto NoVars = SolidPicture(388, 278, Fixed, 0);
    NoVars->FillRect(Rect(0, 0, 10, 10), Fixed);
    QImage Fixed10 = NoVars->Image();
    for (int Y = 0; Y < 10; ++Y)
        for (int X = 0; X < 10; ++X)
            Fixed10.setPixel(X, Y, qRgba(200, 10, 10, 255));
    NoVars->SetImage(Fixed10);
    W->picNoVars = std::move(NoVars);
    W->picOff = SolidPicture(403, 297, clBlack, 128);

    W->UpdateDisplay();
    EXPECT_EQ(At(0, 0), Blind);
    EXPECT_EQ(At(402, 296), Blind);
    // The fixed layer at (9, 13) of the display, blended by its alpha.
    EXPECT_EQ(At(9, 13), Fixed);
    EXPECT_EQ(At(18, 22), Fixed);
    EXPECT_EQ(At(19, 23), Blind);
    EXPECT_EQ(At(8, 13), Blind);
    // Around the display the skin is untouched.
    EXPECT_EQ(W->CoolForm1->Picture().Pixels(DisplayLeft - 1, DisplayTop), SkinColour);
    EXPECT_EQ(W->CoolForm1->Picture().Pixels(DisplayLeft + 403, DisplayTop), SkinColour);
    // The window shows it at once, without waiting for messages.
    EXPECT_EQ(W->Canvas().Pixels(DisplayLeft + 9, DisplayTop + 13), Fixed);

    Bind(gvRoomEnable, TVariant(static_cast<int32_t>(0)));
    W->UpdateDisplay();
    // Everything is drawn and then dimmed by half.
    const TColor Dim = At(0, 0);
    EXPECT_NEAR(GetBValue(Dim), 120 / 2, 2);
    EXPECT_NEAR(GetRValue(At(9, 13)), 200 / 2, 2);
    EXPECT_FALSE(W->btnUp->Enabled());
    EXPECT_TRUE(W->btnPower->Enabled());
}

// The background and the fixed layer are composed once for many refreshes:
// a new display colour, a changed fixed layer or a new picture in its place
// shows at the next refresh all the same.
TEST_F(Display, EachRefreshShowsTheBackgroundAndFixedLayerAsTheyAreNow)
{
    W->picNoVars = SolidPicture(388, 278, Fixed, 0);
    W->UpdateDisplay();
    const TColor Blue = At(200, 5);
    EXPECT_EQ(Blue, W->picBlind->Pixels(200, 5));
    EXPECT_EQ(At(9, 13), W->picBlind->Pixels(9, 13));

    W->SetLCDColor(2);
    W->UpdateDisplay();
    EXPECT_EQ(At(200, 5), W->picBlind->Pixels(200, 5));
    EXPECT_NE(At(200, 5), Blue);

    W->picNoVars->FillRect(Rect(0, 0, 4, 4), clYellow);
    W->UpdateDisplay();
    EXPECT_EQ(At(9, 13), clYellow);
    EXPECT_EQ(At(13, 17), W->picBlind->Pixels(13, 17));

    W->picBlind = SolidPicture(403, 297, Blind);
    W->UpdateDisplay();
    EXPECT_EQ(At(200, 5), Blind);
    EXPECT_EQ(At(12, 16), clYellow);
}

// A quiet room asks for the same display every second: drawn from the same
// inputs it would be the same, so it is kept, and neither the skin's picture
// nor the window is painted. Any one input that changes draws it anew.
TEST_F(Display, OnlyARefreshWithANewInputDrawsTheDisplayAndRepaintsTheWindow)
{
    // Every position bound, with values that make every painter draw.
    std::vector<TTavixVar*> Vars;
    for (int P = 0; P < W->GadgetVars->Count(); ++P)
        Vars.push_back(Bind(P, P == gvDaymin ? 600 : P == gvWorkEnd ? 1000 : P + 1));
    W->UpdateDisplay();

    // A mark on the window's surface inside the display stays until the
    // window paints that area again.
    constexpr TColor Mark = RGB(1, 2, 3);
    struct TOutcome
    {
        bool Drawn;
        bool Repainted;
    };
    const auto Refresh = [&] {
        W->Canvas().SetPixel(DisplayLeft + 200, DisplayTop + 150, Mark);
        const int64_t Skin = W->CoolForm1->Picture().ContentKey();
        W->UpdateDisplay();
        return TOutcome{W->CoolForm1->Picture().ContentKey() != Skin,
                        W->Canvas().Pixels(DisplayLeft + 200, DisplayTop + 150) != Mark};
    };

    // The painters read a value as its whole number, whether it is above 0
    // and whether it equals a whole number: readings alike draw alike.
    struct TCase
    {
        std::string Name;
        std::function<void()> Change;
        bool Draws = true;
    };
    std::vector<TCase> Cases = {
        {"nothing", [] {}, false},
        {"a whole value as a real",
         [&] { Vars[gvSetpoint]->Value = TVariant(Vars[gvSetpoint]->Value.ToDouble()); }, false},
    };
    for (int P = 0; P < W->GadgetVars->Count(); ++P)
        Cases.push_back({"value at " + std::to_string(P), [&, P] {
                             Vars[static_cast<size_t>(P)]->Value =
                                 TVariant(Vars[static_cast<size_t>(P)]->Value.ToInt32() + 1);
                         }});
    Cases.push_back({"the time of day a minute on", [&] {
                         Vars[gvDaymin]->Value =
                             TVariant(static_cast<int32_t>(Vars[gvDaymin]->Value.ToInt32() + 1));
                     }});
    Cases.push_back(
        {"a whole value as a fraction", [&] { Vars[gvRoomTemperature]->Value = TVariant(27.2); }});
    Cases.push_back({"a fraction with the same whole number",
                     [&] { Vars[gvRoomTemperature]->Value = TVariant(27.4); }, false});
    Cases.push_back(
        {"a position unbound", [&] { W->GadgetVars->Items(gvFanSpeed)->Bind(nullptr); }});
    Cases.push_back({"a position bound again",
                     [&] { W->GadgetVars->Items(gvFanSpeed)->Bind(Vars[gvFanSpeed]); }});
    Cases.push_back(
        {"the room off", [&] { Vars[gvRoomEnable]->Value = TVariant(static_cast<int32_t>(0)); }});
    Cases.push_back(
        {"the room on", [&] { Vars[gvRoomEnable]->Value = TVariant(static_cast<int32_t>(1)); }});
    Cases.push_back({"another display colour", [&] { W->SetLCDColor(3); }});
    Cases.push_back(
        {"the fixed layer changed", [&] { W->picNoVars->FillRect(Rect(0, 0, 2, 2), clRed); }});
    Cases.push_back(
        {"another picture in a field", [&] { W->picLight = SolidPicture(36, 37, clRed); }});
    Cases.push_back({"the check list over the display", [&] {
                         W->State = csConnect;
                         W->DrawStatus(false);
                         W->State = csPolling;
                     }});
    Cases.push_back({"a drawing into the skin's display", [&] {
                         W->CoolForm1->Picture().Canvas().SetPixel(DisplayLeft + 5, DisplayTop + 5,
                                                                   Mark);
                     }});

    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        C.Change();
        const TOutcome Changed = Refresh();
        EXPECT_EQ(Changed.Drawn, C.Draws);
        EXPECT_EQ(Changed.Repainted, C.Draws);
        // And kept again from the next one on.
        const TOutcome Again = Refresh();
        EXPECT_FALSE(Again.Drawn);
        EXPECT_FALSE(Again.Repainted);
    }
    // What was drawn into the display from elsewhere is covered again.
    EXPECT_NE(At(5, 5), Mark);
}

// The picture a resource holds, as the window would load it.
QImage Resource(const char* Name)
{
    TPNGObject P;
    P.LoadFromResourceName(Name);
    return P.Image();
}

// Only the pictures the room's state draws stay decoded; the background and
// the fixed layer once composed, and the others until they are drawn again,
// which then decodes them to the very same pixels.
TEST_F(Display, PicturesTheDisplayDoesNotDrawLetGoOfTheirPixelsAndComeBackAlike)
{
    Bind(gvHvacMode, 1);
    TTavixVar* Enable = Bind(gvRoomEnable, 1);
    std::vector<int64_t> Keys;
    const auto Pictures = {&W->picBlind,   &W->picNoVars, &W->picOff,       &W->picFanHeat,
                           &W->picFanCool, &W->picLight,  &W->picValveOpen, &W->picPresence};
    for (const auto* P : Pictures)
        Keys.push_back((*P)->ContentKey());
    W->UpdateDisplay();
    EXPECT_FALSE(W->picBlind->Decoded());
    EXPECT_FALSE(W->picNoVars->Decoded());
    EXPECT_FALSE(W->picOff->Decoded());
    EXPECT_FALSE(W->picFanCool->Decoded());
    EXPECT_TRUE(W->picFanHeat->Decoded());
    // Decoded or not, each is the same picture to whoever keeps its key.
    size_t I = 0;
    for (const auto* P : Pictures)
        EXPECT_EQ((*P)->ContentKey(), Keys[I++]);

    Enable->Value = TVariant(static_cast<int32_t>(0));
    W->UpdateDisplay();
    EXPECT_TRUE(W->picOff->Decoded());
    // The same display as a window whose pictures were never let go.
    auto Other = Create();
    Other->State = csPolling;
    BindVar(*Other, gvHvacMode, TVariant(static_cast<int32_t>(1)));
    BindVar(*Other, gvRoomEnable, TVariant(static_cast<int32_t>(0)));
    Other->UpdateDisplay();
    const auto Shown = [](const TfmMainBlack& Window) {
        return Window.CoolForm1->Picture().Image().copy(DisplayLeft, DisplayTop, 403, 297);
    };
    EXPECT_EQ(Shown(*W), Shown(*Other));
    EXPECT_EQ(W->picBlind->Image(), Resource("BLIND"));

    // A picture changed since it was loaded keeps its pixels.
    W->picFanCool->FillRect(Rect(0, 0, 1, 1), clRed);
    Enable->Value = TVariant(static_cast<int32_t>(1));
    W->UpdateDisplay();
    EXPECT_TRUE(W->picFanCool->Decoded());
    EXPECT_EQ(W->picFanCool->Pixels(0, 0), clRed);
}

// A picture the display drew is let go at the first refresh that no longer
// draws it, however often the room has been through its states: the mark of
// its drawing counts for one refresh only.
TEST_F(Display, APictureDrawnBeforeIsLetGoOnceTheDisplayNoLongerDrawsIt)
{
    TTavixVar* Mode = Bind(gvHvacMode, 1);
    for (const int Round : {1, 2}) {
        SCOPED_TRACE("round " + std::to_string(Round));
        Mode->Value = TVariant(static_cast<int32_t>(1));
        W->UpdateDisplay();
        EXPECT_TRUE(W->picFanHeat->Decoded());
        EXPECT_FALSE(W->picFanCool->Decoded());
        Mode->Value = TVariant(static_cast<int32_t>(2));
        W->UpdateDisplay();
        EXPECT_FALSE(W->picFanHeat->Decoded());
        EXPECT_TRUE(W->picFanCool->Decoded());
    }
}

// A picture loaded from a resource, whose canvas was taken, keeps its pixels
// when asked to let them go: what is drawn through that canvas later lands in
// the picture. (The display's background, whose pixels no trimming changes,
// stands for any picture of the program's resources.)
TEST_F(Display, ALoadedPictureWhoseCanvasWasTakenKeepsItsPixels)
{
    TPNGObject Picture;
    Picture.LoadFromResourceName("BLIND");
    ASSERT_NE(Picture.Pixels(1, 1), clRed);
    TCanvas& Canvas = Picture.Canvas();
    Picture.ReleasePixels();
    EXPECT_TRUE(Picture.Decoded());
    Picture.ReleaseIfUnused();
    EXPECT_TRUE(Picture.Decoded());
    Canvas.Brush.Color = clRed;
    Canvas.FillRect(Rect(0, 0, 2, 2));
    EXPECT_EQ(Picture.Pixels(1, 1), clRed);
}

TEST_F(Display, TheTrayIconIsRenewedOnlyWhenTheWholeDegreeChanges)
{
    TTavixVar* Temperature = Bind(gvRoomTemperature, TVariant());
    struct TStep
    {
        TVariant Tenths;
        int32_t Shown;
        bool Renewed;
    };
    const TStep Steps[] = {
        {TVariant(static_cast<int32_t>(214)), 21, true},
        {TVariant(static_cast<int32_t>(216)), 22, true},
        {TVariant(static_cast<int32_t>(224)), 22, false},
        // Halves go to the even neighbour.
        {TVariant(static_cast<int32_t>(225)), 22, false},
        {TVariant(static_cast<int32_t>(226)), 23, true},
        {TVariant(static_cast<int32_t>(-215)), -22, true},
        // A value with no whole number leaves the tray as it is.
        {TVariant(1e12), -22, false},
    };
    for (const TStep& S : Steps) {
        SCOPED_TRACE(S.Tenths.ToString());
        const size_t Before = Tray.Of(NIM_MODIFY).size();
        Temperature->Value = S.Tenths;
        ASSERT_NO_THROW(W->UpdateDisplay());
        EXPECT_EQ(W->LastTrayTemp, S.Shown);
        ASSERT_EQ(Tray.Of(NIM_MODIFY).size(), Before + (S.Renewed ? 1 : 0));
        if (!S.Renewed)
            continue;
        const TFakeNotifyArea::TCall Call = Tray.Of(NIM_MODIFY).back();
        EXPECT_EQ(Call.Data.hWnd, W.get());
        EXPECT_EQ(Call.Data.uFlags, NIF_MESSAGE | NIF_ICON | NIF_TIP);
        // The shell has its copy; the window's icon is gone.
        EXPECT_TRUE(IconOf(Call.Data.hIcon).isNull());
        ASSERT_FALSE(Call.Picture.isNull());
        // White figures with a black edge on nothing: the blue background
        // is transparent, and no pixel is a blend, which would stay opaque.
        int White = 0, Opaque = 0;
        for (int Y = 0; Y < 16; ++Y)
            for (int X = 0; X < 16; ++X) {
                const QRgb P = Call.Picture.pixel(X, Y);
                if (qAlpha(P) == 0)
                    continue;
                ++Opaque;
                White += P == qRgba(255, 255, 255, 255) ? 1 : 0;
                EXPECT_TRUE(P == qRgba(255, 255, 255, 255) || P == qRgba(0, 0, 0, 255))
                    << X << ", " << Y << ": " << std::hex << P;
            }
        EXPECT_GT(White, 5);
        EXPECT_LT(Opaque, 16 * 16 * 3 / 4);
    }

    // After a start over the next refresh draws its temperature, also one
    // that rounds to 0 degrees, and the same whole degree again draws
    // nothing.
    for (const int32_t Tenths : {4, -5, 0}) {
        SCOPED_TRACE(Tenths);
        W->State = csRestart;
        W->DrawStatus(false);
        W->State = csPolling;
        const size_t Before = Tray.Of(NIM_MODIFY).size();
        Temperature->Value = TVariant(Tenths);
        W->UpdateDisplay();
        EXPECT_EQ(Tray.Of(NIM_MODIFY).size(), Before + 1);
        EXPECT_EQ(W->LastTrayTemp, 0);
        W->UpdateDisplay();
        EXPECT_EQ(Tray.Of(NIM_MODIFY).size(), Before + 1);
    }
    const size_t Before = Tray.Of(NIM_MODIFY).size();
    Temperature->Value = TVariant(static_cast<int32_t>(226));
    W->UpdateDisplay();
    EXPECT_EQ(Tray.Of(NIM_MODIFY).size(), Before + 1);

    // Unbound: the tray is left alone.
    W->GadgetVars->Items(gvRoomTemperature)->Bind(nullptr);
    W->UpdateDisplay();
    EXPECT_EQ(Tray.Of(NIM_MODIFY).size(), Before + 1);
}

// The relative luminance of a colour and the contrast ratio of two, as the
// accessibility guidelines measure them.
double TrayLuminance(QRgb C)
{
    const auto Linear = [](int V) {
        const double S = V / 255.0;
        return S <= 0.04045 ? S / 12.92 : std::pow((S + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * Linear(qRed(C)) + 0.7152 * Linear(qGreen(C)) + 0.0722 * Linear(qBlue(C));
}

double TrayContrast(QRgb A, QRgb B)
{
    const double La = TrayLuminance(A), Lb = TrayLuminance(B);
    return (std::max(La, Lb) + 0.05) / (std::min(La, Lb) + 0.05);
}

// Trays come black, dark grey and light grey; the icon is drawn once for
// all of them. On each, as many of its pixels stand out from the bar (a
// contrast of 3:1 at least, the guidelines' least for a graphic) as the
// figures have strokes: their shape is seen, in white on a dark bar, by its
// edge on a light one.
TEST_F(Display, TheTrayFiguresReadOnDarkAndOnLightTrays)
{
    Bind(gvRoomTemperature, TVariant(static_cast<int32_t>(220)));
    W->UpdateDisplay();
    ASSERT_FALSE(Tray.Of(NIM_MODIFY).empty());
    const QImage Icon = Tray.Of(NIM_MODIFY).back().Picture;
    ASSERT_EQ(Icon.size(), QSize(16, 16));
    int Strokes = 0;
    for (int Y = 0; Y < 16; ++Y)
        for (int X = 0; X < 16; ++X)
            Strokes += Icon.pixel(X, Y) == qRgba(255, 255, 255, 255) ? 1 : 0;
    ASSERT_GT(Strokes, 10) << "the figures are white";

    struct TTrayBar
    {
        const char* Name;
        QRgb Colour;
    };
    const TTrayBar Bars[] = {{"black", qRgb(0, 0, 0)},
                             {"#333", qRgb(0x33, 0x33, 0x33)},
                             {"#D7D7D7", qRgb(0xD7, 0xD7, 0xD7)},
                             {"#E3E5EB", qRgb(0xE3, 0xE5, 0xEB)}};
    for (const TTrayBar& Bar : Bars) {
        SCOPED_TRACE(Bar.Name);
        int Standing = 0;
        for (int Y = 0; Y < 16; ++Y)
            for (int X = 0; X < 16; ++X) {
                const QRgb P = Icon.pixel(X, Y);
                const double A = qAlpha(P) / 255.0;
                const auto Over = [A](int Fore, int Back) {
                    return static_cast<int>(std::lround(Fore * A + Back * (1 - A)));
                };
                const QRgb Shown =
                    qRgb(Over(qRed(P), qRed(Bar.Colour)), Over(qGreen(P), qGreen(Bar.Colour)),
                         Over(qBlue(P), qBlue(Bar.Colour)));
                Standing += TrayContrast(Shown, Bar.Colour) >= 3.0 ? 1 : 0;
            }
        EXPECT_GE(Standing, Strokes);
    }
}

TEST_F(Display, EachPictureComesFromItsResourceAndTheColourSettingPicksTheBackground)
{
    const std::pair<const std::unique_ptr<TPNGObject>*, const char*> Fields[] = {
        {&W->picBlind, "BLIND"},         {&W->picPresence, "PRESENCE"},
        {&W->picBioOffset, "BIOOFFSET"}, {&W->picFanCool, "FANCOOL"},
        {&W->picFanHeat, "FANHEAT"},     {&W->picFanOff, "FANOFF"},
        {&W->picFanMax, "FANMAX"},       {&W->picLight, "LIGHT"},
        {&W->picValveOpen, "VALVEOPEN"}, {&W->picValveClose, "VALVECLOSE"},
        {&W->picMark, "MARK"},           {&W->picFill, "FILL"},
        {&W->picLightOff, "LIGHTOFF"},   {&W->picOff, "OFF"},
        {&W->picNoVars, "NOVARS"},
    };
    for (const auto& [Field, Name] : Fields) {
        SCOPED_TRACE(Name);
        ASSERT_NE(*Field, nullptr);
        EXPECT_EQ((*Field)->Image(), Resource(Name));
    }
    // The window's creation drew the empty background into its skin.
    EXPECT_EQ(W->CoolForm1->Picture().Pixels(DisplayLeft + 5, DisplayTop + 5),
              W->picBlind->Pixels(5, 5));

    struct TCase
    {
        int32_t Colour;
        const char* Resource;
    };
    const TCase Cases[] = {{1, "BLIND_BLACK"}, {2, "BLIND_GREEN"}, {3, "BLIND_OLIVE"},
                           {4, "BLIND_WOOD"},  {0, "BLIND"},       {7, "BLIND"},
                           {-1, "BLIND"}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Colour);
        W->SetLCDColor(C.Colour);
        EXPECT_EQ(W->LCDColor, C.Colour);
        EXPECT_EQ(W->picBlind->Image(), Resource(C.Resource));
    }
    // The same number again loads nothing.
    W->picBlind = SolidPicture(403, 297, Blind);
    W->SetLCDColor(-1);
    EXPECT_EQ(W->picBlind->Pixels(0, 0), Blind);

    W->FreePictures();
    for (const auto& [Field, Name] : Fields)
        EXPECT_EQ(*Field, nullptr) << Name;
}

TEST_F(Display, TheStoredColourIsLoadedWithTheSettings)
{
    struct TCase
    {
        const char* Stored;
        int32_t Colour;
        const char* Resource;
    };
    const TCase Cases[] = {
        {"00000002", 2, "BLIND_GREEN"}, {"00000007", 7, "BLIND"}, {"00000000", 0, "BLIND"}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Stored);
        Registry.Write(ProvisionedValues(1) + "\"LCDColor\"=dword:" + C.Stored + "\r\n");
        auto Other = TfmMainBlack::New();
        EXPECT_EQ(Other->LCDColor, C.Colour);
        EXPECT_EQ(Other->picBlind->Image(), Resource(C.Resource));
    }
}

} // namespace
