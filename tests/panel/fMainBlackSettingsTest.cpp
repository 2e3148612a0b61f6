// The settings store of the main window: the registry key that the three
// programs share, read at creation and at every start of the connection walk,
// and the panel's own values written at shutdown.

#include "ChildTest.h"
#include "Contains.h"
#include "PanelFixture.h"

#include "link/uKelnet.h"
#include "platform/core/Registry.h"
#include "platform/widgets/Desktop.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QScreen>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Each test gets its own TTestRegistry: the tests fill its settings file before a window is made
// and read the file back after the window is gone.
class SettingsStore : public ::testing::Test
{
protected:
    // Each test starts without a settings key unless it writes one, which the test with no key
    // relies on.
    TTestRegistry Registry;
};

TEST_F(SettingsStore, ValuesReachTheWindowAndItsOwnComeBackAtShutdown)
{
    // ProvisionedValues(3) gives the provisioned values with room index 3. The panel's own values
    // follow, with Left 0x64 and Top 0x32 standing for the 100 and 50 checked below.
    Registry.Write(ProvisionedValues(3) + "\"TavixStaticIP\"=\"127.0.0.1:9000\"\r\n"
                                          "\"EthernetAdapterID\"=\"lo\"\r\n"
                                          "\"AlwaysOnTop\"=dword:00000000\r\n"
                                          "\"LCDColor\"=dword:00000002\r\n"
                                          "\"Left\"=dword:00000064\r\n"
                                          "\"Top\"=dword:00000032\r\n");
    {
        // The window lives only in this block. Its destruction is the shutdown whose save the
        // registry reads below check.
        auto W = TfmMainBlack::New();
        EXPECT_EQ(W->UserName, "Room 12");
        EXPECT_EQ(W->lblUser->Caption(), "Room 12");
        EXPECT_EQ(W->RoomIndex, 3);
        EXPECT_EQ(W->Nad, 2);
        EXPECT_EQ(W->Communicator->PasswordSum, CalcTextChecksum("secret", 6, 0));
        EXPECT_EQ(W->LightCount, 4);
        EXPECT_EQ(W->Communicator->TargetIP, "127.0.0.1");
        EXPECT_EQ(W->Communicator->Port, 9000);
        // A static address restarts the walk, also while the window is made.
        EXPECT_EQ(W->State, csRestart);
        // EthernetAdapterID, AlwaysOnTop, LCDColor, Left and Top are the panel's own values, the
        // ones its shutdown writes back.
        EXPECT_EQ(W->EthernetAdapterID, "lo");
        EXPECT_FALSE(W->AlwaysOnTop);
        EXPECT_EQ(W->LCDColor, 2);
        EXPECT_EQ(W->Left(), 100);
        EXPECT_EQ(W->Top(), 50);
        // The table was filled after the settings: its room entries use room 3.
        ASSERT_EQ(W->GadgetVars->Count(), 27);
        EXPECT_EQ(W->GadgetVars->Items(26)->Name, "room_setpoint");
        EXPECT_EQ(W->GadgetVars->Items(26)->Index, 3);
        EXPECT_EQ(W->GadgetVars->Items(0)->Index, -1);

        // These are changed after the read, so the shutdown must write these values and not the
        // ones read at creation.
        W->SetAlwaysOnTop(true);
        W->LCDColor = 4;
        W->SetLeft(120);
        W->SetTop(80);
    }
    TRegistry Reg;
    ASSERT_TRUE(Reg.OpenKey(SettingsKey, false)) << Reg.LastError();
    EXPECT_EQ(Reg.ReadString("EthernetAdapterID"), "lo");
    // AlwaysOnTop true is written as the dword 1.
    EXPECT_EQ(Reg.ReadInteger("AlwaysOnTop"), 1);
    EXPECT_EQ(Reg.ReadInteger("LCDColor"), 4);
    EXPECT_EQ(Reg.ReadInteger("Left"), 120);
    EXPECT_EQ(Reg.ReadInteger("Top"), 80);
    // The provisioned values are the provisioner's: never written.
    EXPECT_EQ(Reg.ReadString("UserName"), "Room 12");
    EXPECT_EQ(Reg.ReadString("Password"), "secret");
    EXPECT_EQ(Reg.ReadString("TavixStaticIP"), "127.0.0.1:9000");
}

