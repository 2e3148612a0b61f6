#include "panel/fMainBlack.h"

#include "link/uKelnet.h"
#include "link/uZipFile.h"
#include "panel/uFormLayout.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/Registry.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <array>
#include <iostream>
#include <type_traits>
#include <vector>

#ifndef QUILLORY_HOME_PAGE
#error "QUILLORY_HOME_PAGE names the address that the link label opens"
#endif

const char* const HomePageAddress = QUILLORY_HOME_PAGE;

namespace {

// Five failed reads in a row end the polling.
constexpr int MaxFailedReads = 5;
constexpr uint32_t StepSpacingMs = 1000;
constexpr uint32_t FailureHoldMs = 4000;
constexpr uint32_t HealthCheckMs = 10000;
// Tenths of a degree per press of a set-point button.
constexpr int32_t SetpointStep = 5;

// The distance between two tick counts, taken as a signed 32-bit difference
// so that the wrap of the count after 49.7 days does no harm.
uint32_t TickDistance(uint32_t Now, uint32_t Then)
{
    const auto Diff = static_cast<int32_t>(Now - Then);
    return Diff < 0 ? 0u - static_cast<uint32_t>(Diff) : static_cast<uint32_t>(Diff);
}

} // namespace

void TMainWindowDeleter::operator()(TfmMainBlack* Window) const
{
    Window->Destroy();
    std::default_delete<TfmMainBlack>()(Window);
}

TfmMainBlack::TfmMainBlack() : TfmMainBlack(TLayout::LoadFromResource("TFMMAINBLACK")) {}

TfmMainBlack::TfmMainBlack(const TLayout& Layout)
{
    timStartup = std::make_unique<TTimer>();
    timUpdate = std::make_unique<TTimer>();
    timPresence = std::make_unique<TTimer>();
    // A timer runs from its creation; these wait for the layout and for
    // FormCreate.
    for (TTimer* T : {timStartup.get(), timUpdate.get(), timPresence.get()})
        T->SetEnabled(false);
    LoadLayout(Layout);
    BindEvents();
}

TfmMainBlack::~TfmMainBlack()
{
    // A window deleted without the deleter still saves its settings; for a
    // derived window this runs only the steps of this class.
    Destroy();
}

void TfmMainBlack::Create()
{
    if (FCreated)
        return;
    DoCreate();
    // Only a window whose creation ended saves its settings at the end: a
    // half-made one would overwrite the stored values with its defaults.
    FCreated = true;
}

void TfmMainBlack::Destroy()
{
    if (!FCreated || FDestroyed)
        return;
    FDestroyed = true;
    DoDestroy();
}

void TfmMainBlack::LoadLayout(const TLayout& Layout)
{
    ApplyLayout(Layout, *this,
                {{"timStartup", timStartup.get()},
                 {"timUpdate", timUpdate.get()},
                 {"timPresence", timPresence.get()}});

    // Every component the window's routines use must be there, of its class;
    // a layout may hold nothing else.
    std::vector<const TControl*> Known;
    const auto Take = [&](auto*& Field, const char* Name) {
        using T = std::remove_pointer_t<std::remove_reference_t<decltype(Field)>>;
        Field = dynamic_cast<T*>(FindControl(Name));
        if (Field == nullptr)
            Layout.Fail(std::string("the window needs the component ") + Name + " of its class");
        Known.push_back(Field);
    };
    Take(CoolForm1, "CoolForm1");
    Take(lblUser, "lblUser");
    Take(btnPower, "btnPower");
    Take(btnMax, "btnMax");
    Take(btnLights3, "btnLights3");
    Take(btnLights2, "btnLights2");
    Take(btnLights1, "btnLights1");
    Take(btnLights0, "btnLights0");
    Take(btnSetup, "btnSetup");
    Take(btnExit, "btnExit");
    Take(btnUp, "btnUp");
    Take(btnDown, "btnDown");
    Take(lblLink, "lblLink");
    for (int I = 0; I < ControlCount(); ++I)
        if (std::find(Known.begin(), Known.end(), Controls(I)) == Known.end())
            Layout.Fail("the window has no component " + Controls(I)->Name());
}

