// The options dialog: its layout, what it shows of the window's values and
// gives back on OK (the two times in whole minutes), the ways of closing it,
// the adapters it offers, and, against tavix-sim, the options chosen in it
// on their way to the controller: text put into an edit by every way there
// is, and OKs in every order with new adapters and health checks.

#include "panel/fOptions.h"

#include "ChildTest.h"
#include "Contains.h"
#include "OptionsFixture.h"
#include "TextEntry.h"
#include "XServer.h"
#include "platform/widgets/Clipbrd.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

TEST(OptionsVersion, TheCaptionIsVAndTheFirstTwoFields)
{
    const std::pair<const char*, const char*> Cases[] = {
        {"1.4.0.0", "v1.4"}, {"10.12.3.4", "v10.12"}, {"2.0", "v2.0"}, {"", ""},
        {"7", ""},           {".4.0.0", ""},          {"1..0.0", ""},
    };
    for (const auto& [Version, Caption] : Cases)
        EXPECT_EQ(VersionCaption(Version), Caption) << Version;
}

class OptionsDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Registry.Write(ProvisionedValues(1) + "\"EthernetAdapterID\"=\"lo\"\r\n");
        W = TfmMainBlack::New();
        // The window's timers would run while a dialog shows; these tests
        // set the state themselves.
        W->timStartup->SetEnabled(false);
        W->Show();
        Dialog = std::make_unique<TfmOptions>();
        W->fmOptions = Dialog.get();
    }

    void TearDown() override
    {
        W.reset();
        Dialog.reset();
    }

    // Runs the setup action with Answer in place of the user; answers how
    // the dialog closed.
    TModalResult Setup(const std::function<void(TfmOptions&)>& Answer)
    {
        TModalResult Result = -1;
        SetNextModalAnswer([&](TForm&) {
            Answer(*Dialog);
            Result = Dialog->ModalResult();
        });
        W->acSetupExecute(nullptr);
        return Result;
    }

    static void ClickOK(TfmOptions& D) { QTest::mouseClick(D.btnOK->Widget(), Qt::LeftButton); }

    TTestRegistry Registry;
    TMainWindowPtr<TfmMainBlack> W;
    std::unique_ptr<TfmOptions> Dialog;
};

