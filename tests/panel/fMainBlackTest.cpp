// The main window without a controller: its layout, its creation, and what
// its buttons, keys, labels, presence timer and messages do with the room
// variables once these are bound.

#include "FakeNotifyArea.h"
#include "PanelFixture.h"
#include "SkinCase.h"

#include <QCursor>
#include <QDesktopServices>
#include <QFile>
#include <QObject>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using MainWindow = TWindowTest<TfmMainBlack>;

// Checks the black skin's head and stacking with shared helpers, then a rule for every control.
// Controls whose names start with "btn" show hints, and those plus lblLink get the hand cursor. It
// also checks the user label's fixed font and alignment and the three timer intervals.
TEST_F(MainWindow, ComponentsStandWhereTheLayoutPutsThem)
{
    const TSkinCase& S = SkinCase("black");
    ExpectTheSkinsHead(*W, S);

    // Lowest first: a later one takes the mouse where they overlap.
    ExpectTheSkinsStack(*W, S);
    for (int I = 0; I < W->ControlCount(); ++I) {
        const TControl* C = W->Controls(I);
        SCOPED_TRACE(C->Name());
        // rfind from position 0 can only match at the start, so this is a prefix test: "btnUp"
        // counts, while a name with "btn" further in does not.
        const bool IsButton = C->Name().rfind("btn", 0) == 0;
        EXPECT_EQ(C->ShowHint(), IsButton);
        const bool Hand = IsButton || C->Name() == "lblLink";
        EXPECT_EQ(C->Cursor(), Hand ? crHandPoint : crDefault);
    }

    EXPECT_EQ(W->lblUser->Font().Name(), "Arial");
    EXPECT_EQ(W->lblUser->Font().Height(), -19);
    EXPECT_EQ(W->lblUser->Font().Color(), clMedGray);
    EXPECT_EQ(W->lblUser->Alignment(), taCenter);
    EXPECT_TRUE(W->lblUser->Transparent());
    EXPECT_TRUE(W->lblLink->Transparent());
    EXPECT_EQ(W->lblLink->Caption(), "");
    // The stored caption gives way to the user name of the settings.
    EXPECT_EQ(W->lblUser->Caption(), "Room 12");

    // The startup and refresh timers tick every 100 ms and the presence timer every 10000 ms; the
    // intervals are unsigned, hence the u suffix.
    EXPECT_EQ(W->timStartup->Interval(), 100u);
    EXPECT_EQ(W->timUpdate->Interval(), 100u);
    EXPECT_EQ(W->timPresence->Interval(), 10000u);
}

TEST_F(MainWindow, CreationLeavesTheControlsOffAndOnlyTheStartupTimerRunning)
{
    // Every button that writes a room variable starts disabled, while setup and exit are usable
    // from the start.
    for (const TvylPNGButton* B : {W->btnUp, W->btnDown, W->btnMax, W->btnPower, W->btnLights0,
                                   W->btnLights1, W->btnLights2, W->btnLights3})
        EXPECT_FALSE(B->Enabled()) << B->Name();
    EXPECT_TRUE(W->btnSetup->Enabled());
    EXPECT_TRUE(W->btnExit->Enabled());
    EXPECT_EQ(W->State, csCreated);
    EXPECT_TRUE(W->timStartup->Enabled());
    EXPECT_FALSE(W->timUpdate->Enabled());
    EXPECT_FALSE(W->timPresence->Enabled());
    // These are the option values before any controller value arrives.
    EXPECT_EQ(W->PresenceTime, 15);
    EXPECT_EQ(W->MaxFanTime, 15);
    EXPECT_EQ(W->FanSpeedLimit, 3);
    EXPECT_TRUE(W->BioOffsetEnable);

    // Calling the handler directly stands in for one startup tick. It moves the state to
    // csRestart, stops the startup timer and starts the refresh and presence timers.
    W->timStartupTimer(W->timStartup.get());
    EXPECT_EQ(W->State, csRestart);
    EXPECT_FALSE(W->timStartup->Enabled());
    EXPECT_TRUE(W->timUpdate->Enabled());
    EXPECT_TRUE(W->timPresence->Enabled());
}