TEST_F(SettingsStore, NoKeyFailsTheReadAndTheFirstSaveCreatesIt)
{
    testing::internal::CaptureStderr();
    {
        auto W = TfmMainBlack::New();
        // With nothing written the key is absent. The read fails, the fields keep their starting
        // values (Nad -1, LightCount 4) and the state stays csCreated.
        EXPECT_FALSE(W->ReadSystemSettings());
        EXPECT_EQ(W->UserName, "");
        EXPECT_EQ(W->Nad, -1);
        EXPECT_EQ(W->LightCount, 4);
        EXPECT_EQ(W->State, csCreated);
    }
    // A panel that is not set up yet is nothing to complain about.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    TRegistry Reg;
    ASSERT_TRUE(Reg.OpenKey(SettingsKey, false)) << Reg.LastError();
    // No adapter was ever bound: its name is the empty text.
    EXPECT_EQ(Reg.ReadString("EthernetAdapterID"), "");
    EXPECT_EQ(Reg.ReadInteger("AlwaysOnTop"), 0);
    EXPECT_EQ(Reg.ReadInteger("LCDColor"), 0);
    // Left and Top depend on where the window was placed on this screen, so only their presence is
    // checked.
    EXPECT_TRUE(Reg.ValueExists("Left"));
    EXPECT_TRUE(Reg.ValueExists("Top"));
    // The save creates the key with the panel's own values alone and invents no provisioned ones.
    EXPECT_FALSE(Reg.ValueExists("UserName"));
    EXPECT_FALSE(Reg.ValueExists("Password"));
}

TEST_F(SettingsStore, EachMissingRequiredValueFailsTheReadAfterTheOthersApply)
{
    // Each round leaves out one required value and provisions the other four with values unlike
    // the defaults: RoomIndex 5, TavixNad 7 and LightCount 1.
    const std::vector<std::string> Required = {"UserName", "RoomIndex", "TavixNad", "Password",
                                               "LightCount"};
    for (const std::string& Missing : Required) {
        SCOPED_TRACE(Missing);
        std::string Values;
        if (Missing != "UserName")
            Values += "\"UserName\"=\"Room 12\"\r\n";
        if (Missing != "RoomIndex")
            Values += "\"RoomIndex\"=dword:00000005\r\n";
        if (Missing != "TavixNad")
            Values += "\"TavixNad\"=dword:00000007\r\n";
        if (Missing != "Password")
            Values += "\"Password\"=\"secret\"\r\n";
        if (Missing != "LightCount")
            Values += "\"LightCount\"=dword:00000001\r\n";
        // Each round's file must hold only this round's values, or the left-out one would still be
        // read from the round before.
        Registry.Write(Values);

        auto W = TfmMainBlack::New();
        EXPECT_FALSE(W->ReadSystemSettings());
        // The left-out value keeps the window's starting value: an empty name, room 0, Nad -1,
        // checksum 0 or four lights.
        EXPECT_EQ(W->UserName, Missing == "UserName" ? "" : "Room 12");
        EXPECT_EQ(W->RoomIndex, Missing == "RoomIndex" ? 0 : 5);
        EXPECT_EQ(W->Nad, Missing == "TavixNad" ? -1 : 7);
        EXPECT_EQ(W->Communicator->PasswordSum,
                  Missing == "Password" ? 0 : CalcTextChecksum("secret", 6, 0));
        EXPECT_EQ(W->LightCount, Missing == "LightCount" ? 4 : 1);
    }
}

