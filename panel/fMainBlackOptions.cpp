// The options dialog as the main window runs it.

#include "panel/fMainBlack.h"

#include "panel/fOptions.h"
#include "platform/core/Version.h"

void TfmMainBlack::acSetupExecute(TObject*)
{
    if (fmOptions == nullptr)
        return;
    TfmOptions& Dialog = *fmOptions;
    // The tray menu stays usable while the dialog is open; asking again
    // brings the open dialog forward instead of opening it a second time.
    if (Dialog.Visible()) {
        Dialog.BringToFront();
        return;
    }

    Dialog.EthernetAdapterID = EthernetAdapterID;
    Dialog.UserName = UserName;
    Dialog.Nad = Nad;
    Dialog.RoomIndex = RoomIndex;
    Dialog.LightCount = LightCount;
    Dialog.PresenceTime = PresenceTime;
    Dialog.MaxFanTime = MaxFanTime;
    Dialog.FanSpeedLimit = FanSpeedLimit;
    Dialog.BioOffsetEnable = BioOffsetEnable;
    Dialog.AlwaysOnTop = AlwaysOnTop;
    Dialog.LCDColor = LCDColor;
    Dialog.ProgramVersion = GetProgramVersion();

    // Polling and refreshes go on while the dialog is open; they change this
    // window's fields, not the dialog's copies.
    if (Dialog.ShowModal() != mrOk)
        return;

    // A new adapter sends the walk back to its start before the test for
    // polling below, so that nothing is written on the old link; what the
    // user confirmed while polling is then kept for the new walk.
    const bool Polling = State == csPolling || State == csOptions;
    SetEthernetAdapterID(Dialog.EthernetAdapterID);
    // Shown only: the window gets its own values back.
    SetUserName(Dialog.UserName);
    Nad = Dialog.Nad;
    RoomIndex = Dialog.RoomIndex;
    SetLightCount(Dialog.LightCount);
    PresenceTime = Dialog.PresenceTime;
    MaxFanTime = Dialog.MaxFanTime;
    FanSpeedLimit = Dialog.FanSpeedLimit;
    BioOffsetEnable = Dialog.BioOffsetEnable;
    SetAlwaysOnTop(Dialog.AlwaysOnTop);
    SetLCDColor(Dialog.LCDColor);
    SaveSettings();
    // The next step writes the room parameters where the controller's
    // differ, and no refresh takes the controller's back before then.
    if (State == csPolling)
        State = csOptions;
    else if ((Polling && State == csRestart) || FKeptOptions)
        FKeptOptions = TRoomOptions{PresenceTime, MaxFanTime, FanSpeedLimit, BioOffsetEnable};
}

void TfmMainBlack::TakeKeptOptions()
{
    PresenceTime = FKeptOptions->PresenceTime;
    MaxFanTime = FKeptOptions->MaxFanTime;
    FanSpeedLimit = FKeptOptions->FanSpeedLimit;
    BioOffsetEnable = FKeptOptions->BioOffsetEnable;
    FKeptOptions.reset();
    State = csOptions;
}

std::string TfmMainBlack::GetProgramVersion() const
{
    return VersionCaption(ProgramFileVersion());
}
