// The settings store: the provisioned settings read for the connection walk,
// the window's own settings loaded at creation and saved at shutdown.

#include "panel/fMainBlack.h"

#include "platform/core/Registry.h"
#include "platform/core/SysUtils.h"
#include "platform/widgets/Desktop.h"

#include <iostream>
#include <string>
#include <type_traits>
#include <vector>

void TfmMainBlack::ReportOnce(const std::string& Text)
{
    if (FReported.insert(Text).second)
        std::cerr << "Quillory: " << Text << '\n';
}

bool TfmMainBlack::OpenSettingsKey(TRegistry& Reg, std::string& Reason)
{
    if (Reg.OpenKey(SettingsKey, false))
        return true;
    // A key that exists and cannot be read says why only when opened with
    // creation allowed, which writes nothing. The settings step of the walk
    // tells the reason, once.
    TRegistry Probe;
    Reason = Probe.OpenKey(SettingsKey, true) ? Reg.LastError() : Probe.LastError();
    return false;
}

template <class TApply>
bool TfmMainBlack::ReadSetting(TRegistry& Reg, const char* Name, TApply Apply)
{
    if (!Reg.ValueExists(Name))
        return false;
    try {
        Apply();
        return true;
    } catch (const ERegistryException& E) {
        // The message names the value and its type, never what it holds.
        ReportOnce(std::string("setting ignored: ") + E.what());
        return false;
    }
}

bool TfmMainBlack::ReadSystemSettings()
{
    FSettingsProblem.clear();
    const auto Note = [this](const std::string& Text) {
        if (FSettingsProblem.empty())
            FSettingsProblem = Text;
    };
    TRegistry Reg;
    std::string Reason;
    if (!OpenSettingsKey(Reg, Reason)) {
        Note(Reason);
        return false;
    }
    bool Answer = true;
    // The reason names the value, never what it holds: one of them is the
    // password.
    const auto Required = [&](const char* Name, auto Apply) {
        if (ReadSetting(Reg, Name, Apply))
            return;
        Note(std::string("the setting \"") + Name + "\" is " +
             (Reg.ValueExists(Name) ? "not of its type" : "missing"));
        Answer = false;
    };
    Required("UserName", [&] { SetUserName(Reg.ReadString("UserName")); });
    Required("RoomIndex", [&] { RoomIndex = Reg.ReadInteger("RoomIndex"); });
    Required("TavixNad", [&] { Nad = Reg.ReadInteger("TavixNad"); });
    Required("Password", [&] { SetPassword(Reg.ReadString("Password")); });
    Required("LightCount", [&] { SetLightCount(Reg.ReadInteger("LightCount")); });
    // -1 marks a plain variable in the room table: every room entry would
    // bind element 0 of the arrays, another room's values.
    if (RoomIndex < 0) {
        Note("the setting \"RoomIndex\" is negative");
        Answer = false;
    }
    // Optional: without it the controller is found by broadcast. One that is
    // there but cannot be read fails the read like a required value, or the
    // walk would go on with whatever controller answers a broadcast instead
    // of the one the provisioner named.
    if (Reg.ValueExists("TavixStaticIP"))
        Required("TavixStaticIP", [&] { SetStaticIP(Reg.ReadString("TavixStaticIP")); });
    return Answer;
}