// A window whose table has other entries, as the compact window's has: its
// creation must reach the derived routine, which a constructor could not.
class TOtherTableWindow : public TfmMainBlack
{
public:
    // Replaces the whole table with two entries, the second registered under RoomIndex, so the
    // test below can tell this table from the base window's.
    void RegisterGadgetVars() override
    {
        GadgetVars->Clear();
        GadgetVars->Add(std::make_unique<TGadgetVar>("outdoor_temperature", -1));
        GadgetVars->Add(std::make_unique<TGadgetVar>("room_setpoint", RoomIndex));
    }
};

TEST_F(MainWindow, CreationRunsTheRoutinesOfADerivedWindow)
{
    // Creation goes through the New template so that it can call the override. Two entries prove
    // the override ran instead of the base table.
    auto Other = TfmMainBlack::New<TOtherTableWindow>();
    ASSERT_EQ(Other->GadgetVars->Count(), 2);
    // Entry 1 is "room_setpoint", so expecting 1 pins the RoomIndex the window holds when its
    // table is registered.
    EXPECT_EQ(Other->GadgetVars->Items(1)->Index, 1);
}

TEST_F(MainWindow, StateToStepNamesTheCheckListRows)
{
    // States 0, 1 and 9 to 12 map to row 0. States 7 and 8 are out of sequence: 7 gives row 7 and
    // 8 gives row 6.
    const int Rows[13] = {0, 0, 1, 2, 3, 4, 5, 7, 6, 0, 0, 0, 0};
    for (int S = 0; S <= 12; ++S)
        EXPECT_EQ(TfmMainBlack::StateToStep(static_cast<uint8_t>(S)), Rows[S]) << "state " << S;
    // A state past the table, such as 200, also yields row 0.
    EXPECT_EQ(TfmMainBlack::StateToStep(200), 0);
}

// For each state 0 to 12, a press on light 0 starting from 0 is run. In states 9, 10 and 11 it
// sets 1, marks the variable changed and raises WritePending. In every other state it leaves all
// three alone.
TEST_F(MainWindow, ChangesAreTakenOnlyWhilePolling)
{
    TTavixVar* Light = Bind(gvLight0, 0);
    for (int S = 0; S <= 12; ++S) {
        SCOPED_TRACE("state " + std::to_string(S));
        W->State = static_cast<uint8_t>(S);
        // Resetting the flags and the value each round keeps one state's press from showing up in
        // the next state's checks.
        W->WritePending = false;
        Light->Changed = false;
        Light->Value = TVariant(0);
        W->btnLights0mousedown(W->btnLights0, mbLeft, 0, 0, 0);
        // The health check (11) is part of polling; the walk is not.
        const bool Taken = S == 9 || S == 10 || S == 11;
        EXPECT_EQ(W->WritePending, Taken);
        EXPECT_EQ(Light->Changed, Taken);
        EXPECT_EQ(Light->Value, TVariant(Taken ? 1 : 0));
    }
}