TEST_F(SettingsStore, EmptyPasswordGivesNoChecksum)
{
    Registry.Write(ProvisionedValues());
    auto W = TfmMainBlack::New();
    // The first window's provisioned password gives a nonzero checksum, so the zero below can only
    // come from the reread.
    ASSERT_NE(W->Communicator->PasswordSum, 0);
    Registry.Write("\"UserName\"=\"Room 12\"\r\n\"RoomIndex\"=dword:00000001\r\n"
                   "\"TavixNad\"=dword:00000002\r\n\"Password\"=\"\"\r\n"
                   "\"LightCount\"=dword:00000004\r\n");
    // An empty password is present, not missing. The read succeeds and sets the checksum to 0.
    EXPECT_TRUE(W->ReadSystemSettings());
    EXPECT_EQ(W->Communicator->PasswordSum, 0);
}

TEST_F(SettingsStore, AlwaysOnTopOtherThanZeroReadsTrueAndIsWrittenAsOne)
{
    Registry.Write(ProvisionedValues() + "\"AlwaysOnTop\"=dword:00000005\r\n");
    {
        auto W = TfmMainBlack::New();
        // Any nonzero dword, here 5, reads as true and also keeps the window on top. The save
        // writes it back as 1.
        EXPECT_TRUE(W->AlwaysOnTop);
        EXPECT_TRUE(W->StayOnTop());
    }
    EXPECT_TRUE(Contains(Registry.Read(), "\"AlwaysOnTop\"=dword:00000001"));
}

// "Left" and "Top" as the settings file holds them.
std::string StoredPlaceValues(int Left, int Top)
{
    // 96 bytes is ample, because the two lines take 45 characters with their 8 hex digits each.
    // The cast to unsigned lets a negative place be stored, -1 becoming ffffffff, as the left and
    // top cases need.
    char Text[96];
    std::snprintf(Text, sizeof Text, "\"Left\"=dword:%08x\r\n\"Top\"=dword:%08x\r\n",
                  static_cast<unsigned>(Left), static_cast<unsigned>(Top));
    return Text;
}

// A stored place is kept while a grip's worth of the skin lies on the
// screen, the skin being the window's region and not the margin around it:
// at each edge of the screen, a strip of skin just wide enough is kept and
// one a pixel narrower is not, wherever the skin lies inside the window.
TEST_F(SettingsStore, AStoredPlaceIsKeptByHowMuchOfTheSkinItLeavesOnTheScreen)
{
    Registry.Write(ProvisionedValues());
    const auto First = TfmMainBlack::New();
    const TPoint Placed{First->Left(), First->Top()};
    // The skin's bounds inside the window.
    TRect Skin = First->WindowRegion().at(0);
    for (const TRect& R : First->WindowRegion())
        Skin = Rect(std::min(Skin.Left, R.Left), std::min(Skin.Top, R.Top),
                    std::max(Skin.Right, R.Right), std::max(Skin.Bottom, R.Bottom));
    // Without a margin the skin's bounds would equal the window's, and a rule applied to the
    // window rather than to the skin would pass unnoticed.
    ASSERT_GT(Skin.Left, 0) << "the skin has a margin to tell it from the window";
    ASSERT_GT(Skin.Top, 0);
    const QRect Screen = QGuiApplication::primaryScreen()->geometry();
    const int Middle = 40;
    struct TStoredPlaceCase
    {
        const char* Edge;
        int Left, Top;
        bool Kept;
    };
    // Each End is the window coordinate at which the skin just leaves the screen on that side. For
    // example, a screen ending at column 1919 and a skin starting 10 pixels in give RightEnd 1910.
    // With a grip of 20, Left 1890 puts skin columns 1900 to 1919 on screen, and Left 1891 only
    // 19.
    const int Grip = ReachableSize;
    const int RightEnd = Screen.right() + 1 - Skin.Left;
    const int BottomEnd = Screen.bottom() + 1 - Skin.Top;
    const int LeftEnd = Screen.left() - Skin.Right;
    const int TopEnd = Screen.top() - Skin.Bottom;
    // Each edge has a kept case with exactly Grip pixels of skin on screen and a rejected case one
    // pixel further out.
    const TStoredPlaceCase Cases[] = {
        {"right", RightEnd - Grip, Middle, true},   {"right", RightEnd - Grip + 1, Middle, false},
        {"bottom", Middle, BottomEnd - Grip, true}, {"bottom", Middle, BottomEnd - Grip + 1, false},
        {"left", LeftEnd + Grip, Middle, true},     {"left", LeftEnd + Grip - 1, Middle, false},
        {"top", Middle, TopEnd + Grip, true},       {"top", Middle, TopEnd + Grip - 1, false},
    };
    for (const TStoredPlaceCase& C : Cases) {
        SCOPED_TRACE(std::string(C.Edge) + " " + std::to_string(C.Left) + ", " +
                     std::to_string(C.Top));
        Registry.Write(ProvisionedValues() + StoredPlaceValues(C.Left, C.Top));
        const auto W = TfmMainBlack::New();
        // A rejected place falls back to the place the first window got when it had no stored
        // place.
        const TPoint Expected = C.Kept ? TPoint{C.Left, C.Top} : Placed;
        EXPECT_EQ(W->Left(), Expected.X);
        EXPECT_EQ(W->Top(), Expected.Y);
    }
}