TEST_F(OptionsDialog, TheLayoutIsTheOneEveryProgramCarries)
{
    QFile Resource(":/TFMOPTIONS");
    QFile Source(QUILLORY_SOURCE_DIR "/skins/options/TFMOPTIONS.layout");
    ASSERT_TRUE(Resource.open(QIODevice::ReadOnly));
    ASSERT_TRUE(Source.open(QIODevice::ReadOnly));
    EXPECT_EQ(Resource.readAll(), Source.readAll());

    TfmOptions& D = *Dialog;
    EXPECT_EQ(D.Caption(), "Options");
    EXPECT_EQ(D.WindowClassName(), "TfmOptions");
    EXPECT_EQ(D.Width(), 434);
    EXPECT_EQ(D.Height(), 364);
    EXPECT_EQ(D.BorderStyle(), bsDialog);
    EXPECT_EQ(D.Position(), poMainFormCenter);
    EXPECT_EQ(D.Font().Name(), "MS Sans Serif");
    EXPECT_EQ(D.Font().Height(), -11);

    struct TPlace
    {
        TWinControl* Control;
        TWinControl* Parent;
        TRect Bounds;
    };
    // Width 0: the label takes the size of its caption.
    const TPlace Places[] = {
        {D.gbSystem, nullptr, Bounds(10, 10, 417, 119)},
        {D.Label1, D.gbSystem, Bounds(24, 24, 0, 0)},
        {D.lblUser, D.gbSystem, Bounds(112, 24, 280, 16)},
        {D.Label3, D.gbSystem, Bounds(24, 40, 0, 0)},
        {D.lblNAD, D.gbSystem, Bounds(112, 40, 280, 16)},
        {D.Label4, D.gbSystem, Bounds(24, 56, 0, 0)},
        {D.lblRoomIndex, D.gbSystem, Bounds(112, 56, 280, 16)},
        {D.Label6, D.gbSystem, Bounds(24, 72, 0, 0)},
        {D.lblLightCount, D.gbSystem, Bounds(112, 72, 280, 16)},
        {D.Label2, D.gbSystem, Bounds(24, 88, 0, 0)},
        {D.lblProgramVersion, D.gbSystem, Bounds(112, 88, 280, 16)},
        {D.gbUser, nullptr, Bounds(10, 136, 417, 178)},
        {D.Label5, D.gbUser, Bounds(24, 25, 0, 0)},
        {D.cbEthAdapter, D.gbUser, Bounds(132, 20, 261, 21)},
        {D.Label7, D.gbUser, Bounds(24, 52, 0, 0)},
        {D.hePresenceTime, D.gbUser, Bounds(132, 47, 64, 21)},
        {D.UpDown2, D.gbUser, Bounds(196, 47, 20, 21)},
        {D.Label8, D.gbUser, Bounds(24, 81, 0, 0)},
        {D.heMaxFanTime, D.gbUser, Bounds(132, 76, 64, 21)},
        {D.UpDown3, D.gbUser, Bounds(196, 76, 20, 21)},
        {D.Label9, D.gbUser, Bounds(24, 111, 0, 0)},
        {D.heFanSpeedLimit, D.gbUser, Bounds(132, 106, 64, 21)},
        {D.UpDown4, D.gbUser, Bounds(196, 106, 20, 21)},
        {D.Label10, D.gbUser, Bounds(24, 141, 0, 0)},
        {D.cbLCDColor, D.gbUser, Bounds(132, 136, 85, 21)},
        {D.cbBioOffsetEnable, D.gbUser, Bounds(288, 112, 105, 21)},
        {D.cbAlwaysOnTop, D.gbUser, Bounds(288, 136, 105, 17)},
        {D.Panel1, nullptr, Bounds(0, 321, 434, 43)},
        {D.btnOK, D.Panel1, Bounds(233, 7, 93, 25)},
        {D.btnCancel, D.Panel1, Bounds(337, 7, 92, 25)},
    };
    for (const TPlace& P : Places) {
        SCOPED_TRACE(P.Control->Name());
        EXPECT_EQ(P.Control->Parent(), P.Parent);
        EXPECT_EQ(P.Control->Left(), P.Bounds.Left);
        EXPECT_EQ(P.Control->Top(), P.Bounds.Top);
        if (P.Bounds.Width() > 0) {
            EXPECT_EQ(P.Control->Width(), P.Bounds.Width());
            EXPECT_EQ(P.Control->Height(), P.Bounds.Height());
        }
    }

    // The captions with their accelerators, and the control each label's
    // accelerator focuses.
    const std::tuple<TStaticText*, const char*, TWinControl*> Labels[] = {
        {D.Label1, "User name:", nullptr},
        {D.Label3, "Tavix NAD:", nullptr},
        {D.Label4, "Room index:", nullptr},
        {D.Label6, "Light count:", nullptr},
        {D.Label2, "Program version:", nullptr},
        {D.Label5, "&Ethernet adapter:", D.cbEthAdapter},
        {D.Label7, "&Presence time (min):", D.hePresenceTime},
        {D.Label8, "&Max. fan time (min):", D.heMaxFanTime},
        {D.Label9, "&Fan speed limit:", D.heFanSpeedLimit},
        {D.Label10, "LCD color:", nullptr},
    };
    for (const auto& [Label, Caption, Focus] : Labels) {
        EXPECT_EQ(Label->Caption(), Caption);
        EXPECT_EQ(Label->FocusControl(), Focus) << Caption;
    }
    for (TStaticText* Value :
         {D.lblUser, D.lblNAD, D.lblRoomIndex, D.lblLightCount, D.lblProgramVersion})
        EXPECT_FALSE(Value->AutoSize()) << Value->Name();
    EXPECT_EQ(D.gbSystem->Caption(), "System settings");
    EXPECT_EQ(D.gbUser->Caption(), "User settings");
    EXPECT_EQ(D.cbBioOffsetEnable->Caption(), "&Bio offset enable");
    EXPECT_EQ(D.cbAlwaysOnTop->Caption(), "&Always on top");
    EXPECT_EQ(D.btnOK->Caption(), "&OK");
    EXPECT_EQ(D.btnCancel->Caption(), "&Cancel");
    EXPECT_TRUE(D.btnOK->Default());
    EXPECT_EQ(D.btnOK->ModalResult(), mrOk);
    EXPECT_TRUE(D.btnCancel->Cancel());
    EXPECT_EQ(D.btnCancel->ModalResult(), mrCancel);

    EXPECT_EQ(D.cbEthAdapter->Style(), csDropDownList);
    EXPECT_TRUE(D.cbEthAdapter->ShowHint());
    EXPECT_EQ(D.cbLCDColor->Style(), csDropDownList);
    ASSERT_EQ(D.cbLCDColor->ItemCount(), 5);
    const char* Colours[] = {"Blue (default)", "Black", "Green", "Olive", "Wood"};
    for (int I = 0; I < 5; ++I)
        EXPECT_EQ(D.cbLCDColor->Items(I), Colours[I]);
    EXPECT_EQ(D.cbLCDColor->ItemIndex(), 0);

    const std::tuple<THexEdit*, TUpDown*, int> Numbers[] = {
        {D.hePresenceTime, D.UpDown2, 30},
        {D.heMaxFanTime, D.UpDown3, 30},
        {D.heFanSpeedLimit, D.UpDown4, 3},
    };
    for (const auto& [Edit, UpDown, Max] : Numbers) {
        SCOPED_TRACE(Edit->Name());
        EXPECT_EQ(Edit->NumBase(), ebDec);
        EXPECT_TRUE(Edit->Validate());
        EXPECT_EQ(Edit->MinValue(), 1);
        EXPECT_EQ(Edit->MaxValue(), Max);
        EXPECT_EQ(Edit->Text(), "1");
        EXPECT_EQ(UpDown->Associate(), Edit);
        EXPECT_EQ(UpDown->Min(), 1);
        EXPECT_EQ(UpDown->Max(), Max);
    }

    const std::vector<TWinControl*> Tabs = {
        D.cbEthAdapter,  D.hePresenceTime, D.heMaxFanTime, D.heFanSpeedLimit, D.cbBioOffsetEnable,
        D.cbAlwaysOnTop, D.cbLCDColor,     D.btnOK,        D.btnCancel};
    EXPECT_EQ(D.TabOrderList(), Tabs);
}