// A switch goes to 1 only from a zero, either int or byte. Any other value, 0.5 and -1 included,
// goes to 0. In each case here the result is stored as Int32 with Changed set.
TEST_F(MainWindow, ASwitchTogglesBetweenZeroAndOne)
{
    struct TCase
    {
        TVariant Before;
        int32_t After;
    };
    const TCase Cases[] = {
        {TVariant(0), 1},   {TVariant(static_cast<uint8_t>(0)), 1},
        {TVariant(1), 0},   {TVariant(2), 0},
        {TVariant(0.5), 0}, {TVariant(-1), 0},
    };
    // Presses are taken only in the polling states shown above, so the window is brought into one
    // before any switch is pressed.
    Poll();
    TTavixVar* Max = Bind(gvFanMax, TVariant());
    TTavixVar* Power = Bind(gvRoomEnable, TVariant());
    TTavixVar* Lights[4];
    for (int N = 0; N < 4; ++N)
        Lights[N] = Bind(gvLight0 + N, TVariant());
    struct TSwitch
    {
        const char* Name;
        TTavixVar* Var;
        std::function<void()> Press;
    };
    const TSwitch Switches[] = {
        {"fan max", Max, [&] { W->btnMaxmousedown(W->btnMax, mbLeft, 0, 10, 10); }},
        {"power", Power, [&] { W->btnPowermousedown(W->btnPower, mbLeft, 0, 10, 10); }},
        {"light 0", Lights[0], [&] { W->btnLights0mousedown(W->btnLights0, mbLeft, 0, 5, 5); }},
        {"light 3", Lights[3], [&] { W->btnLights0mousedown(W->btnLights3, mbLeft, 0, 5, 5); }},
    };
    for (const TSwitch& S : Switches) {
        for (const TCase& C : Cases) {
            SCOPED_TRACE(std::string(S.Name) + " from " + C.Before.ToString());
            S.Var->Value = C.Before;
            S.Var->Changed = false;
            S.Press();
            EXPECT_TRUE(S.Var->Changed);
            EXPECT_EQ(S.Var->Value.Type(), TVarType::Int32);
            EXPECT_EQ(S.Var->Value, TVariant(C.After));
        }
    }
    // Each light button reaches its own light only.
    EXPECT_EQ(Lights[1]->Changed || Lights[2]->Changed, false);
}

// Each up press adds 5 to the stored value and each down press subtracts 5, so the values run 215,
// 220, 215, 210.
TEST_F(MainWindow, SetPointStepsByHalfADegreeAndPressesAccumulate)
{
    Poll();
    TTavixVar* Set = Bind(gvSetpoint, 215);
    W->btnUpmousedown(W->btnUp, mbLeft, 0, 0, 0);
    EXPECT_EQ(Set->Value, TVariant(220));
    W->btnDownmousedown(W->btnDown, mbLeft, 0, 0, 0);
    W->btnDownmousedown(W->btnDown, mbLeft, 0, 0, 0);
    EXPECT_EQ(Set->Value, TVariant(210));

    Set->Value = TVariant(215);
    // The three presses have no refresh between them and still accumulate to 215 + 3 × 5 = 230, so
    // each press reads what the previous one wrote.
    for (int I = 0; I < 3; ++I)
        W->btnUpmousedown(W->btnUp, mbLeft, 0, 0, 0);
    EXPECT_EQ(Set->Value, TVariant(230));
    EXPECT_TRUE(W->WritePending);

    // No limit either way; a real value is rounded first.
    Set->Value = TVariant(0);
    // 0 - 5 = -5: no lower bound is applied.
    W->btnDownmousedown(W->btnDown, mbLeft, 0, 0, 0);
    EXPECT_EQ(Set->Value, TVariant(-5));
    // The double 21.5 is rounded to 22 first, so the up press gives 22 + 5 = 27.
    Set->Value = TVariant(21.5);
    W->btnUpmousedown(W->btnUp, mbLeft, 0, 0, 0);
    EXPECT_EQ(Set->Value, TVariant(27));

    // A value that is no 32-bit number is left alone rather than crashing the
    // input handler.
    Set->Value = TVariant(1e12);
    Set->Changed = false;
    W->btnUpmousedown(W->btnUp, mbLeft, 0, 0, 0);
    EXPECT_FALSE(Set->Changed);
}

TEST_F(MainWindow, ASetPointStepStopsAtTheEndOfItsType)
{
    ExpectSetpointStepsStopAtTheirTypesEnds(*W, gvSetpoint);
}

// None of these presses finds a bound variable, and the final WritePending check covers them all.
TEST_F(MainWindow, UnboundPositionsIgnoreTheirControls)
{
    Poll();
    W->btnUpmousedown(W->btnUp, mbLeft, 0, 0, 0);
    W->btnLights0mousedown(W->btnLights2, mbLeft, 0, 0, 0);
    W->btnPowermousedown(W->btnPower, mbLeft, 0, 0, 0);
    W->btnMaxmousedown(W->btnMax, mbLeft, 0, 0, 0);
    // A sender that is no light button reaches no light.
    TTavixVar* Light = Bind(gvLight0, 0);
    // Light 0 is now bound, but the sender is btnPower, so the handler must not fall back to light
    // 0 for a sender it does not know.
    W->btnLights0mousedown(W->btnPower, mbLeft, 0, 0, 0);
    EXPECT_FALSE(Light->Changed);
    EXPECT_FALSE(W->WritePending);
}