TEST_F(SettingsStore, LightCountShowsThatManyLightButtons)
{
    struct TCase
    {
        int Count;
        std::array<bool, 4> Visible;
    };
    // Counts of 0 and -1 show no light and 7 shows all four, while LightCount itself keeps the
    // stored count.
    const TCase Cases[] = {
        {2, {true, true, false, false}},    {0, {false, false, false, false}},
        {-1, {false, false, false, false}}, {1, {true, false, false, false}},
        {7, {true, true, true, true}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Count);
        char Line[64];
        // Formatting the unsigned cast with %08x writes -1 as ffffffff, the dword form of a
        // negative count.
        std::snprintf(Line, sizeof Line, "\"LightCount\"=dword:%08x\r\n",
                      static_cast<unsigned>(C.Count));
        Registry.Write("\"UserName\"=\"u\"\r\n\"RoomIndex\"=dword:00000000\r\n"
                       "\"TavixNad\"=dword:00000002\r\n\"Password\"=\"p\"\r\n" +
                       std::string(Line));
        auto W = TfmMainBlack::New();
        EXPECT_EQ(W->LightCount, C.Count);
        const TvylPNGButton* Lights[] = {W->btnLights0, W->btnLights1, W->btnLights2,
                                         W->btnLights3};
        for (int N = 0; N < 4; ++N)
            EXPECT_EQ(Lights[N]->Visible(), C.Visible[static_cast<size_t>(N)]) << "light " << N;
    }
}

TEST_F(SettingsStore, LightCountActsOnlyOnAChange)
{
    Registry.Write(ProvisionedValues());
    auto W = TfmMainBlack::New();
    // 4 is the count the window starts with, so nothing is touched, not even a
    // button hidden in the meantime.
    W->btnLights3->SetVisible(false);
    W->SetLightCount(4);
    EXPECT_FALSE(W->btnLights3->Visible());
    // A change to 3 and back to 4 does act, and shows the hidden button again.
    W->SetLightCount(3);
    W->SetLightCount(4);
    EXPECT_TRUE(W->btnLights3->Visible());
}

TEST_F(SettingsStore, TheBoundAdapterIsStoredWhenNoneWasConfigured)
{
    Registry.Write(ProvisionedValues());
    {
        auto W = TfmMainBlack::New();
        EXPECT_EQ(W->EthernetAdapterID, "");
        // What the walk's network step does: the communicator binds an adapter.
        ASSERT_TRUE(W->Communicator->Open("lo"));
    }
    // Opening an adapter while none was configured records it, and the shutdown writes it for the
    // next window to read.
    EXPECT_TRUE(Contains(Registry.Read(), "\"EthernetAdapterID\"=\"lo\""));

    auto Again = TfmMainBlack::New();
    EXPECT_EQ(Again->EthernetAdapterID, "lo");
}