TEST_F(OptionsDialog, TheTimesShowInWholeMinutesWithinTheRangeAndComeBackAsShown)
{
    struct TCase
    {
        const char* Name;
        int32_t Presence, MaxFan, Limit;
        const char *ShownPresence, *ShownMaxFan, *ShownLimit;
        int32_t Presence2, MaxFan2, Limit2;
    };
    const TCase Cases[] = {
        {"the window's defaults of 15 seconds", 15, 15, 3, "1", "1", "3", 60, 60, 3},
        {"90 seconds and an hour", 90, 3600, 2, "1", "30", "2", 60, 1800, 2},
        {"a fan speed limit of 0", 600, 1799, 0, "10", "29", "1", 600, 1740, 1},
        {"a limit above the range, a negative time", -30, 60, 9, "1", "1", "3", 60, 60, 3},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        W->PresenceTime = C.Presence;
        W->MaxFanTime = C.MaxFan;
        W->FanSpeedLimit = C.Limit;
        const TModalResult Result = Setup([&](TfmOptions& D) {
            EXPECT_EQ(D.hePresenceTime->Text(), C.ShownPresence);
            EXPECT_EQ(D.heMaxFanTime->Text(), C.ShownMaxFan);
            EXPECT_EQ(D.heFanSpeedLimit->Text(), C.ShownLimit);
            ClickOK(D);
        });
        EXPECT_EQ(Result, mrOk);
        EXPECT_EQ(W->PresenceTime, C.Presence2);
        EXPECT_EQ(W->MaxFanTime, C.MaxFan2);
        EXPECT_EQ(W->FanSpeedLimit, C.Limit2);
    }
}

TEST_F(OptionsDialog, TheDialogShowsTheWindowsValues)
{
    W->LCDColor = 3;
    W->BioOffsetEnable = true;
    W->AlwaysOnTop = false;
    Setup([&](TfmOptions& D) {
        EXPECT_EQ(D.lblUser->Caption(), "Room 12");
        EXPECT_EQ(D.lblNAD->Caption(), "2");
        EXPECT_EQ(D.lblRoomIndex->Caption(), "1");
        EXPECT_EQ(D.lblLightCount->Caption(), "4");
        EXPECT_EQ(D.lblProgramVersion->Caption(), "v1.4");
        EXPECT_EQ(D.cbLCDColor->Text(), "Olive");
        EXPECT_TRUE(D.cbBioOffsetEnable->Checked());
        EXPECT_FALSE(D.cbAlwaysOnTop->Checked());
        // The dialog opens centred on the main window, with the focus on
        // its first control.
        EXPECT_EQ(D.Widget()->geometry().x(), W->Widget()->geometry().x() + (638 - 434) / 2);
        EXPECT_TRUE(D.cbEthAdapter->Focused());
    });
    EXPECT_EQ(W->GetProgramVersion(), "v1.4");
}

TEST_F(OptionsDialog, TheAdapterComboListsThePresentAdaptersAndShowsTheChosenLine)
{
    TEthernetAdapterInfoList Present;
    Present.Refresh();
    TStringList Lines;
    Present.FillComboBox(Lines);
    const int Lo = Present.IndexOfID("lo");
    ASSERT_GE(Lo, 0) << "the machine has no loopback adapter";

    Setup([&](TfmOptions& D) {
        ASSERT_EQ(D.cbEthAdapter->ItemCount(), Lines.Count());
        for (int I = 0; I < Lines.Count(); ++I)
            EXPECT_EQ(D.cbEthAdapter->Items(I), Lines[I]);
        EXPECT_EQ(D.cbEthAdapter->ItemIndex(), Lo);
        EXPECT_EQ(D.cbEthAdapter->ShownHint(), Lines[Lo]);
        EXPECT_TRUE(Contains(Lines[Lo], "(127.0.0.1)")) << Lines[Lo];
    });

    // An adapter that is not present: nothing chosen, and OK gives none.
    W->EthernetAdapterID = "gone0";
    Setup([&](TfmOptions& D) {
        EXPECT_EQ(D.cbEthAdapter->ItemIndex(), -1);
        EXPECT_EQ(D.cbEthAdapter->ShownHint(), "");
        // Choosing a line with the keys shows that line as the hint.
        D.cbEthAdapter->SetFocus();
        PressKey(D.Widget(), Qt::Key_Down);
        EXPECT_EQ(D.cbEthAdapter->ItemIndex(), 0);
        EXPECT_EQ(D.cbEthAdapter->ShownHint(), Lines[0]);
        D.cbEthAdapter->SetItemIndex(-1);
        ClickOK(D);
    });
    EXPECT_EQ(Dialog->EthernetAdapterID, "");
    // No socket was ever bound, so the empty choice is what is saved.
    EXPECT_EQ(W->EthernetAdapterID, "");
    EXPECT_TRUE(Contains(Registry.Read(), "\"EthernetAdapterID\"=\"\""));
}

