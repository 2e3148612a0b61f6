/*
 * Runs the options dialog: it builds its components from a layout and refuses any layout that
 * lacks one of them or adds another, then moves the panel's values between fields and controls.
 * Showing it makes a fresh adapter list and fills the controls from UserName, Nad, the times and
 * the flags, and OK reads the controls back into the same fields. ControlsToValues picks the
 * adapter by the combo box's index into the list FormShow made. VersionCaption turns a dotted file
 * version into a short caption.
 */
#include "panel/fOptions.h"

#include "panel/uPanelLayoutClasses.h"

#include <algorithm>
#include <type_traits>
#include <vector>

std::string VersionCaption(const std::string& FileVersion)
{
    const size_t First = FileVersion.find('.');
    if (First == std::string::npos || First == 0)
        return {};
    const size_t Second = FileVersion.find('.', First + 1);
    const std::string Minor = FileVersion.substr(
        First + 1, Second == std::string::npos ? std::string::npos : Second - First - 1);
    if (Minor.empty())
        return {};
    return "v" + FileVersion.substr(0, First) + "." + Minor;
}

namespace {

// Seconds of a number of minutes. The edits' values lie within their range;
// the product is taken as 32-bit arithmetic takes it, so that no value, in
// or out of a range, can overflow.
int32_t Minutes(int32_t Count)
{
    // Minutes(3) is 180; a negative count wraps back to its own sign, so Minutes(-1) is -60.
    return static_cast<int32_t>(static_cast<uint32_t>(Count) * 60u);
}

} // namespace

TfmOptions::TfmOptions() : TfmOptions(TLayout::LoadFromResource("TFMOPTIONS")) {}

TfmOptions::TfmOptions(const TLayout& Layout)
{
    // BindEvents uses cbEthAdapter and btnOK, which LoadLayout fills, so the layout comes first.
    LoadLayout(Layout);
    BindEvents();
}

TfmOptions::~TfmOptions()
{
    DoDestroy();
}

void TfmOptions::LoadLayout(const TLayout& Layout)
{
    ApplyLayout(Layout, *this, {}, PanelLayoutClasses());

    // Every component the dialog's routines use must be there, of its
    // class; the layout may hold nothing else.
    std::vector<const TWinControl*> Known;
    // A component found under the name but of another class casts to null and fails like a missing
    // one.
    const auto Take = [&](auto*& Field, const char* Name) {
        using T = std::remove_pointer_t<std::remove_reference_t<decltype(Field)>>;
        Field = dynamic_cast<T*>(FindWinControl(Name));
        if (Field == nullptr)
            Layout.Fail(std::string("the dialog needs the component ") + Name + " of its class");
        Known.push_back(Field);
    };
    Take(gbSystem, "gbSystem");
    Take(Label1, "Label1");
    Take(lblUser, "lblUser");
    Take(Label3, "Label3");
    Take(lblNAD, "lblNAD");
    Take(Label4, "Label4");
    Take(lblRoomIndex, "lblRoomIndex");
    Take(Label6, "Label6");
    Take(lblLightCount, "lblLightCount");
    Take(Label2, "Label2");
    Take(lblProgramVersion, "lblProgramVersion");
    Take(gbUser, "gbUser");
    Take(Label5, "Label5");
    Take(cbEthAdapter, "cbEthAdapter");
    Take(Label7, "Label7");
    Take(hePresenceTime, "hePresenceTime");
    Take(UpDown2, "UpDown2");
    Take(Label8, "Label8");
    Take(heMaxFanTime, "heMaxFanTime");
    Take(UpDown3, "UpDown3");
    Take(Label9, "Label9");
    Take(heFanSpeedLimit, "heFanSpeedLimit");
    Take(UpDown4, "UpDown4");
    Take(Label10, "Label10");
    Take(cbLCDColor, "cbLCDColor");
    Take(cbBioOffsetEnable, "cbBioOffsetEnable");
    Take(cbAlwaysOnTop, "cbAlwaysOnTop");
    Take(Panel1, "Panel1");
    Take(btnOK, "btnOK");
    Take(btnCancel, "btnCancel");
    // Any windowed control not taken above fails, and so does any plain control, named by the
    // first.
    for (int I = 0; I < WinControlCount(); ++I)
        if (std::find(Known.begin(), Known.end(), WinControls(I)) == Known.end())
            Layout.Fail("the dialog has no component " + WinControls(I)->Name());
    if (ControlCount() != 0)
        Layout.Fail("the dialog has no component " + Controls(0)->Name());
}