TEST_F(SettingsStore, AnAdapterChangeRestartsTheWalkOnlyPastItsFirstStep)
{
    Registry.Write(ProvisionedValues());
    auto W = TfmMainBlack::New();
    struct TCase
    {
        uint8_t Before;
        std::string Id;
        uint8_t After;
    };
    // W is reused across the cases. The fifth case repeats the fourth's "eth6", which is no change
    // and leaves state 10, while "ETH6" counts as a change, so letter case matters. State 0 never
    // moves, and state 1, the restart, stays where it is.
    const TCase Cases[] = {
        {0, "eth9", 0},  {1, "eth8", 1},   {2, "eth7", 1},
        {10, "eth6", 1}, {10, "eth6", 10}, {10, "ETH6", 1},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Id + " in state " + std::to_string(C.Before));
        W->State = C.Before;
        W->SetEthernetAdapterID(C.Id);
        EXPECT_EQ(W->EthernetAdapterID, C.Id);
        EXPECT_EQ(W->State, C.After);
    }
}

TEST_F(SettingsStore, AValueOfAnotherTypeCountsAsMissingAndIsReportedOnceWithoutItsContent)
{
    // Two required values carry the wrong type, and Left is a text where a dword belongs.
    // TavixNad, Password and LightCount are of the right type.
    Registry.Write("\"UserName\"=dword:00bc614e\r\n"
                   "\"RoomIndex\"=\"Kitchen-Secret-Word\"\r\n"
                   "\"TavixNad\"=dword:00000002\r\n"
                   "\"Password\"=\"secret\"\r\n"
                   "\"LightCount\"=dword:00000002\r\n"
                   "\"Left\"=\"far-left\"\r\n");
    testing::internal::CaptureStderr();
    auto W = TfmMainBlack::New();
    // Together with the read at creation, these make three reads of the same file, yet each bad
    // value must appear only once in the report.
    EXPECT_FALSE(W->ReadSystemSettings());
    EXPECT_FALSE(W->ReadSystemSettings());
    const std::string Err = testing::internal::GetCapturedStderr();

    // What could be read was applied.
    EXPECT_EQ(W->Nad, 2);
    EXPECT_EQ(W->LightCount, 2);
    EXPECT_EQ(W->UserName, "");
    EXPECT_EQ(W->RoomIndex, 0);

    EXPECT_TRUE(Contains(Err, "\"UserName\"")) << Err;
    EXPECT_TRUE(Contains(Err, "\"RoomIndex\"")) << Err;
    EXPECT_TRUE(Contains(Err, "\"Left\"")) << Err;
    // Three reads saw the two values; each is told once.
    const auto Count = [&](const std::string& Part) {
        size_t N = 0;
        for (size_t At = Err.find(Part); At != std::string::npos; At = Err.find(Part, At + 1))
            ++N;
        return N;
    };
    EXPECT_EQ(Count("\"RoomIndex\""), 1u) << Err;
    // The report names the settings but carries none of their contents, nor the password.
    for (const char* Content :
         {"Kitchen-Secret-Word", "12345678", "00bc614e", "far-left", "secret"})
        EXPECT_FALSE(Contains(Err, Content)) << Content << " in: " << Err;
}

// The static address is optional, but one that was provisioned and cannot be
// read must not leave the panel to take any controller that answers a
// broadcast.
TEST_F(SettingsStore, AStaticAddressOfAnotherTypeFailsTheRead)
{
    struct TCase
    {
        const char* Name;
        std::string Line;
        bool Answer;
        uint8_t State;
    };
    // A missing static address is no failure and leaves the state at 0. A text address succeeds
    // and restarts the walk to state 1. A dword address fails the read and expects state 0.
    const TCase Cases[] = {
        {"missing", "", true, 0},
        {"a text", "\"TavixStaticIP\"=\"127.0.0.1:9000\"\r\n", true, 1},
        {"a number", "\"TavixStaticIP\"=dword:7f000001\r\n", false, 0},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Registry.Write(ProvisionedValues());
        auto W = TfmMainBlack::New();
        // The file is rewritten after the window was made and the state is reset, so the state
        // checked comes from this one read alone.
        Registry.Write(ProvisionedValues() + C.Line);
        W->State = csCreated;
        testing::internal::CaptureStderr();
        EXPECT_EQ(W->ReadSystemSettings(), C.Answer);
        const std::string Err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(W->State, C.State);
        EXPECT_EQ(Contains(Err, "\"TavixStaticIP\""), !C.Answer) << Err;
        EXPECT_FALSE(Contains(Err, "7f000001")) << Err;
    }
}