TEST_F(OptionsDialog, OkOutsidePollingTakesTheValuesAndSavesButWritesNothing)
{
    W->State = csNetwork;
    Setup([](TfmOptions& D) {
        D.hePresenceTime->SetFocus();
        D.hePresenceTime->SelectAll();
        TypeText(D.Widget(), "12");
        D.cbLCDColor->SetItemIndex(2);
        D.cbAlwaysOnTop->SetChecked(true);
        D.cbBioOffsetEnable->SetChecked(false);
        ClickOK(D);
    });
    EXPECT_EQ(W->PresenceTime, 720);
    EXPECT_EQ(W->LCDColor, 2);
    EXPECT_TRUE(W->AlwaysOnTop);
    EXPECT_TRUE(W->StayOnTop());
    EXPECT_FALSE(W->BioOffsetEnable);
    EXPECT_EQ(W->State, csNetwork);
    EXPECT_FALSE(W->WritePending);
    const std::string Saved = Registry.Read();
    EXPECT_TRUE(Contains(Saved, "\"LCDColor\"=dword:00000002")) << Saved;
    EXPECT_TRUE(Contains(Saved, "\"AlwaysOnTop\"=dword:00000001")) << Saved;
    EXPECT_TRUE(Contains(Saved, "\"EthernetAdapterID\"=\"lo\"")) << Saved;
    // The provisioned values stay as the provisioner wrote them.
    EXPECT_TRUE(Contains(Saved, "\"UserName\"=\"Room 12\"")) << Saved;
}

TEST_F(OptionsDialog, OkWhilePollingWaitsForTheWriteUnlessTheAdapterChanged)
{
    W->State = csPolling;
    Setup(ClickOK);
    EXPECT_EQ(W->State, csOptions);

    // The adapter changes back to none: the walk starts again instead.
    W->State = csPolling;
    W->EthernetAdapterID = "gone0";
    Setup(ClickOK);
    EXPECT_EQ(W->EthernetAdapterID, "");
    EXPECT_EQ(W->State, csRestart);
}

TEST_F(OptionsDialog, EnterActsAsOk)
{
    W->State = csPolling;
    const TModalResult Result = Setup([](TfmOptions& D) {
        D.heMaxFanTime->SetFocus();
        D.heMaxFanTime->SelectAll();
        TypeText(D.Widget(), "25");
        PressKey(D.Widget(), Qt::Key_Return);
    });
    EXPECT_EQ(Result, mrOk);
    EXPECT_EQ(W->MaxFanTime, 1500);
    EXPECT_EQ(W->State, csOptions);
}

// The toolkit's own cut and delete, called by the program, pass the edit's
// checks by: an empty text, followed by Enter, which leaves the focus in the
// edit, or by a click on OK, which takes it away first, comes back as the
// edit would show it once left, the lower bound. (The user's context menu
// is checked: TheContextMenusCutAndDeleteAreCheckedAndWhatTheEditShowsIsWritten.)
TEST_F(OptionsDialog, AnEditEmptiedPastItsChecksComesBackAsItsLowerBound)
{
    const auto LineEdit = [](THexEdit* E) { return static_cast<QLineEdit*>(E->Widget()); };
    const std::pair<const char*, std::function<void(THexEdit*)>> Emptyings[] = {
        {"the toolkit's cut of the whole text", [&](THexEdit* E) { LineEdit(E)->cut(); }},
        {"the toolkit's delete of the whole text", [&](THexEdit* E) { LineEdit(E)->del(); }},
    };
    const std::pair<const char*, std::function<void(TfmOptions&)>> Closings[] = {
        {"Enter", [](TfmOptions& D) { PressKey(D.Widget(), Qt::Key_Return); }},
        {"a click on OK", ClickOK},
    };
    for (const auto& [Emptying, Empty] : Emptyings)
        for (const auto& [Closing, Close] : Closings) {
            SCOPED_TRACE(std::string(Emptying) + ", then " + Closing);
            // A fresh dialog for each: offscreen, a dialog shown a second
            // time is not made active, and the edit's focus needs that.
            Dialog = std::make_unique<TfmOptions>();
            W->fmOptions = Dialog.get();
            W->PresenceTime = 900;
            W->FanSpeedLimit = 2;
            const TModalResult Result = Setup([&](TfmOptions& D) {
                THexEdit* E = D.heFanSpeedLimit;
                E->SetFocus();
                E->SelectAll();
                Empty(E);
                EXPECT_EQ(E->Text(), "");
                ASSERT_TRUE(E->Focused());
                Close(D);
            });
            EXPECT_EQ(Result, mrOk);
            EXPECT_EQ(W->FanSpeedLimit, 1);
            EXPECT_EQ(W->PresenceTime, 900);
        }
}