// Clicks go through the window's hit testing, not straight to a handler. A point inside the
// button's rectangle but off its mask shape is no press.
TEST_F(MainWindow, APressCountsOnlyOnTheButtonsMask)
{
    Poll();
    TTavixVar* Light = Bind(gvLight0, 0);
    const TControl& B = *W->btnLights0;
    const TRect Shape = SkinCase("black").SmallMaskShape;

    // Inside the rectangle, beside the shape.
    Click(*W, B.Left() + Shape.Left - 2, B.Top() + Shape.Top - 2);
    EXPECT_FALSE(Light->Changed);
    const QPoint In = Centre(B);
    Click(*W, In.x(), In.y());
    EXPECT_EQ(Light->Value, TVariant(1));
    // The right and middle mouse buttons toggle too (1 to 0 to 1), so the press does not check
    // which mouse button was used.
    Click(*W, In.x(), In.y(), mbRight);
    EXPECT_EQ(Light->Value, TVariant(0));
    Click(*W, In.x(), In.y(), mbMiddle);
    EXPECT_EQ(Light->Value, TVariant(1));
}

TEST_F(MainWindow, HiddenAndDisabledButtonsTakeNoPress)
{
    Poll();
    TTavixVar* Light = Bind(gvLight3, 0);
    const QPoint At = Centre(*W->btnLights3);
    // With a light count of 2 the fourth light button is hidden, so a click at its centre reaches
    // nothing.
    W->SetLightCount(2);
    Click(*W, At.x(), At.y());
    EXPECT_FALSE(Light->Changed);

    W->SetLightCount(4);
    // Here the button is visible but disabled, which still blocks the press. The same point
    // toggles the light only once the button is enabled again.
    W->btnLights3->SetEnabled(false);
    Click(*W, At.x(), At.y());
    EXPECT_FALSE(Light->Changed);

    W->btnLights3->SetEnabled(true);
    Click(*W, At.x(), At.y());
    EXPECT_TRUE(Light->Changed);
}

// Where the two rectangles overlap, the down button's mask decides. One row above its shape
// nothing changes, one row inside steps 215 to 210, and the up button's centre steps back to 215.
TEST_F(MainWindow, WhereUpAndDownOverlapTheDownButtonDecides)
{
    Poll();
    TTavixVar* Set = Bind(gvSetpoint, 215);
    // The overlap's rows belong to both rectangles; the down button lies
    // above, and its shape begins some rows into it.
    const TSkinCase& S = SkinCase("black");
    ASSERT_TRUE(S.UpDownOverlap);
    const int X = Centre(*W->btnDown).x();
    const int DownShapeTop = W->btnDown->Top() + S.LargeMaskShape.Top;
    // This ensures the probe row lies inside the overlap, so an unchanged value is due to the down
    // button's mask and not to open space.
    ASSERT_GT(DownShapeTop - 1, S.UpDownOverlap->First);
    Click(*W, X, DownShapeTop - 1);
    EXPECT_FALSE(Set->Changed);
    Click(*W, X, DownShapeTop + 1);
    EXPECT_EQ(Set->Value, TVariant(210));
    Click(*W, X, Centre(*W->btnUp).y());
    EXPECT_EQ(Set->Value, TVariant(215));
}