void TfmMainBlack::BindEvents()
{
    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    OnDestroy = [this](TObject* Sender) { FormDestroy(Sender); };
    OnKeyDown = [this](TObject* Sender, uint16_t& Key, TShiftState Shift) {
        FormKeyDown(Sender, Key, Shift);
    };
    timStartup->OnTimer = [this](TObject* Sender) { timStartupTimer(Sender); };
    timUpdate->OnTimer = [this](TObject* Sender) { timUpdateTimer(Sender); };
    timPresence->OnTimer = [this](TObject* Sender) { timPresenceTimer(Sender); };

    btnPower->OnMouseDown = [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
        btnPowermousedown(S, B, Sh, X, Y);
    };
    btnMax->OnMouseDown = [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
        btnMaxmousedown(S, B, Sh, X, Y);
    };
    for (TvylPNGButton* Light : {btnLights0, btnLights1, btnLights2, btnLights3})
        Light->OnMouseDown = [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
            btnLights0mousedown(S, B, Sh, X, Y);
        };
    btnUp->OnMouseDown = [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
        btnUpmousedown(S, B, Sh, X, Y);
    };
    btnDown->OnMouseDown = [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
        btnDownmousedown(S, B, Sh, X, Y);
    };
    btnExit->OnClick = [this](TObject* Sender) { acExitExecute(Sender); };
    lblUser->OnMouseDown = [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
        lblUserMouseDown(S, B, Sh, X, Y);
    };
    lblLink->OnClick = [this](TObject* Sender) { lblLinkClick(Sender); };
}

// ---- Life of the window ----------------------------------------------------

void TfmMainBlack::FormCreate(TObject*)
{
    State = 0;
    DisableButtons();
    AllocationVars = std::make_unique<TTavixVarList>();
    GadgetVars = std::make_unique<TGadgetVarList>();
    Communicator = std::make_unique<TCommunicator>();
    InitDefaults();
    timStartup->SetEnabled(true);
    // Until the first check list or refresh the display area shows the empty
    // background.
    if (picBlind != nullptr)
        CoolForm1->Picture().Canvas().Draw(DisplayLeft, DisplayTop, *picBlind);
}

void TfmMainBlack::InitDefaults()
{
    RoomIndex = 0;
    Nad = -1;
    UserName.clear();
    Password.clear();
    EthernetAdapterID.clear();
    LightCount = 4;
    PresenceTime = 15;
    MaxFanTime = 15;
    FanSpeedLimit = 3;
    BioOffsetEnable = true;
    AlwaysOnTop = false;
    TrayIconOn = false;
    LCDColor = 0;
    State = 0;
    Busy = false;
    LastCheckTick = 0;
    FailCount = 0;
    LastStepTick = 0;
    WritePending = false;
    CursorX = 0;
    CursorY = 0;
    LastCursorX = 0;
    LastCursorY = 0;
    // The settings go into the communicator, which exists by now, and come
    // before the table, so that the room entries take the stored room index.
    LoadSettings();
    RegisterGadgetVars();
    lblUser->SetCaption(UserName);
}

void TfmMainBlack::Shutdown()
{
    if (Communicator != nullptr)
        Communicator->Close();
    // Before the communicator goes: the save may store the adapter it bound.
    SaveSettings();
    Communicator.reset();
    AllocationVars.reset();
    GadgetVars.reset();
}

void TfmMainBlack::FormDestroy(TObject*)
{
    Shutdown();
}

void TfmMainBlack::WndProc(TMessage& Message)
{
    if (Message.Msg == WM_SHOWMAINFORM) {
        Show();
        BringToFront();
    }
}