TEST_F(OptionsDialog, CancelEscAndTheCloseBoxChangeNothing)
{
    const std::pair<const char*, std::function<void(TfmOptions&)>> Ways[] = {
        {"Cancel", [](TfmOptions& D) { QTest::mouseClick(D.btnCancel->Widget(), Qt::LeftButton); }},
        {"Esc", [](TfmOptions& D) { PressKey(D.Widget(), Qt::Key_Escape); }},
        {"the close box", [](TfmOptions& D) { D.Close(); }},
    };
    W->State = csPolling;
    W->PresenceTime = 15;
    const std::string Before = Registry.Read();
    for (const auto& [Name, Close] : Ways) {
        SCOPED_TRACE(Name);
        const TModalResult Result = Setup([&](TfmOptions& D) {
            D.hePresenceTime->SetFocus();
            D.hePresenceTime->SelectAll();
            TypeText(D.Widget(), "20");
            // What is cancelled must have been changed first, or the test
            // shows nothing.
            EXPECT_EQ(D.hePresenceTime->Text(), "20");
            D.cbLCDColor->SetItemIndex(4);
            D.cbEthAdapter->SetItemIndex(-1);
            Close(D);
        });
        EXPECT_EQ(Result, mrCancel);
        EXPECT_EQ(W->PresenceTime, 15);
        EXPECT_EQ(W->LCDColor, 0);
        EXPECT_EQ(W->EthernetAdapterID, "lo");
        EXPECT_EQ(W->State, csPolling);
        EXPECT_EQ(Registry.Read(), Before);
        EXPECT_FALSE(Dialog->Visible());
    }
}

TEST_F(OptionsDialog, AColourOutsideTheListChoosesNoneAndComesBackAsMinusOne)
{
    W->LCDColor = 7;
    Setup([](TfmOptions& D) {
        EXPECT_EQ(D.cbLCDColor->ItemIndex(), -1);
        EXPECT_EQ(D.cbLCDColor->Text(), "");
        ClickOK(D);
    });
    EXPECT_EQ(W->LCDColor, -1);
    EXPECT_TRUE(Contains(Registry.Read(), "\"LCDColor\"=dword:ffffffff"));
}

TEST_F(OptionsDialog, TheUpDownsAndTheAcceleratorsWorkTheControls)
{
    Setup([](TfmOptions& D) {
        const auto Arrows = D.UpDown4->Widget()->findChildren<QWidget*>();
        ASSERT_EQ(Arrows.size(), 2);
        for (int I = 0; I < 4; ++I)
            QTest::mouseClick(Arrows[0], Qt::LeftButton);
        EXPECT_EQ(D.heFanSpeedLimit->Text(), "3");
        QTest::mouseClick(Arrows[1], Qt::LeftButton);
        EXPECT_EQ(D.heFanSpeedLimit->Text(), "2");

        PressKey(D.Widget(), Qt::Key_P, Qt::AltModifier);
        EXPECT_TRUE(D.hePresenceTime->Focused());
        PressKey(D.Widget(), Qt::Key_Up);
        EXPECT_EQ(D.hePresenceTime->Text(), "2");
        PressKey(D.Widget(), Qt::Key_M, Qt::AltModifier);
        EXPECT_TRUE(D.heMaxFanTime->Focused());
        PressKey(D.Widget(), Qt::Key_E, Qt::AltModifier);
        EXPECT_TRUE(D.cbEthAdapter->Focused());
        const bool Bio = D.cbBioOffsetEnable->Checked();
        PressKey(D.Widget(), Qt::Key_B, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return D.cbBioOffsetEnable->Checked() != Bio; }, 2000));
        PressKey(D.Widget(), Qt::Key_O, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return D.ModalResult() == mrOk; }, 2000));
    });
    EXPECT_EQ(W->FanSpeedLimit, 2);
    EXPECT_EQ(W->PresenceTime, 120);
}

TEST_F(OptionsDialog, TheSetupButtonOpensTheDialogAndAnOpenDialogIsNotOpenedTwice)
{
    int Shown = 0;
    SetNextModalAnswer([&](TForm&) {
        ++Shown;
        // The tray's settings item while the dialog is open.
        W->acSetupExecute(nullptr);
        EXPECT_TRUE(Dialog->Visible());
    });
    Click(*W, Centre(*W->btnSetup).x(), Centre(*W->btnSetup).y());
    EXPECT_EQ(Shown, 1);
    EXPECT_FALSE(Dialog->Visible());
}

// The dialog against the controller: the walk reaches polling, the user
// chooses the options, and the next step writes.
using OptionsWithController = TOptionsWithController<TfmMainBlack, 1>;

