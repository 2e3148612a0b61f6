// The compact window without a controller: its layout, its table, its
// creation, and what its buttons, keys, presence timer and option routines
// do with the compact table's positions once these are bound.

#include "SmallFixture.h"

#include <QCursor>

#include <functional>
#include <string>

namespace {

TEST_F(SmallWindow, ComponentsStandWhereTheCompactLayoutPutsThem)
{
    EXPECT_EQ(W->Caption(), "Quillory Gadget Small");
    EXPECT_EQ(W->WindowClassName(), "TfmMainSmall");
    EXPECT_EQ(W->BorderStyle(), bsNone);
    EXPECT_EQ(W->Width(), 353);
    EXPECT_EQ(W->Height(), 334);

    struct TExpected
    {
        const char* Name;
        TRect Bounds;
        const char* Hint;
    };
    const TExpected Stack[] = {
        {"CoolForm1", Bounds(0, 0, 353, 334), ""},
        {"lblUser", Bounds(104, 24, 145, 21), ""},
        {"btnPower", Bounds(254, 223, 70, 50), "Power on/off"},
        {"btnMax", Bounds(254, 161, 70, 50), "Fan max on/off"},
        {"btnLights3", Bounds(20, 227, 43, 28), "Light on/off"},
        {"btnLights2", Bounds(20, 191, 43, 28), "Light on/off"},
        {"btnLights1", Bounds(20, 155, 43, 28), "Light on/off"},
        {"btnLights0", Bounds(20, 119, 43, 28), "Light on/off"},
        {"btnSetup", Bounds(20, 21, 43, 28), "Setup options"},
        {"btnExit", Bounds(266, 20, 43, 28), "Minimize to tray"},
        {"btnUp", Bounds(253, 55, 70, 50), "Increase setpoint by 0,5 degress"},
        {"btnDown", Bounds(253, 94, 70, 50), "Decrease setpoint by 0,5 degress"},
        {"lblLink", Bounds(104, 280, 105, 25), ""},
    };
    ASSERT_EQ(W->ControlCount(), static_cast<int>(std::size(Stack)));
    for (int I = 0; I < W->ControlCount(); ++I) {
        const TExpected& E = Stack[I];
        const TControl* C = W->Controls(I);
        SCOPED_TRACE(E.Name);
        EXPECT_EQ(C->Name(), E.Name);
        EXPECT_EQ(C->BoundsRect(), E.Bounds);
        EXPECT_EQ(C->Hint(), E.Hint);
    }
    EXPECT_EQ(W->lblUser->Font().Height(), -15);
    EXPECT_EQ(W->lblUser->Font().Style(), fsBold);
    EXPECT_EQ(W->lblUser->Caption(), "Room 12");
    EXPECT_FALSE(W->timPresence->Enabled());
    EXPECT_TRUE(W->timStartup->Enabled());
}

TEST_F(SmallWindow, TheTableHoldsTheEighteenCompactEntriesWithTheRoomIndex)
{
    struct TEntry
    {
        const char* Name;
        bool Room;
    };
    const TEntry Table[] = {
        {"outdoor_temperature", false},
        {"fc_valve", true},
        {"fc_speed", true},
        {"fc_max", true},
        {"fc_limit", true},
        {"hvac_mode", false},
        {"room_enable", true},
        {"room_light_0", true},
        {"room_light_1", true},
        {"room_light_2", true},
        {"room_light_3", true},
        {"room_temperature", true},
        {"room_setpoint", true},
        {"room_presence_preset", true},
        {"room_presence_timer.pt", true},
        {"fc_max_timer.pt", true},
        {"fc_max_timer.et", true},
        {"bio_enable", true},
    };
    ASSERT_EQ(W->GadgetVars->Count(), 18);
    for (int P = 0; P < 18; ++P) {
        SCOPED_TRACE("position " + std::to_string(P));
        const TGadgetVar* G = W->GadgetVars->Items(P);
        EXPECT_EQ(G->Name, Table[P].Name);
        EXPECT_EQ(G->Index, Table[P].Room ? Room : -1);
        EXPECT_EQ(G->BoundVar, nullptr);
    }
    EXPECT_EQ(W->GadgetVars->Items(18), nullptr);

    // Filled again, it holds the same entries once, not twice.
    W->RegisterGadgetVars();
    EXPECT_EQ(W->GadgetVars->Count(), 18);
}

TEST_F(SmallWindow, CreationLoadsTheCompactPicturesAndDrawsTheBackgroundAtItsPlace)
{
    for (const auto* P : {&W->picBlind, &W->picFanCool, &W->picFanHeat, &W->picFanOff,
                          &W->picFanMax, &W->picLight, &W->picValveOpen, &W->picValveClose,
                          &W->picMark, &W->picFill, &W->picLightOff, &W->picOff, &W->picNoVars})
        ASSERT_NE(*P, nullptr);
    // The compact display has neither of these.
    EXPECT_EQ(W->picPresence, nullptr);
    EXPECT_EQ(W->picBioOffset, nullptr);
    EXPECT_EQ(W->picBlind->Width(), 182);
    EXPECT_EQ(W->picBlind->Height(), 218);

    const TPicture& Skin = W->CoolForm1->Picture();
    const TPicture& Blind = *W->picBlind;
    for (const TPoint& P : {TPoint{0, 0}, TPoint{181, 217}, TPoint{90, 100}}) {
        SCOPED_TRACE(std::to_string(P.X) + ", " + std::to_string(P.Y));
        EXPECT_EQ(Skin.Pixels(64 + P.X, 53 + P.Y), Blind.Pixels(P.X, P.Y));
    }

    W->FreePictures();
    for (const auto* P : {&W->picBlind, &W->picFanCool, &W->picNoVars, &W->picOff})
        EXPECT_EQ(*P, nullptr);
}

TEST_F(SmallWindow, SetPointStepsByHalfADegreeAndPressesAccumulate)
{
    Poll();
    TTavixVar* Set = Bind(gsSetpoint, 215);
    Key(*W, Qt::Key_Up);
    EXPECT_EQ(Set->Value, TVariant(static_cast<int32_t>(220)));
    Key(*W, Qt::Key_Down);
    Key(*W, Qt::Key_Down);
    EXPECT_EQ(Set->Value, TVariant(static_cast<int32_t>(210)));

    Set->Value = TVariant(static_cast<int32_t>(215));
    for (int I = 0; I < 3; ++I)
        W->btnUpmousedown(W->btnUp, mbLeft, 0, 0, 0);
    EXPECT_EQ(Set->Value, TVariant(static_cast<int32_t>(230)));
    EXPECT_TRUE(W->WritePending);
}

TEST_F(SmallWindow, EachSwitchTogglesItsOwnCompactEntry)
{
    Poll();
    struct TSwitch
    {
        const char* Name;
        int Position;
        std::function<void()> Press;
    };
    const TSwitch Switches[] = {
        {"fan max button", gsFanMax, [&] { Click(*W, 289, 186); }},
        {"power button", gsRoomEnable, [&] { Click(*W, 289, 248); }},
        {"space key", gsRoomEnable, [&] { Key(*W, Qt::Key_Space); }},
        {"light 0", gsLight0, [&] { Click(*W, 41, 133); }},
        {"light 1", gsLight1, [&] { Click(*W, 41, 169); }},
        {"light 2", gsLight2, [&] { Click(*W, 41, 205); }},
        {"light 3", gsLight3, [&] { Click(*W, 41, 241); }},
    };
    // Every switch of the compact table, so that a press that reached the
    // black window's position would show as a change of the wrong entry.
    TTavixVar* Vars[18] = {};
    for (int P = 0; P < 18; ++P)
        Vars[P] = Bind(P, 0);
    for (const TSwitch& S : Switches) {
        for (const auto& [Before, After] : {std::pair{2, 0}, std::pair{0, 1}, std::pair{1, 0}}) {
            SCOPED_TRACE(std::string(S.Name) + " from " + std::to_string(Before));
            for (TTavixVar* V : Vars) {
                V->Value = TVariant(static_cast<int32_t>(0));
                V->Changed = false;
            }
            Vars[S.Position]->Value = TVariant(static_cast<int32_t>(Before));
            S.Press();
            for (int P = 0; P < 18; ++P)
                EXPECT_EQ(Vars[P]->Changed, P == S.Position) << "position " << P;
            EXPECT_EQ(Vars[S.Position]->Value, TVariant(static_cast<int32_t>(After)));
        }
    }
}

TEST_F(SmallWindow, WhereUpAndDownOverlapTheDownButtonDecides)
{
    Poll();
    TTavixVar* Set = Bind(gsSetpoint, 215);
    // Rows 94 to 104 belong to both rectangles; the down button lies above,
    // and its shape begins at its row 7, row 101 of the window.
    Click(*W, 288, 96);
    EXPECT_FALSE(Set->Changed);
    Click(*W, 288, 102);
    EXPECT_EQ(Set->Value, TVariant(static_cast<int32_t>(210)));
    // Above the overlap the up button takes the press.
    Click(*W, 288, 80);
    EXPECT_EQ(Set->Value, TVariant(static_cast<int32_t>(215)));
}

TEST_F(SmallWindow, UnboundEntriesAndOtherStatesChangeNothing)
{
    Poll();
    Key(*W, Qt::Key_Up);
    Key(*W, Qt::Key_Space);
    W->btnLights0mousedown(W->btnLights2, mbLeft, 0, 0, 0);
    W->btnMaxmousedown(W->btnMax, mbLeft, 0, 0, 0);
    EXPECT_FALSE(W->WritePending);

    TTavixVar* Light = Bind(gsLight0, 0);
    W->State = 8;
    W->btnLights0mousedown(W->btnLights0, mbLeft, 0, 0, 0);
    EXPECT_FALSE(Light->Changed);
    EXPECT_FALSE(W->WritePending);
}

TEST_F(SmallWindow, PresenceIsReportedToTheCompactEntryWhenTheMouseMoved)
{
    Poll();
    TTavixVar* Preset = Bind(gsPresencePreset, TVariant(static_cast<uint8_t>(0)));
    // The black window's presence position holds the room temperature here.
    TTavixVar* Temperature = Bind(gsRoomTemperature, 215);
    QCursor::setPos(120, 80);
    W->timPresenceTimer(W->timPresence.get());
    EXPECT_EQ(Preset->Value, TVariant(static_cast<int32_t>(1)));
    EXPECT_TRUE(Preset->Changed);
    EXPECT_FALSE(Temperature->Changed);

    Preset->Value = TVariant(static_cast<uint8_t>(0));
    Preset->Changed = false;
    W->timPresenceTimer(W->timPresence.get());
    EXPECT_FALSE(Preset->Changed);
}

TEST_F(SmallWindow, OptionsGoToAndComeFromTheCompactEntries)
{
    TTavixVar* Presence = Bind(gsPresenceTime, 15);
    TTavixVar* FanTime = Bind(gsFanMaxTime, 600);
    TTavixVar* Limit = Bind(gsFanLimit, 3);
    TTavixVar* Bio = Bind(gsBioEnable, 1);
    W->State = 9;
    W->PresenceTime = 900;
    W->MaxFanTime = 600;
    W->FanSpeedLimit = 2;
    W->BioOffsetEnable = false;
    EXPECT_TRUE(W->WriteOptions());
    EXPECT_EQ(Presence->Value, TVariant(static_cast<int32_t>(900)));
    // Equal to the option: not written.
    EXPECT_FALSE(FanTime->Changed);
    EXPECT_EQ(Limit->Value, TVariant(static_cast<int32_t>(2)));
    EXPECT_EQ(Bio->Value, TVariant(static_cast<int32_t>(0)));
    EXPECT_TRUE(W->WritePending);

    // In state 9 the refresh leaves the dialog's values alone; later the
    // controller's values win.
    Presence->Value = TVariant(static_cast<int32_t>(30));
    Bio->Value = TVariant(static_cast<int32_t>(1));
    W->UpdateDisplay();
    EXPECT_EQ(W->PresenceTime, 900);
    W->State = 10;
    W->UpdateDisplay();
    EXPECT_EQ(W->PresenceTime, 30);
    EXPECT_EQ(W->FanSpeedLimit, 2);
    EXPECT_TRUE(W->BioOffsetEnable);
}

TEST_F(SmallWindow, LinkedButtonsFollowTheBoundCompactEntries)
{
    struct TCase
    {
        const char* Name;
        int Position;
        std::vector<TvylPNGButton*> Buttons;
    };
    const TCase Cases[] = {
        {"set point", gsSetpoint, {W->btnUp, W->btnDown}},
        {"fan max", gsFanMax, {W->btnMax}},
        {"power", gsRoomEnable, {W->btnPower}},
        {"light 0", gsLight0, {W->btnLights0}},
        {"light 3", gsLight3, {W->btnLights3}},
    };
    const std::vector<TvylPNGButton*> All = {W->btnUp,      W->btnDown,    W->btnMax,
                                             W->btnPower,   W->btnLights0, W->btnLights1,
                                             W->btnLights2, W->btnLights3};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        W->GadgetVars->UnbindAll();
        Bind(C.Position, 0);
        W->EnableButtons();
        W->EnableLinkedButtons();
        for (TvylPNGButton* B : All) {
            const bool Linked = std::find(C.Buttons.begin(), C.Buttons.end(), B) != C.Buttons.end();
            EXPECT_EQ(B->Enabled(), Linked) << B->Name();
        }
    }
}

} // namespace