void TfmMainBlack::RegisterGadgetVars()
{
    if (GadgetVars == nullptr)
        return;
    GadgetVars->Clear();
    for (const TGadgetVarDef& Def : GadgetVarDefs)
        GadgetVars->Add(std::make_unique<TGadgetVar>(Def.Name, Def.Room ? RoomIndex : -1));
}

// ---- Connection state machine and polling -----------------------------------

void TfmMainBlack::timStartupTimer(TObject*)
{
    timStartup->SetEnabled(false);
    State = 1;
    timUpdate->SetEnabled(true);
    timPresence->SetEnabled(true);
}

void TfmMainBlack::timUpdateTimer(TObject*)
{
    if (Busy)
        return;
    const uint32_t Now = GetTickCount();
    const uint32_t D = TickDistance(Now, LastStepTick);
    if (D < FailureHoldMs && State == 12)
        return;
    if (D < StepSpacingMs && !WritePending)
        return;

    // Busy is cleared however the step ends, or the machine would stop for
    // good.
    struct TBusyGuard
    {
        bool& Flag;
        ~TBusyGuard() { Flag = false; }
    } Guard{Busy};
    Busy = true;
    LastStepTick = Now;
    try {
        RunStep(Now);
    } catch (const std::exception& E) {
        // What failed stays in its state and is tried again at the next step.
        ReportOnce(std::string("connection step in state ") + std::to_string(State) +
                   " failed: " + E.what());
    }
}

void TfmMainBlack::RunStep(uint32_t Now)
{
    if (State == 12)
        State = 1;
    if (State == 1) {
        DrawStatus(false);
        State = 2;
    }
    if (State == 2) {
        DrawStatus(false);
        DisableButtons();
        if (ReadSystemSettings())
            State = 3;
        else
            ReportError();
    }
    if (State == 3) {
        DrawStatus(false);
        DisableButtons();
        Communicator->Nad = Nad;
        if (Communicator->Open(EthernetAdapterID))
            State = 4;
        else
            ReportError();
    }
    if (State == 4) {
        DrawStatus(false);
        DisableButtons();
        if (Communicator->Connect())
            State = 5;
        else
            ReportError();
    }
    if (State == 5) {
        DrawStatus(false);
        DisableButtons();
        if (Communicator->HasProgram())
            State = 6;
        else
            ReportError();
    }
    if (State == 6) {
        DrawStatus(false);
        DisableButtons();
        bool Loaded = false;
        try {
            Loaded = LoadAllocation();
        } catch (const std::exception&) {
            // A damaged archive or an allocation text the parser rejects is
            // a failed download like any other.
            Loaded = false;
        }
        if (Loaded)
            State = 8;
        else
            ReportError();
    }
    if (State == 8) {
        DrawStatus(false);
        if (Communicator->IsRunning()) {
            EnableLinkedButtons();
            State = 7;
        } else
            ReportError();
    }
    if (State == 7) {
        DrawStatus(false);
        DisableButtons();
        if (Communicator->WriteMemory(0, 0, nullptr)) {
            State = 10;
            DrawStatus(false);
        } else
            ReportError();
    }
    if (State == 9) {
        WriteOptions();
        State = 10;
    }
    if (State == 10)
        PollingBlock();
    if (State == 10 && TickDistance(Now, LastCheckTick) > HealthCheckMs && FailCount == 0)
        State = 11;
    if (State == 11) {
        LastCheckTick = Now;
        if (Communicator->IsRunning() && Communicator->IsProgramUnchanged())
            State = 10;
        else
            State = 1;
    }
}

void TfmMainBlack::PollingBlock()
{
    if (WritePending) {
        // Cleared before the exchange: a change made while the write waits
        // for its reply sets it again and goes out with the next step.
        WritePending = false;
        WriteValues();
    }
    if (ReadValues()) {
        FailCount = 0;
        UpdateDisplay();
    } else
        ++FailCount;
    if (FailCount >= MaxFailedReads)
        ReportError();
}

