// The compact window without a controller: what its buttons, keys, presence
// timer and option routines do with the compact table's positions once these
// are bound.

#include "SmallFixture.h"

#include <QCursor>

#include <functional>
#include <string>

namespace {

// One step is 5 (215 to 220, then two downs to 210), so each step is 5 in the entry's units. The
// three direct mousedown calls add up from 215 to 230 and leave WritePending set: presses pile up
// in the entry instead of waiting for a write each.
TEST_F(SmallWindow, SetPointStepsByHalfADegreeAndPressesAccumulate)
{
    Poll();
    TTavixVar* Set = Bind(gsSetpoint, 215);
    Key(*W, Qt::Key_Up);
    EXPECT_EQ(Set->Value, TVariant(static_cast<int32_t>(220)));
    Key(*W, Qt::Key_Down);
    Key(*W, Qt::Key_Down);
    EXPECT_EQ(Set->Value, TVariant(static_cast<int32_t>(210)));

    // Reset straight on the entry, so the button presses start from 215 whatever the keys left
    // behind.
    Set->Value = TVariant(static_cast<int32_t>(215));
    for (int I = 0; I < 3; ++I)
        W->btnUpmousedown(W->btnUp, mbLeft, 0, 0, 0);
    EXPECT_EQ(Set->Value, TVariant(static_cast<int32_t>(230)));
    EXPECT_TRUE(W->WritePending);
}

TEST_F(SmallWindow, ASetPointStepStopsAtTheEndOfItsType)
{
    ExpectSetpointStepsStopAtTheirTypesEnds(*W, gsSetpoint);
}

// Each press flips only its own position: a nonzero value (2 or 1) becomes 0 and 0 becomes 1. The
// power button and the space key both act on gsRoomEnable.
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
    // All 18 positions are bound with 0, so a press that reaches any other position shows up as a
    // Changed flag on that entry.
    for (int P = 0; P < 18; ++P)
        Vars[P] = Bind(P, 0);
    for (const TSwitch& S : Switches) {
        for (const auto& [Before, After] : {std::pair{2, 0}, std::pair{0, 1}, std::pair{1, 0}}) {
            SCOPED_TRACE(std::string(S.Name) + " from " + std::to_string(Before));
            // Clearing every Value and Changed before each press means the check below sees only
            // what this one press did.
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
    // Row 96 lies in both rectangles but above the down shape's first row. The down button still
    // decides there and ignores the press, so the up button never gets it either.
    EXPECT_FALSE(Set->Changed);
    Click(*W, 288, 102);
    // Row 102 is inside the down shape: one step down, 215 to 210.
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
    // Sent as if from btnLights2, and before any Bind: with nothing bound, none of these calls
    // sets a write pending.
    W->btnLights0mousedown(W->btnLights2, mbLeft, 0, 0, 0);
    W->btnMaxmousedown(W->btnMax, mbLeft, 0, 0, 0);
    EXPECT_FALSE(W->WritePending);

    TTavixVar* Light = Bind(gsLight0, 0);
    // The entry is bound now, but in csRunning the light press still changes nothing and writes
    // nothing.
    W->State = csRunning;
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
    // The tick after the cursor moved writes 1 to the preset. The entry was bound as uint8 and
    // comes back as int32.
    W->timPresenceTimer(W->timPresence.get());
    EXPECT_EQ(Preset->Value, TVariant(static_cast<int32_t>(1)));
    EXPECT_TRUE(Preset->Changed);
    // Only the preset entry is touched. The room temperature, which sits at the other window's
    // presence position, stays unchanged.
    EXPECT_FALSE(Temperature->Changed);

    Preset->Value = TVariant(static_cast<uint8_t>(0));
    Preset->Changed = false;
    // A second tick with the cursor where it was reports nothing.
    W->timPresenceTimer(W->timPresence.get());
    EXPECT_FALSE(Preset->Changed);
}

TEST_F(SmallWindow, OptionsGoToAndComeFromTheCompactEntries)
{
    TTavixVar* Presence = Bind(gsPresenceTime, 15);
    TTavixVar* FanTime = Bind(gsFanMaxTime, 600);
    TTavixVar* Limit = Bind(gsFanLimit, 3);
    TTavixVar* Bio = Bind(gsBioEnable, 1);
    W->State = csOptions;
    W->PresenceTime = 900;
    W->MaxFanTime = 600;
    W->FanSpeedLimit = 2;
    W->BioOffsetEnable = false;
    // In csOptions, WriteOptions copies each option that differs from its entry: 900, the limit 2,
    // and Bio false as 0. MaxFanTime 600 already equals its entry, so it is skipped.
    EXPECT_TRUE(W->WriteOptions());
    EXPECT_EQ(Presence->Value, TVariant(static_cast<int32_t>(900)));
    // Equal to the option: not written.
    EXPECT_FALSE(FanTime->Changed);
    EXPECT_EQ(Limit->Value, TVariant(static_cast<int32_t>(2)));
    EXPECT_EQ(Bio->Value, TVariant(static_cast<int32_t>(0)));
    EXPECT_TRUE(W->WritePending);

    // In csOptions the refresh leaves the dialog's values alone; later the
    // controller's values win.
    Presence->Value = TVariant(static_cast<int32_t>(30));
    Bio->Value = TVariant(static_cast<int32_t>(1));
    W->UpdateDisplay();
    EXPECT_EQ(W->PresenceTime, 900);
    W->State = csPolling;
    W->UpdateDisplay();
    // Back in csPolling, the refresh takes 30 from the entry and turns Bio 1 into true. The limit
    // stays 2 because its entry already holds 2.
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
        // Unbinding everything between cases leaves only this case's entry bound. So every button
        // whose entry is unbound must come out disabled after both enable passes.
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