void TfmMainBlack::LoadSettings()
{
    ReadSystemSettings();
    TRegistry Reg;
    std::string Reason;
    if (!OpenSettingsKey(Reg, Reason))
        return;
    ReadSetting(Reg, "EthernetAdapterID",
                [&] { SetEthernetAdapterID(Reg.ReadString("EthernetAdapterID")); });
    ReadSetting(Reg, "AlwaysOnTop", [&] { SetAlwaysOnTop(Reg.ReadBool("AlwaysOnTop")); });
    ReadSetting(Reg, "LCDColor", [&] { SetLCDColor(Reg.ReadInteger("LCDColor")); });
    // A stored position is kept to the pixel while enough of the skin to
    // see and drag it lies on a screen, the panels' strips included; the
    // margin around the skin is transparent and counts for nothing. One
    // saved on a screen that is gone or larger would bring the window up
    // out of reach, and the window keeps its first placement instead.
    int NewLeft = Left(), NewTop = Top();
    const bool HasLeft = ReadSetting(Reg, "Left", [&] { NewLeft = Reg.ReadInteger("Left"); });
    const bool HasTop = ReadSetting(Reg, "Top", [&] { NewTop = Reg.ReadInteger("Top"); });
    if (!HasLeft && !HasTop)
        return;
    std::vector<TRect> Shape = WindowRegion();
    if (Shape.empty())
        Shape.push_back(Rect(0, 0, Width(), Height()));
    for (TRect& R : Shape)
        R = Bounds(NewLeft + R.Left, NewTop + R.Top, R.Width(), R.Height());
    // The user's place: the window manager keeps it rather than placing the
    // window itself, also at 0, 0.
    if (ShapeReachable(Shape, ScreenRects()))
        SetUserPosition(NewLeft, NewTop);
}

void TfmMainBlack::SaveSettings()
{
    TRegistry Reg;
    if (!Reg.OpenKey(SettingsKey, true)) {
        // The settings step has told why the key cannot be read; one cause
        // is one message.
        const std::string Reason = Reg.LastError();
        if (FLastStepReport == "Registry settings: " + Reason)
            std::cerr << "Quillory: settings not saved\n";
        else
            std::cerr << "Quillory: settings not saved: " << Reason << '\n';
        return;
    }
    // The adapter bound by default is kept by name, so that later starts use
    // the same one even when the default changes.
    if (EthernetAdapterID.empty() && Communicator != nullptr && Communicator->Adapter != nullptr)
        EthernetAdapterID = Communicator->Adapter->AdapterName;
    try {
        Reg.WriteString("EthernetAdapterID", EthernetAdapterID);
        Reg.WriteBool("AlwaysOnTop", AlwaysOnTop);
        Reg.WriteInteger("LCDColor", LCDColor);
        Reg.WriteInteger("Left", Left());
        Reg.WriteInteger("Top", Top());
        Reg.CloseKey();
    } catch (const ERegistryException& E) {
        // The save replaces the file whole or not at all, so what was there
        // stays.
        std::cerr << "Quillory: settings not saved: " << E.what() << '\n';
    }
}

void TfmMainBlack::SetUserName(const std::string& Text)
{
    UserName = Text;
    lblUser->SetCaption(Text);
}

void TfmMainBlack::SetPassword(const std::string& Text)
{
    Password = Text;
    Communicator->PasswordSum =
        Text.empty() ? 0 : CalcTextChecksum(Text.data(), static_cast<int>(Text.size()), 0);
}

void TfmMainBlack::SetLightCount(int32_t Count)
{
    if (Count == LightCount)
        return;
    LightCount = Count;
    const std::array<TvylPNGButton*, 4> Lights = {btnLights0, btnLights1, btnLights2, btnLights3};
    for (int N = 0; N < 4; ++N)
        Lights[static_cast<size_t>(N)]->SetVisible(Count > N);
}

void TfmMainBlack::SetStaticIP(const std::string& Text)
{
    Communicator->SetStaticIP(Text);
    if (!Text.empty() && Communicator->TargetIP.empty())
        ReportOnce("the static address \"" + Text +
                   "\" does not resolve; the controller is looked for by broadcast");
    State = csRestart;
}

void TfmMainBlack::SetEthernetAdapterID(const std::string& Text)
{
    if (Text == EthernetAdapterID)
        return;
    EthernetAdapterID = Text;
    // During creation (csCreated) there is nothing to restart.
    if (State > csRestart)
        State = csRestart;
}