void TfmMainBlack::ReportError()
{
    LastCheckTick = 0;
    FailCount = 0;
    DrawStatus(true);
}

int TfmMainBlack::StateToStep(uint8_t AState)
{
    switch (AState) {
    case 2:
        return 1;
    case 3:
        return 2;
    case 4:
        return 3;
    case 5:
        return 4;
    case 6:
        return 5;
    case 8:
        return 6;
    case 7:
        return 7;
    default:
        return 0;
    }
}

bool TfmMainBlack::LoadAllocation()
{
    GadgetVars->UnbindAll();
    AllocationVars->Clear();

    std::unique_ptr<TMemoryStream> Stream;
    bool Read = false;
    for (int Try = 0; Try < 3 && !Read; ++Try)
        Read = Communicator->ReadAllocation(Stream);
    if (!Read || Stream == nullptr)
        return false;

    TZipFile Zip;
    Zip.LoadFromStream(*Stream);
    if (Zip.FileCount() != 1)
        return false;
    std::string Text;
    try {
        Zip.GetFileData(0, Text);
    } catch (const Exception&) {
        return false;
    }
    TStringList Lines;
    Lines.SetText(Text);
    AllocationVars->LoadFromStrings(Lines, Nad);

    for (int V = 0; V < AllocationVars->Count(); ++V) {
        TTavixVar* Var = AllocationVars->Items(V);
        for (int G = 0; G < GadgetVars->Count(); ++G) {
            TGadgetVar* Gadget = GadgetVars->Items(G);
            if (Var->Name == Gadget->Name && Var->Count > Gadget->Index &&
                Var->Scope == scopeGlobal)
                Gadget->Bind(Var);
        }
    }
    return true;
}

bool TfmMainBlack::ReadValues()
{
    TTavixVarList Copies;
    for (int G = 0; G < GadgetVars->Count(); ++G) {
        const TGadgetVar* Gadget = GadgetVars->Items(G);
        if (Gadget->BoundVar == nullptr)
            continue;
        auto Copy = std::make_unique<TTavixVar>();
        Copy->Assign(Gadget->BoundVar);
        Copies.Add(std::move(Copy));
    }
    if (!Communicator->ReadVariables(&Copies))
        return false;

    int K = 0;
    for (int G = 0; G < GadgetVars->Count(); ++G) {
        TTavixVar* Bound = GadgetVars->Items(G)->BoundVar;
        if (Bound == nullptr)
            continue;
        const TTavixVar* Copy = Copies.Items(K);
        if (Copy == nullptr)
            continue;
        // A value the user changed while the read was under way is newer
        // than the one read; the next step writes it.
        if (Copy->Name == Bound->Name && !Bound->Changed)
            Bound->AssignValue(Copy->Value);
        ++K;
    }
    return true;
}

bool TfmMainBlack::WriteValues()
{
    TTavixVarList Copies;
    for (int G = 0; G < GadgetVars->Count(); ++G) {
        TTavixVar* Bound = GadgetVars->Items(G)->BoundVar;
        if (Bound == nullptr || !Bound->Changed)
            continue;
        auto Copy = std::make_unique<TTavixVar>();
        Copy->Assign(Bound);
        Copies.Add(std::move(Copy));
        // A failed write is not repeated: the read that follows shows the
        // controller's value again.
        Bound->Changed = false;
    }
    return Communicator->WriteVariables(&Copies);
}

void TfmMainBlack::WriteVar(TGadgetVar* GadgetVar, const TVariant& Value)
{
    if (GadgetVar == nullptr || GadgetVar->BoundVar == nullptr)
        return;
    if (State != 9 && State != 10)
        return;
    GadgetVar->BoundVar->SetValue(Value);
    WritePending = true;
}