TEST_F(OptionsWithController, APresenceTimeChosenInTheDialogReachesTheController)
{
    W->timUpdateTimer(W->timUpdate.get());
    ASSERT_EQ(W->State, csPolling);
    const std::string Limit = SimValue("fc_limit");
    ASSERT_NE(SimValue("room_presence_timer.pt"), "420");
    // The refresh brought the controller's values into the window.
    EXPECT_EQ(std::to_string(W->PresenceTime), SimValue("room_presence_timer.pt"));

    SetNextModalAnswer([](TForm& F) {
        auto& D = static_cast<TfmOptions&>(F);
        D.hePresenceTime->SetFocus();
        D.hePresenceTime->SelectAll();
        TypeText(D.Widget(), "7");
        D.cbLCDColor->SetFocus();
        PressKey(D.Widget(), Qt::Key_Down);
        PressKey(D.Widget(), Qt::Key_Down);
        PressKey(D.Widget(), Qt::Key_Return);
    });
    W->acSetupExecute(nullptr);
    EXPECT_EQ(W->State, csOptions);
    EXPECT_EQ(W->PresenceTime, 420);
    EXPECT_TRUE(Contains(Registry.Read(), "\"LCDColor\"=dword:00000002")) << Registry.Read();

    StepAfter(1000);
    EXPECT_EQ(W->State, csPolling);
    EXPECT_EQ(SimValue("room_presence_timer.pt"), "420");
    // What was the same on both sides was not written over.
    EXPECT_EQ(SimValue("fc_limit"), Limit);
    EXPECT_EQ(W->PresenceTime, 420);
}

// A new adapter chosen with the room options sends the walk back to its
// start; the options the user confirmed wait for the new walk.
TEST_F(OptionsWithController, OptionsChosenWithANewAdapterAreWrittenOnceTheNewWalkPolls)
{
    W->timUpdateTimer(W->timUpdate.get());
    ASSERT_EQ(W->State, csPolling);
    ASSERT_EQ(Sim.Command("set fc_limit[1] 3"), "ok");
    ASSERT_EQ(Sim.Command("set room_presence_timer.pt[1] 300"), "ok");
    StepAfter(1000);
    const std::vector<std::string> Before = ControllerOptions();
    ASSERT_EQ(WindowOptions(), Before);

    const TOptionsChoice Choice{"7", 20, 1, Before[3] == "0", true};
    ChooseOptions(Choice);
    EXPECT_EQ(W->State, csRestart);
    const std::vector<std::string> Chosen = Choice.Written();
    EXPECT_EQ(WindowOptions(), Chosen);
    EXPECT_EQ(ControllerOptions(), Before);

    // The new walk's first read tells what differs; the next step writes it.
    StepAfter(1000);
    ASSERT_EQ(W->State, csOptions);
    EXPECT_EQ(WindowOptions(), Chosen);
    StepAfter(1000);
    ASSERT_EQ(W->State, csPolling);
    EXPECT_EQ(ControllerOptions(), Chosen);
    EXPECT_EQ(WindowOptions(), Chosen);

    // Written once: later the controller's values win again.
    ASSERT_EQ(Sim.Command("set room_presence_timer.pt[1] 300"), "ok");
    StepAfter(1000);
    EXPECT_EQ(W->PresenceTime, 300);
    EXPECT_EQ(SimValue("room_presence_timer.pt"), "300");
}

TEST_F(OptionsWithController, ALaterOkReplacesTheKeptOptionsAndAFailedWalkDropsThem)
{
    W->timUpdateTimer(W->timUpdate.get());
    ASSERT_EQ(W->State, csPolling);
    ASSERT_EQ(Sim.Command("set room_presence_timer.pt[1] 300"), "ok");
    StepAfter(1000);

    // A second OK before the new walk has reached polling: its values go.
    ChooseOptions({"7", 20, 1, true, true});
    ASSERT_EQ(W->State, csRestart);
    ChooseOptions({"9", 20, 1, true});
    EXPECT_EQ(W->State, csRestart);
    StepAfter(1000);
    StepAfter(1000);
    ASSERT_EQ(W->State, csPolling);
    EXPECT_EQ(SimValue("room_presence_timer.pt"), "540");

    // A walk that fails before polling drops them: the next walk writes
    // nothing, and the controller's values come back into the window.
    ChooseOptions({"12", 20, 1, true, true});
    ASSERT_EQ(W->State, csRestart);
    ASSERT_EQ(Sim.Command("no-reply on"), "ok");
    StepAfter(1000);
    ASSERT_EQ(W->State, csFailed);
    ASSERT_EQ(Sim.Command("no-reply off"), "ok");
    StepAfter(4000);
    ASSERT_EQ(W->State, csPolling);
    StepAfter(1000);
    EXPECT_EQ(SimValue("room_presence_timer.pt"), "540");
    EXPECT_EQ(W->PresenceTime, 540);
}

TEST_F(OptionsWithController, TheLastOkWinsWhateverTheOrderOfOksAdaptersAndHealthChecks)
{
    ExpectTheLastOkToWin();
}

