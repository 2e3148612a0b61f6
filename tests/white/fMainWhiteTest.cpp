// The white window: the black window's routines in the white layout, placed
// as designed on a first start, with its presence timer running from
// creation.

#include "PanelFixture.h"
#include "SkinCase.h"

#include "panel/fMainWhite.h"

#include <QCursor>

#include <cstdio>
#include <string>

namespace {

// Each test writes the registry it needs and then makes its window.
class WhiteWindow : public TWindowTest<TfmMainWhite>
{
protected:
    void SetUp() override {}
};

TEST_F(WhiteWindow, ComponentsStandWhereTheWhiteLayoutPutsThem)
{
    Registry.Write(ProvisionedValues(1));
    W = Create();
    const TSkinCase& S = SkinCase("white");
    ExpectTheSkinsHead(*W, S);
    ExpectTheSkinsStack(*W, S);
    EXPECT_EQ(W->lblUser->Caption(), "Room 12");
}

TEST_F(WhiteWindow, AFirstStartPlacesTheWindowAsDesignedAndAStoredPositionWins)
{
    Registry.Write(ProvisionedValues(1));
    W = Create();
    const TPoint Designed = *SkinCase("white").DesignedPlace;
    EXPECT_EQ(W->Left(), Designed.X);
    EXPECT_EQ(W->Top(), Designed.Y);
    W.reset();
    // Its shutdown stored where it stood; a later start keeps to that.
    char Stored[32];
    std::snprintf(Stored, sizeof Stored, "\"Left\"=dword:%08x", static_cast<unsigned>(Designed.X));
    EXPECT_NE(Registry.Read().find(Stored), std::string::npos) << Registry.Read();

    Registry.Write(ProvisionedValues(1) + "\"Left\"=dword:00000032\r\n\"Top\"=dword:00000028\r\n");
    W = Create();
    EXPECT_EQ(W->Left(), 50);
    EXPECT_EQ(W->Top(), 40);
}

TEST_F(WhiteWindow, ThePresenceTimerRunsFromCreationAndOnlyRecordsBeforePolling)
{
    Registry.Write(ProvisionedValues(1));
    W = Create();
    EXPECT_EQ(W->State, csCreated);
    EXPECT_TRUE(W->timPresence->Enabled());
    EXPECT_EQ(W->timPresence->Interval(), 10000u);
    EXPECT_TRUE(W->timStartup->Enabled());
    EXPECT_FALSE(W->timUpdate->Enabled());

    // A bound preset, as after a download: before polling a tick records
    // the mouse and writes nothing.
    TGadgetVar* G = W->GadgetVars->Items(gvPresencePreset);
    auto Var = std::make_unique<TTavixVar>(G->Name, 0x100, 1, 8, 0, scopeGlobal, typeBit, "",
                                           TVariant(static_cast<uint8_t>(0)));
    G->Bind(Var.get());
    QCursor::setPos(321, 123);
    W->timPresenceTimer(W->timPresence.get());
    EXPECT_EQ(W->LastCursorX, 321);
    EXPECT_EQ(W->LastCursorY, 123);
    EXPECT_FALSE(Var->Changed);
    EXPECT_FALSE(W->WritePending);

    // Polling compares with that record: an unmoved mouse is not reported.
    W->State = csPolling;
    W->timPresenceTimer(W->timPresence.get());
    EXPECT_FALSE(Var->Changed);
    QCursor::setPos(322, 123);
    W->timPresenceTimer(W->timPresence.get());
    EXPECT_TRUE(Var->Changed);
    G->Bind(nullptr);

    W->timStartupTimer(W->timStartup.get());
    EXPECT_TRUE(W->timPresence->Enabled());
}

} // namespace