// How often Part stands in Text.
size_t Occurrences(const std::string& Text, const std::string& Part)
{
    size_t N = 0;
    for (size_t At = Text.find(Part); At != std::string::npos; At = Text.find(Part, At + 1))
        ++N;
    return N;
}

TEST_F(SettingsStore, AFileThatCannotBeReadIsToldOnceAndNeverOverwritten)
{
    struct TCase
    {
        const char* Name;
        std::string Bytes;
        const char* Reason;
    };
    // A damaged file and an empty one, each with the phrase its report must contain.
    const TCase Cases[] = {
        {"damaged",
         "Windows Registry Editor Version 5.00\r\n\r\n"
         "[HKEY_CURRENT_USER\\Software\\Marnovex\\Sorvane Gadgets\\Quillory]"
         "\r\n\"UserName\"=\"Room 12\r\n\"RoomIndex\"=dword:zz\r\n",
         "damaged"},
        {"empty", "", "not a registry file"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Registry.WriteRaw(C.Bytes);
        testing::internal::CaptureStderr();
        {
            // Created, then the walk's settings step, then the end.
            auto W = TfmMainBlack::New();
            // The timer handlers are called directly with their own timers, stepping the window
            // through start-up and one walk step without waiting.
            W->timStartupTimer(W->timStartup.get());
            W->timUpdateTimer(W->timUpdate.get());
            EXPECT_EQ(W->State, csFailed);
            EXPECT_EQ(W->UserName, "");
        }
        const std::string Err = testing::internal::GetCapturedStderr();
        // Across creation, the walk's read and the shutdown, the reason, the settings failure and
        // the skipped save are each reported once. The unreadable file is left byte for byte as it
        // was.
        EXPECT_EQ(Occurrences(Err, C.Reason), 1u) << Err;
        EXPECT_EQ(Occurrences(Err, "Registry settings"), 1u) << Err;
        EXPECT_EQ(Occurrences(Err, "settings not saved"), 1u) << Err;
        EXPECT_EQ(Registry.Read(), C.Bytes);
    }
}

TEST_F(SettingsStore, ASaveThatCannotBeWrittenLosesNothingOnDisk)
{
    Registry.Write(ProvisionedValues() + "\"LCDColor\"=dword:00000001\r\n");
    const std::string Before = Registry.Read();
    // The save puts its new file beside the old one; a folder there stands in
    // for a disk that refuses it.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Registry.FileName() + ".tmp/x")));
    testing::internal::CaptureStderr();
    {
        auto W = TfmMainBlack::New();
        W->LCDColor = 3;
    }
    const std::string Err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(Contains(Err, "not saved")) << Err;
    // The failed save leaves the old file exactly as it was, not half written.
    EXPECT_EQ(Registry.Read(), Before);
}

// A window whose creation breaks off after the settings were read.
class TBrokenWindow : public TfmMainBlack
{
public:
    void RegisterGadgetVars() override { throw Exception("no table"); }
};

TEST_F(SettingsStore, AWindowWhoseCreationFailedSavesNothing)
{
    Registry.Write(ProvisionedValues() + "\"LCDColor\"=dword:00000003\r\n"
                                         "\"Left\"=dword:00000010\r\n");
    const std::string Before = Registry.Read();
    // New throws out of the creation. The half-made window must not write its settings on the way
    // out, so the file stays as it was.
    EXPECT_THROW(TfmMainBlack::New<TBrokenWindow>(), Exception);
    EXPECT_EQ(Registry.Read(), Before);
}

// Two programs that share the key save it at the same moment, again and
// again. Every save writes all five of the panel's own values at once, so the
// key always holds one program's five, never a mix, and the provisioned
// values survive every save.
constexpr const char* SaveChildVariable = "QUILLORY_SETTINGS_SAVE_CHILD";
// The number of rounds per child. Each round creates a window, and the end of each window is one
// save.
constexpr int SaveRounds = 40;

// The DISABLED_ prefix keeps gtest from running this test on its own. It goes further only as a
// child with the variable set, which also gives the child its number.
TEST(SettingsStoreChild, DISABLED_SavesAgainAndAgain)
{
    const char* Id = std::getenv(SaveChildVariable);
    if (Id == nullptr)
        GTEST_SKIP() << "runs only as the child of TwoProgramsSavingAtOnceLoseNothing";
    const int N = std::atoi(Id);
    for (int Round = 0; Round < SaveRounds; ++Round) {
        auto W = TfmMainBlack::New();
        // The read sees a whole file at every moment of the other's saves.
        ASSERT_TRUE(W->ReadSystemSettings()) << "round " << Round;
        // Every saved value is derived from N, so the final key tells which child saved last.
        // Child 1 gives adapter1, on top, colour 1 and place 100,10; child 2 gives adapter2, not
        // on top, colour 2 and place 200,20.
        W->SetEthernetAdapterID("adapter" + std::to_string(N));
        W->SetAlwaysOnTop(N == 1);
        W->LCDColor = N;
        W->SetLeft(100 * N);
        W->SetTop(10 * N);
    }
}

TEST_F(SettingsStore, TwoProgramsSavingAtOnceLoseNothing)
{
    Registry.Write(ProvisionedValues());
    std::vector<std::unique_ptr<QProcess>> Children;
    for (int N = 1; N <= 2; ++N) {
        auto P = std::make_unique<QProcess>();
        QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
        Env.insert(SaveChildVariable, QString::number(N));
        // Both children get the folder of this test's registry, so they and the parent share one
        // settings file.
        Env.insert("XDG_CONFIG_HOME", QString::fromStdString(Registry.Folder()));
        // The offscreen platform lets the children make windows without a display.
        Env.insert("QT_QPA_PLATFORM", "offscreen");
        P->setProcessEnvironment(Env);
        // Merged channels let a failing child's whole output be shown with its exit code.
        P->setProcessChannelMode(QProcess::MergedChannels);
        StartChildTest(*P, "SettingsStoreChild.DISABLED_SavesAgainAndAgain");
        Children.push_back(std::move(P));
    }
    for (auto& P : Children) {
        ASSERT_TRUE(P->waitForFinished(60000)) << "the child did not end";
        EXPECT_EQ(P->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(P->exitCode(), 0) << P->readAll().toStdString();
    }

    TRegistry Reg;
    ASSERT_TRUE(Reg.OpenKey(SettingsKey, false)) << Reg.LastError();
    // The provisioned values written before the children started must survive all their saves.
    EXPECT_EQ(Reg.ReadString("UserName"), "Room 12");
    EXPECT_EQ(Reg.ReadString("Password"), "secret");
    EXPECT_EQ(Reg.ReadInteger("LightCount"), 4);
    // LCDColor names the child that saved last, and the other four values must all match that same
    // child.
    const int N = Reg.ReadInteger("LCDColor");
    ASSERT_TRUE(N == 1 || N == 2) << N;
    EXPECT_EQ(Reg.ReadString("EthernetAdapterID"), "adapter" + std::to_string(N));
    EXPECT_EQ(Reg.ReadInteger("AlwaysOnTop"), N == 1 ? 1 : 0);
    EXPECT_EQ(Reg.ReadInteger("Left"), 100 * N);
    EXPECT_EQ(Reg.ReadInteger("Top"), 10 * N);
}

} // namespace