bool TfmMainBlack::WriteOptions()
{
    const std::array<std::pair<int, TVariant>, 4> Options = {{
        {gvPresenceTime, TVariant(PresenceTime)},
        {gvFanMaxTime, TVariant(MaxFanTime)},
        {gvFanLimit, TVariant(FanSpeedLimit)},
        {gvBioEnable, TVariant(static_cast<int8_t>(BioOffsetEnable ? 1 : 0))},
    }};
    for (const auto& [Position, Value] : Options) {
        TGadgetVar* Gadget = BoundGadgetVar(Position);
        if (Gadget != nullptr && Gadget->BoundVar->Value != Value)
            WriteVar(Gadget, Value);
    }
    return true;
}

void TfmMainBlack::ReadOptions()
{
    const auto Differs = [this](int Position, const TVariant& Option) -> const TVariant* {
        const TGadgetVar* Gadget = BoundGadgetVar(Position);
        if (Gadget == nullptr || Gadget->BoundVar->Value == Option)
            return nullptr;
        return &Gadget->BoundVar->Value;
    };
    // A controller value with no whole-number form (a real out of range, or
    // not a number) leaves the option as it is; raising here would end every
    // polling step before its button refresh and health check.
    const auto Take = [](const TVariant* V, int32_t& Option) {
        if (V == nullptr)
            return;
        try {
            Option = V->ToInt32();
        } catch (const EVariantError&) {
        }
    };
    Take(Differs(gvPresenceTime, TVariant(PresenceTime)), PresenceTime);
    Take(Differs(gvFanMaxTime, TVariant(MaxFanTime)), MaxFanTime);
    Take(Differs(gvFanLimit, TVariant(FanSpeedLimit)), FanSpeedLimit);
    if (const TVariant* V =
            Differs(gvBioEnable, TVariant(static_cast<int8_t>(BioOffsetEnable ? 1 : 0))))
        BioOffsetEnable = *V > TVariant(static_cast<int32_t>(0));
}

void TfmMainBlack::EnableLinkedButtons()
{
    btnUp->SetEnabled(BoundGadgetVar(gvSetpoint) != nullptr);
    btnDown->SetEnabled(btnUp->Enabled());
    btnMax->SetEnabled(BoundGadgetVar(gvFanMax) != nullptr);
    btnPower->SetEnabled(BoundGadgetVar(gvRoomEnable) != nullptr);
    btnLights0->SetEnabled(BoundGadgetVar(gvLight0) != nullptr);
    btnLights1->SetEnabled(BoundGadgetVar(gvLight1) != nullptr);
    btnLights2->SetEnabled(BoundGadgetVar(gvLight2) != nullptr);
    btnLights3->SetEnabled(BoundGadgetVar(gvLight3) != nullptr);
}

void TfmMainBlack::DrawStatus(bool Error)
{
    if (Error)
        State = 12;
}

void TfmMainBlack::UpdateDisplay()
{
    if (State != 9)
        ReadOptions();
    // An unbound power switch counts as on.
    bool PowerOn = true;
    if (const TGadgetVar* Enable = BoundGadgetVar(gvRoomEnable))
        PowerOn = Enable->BoundVar->Value > TVariant(static_cast<int32_t>(0));
    if (PowerOn)
        EnableButtons();
    else {
        // Only the power button stays usable while the room is off.
        DisableButtons();
        btnPower->SetEnabled(true);
    }
}

// ---- Buttons, keys and presence ---------------------------------------------

void TfmMainBlack::DisableButtons()
{
    for (TvylPNGButton* B :
         {btnUp, btnDown, btnMax, btnPower, btnLights0, btnLights1, btnLights2, btnLights3})
        B->SetEnabled(false);
}

void TfmMainBlack::EnableButtons()
{
    for (TvylPNGButton* B :
         {btnUp, btnDown, btnMax, btnPower, btnLights0, btnLights1, btnLights2, btnLights3})
        B->SetEnabled(true);
}