void TfmOptions::BindEvents()
{
    OnShow = [this](TObject* Sender) { FormShow(Sender); };
    OnDestroy = [this](TObject* Sender) { FormDestroy(Sender); };
    cbEthAdapter->OnChange = [this](TObject* Sender) { cbEthAdapterChange(Sender); };
    btnOK->OnClick = [this](TObject* Sender) { btnOKClick(Sender); };
}

void TfmOptions::FormShow(TObject*)
{
    // The adapters present now, not those of the last showing.
    Adapters = std::make_unique<TEthernetAdapterInfoList>();
    // The combo box is filled only when the list exists, and FormShow makes it just before this
    // call.
    ValuesToControls();
}

void TfmOptions::ValuesToControls()
{
    lblUser->SetCaption(UserName);
    lblNAD->SetCaption(std::to_string(Nad));
    lblRoomIndex->SetCaption(std::to_string(RoomIndex));
    lblLightCount->SetCaption(std::to_string(LightCount));

    if (Adapters != nullptr) {
        cbEthAdapter->Clear();
        Adapters->Refresh();
        TStringList Lines;
        Adapters->FillComboBox(Lines);
        cbEthAdapter->AddItems(Lines);
        // The selection follows the stored ID rather than a position, so a reordered list still
        // marks the same adapter.
        cbEthAdapter->SetItemIndex(Adapters->IndexOfID(EthernetAdapterID));
        cbEthAdapter->SetHint(cbEthAdapter->Text());
    }

    // Whole minutes, brought into the edits' range: 15 seconds show as 1.
    hePresenceTime->SetValue(PresenceTime / 60);
    // Division drops the rest: 150 seconds show as 2 minutes.
    heMaxFanTime->SetValue(MaxFanTime / 60);
    heFanSpeedLimit->SetValue(FanSpeedLimit);

    cbBioOffsetEnable->SetChecked(BioOffsetEnable);
    cbAlwaysOnTop->SetChecked(AlwaysOnTop);
    cbLCDColor->SetItemIndex(LCDColor);

    lblProgramVersion->SetCaption(ProgramVersion);
}

void TfmOptions::btnOKClick(TObject*)
{
    ControlsToValues();
}

void TfmOptions::ControlsToValues()
{
    const int Chosen = cbEthAdapter->ItemIndex();
    // No selection, or an index beyond the list, stores an empty ID, which the main window's save
    // replaces with the name of the adapter it bound.
    if (Adapters != nullptr && Chosen >= 0 && Chosen < Adapters->Count())
        EthernetAdapterID = Adapters->Items(Chosen)->AdapterName;
    else
        EthernetAdapterID.clear();

    // Exactly what is shown: a time of 90 seconds that showed as 1 minute
    // comes back as 60.
    PresenceTime = Minutes(hePresenceTime->Value());
    MaxFanTime = Minutes(heMaxFanTime->Value());
    // The speed limit goes across unscaled.
    FanSpeedLimit = heFanSpeedLimit->Value();

    BioOffsetEnable = cbBioOffsetEnable->Checked();
    AlwaysOnTop = cbAlwaysOnTop->Checked();
    LCDColor = cbLCDColor->ItemIndex();
}

void TfmOptions::cbEthAdapterChange(TObject*)
{
    // The hint keeps showing the chosen adapter's text after each change.
    cbEthAdapter->SetHint(cbEthAdapter->Text());
}

void TfmOptions::FormDestroy(TObject*)
{
    Adapters.reset();
}