// The context menu's Cut and Delete take away what Ctrl+X and Delete would,
// under the same check: a selection whose going would leave a text that the
// keys refuse (none, which reads 0, or a number below the range) stays, and
// with it the caret, the selection and the clipboard. Closed by Enter, with
// the focus still in the edit, or by a click on OK, which takes it away
// first, the number the edit shows is the one the controller gets.
TEST_F(OptionsWithController, TheContextMenusCutAndDeleteAreCheckedAndWhatTheEditShowsIsWritten)
{
    W->timUpdateTimer(W->timUpdate.get());
    ASSERT_EQ(W->State, csPolling);
    struct TOptionsMenuRemoval
    {
        const char* Name;
        THexEdit* TfmOptions::*Edit;
        // The controller's variable of the edit, and its units in one the
        // edit shows.
        const char* Variable;
        int32_t Scale;
        // What the edit shows of the controller's value, then the selection
        // taken away.
        const char* Before;
        int SelStart;
        int SelLength;
        const char* After;
    };
    const TOptionsMenuRemoval Removals[] = {
        {"the presence time's only digit", &TfmOptions::hePresenceTime, "room_presence_timer.pt",
         60, "7", 0, 1, "7"},
        {"the presence time's whole text", &TfmOptions::hePresenceTime, "room_presence_timer.pt",
         60, "25", 0, 2, "25"},
        {"the presence time's first digit, leaving 0", &TfmOptions::hePresenceTime,
         "room_presence_timer.pt", 60, "10", 0, 1, "10"},
        {"the presence time's first digit, which may go", &TfmOptions::hePresenceTime,
         "room_presence_timer.pt", 60, "25", 0, 1, "5"},
        {"the fan-maximum time's only digit", &TfmOptions::heMaxFanTime, "fc_max_timer.pt", 60, "9",
         0, 1, "9"},
        {"the fan-maximum time's whole text", &TfmOptions::heMaxFanTime, "fc_max_timer.pt", 60,
         "25", 0, 2, "25"},
        {"the fan-maximum time's first digit, leaving 0", &TfmOptions::heMaxFanTime,
         "fc_max_timer.pt", 60, "30", 0, 1, "30"},
        {"the fan-maximum time's last digit, which may go", &TfmOptions::heMaxFanTime,
         "fc_max_timer.pt", 60, "15", 1, 1, "1"},
        {"the fan speed limit's only digit", &TfmOptions::heFanSpeedLimit, "fc_limit", 1, "2", 0, 1,
         "2"},
    };
    struct TOptionsMenuCommand
    {
        const char* Name;
        bool (*Choose)(QWidget* Edit);
        // Whether what a taken one removes goes to the clipboard.
        bool Copies;
    };
    const TOptionsMenuCommand Commands[] = {{"Cut", MenuCut, true}, {"Delete", MenuDelete, false}};
    const std::pair<const char*, std::function<void(TfmOptions&)>> Closings[] = {
        {"Enter", [](TfmOptions& D) { PressKey(D.Widget(), Qt::Key_Return); }},
        {"a click on OK",
         [](TfmOptions& D) { QTest::mouseClick(D.btnOK->Widget(), Qt::LeftButton); }},
    };
    const std::string RoomElement = "[" + std::to_string(Room) + "]";
    for (const TOptionsMenuRemoval& R : Removals)
        for (const TOptionsMenuCommand& M : Commands)
            for (const auto& [Closing, Close] : Closings) {
                SCOPED_TRACE(std::string("the menu's ") + M.Name + " of " + R.Name + ", then " +
                             Closing);
                const std::string Held = std::to_string(std::stoi(R.Before) * R.Scale);
                ASSERT_EQ(Sim.Command("set " + std::string(R.Variable) + RoomElement + " " + Held),
                          "ok");
                StepAfter(1000);
                ASSERT_EQ(SimValue(R.Variable), Held);
                const bool Refused = std::string(R.After) == R.Before;
                const std::string Removed = std::string(R.Before).substr(R.SelStart, R.SelLength);
                Clipboard().SetAsText("x");
                Setup([&](TfmOptions& D) {
                    ASSERT_TRUE(Activate(D.Widget()));
                    THexEdit* E = D.*R.Edit;
                    E->SetFocus();
                    ASSERT_EQ(E->Text(), R.Before);
                    E->SetSelStart(R.SelStart);
                    E->SetSelLength(R.SelLength);
                    EXPECT_TRUE(M.Choose(E->Widget()));
                    EXPECT_EQ(E->Text(), R.After);
                    if (Refused) {
                        EXPECT_EQ(E->SelStart(), R.SelStart);
                        EXPECT_EQ(E->SelLength(), R.SelLength);
                    }
                    EXPECT_EQ(Clipboard().AsText(), !Refused && M.Copies ? Removed : "x");
                    ASSERT_TRUE(E->Focused());
                    Close(D);
                });
                ASSERT_EQ(W->State, csOptions);
                StepAfter(1000);
                EXPECT_EQ(SimValue(R.Variable), std::to_string(std::stoi(R.After) * R.Scale));
            }
}