void TfmMainBlack::SetAlwaysOnTop(bool Value)
{
    AlwaysOnTop = Value;
    SetStayOnTop(Value);
}

void TfmMainBlack::FormKeyDown(TObject*, uint16_t& Key, TShiftState Shift)
{
    if (Key == VK_SPACE)
        btnPowermousedown(btnPower, mbLeft, Shift, 0, 0);
    else if (Key == VK_UP)
        btnUpmousedown(btnUp, mbLeft, Shift, 0, 0);
    else if (Key == VK_DOWN)
        btnDownmousedown(btnDown, mbLeft, Shift, 0, 0);
}

TGadgetVar* TfmMainBlack::BoundGadgetVar(int Position) const
{
    if (GadgetVars == nullptr)
        return nullptr;
    TGadgetVar* Gadget = GadgetVars->Items(Position);
    return Gadget != nullptr && Gadget->BoundVar != nullptr ? Gadget : nullptr;
}

void TfmMainBlack::ToggleVar(int Position)
{
    TGadgetVar* Gadget = BoundGadgetVar(Position);
    if (Gadget == nullptr)
        return;
    const bool Off = Gadget->BoundVar->Value == TVariant(static_cast<int32_t>(0));
    WriteVar(Gadget, TVariant(static_cast<int32_t>(Off ? 1 : 0)));
}

void TfmMainBlack::StepVar(int Position, int32_t Delta)
{
    TGadgetVar* Gadget = BoundGadgetVar(Position);
    if (Gadget == nullptr)
        return;
    int32_t Current = 0;
    try {
        Current = Gadget->BoundVar->Value.ToInt32();
    } catch (const EVariantError&) {
        // A set point that is no 32-bit number cannot be stepped; the press
        // is dropped rather than letting the error leave an input handler.
        return;
    }
    // Wraps as 32-bit arithmetic does; there is no limit in either direction.
    const auto Next =
        static_cast<int32_t>(static_cast<uint32_t>(Current) + static_cast<uint32_t>(Delta));
    WriteVar(Gadget, TVariant(Next));
}

void TfmMainBlack::btnUpmousedown(TObject*, TMouseButton, TShiftState, int, int)
{
    StepVar(gvSetpoint, SetpointStep);
}

void TfmMainBlack::btnDownmousedown(TObject*, TMouseButton, TShiftState, int, int)
{
    StepVar(gvSetpoint, -SetpointStep);
}

void TfmMainBlack::btnLights0mousedown(TObject* Sender, TMouseButton, TShiftState, int, int)
{
    const std::array<TObject*, 4> Lights = {btnLights0, btnLights1, btnLights2, btnLights3};
    for (int N = 0; N < 4; ++N)
        if (Sender == Lights[static_cast<size_t>(N)])
            ToggleVar(gvLight0 + N);
}

void TfmMainBlack::btnMaxmousedown(TObject*, TMouseButton, TShiftState, int, int)
{
    ToggleVar(gvFanMax);
}

void TfmMainBlack::btnPowermousedown(TObject*, TMouseButton, TShiftState, int, int)
{
    ToggleVar(gvRoomEnable);
}

void TfmMainBlack::timPresenceTimer(TObject*)
{
    TPoint P;
    if (!GetCursorPos(P))
        return;
    CursorX = P.X;
    CursorY = P.Y;
    // Only a mouse that moved between two ticks counts; keys do not.
    if (CursorX != LastCursorX || CursorY != LastCursorY)
        if (TGadgetVar* Preset = BoundGadgetVar(gvPresencePreset))
            WriteVar(Preset, TVariant(static_cast<uint8_t>(1)));
    LastCursorX = CursorX;
    LastCursorY = CursorY;
}

void TfmMainBlack::acExitExecute(TObject*)
{
    // Without a tray icon there would be no way back to a hidden window.
    if (TrayIconOn)
        Hide();
    else
        Close();
}