// Keys reach the same actions as the buttons even after DisableButtons. Space toggles power from 1
// to 0, two up keys take 215 to 225, and one down key takes it to 220.
TEST_F(MainWindow, KeysActThroughTheHandlersEvenOnDisabledButtons)
{
    Poll();
    TTavixVar* Power = Bind(gvRoomEnable, 1);
    TTavixVar* Set = Bind(gvSetpoint, 215);
    W->DisableButtons();

    Key(*W, Qt::Key_Space);
    EXPECT_EQ(Power->Value, TVariant(0));
    Key(*W, Qt::Key_Up);
    Key(*W, Qt::Key_Up);
    EXPECT_EQ(Set->Value, TVariant(225));
    Key(*W, Qt::Key_Down);
    EXPECT_EQ(Set->Value, TVariant(220));

    // Other keys do nothing, and no key code is changed.
    for (uint16_t K : {VK_RETURN, VK_LEFT, VK_RIGHT, static_cast<uint16_t>('A')}) {
        uint16_t Code = K;
        W->FormKeyDown(W.get(), Code, 0);
        EXPECT_EQ(Code, K);
    }
    EXPECT_EQ(Power->Value, TVariant(0));
    EXPECT_EQ(Set->Value, TVariant(220));
}

// Each presence tick compares the cursor with the stored position. A difference sets the preset to
// byte 1, marks it changed and raises WritePending, and the new position is stored either way.
TEST_F(MainWindow, PresenceIsReportedOnlyWhenTheMouseMoved)
{
    Poll();
    TTavixVar* Preset = Bind(gvPresencePreset, TVariant(static_cast<uint8_t>(0)));
    const auto Tick = [&](QPoint At) {
        QCursor::setPos(At);
        Preset->Changed = false;
        W->WritePending = false;
        W->timPresenceTimer(W->timPresence.get());
        return Preset->Changed;
    };
    // The first tick compares with (0, 0).
    EXPECT_TRUE(Tick({300, 200}));
    EXPECT_EQ(Preset->Value, TVariant(static_cast<uint8_t>(1)));
    EXPECT_TRUE(W->WritePending);
    EXPECT_EQ(W->LastCursorX, 300);
    EXPECT_EQ(W->LastCursorY, 200);
    EXPECT_FALSE(Tick({300, 200}));
    EXPECT_FALSE(W->WritePending);
    EXPECT_TRUE(Tick({300, 201}));
    EXPECT_TRUE(Tick({299, 201}));
    // Moved away and back between two ticks counts as not moved.
    QCursor::setPos(10, 10);
    EXPECT_FALSE(Tick({299, 201}));

    // Before polling the position is kept, nothing else.
    W->State = csConnect;
    EXPECT_FALSE(Tick({50, 60}));
    EXPECT_EQ(W->LastCursorX, 50);
}

// Exit behaves in three ways. With the icon on and a tray running it hides, with the icon on and
// no tray it minimises, and with the icon off it hides and fires OnClose.
TEST_F(MainWindow, ExitGoesToTheTrayToTheTaskbarWithoutATrayAndClosesWithoutTheIcon)
{
    TFakeNotifyArea Tray;
    int Closes = 0;
    W->OnClose = [&](TObject*) { ++Closes; };
    ASSERT_TRUE(W->TrayIconOn);
    W->acExitExecute(W->btnExit);
    EXPECT_FALSE(W->Visible());
    EXPECT_EQ(Closes, 0);

    // WM_SHOWMAINFORM brings the window back both from hidden and from minimised.
    TMessage Show{WM_SHOWMAINFORM};
    W->WndProc(Show);
    EXPECT_TRUE(W->Visible());

    // With no tray running the icon could never bring a hidden window back:
    // the taskbar keeps it instead, and the program goes on.
    Tray.Running = false;
    const QPoint At = Centre(*W->btnExit);
    Click(*W, At.x(), At.y());
    EXPECT_TRUE(W->Visible());
    EXPECT_TRUE(W->Minimized());
    EXPECT_EQ(Closes, 0);
    W->WndProc(Show);
    EXPECT_FALSE(W->Minimized());

    W->TrayIconOn = false;
    Click(*W, At.x(), At.y());
    EXPECT_FALSE(W->Visible());
    EXPECT_EQ(Closes, 1);

    // A WM_TRAYICON message carrying no mouse code leaves the window hidden.
    TMessage Other{WM_TRAYICON};
    W->WndProc(Other);
    EXPECT_FALSE(W->Visible());
    // The menu's restore and close entries work with a null sender, and close counts as a second
    // OnClose.
    W->pmRestoreClick(nullptr);
    EXPECT_TRUE(W->Visible());
    W->pmCloseClick(nullptr);
    EXPECT_FALSE(W->Visible());
    EXPECT_EQ(Closes, 2);
}

