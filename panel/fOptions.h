#pragma once

// The options dialog: it shows the panel's provisioned settings and lets the
// user choose the network adapter, the four room parameters that live in
// the controller (presence time and fan-maximum time in whole minutes, the
// fan speed limit, the bio offset), always-on-top and the display colour.
// It edits plain copies only: the main window fills them before it shows the
// dialog and takes them back when the user confirms (see
// TfmMainBlack::acSetupExecute); the dialog itself touches neither the
// settings nor the controller. One dialog lives, hidden between showings,
// for the whole run of the program.

#include "link/uEthernetUtils.h"
#include "panel/HexEdits.h"
#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/LayoutParser.h"
#include "platform/widgets/StdCtrls.h"

#include <cstdint>
#include <memory>
#include <string>

// "v" major "." minor of a file version "major.minor.release.build"
// ("1.4.0.0" gives "v1.4"); empty for a text of another form.
std::string VersionCaption(const std::string& FileVersion);

class TfmOptions : public TForm
{
public:
    // Builds the components from the layout resource "TFMOPTIONS"; raises
    // ELayoutError when it is missing or does not fit the dialog.
    TfmOptions();
    explicit TfmOptions(const TLayout& Layout);
    ~TfmOptions() override;

    // Components, in the layout's order. The form owns them.
    TGroupBox* gbSystem = nullptr;
    TStaticText* Label1 = nullptr;
    TStaticText* lblUser = nullptr;
    TStaticText* Label3 = nullptr;
    TStaticText* lblNAD = nullptr;
    TStaticText* Label4 = nullptr;
    TStaticText* lblRoomIndex = nullptr;
    TStaticText* Label6 = nullptr;
    TStaticText* lblLightCount = nullptr;
    TStaticText* Label2 = nullptr;
    TStaticText* lblProgramVersion = nullptr;
    TGroupBox* gbUser = nullptr;
    TStaticText* Label5 = nullptr;
    TComboBox* cbEthAdapter = nullptr;
    TStaticText* Label7 = nullptr;
    THexEdit* hePresenceTime = nullptr;
    TUpDown* UpDown2 = nullptr;
    TStaticText* Label8 = nullptr;
    THexEdit* heMaxFanTime = nullptr;
    TUpDown* UpDown3 = nullptr;
    TStaticText* Label9 = nullptr;
    THexEdit* heFanSpeedLimit = nullptr;
    TUpDown* UpDown4 = nullptr;
    TStaticText* Label10 = nullptr;
    TComboBox* cbLCDColor = nullptr;
    TCheckBox* cbBioOffsetEnable = nullptr;
    TCheckBox* cbAlwaysOnTop = nullptr;
    TPanel* Panel1 = nullptr;
    TButton* btnOK = nullptr;
    TButton* btnCancel = nullptr;

    // The copies the dialog edits; the main window's fields of the same
    // names. The two times are seconds.
    // The adapters offered, made anew at every showing.
    std::unique_ptr<TEthernetAdapterInfoList> Adapters;
    // An adapter's AdapterName; empty when none is chosen.
    std::string EthernetAdapterID;
    std::string UserName;
    int32_t Nad = 0;
    int32_t RoomIndex = 0;
    int32_t LightCount = 0;
    int32_t PresenceTime = 0;
    int32_t MaxFanTime = 0;
    int32_t FanSpeedLimit = 0;
    bool BioOffsetEnable = false;
    bool AlwaysOnTop = false;
    // Position in the colour list; -1 or beyond the list chooses none.
    int32_t LCDColor = 0;
    std::string ProgramVersion;

    // A fresh adapter list in place of the last one, then the copies into
    // the controls.
    void FormShow(TObject* Sender);
    void ValuesToControls();
    // The controls into the copies; the button itself closes the dialog.
    void btnOKClick(TObject* Sender);
    void ControlsToValues();
    // The chosen adapter's whole line as the combo's hint.
    void cbEthAdapterChange(TObject* Sender);
    void FormDestroy(TObject* Sender);

private:
    void LoadLayout(const TLayout& Layout);
    void BindEvents();
};
