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

    // A new adapter sends the walk back to its start before the tests
    // below, so that nothing is written on the old link.
    const bool Connected = State == csOptions || State == csPolling || State == csHealthCheck;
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
    // The options of the last OK are the ones the controller ends up with.
    // Those confirmed during the health check or cut off by a new walk wait
    // for the first refresh of polling, and a later OK replaces them, also
    // one that finds the new walk polling before that refresh. Otherwise,
    // while polling, the next step writes them where the controller's
    // differ, and no refresh takes the controller's back before then.
    if (FKeptOptions || (Connected && State != csPolling && State != csOptions))
        FKeptOptions = TRoomOptions{PresenceTime, MaxFanTime, FanSpeedLimit, BioOffsetEnable};
    else if (State == csPolling)
        State = csOptions;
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