// Takes the addresses that the window asks the desktop to open, so that no
// browser starts.
class TUrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Holds every address handed over, in order of arrival.
    std::vector<QUrl> Urls;
public slots:
    // Qt calls this slot by the name given to setUrlHandler; Q_OBJECT and the moc include at the
    // end of the file make it callable that way.
    void Open(const QUrl& Url) { Urls.push_back(Url); }
};

TEST_F(MainWindow, TheLinkOpensTheHomePage)
{
    TUrlCatcher Catcher;
    // Both schemes are caught, so the test holds whichever one the home page uses. They are unset
    // right after so that later tests open nothing.
    QDesktopServices::setUrlHandler("http", &Catcher, "Open");
    QDesktopServices::setUrlHandler("https", &Catcher, "Open");
    const QPoint At = Centre(*W->lblLink);
    Click(*W, At.x(), At.y());
    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("https");
    ASSERT_EQ(Catcher.Urls.size(), 1u);
    EXPECT_EQ(Catcher.Urls[0].toString().toStdString(), HomePageAddress);
}

// In csPolling, the refresh enables all eight buttons unless power holds zero. When power is zero,
// only the power button stays on so the room can be switched back on; 0.5 is not zero and counts
// as on.
TEST_F(MainWindow, TheRefreshEnablesTheButtonsByTheRoomsPower)
{
    W->State = csPolling;
    const std::vector<const TvylPNGButton*> Eight = {W->btnUp,      W->btnDown,    W->btnMax,
                                                     W->btnPower,   W->btnLights0, W->btnLights1,
                                                     W->btnLights2, W->btnLights3};
    const auto Enabled = [&] {
        std::vector<bool> E;
        for (const TvylPNGButton* B : Eight)
            E.push_back(B->Enabled());
        return E;
    };
    // Unbound power counts as on.
    W->UpdateDisplay();
    EXPECT_EQ(Enabled(), std::vector<bool>(8, true));

    TTavixVar* Power = Bind(gvRoomEnable, 0);
    W->UpdateDisplay();
    EXPECT_EQ(Enabled(),
              (std::vector<bool>{false, false, false, true, false, false, false, false}));
    Power->Value = TVariant(0.5);
    W->UpdateDisplay();
    EXPECT_EQ(Enabled(), std::vector<bool>(8, true));
}

// Setpoint and light 2 are bound with empty values. After EnableLinkedButtons only their buttons
// stay on, and up and down share the setpoint.
TEST_F(MainWindow, LinkedButtonsFollowWhatIsBound)
{
    Bind(gvSetpoint, TVariant());
    Bind(gvLight2, TVariant());
    W->EnableButtons();
    W->EnableLinkedButtons();
    EXPECT_TRUE(W->btnUp->Enabled());
    EXPECT_TRUE(W->btnDown->Enabled());
    EXPECT_TRUE(W->btnLights2->Enabled());
    for (const TvylPNGButton* B :
         {W->btnMax, W->btnPower, W->btnLights0, W->btnLights1, W->btnLights3})
        EXPECT_FALSE(B->Enabled()) << B->Name();
}