// Text put into the presence time's edit without a key, by way of Route,
// is checked as Ctrl+V's is: a text that is no number of the range leaves
// the edit as it was, rather than show what OK would read as another
// number. Closed by Enter, with the focus still in the edit, or by a click
// on OK, which takes it away first, the minutes the edit shows are the ones
// the controller gets.
class OptionsEntry : public OptionsWithController
{
protected:
    struct TRoute
    {
        const char* Name;
        std::function<void(THexEdit* Edit, const std::string& Text)> Put;
        // What the edit shows once "2" is put into its "1".
        const char* Fitting;
    };

    void ExpectEveryTextToBeCheckedAndWrittenAsShown(const std::vector<TRoute>& Routes)
    {
        W->timUpdateTimer(W->timUpdate.get());
        ASSERT_EQ(W->State, csPolling);
        const std::vector<std::string> Refused = {" 12 ", "1 ", "\uFF11\uFF12", "1\n2", "99"};
        const std::pair<const char*, std::function<void(TfmOptions&)>> Closings[] = {
            {"Enter", [](TfmOptions& D) { PressKey(D.Widget(), Qt::Key_Return); }},
            {"a click on OK",
             [](TfmOptions& D) { QTest::mouseClick(D.btnOK->Widget(), Qt::LeftButton); }},
        };
        for (const TRoute& R : Routes)
            for (const std::string& Text : [&] {
                     std::vector<std::string> All = Refused;
                     All.push_back("2");
                     return All;
                 }())
                for (const auto& [Closing, Close] : Closings) {
                    const std::string Quoted = Text == "1\n2" ? "1\\n2" : Text;
                    SCOPED_TRACE(std::string(R.Name) + " of \"" + Quoted + "\", then " + Closing);
                    const std::string Shows = Text == "2" ? R.Fitting : "1";
                    // 90 seconds show as 1 minute, which OK writes as 60.
                    ASSERT_EQ(Sim.Command("set room_presence_timer.pt[1] 90"), "ok");
                    StepAfter(1000);
                    ASSERT_EQ(W->PresenceTime, 90);
                    Setup([&](TfmOptions& D) {
                        // Without a window manager the window system makes
                        // a new window active in its own time.
                        ASSERT_TRUE(Activate(D.Widget()));
                        THexEdit* E = D.hePresenceTime;
                        E->SetFocus();
                        ASSERT_EQ(E->Text(), "1");
                        R.Put(E, Text);
                        EXPECT_EQ(E->Text(), Shows);
                        ASSERT_TRUE(E->Focused());
                        Close(D);
                    });
                    ASSERT_EQ(W->State, csOptions);
                    StepAfter(1000);
                    EXPECT_EQ(SimValue("room_presence_timer.pt"),
                              std::to_string(std::stoi(Shows) * 60));
                }
    }
};

TEST_F(OptionsEntry, TextPutInWithoutAKeyIsCheckedAndWhatTheEditShowsIsWritten)
{
    ExpectEveryTextToBeCheckedAndWrittenAsShown({
        {"the context menu's Paste over the text",
         [](THexEdit* E, const std::string& Text) {
             Clipboard().SetAsText(Text);
             E->SelectAll();
             EXPECT_TRUE(MenuPaste(E->Widget()));
         },
         "2"},
        {"a drop at the end",
         [](THexEdit* E, const std::string& Text) { DropText(E->Widget(), Text); }, "12"},
        {"an input method's commit over the text",
         [](THexEdit* E, const std::string& Text) {
             E->SelectAll();
             CommitText(E->Widget(), Text);
         },
         "2"},
        {"Ctrl+V over the text, then Ctrl+Z",
         [](THexEdit* E, const std::string& Text) {
             Clipboard().SetAsText(Text);
             E->SelectAll();
             QTest::keyClick(E->Widget(), Qt::Key_V, Qt::ControlModifier);
             QTest::keyClick(E->Widget(), Qt::Key_Z, Qt::ControlModifier);
         },
         "1"},
    });
}

// The middle button pastes the X selection, which only the X11 platform
// has: this one runs in a child on a display of the test's own.
constexpr const char* OptionsX11ChildVariable = "QUILLORY_OPTIONS_X11_CHILD";

TEST_F(OptionsEntry, DISABLED_TheMiddleButtonsPasteOnX11)
{
    if (std::getenv(OptionsX11ChildVariable) == nullptr)
        GTEST_SKIP() << "runs only as the child of TheMiddleButtonsPasteIsCheckedAndWrittenAsShown";
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    ExpectEveryTextToBeCheckedAndWrittenAsShown({
        {"the middle button's paste at the end",
         [](THexEdit* E, const std::string& Text) { MiddlePaste(E->Widget(), Text); }, "12"},
    });
}

TEST(OptionsOnX11, TheMiddleButtonsPasteIsCheckedAndWrittenAsShown)
{
    TXServer X;
    if (!X.Start())
        GTEST_SKIP() << "needs Xvfb for the X selection: " << X.Error();
    std::string Output;
    EXPECT_TRUE(RunChildTestOnDisplay(X.Display(),
                                      "OptionsEntry.DISABLED_TheMiddleButtonsPasteOnX11",
                                      OptionsX11ChildVariable, Output))
        << Output;
}

} // namespace