void TfmMainBlack::pmCloseClick(TObject*)
{
    Close();
}

void TfmMainBlack::pmRestoreClick(TObject*)
{
    Show();
    BringToFront();
}

void TfmMainBlack::lblLinkClick(TObject*)
{
    ShellOpen(QUILLORY_HOME_PAGE);
}

void TfmMainBlack::lblUserMouseDown(TObject*, TMouseButton, TShiftState, int, int)
{
    SetCaptureControl(nullptr);
    StartSystemMove();
}

// ---- Settings store -----------------------------------------------------------

void TfmMainBlack::ReportOnce(const std::string& Text)
{
    if (FReported.insert(Text).second)
        std::cerr << "Quillory: " << Text << '\n';
}

bool TfmMainBlack::OpenSettingsKey(TRegistry& Reg)
{
    if (Reg.OpenKey(SettingsKey, false))
        return true;
    // A missing key is the ordinary state of a panel that is not set up yet;
    // only a key that exists and cannot be read is worth a word. Opening with
    // creation allowed tells the two apart and writes nothing.
    TRegistry Probe;
    if (!Probe.OpenKey(SettingsKey, true))
        ReportOnce("settings cannot be read: " + Probe.LastError());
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
    TRegistry Reg;
    if (!OpenSettingsKey(Reg))
        return false;
    bool Answer = true;
    Answer &= ReadSetting(Reg, "UserName", [&] { SetUserName(Reg.ReadString("UserName")); });
    Answer &= ReadSetting(Reg, "RoomIndex", [&] { RoomIndex = Reg.ReadInteger("RoomIndex"); });
    Answer &= ReadSetting(Reg, "TavixNad", [&] { Nad = Reg.ReadInteger("TavixNad"); });
    Answer &= ReadSetting(Reg, "Password", [&] { SetPassword(Reg.ReadString("Password")); });
    Answer &= ReadSetting(Reg, "LightCount", [&] { SetLightCount(Reg.ReadInteger("LightCount")); });
    // Optional: without it the controller is found by broadcast. One that is
    // there but cannot be read fails the read like a required value, or the
    // walk would go on with whatever controller answers a broadcast instead
    // of the one the provisioner named.
    if (Reg.ValueExists("TavixStaticIP") &&
        !ReadSetting(Reg, "TavixStaticIP", [&] { SetStaticIP(Reg.ReadString("TavixStaticIP")); }))
        Answer = false;
    return Answer;
}

void TfmMainBlack::LoadSettings()
{
    ReadSystemSettings();
    TRegistry Reg;
    if (!OpenSettingsKey(Reg))
        return;
    ReadSetting(Reg, "EthernetAdapterID",
                [&] { SetEthernetAdapterID(Reg.ReadString("EthernetAdapterID")); });
    ReadSetting(Reg, "AlwaysOnTop", [&] { SetAlwaysOnTop(Reg.ReadBool("AlwaysOnTop")); });
    ReadSetting(Reg, "LCDColor", [&] { LCDColor = Reg.ReadInteger("LCDColor"); });
    // Applied as stored; a position from a larger screen is not moved back.
    ReadSetting(Reg, "Left", [&] { SetLeft(Reg.ReadInteger("Left")); });
    ReadSetting(Reg, "Top", [&] { SetTop(Reg.ReadInteger("Top")); });
}

void TfmMainBlack::SaveSettings()
{
    TRegistry Reg;
    if (!Reg.OpenKey(SettingsKey, true)) {
        std::cerr << "Quillory: settings not saved: " << Reg.LastError() << '\n';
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
    State = 1;
}

void TfmMainBlack::SetEthernetAdapterID(const std::string& Text)
{
    if (Text == EthernetAdapterID)
        return;
    EthernetAdapterID = Text;
    // During creation (state 0) there is nothing to restart.
    if (State > 1)
        State = 1;
}