TEST_F(MainWindow, EachLinkedButtonFollowsItsOwnVariable)
{
    // One variable bound at a time: only its own button comes on, so a button
    // wired to another one's variable shows.
    const struct
    {
        int Position;
        std::vector<TvylPNGButton*> Buttons;
    } Cases[] = {
        {gvSetpoint, {W->btnUp, W->btnDown}}, {gvFanMax, {W->btnMax}},
        {gvRoomEnable, {W->btnPower}},        {gvLight0, {W->btnLights0}},
        {gvLight1, {W->btnLights1}},          {gvLight2, {W->btnLights2}},
        {gvLight3, {W->btnLights3}},
    };
    const std::vector<TvylPNGButton*> All = {W->btnUp,      W->btnDown,    W->btnMax,
                                             W->btnPower,   W->btnLights0, W->btnLights1,
                                             W->btnLights2, W->btnLights3};
    for (const auto& C : Cases) {
        SCOPED_TRACE(W->GadgetVars->Items(C.Position)->Name);
        // Unbinding first leaves exactly one variable bound for each case.
        W->GadgetVars->UnbindAll();
        Bind(C.Position, 1);
        W->EnableButtons();
        W->EnableLinkedButtons();
        for (const TvylPNGButton* B : All) {
            const bool Own = std::find(C.Buttons.begin(), C.Buttons.end(), B) != C.Buttons.end();
            EXPECT_EQ(B->Enabled(), Own) << B->Name();
        }
    }
}

// WriteOptions writes only what differs from the bound values. Presence (15) and limit (3) match,
// so they are left alone. Fan time is written as 600 to 900, and bio offset on is written as Int8
// 1 against a byte 0.
TEST_F(MainWindow, OptionsGoToTheControllerWhereTheyDifferAndComeBackFromIt)
{
    TTavixVar* Presence = Bind(gvPresenceTime, 15);
    TTavixVar* FanTime = Bind(gvFanMaxTime, 600);
    TTavixVar* Limit = Bind(gvFanLimit, 3);
    TTavixVar* Bio = Bind(gvBioEnable, TVariant(static_cast<uint8_t>(0)));
    W->State = csOptions;
    W->MaxFanTime = 900;
    EXPECT_TRUE(W->WriteOptions());
    EXPECT_FALSE(Presence->Changed);
    EXPECT_FALSE(Limit->Changed);
    EXPECT_TRUE(FanTime->Changed);
    EXPECT_EQ(FanTime->Value, TVariant(900));
    EXPECT_TRUE(Bio->Changed);
    EXPECT_EQ(Bio->Value.Type(), TVarType::Int8);
    EXPECT_EQ(Bio->Value, TVariant(static_cast<int8_t>(1)));

    // In csOptions the refresh keeps the dialog's values; afterwards the
    // controller's values win.
    Presence->Value = TVariant(120);
    W->UpdateDisplay();
    EXPECT_EQ(W->PresenceTime, 15);
    W->State = csPolling;
    Bio->Value = TVariant(static_cast<uint8_t>(0));
    // 2.0 is a whole number held in a double, so it is taken as limit 2.
    Limit->Value = TVariant(2.0);
    W->UpdateDisplay();
    EXPECT_EQ(W->PresenceTime, 120);
    EXPECT_EQ(W->MaxFanTime, 900);
    EXPECT_EQ(W->FanSpeedLimit, 2);
    EXPECT_FALSE(W->BioOffsetEnable);
}

// NaN and 1e12 give no whole 32-bit number, so those options keep their defaults of 15 and 3. The
// valid 300 is still taken, and the refresh goes on to the button step.
TEST_F(MainWindow, AnOptionWithoutAWholeNumberKeepsItsValueAndTheRefreshGoesOn)
{
    Bind(gvPresenceTime, TVariant(std::nan("")));
    Bind(gvFanLimit, TVariant(1e12));
    Bind(gvFanMaxTime, 300);
    Bind(gvRoomEnable, 0);
    W->State = csPolling;
    W->EnableButtons();
    ASSERT_NO_THROW(W->UpdateDisplay());
    EXPECT_EQ(W->PresenceTime, 15);
    EXPECT_EQ(W->FanSpeedLimit, 3);
    EXPECT_EQ(W->MaxFanTime, 300);
    // The refresh reached its button step: the room is off.
    EXPECT_FALSE(W->btnUp->Enabled());
    EXPECT_TRUE(W->btnPower->Enabled());
}

} // namespace

#include "fMainBlackTest.moc"
