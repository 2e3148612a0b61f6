// The compact window without a controller: its layout, its table and its
// creation.

#include "SkinCase.h"
#include "SmallFixture.h"

#include <string>

namespace {

TEST_F(SmallWindow, ComponentsStandWhereTheCompactLayoutPutsThem)
{
    const TSkinCase& S = SkinCase("compact");
    ExpectTheSkinsHead(*W, S);
    ExpectTheSkinsStack(*W, S);
    // A font height of -15 sets the character height rather than the cell height, and the label
    // takes the room number from the fixture.
    EXPECT_EQ(W->lblUser->Font().Height(), -15);
    EXPECT_EQ(W->lblUser->Font().Style(), fsBold);
    EXPECT_EQ(W->lblUser->Caption(), "Room 12");
    // Right after creation, only the startup timer runs and the presence timer waits.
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
        // Entries marked room carry the fixture's room index. The outdoor temperature and the hvac
        // mode carry -1. No entry is bound yet.
        EXPECT_EQ(G->Index, Table[P].Room ? Room : -1);
        EXPECT_EQ(G->BoundVar, nullptr);
    }
    // Items past the last position returns null instead of failing.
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
        // The background picture matches the skin shifted by (64, 53), checked at two corners and
        // the middle.
        EXPECT_EQ(Skin.Pixels(64 + P.X, 53 + P.Y), Blind.Pixels(P.X, P.Y));
    }

    // Freeing the pictures sets their pointers back to null.
    W->FreePictures();
    for (const auto* P : {&W->picBlind, &W->picFanCool, &W->picNoVars, &W->picOff})
        EXPECT_EQ(*P, nullptr);
}

} // namespace
