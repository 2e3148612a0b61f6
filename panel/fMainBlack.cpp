#include "panel/fMainBlack.h"

#include "panel/uPanelLayoutClasses.h"
#include "platform/widgets/Desktop.h"

#include <algorithm>
#include <memory>
#include <optional>

#ifndef QUILLORY_HOME_PAGE
#error "QUILLORY_HOME_PAGE names the address that the link label opens"
#endif

const char* const HomePageAddress = QUILLORY_HOME_PAGE;

namespace {

// Tenths of a degree per press of a set-point button.
constexpr int32_t SetpointStep = 5;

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
    CreateMenus();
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
                 {"timPresence", timPresence.get()}},
                PanelLayoutClasses());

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
    btnSetup->OnClick = [this](TObject* Sender) { acSetupExecute(Sender); };
    btnExit->OnClick = [this](TObject* Sender) { acExitExecute(Sender); };
    lblUser->OnMouseDown = [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
        lblUserMouseDown(S, B, Sh, X, Y);
    };
    lblLink->OnClick = [this](TObject* Sender) { lblLinkClick(Sender); };
}

// ---- Life of the window ----------------------------------------------------

void TfmMainBlack::FormCreate(TObject*)
{
    FillTrayIconData();
    State = csCreated;
    DisableButtons();
    AllocationVars = std::make_unique<TTavixVarList>();
    GadgetVars = std::make_unique<TGadgetVarList>();
    Communicator = std::make_unique<TCommunicator>();
    InitDefaults();
    timStartup->SetEnabled(true);
    // Until the first check list or refresh the display area shows the empty
    // background.
    if (picBlind != nullptr) {
        const TPoint At = DisplayOrigin();
        CoolForm1->Picture().Canvas().Draw(At.X, At.Y, *picBlind);
    }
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
    State = csCreated;
    Busy = false;
    LastCheckTick = 0;
    FailCount = 0;
    LastStepTick = 0;
    WritePending = false;
    CursorX = 0;
    CursorY = 0;
    LastCursorX = 0;
    LastCursorY = 0;
    // The default background; the stored colour comes with the settings.
    LoadPictures();
    // The settings go into the communicator, which exists by now, and come
    // before the table, so that the room entries take the stored room index.
    LoadSettings();
    RegisterGadgetVars();
    lblUser->SetCaption(UserName);
    SetTrayIcon(true);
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
    FreePictures();
}

void TfmMainBlack::FormDestroy(TObject*)
{
    Shutdown();
    if (TrayIconOn)
        Shell_NotifyIcon(NIM_DELETE, TrayIconData);
}

void TfmMainBlack::WndProc(TMessage& Message)
{
    TForm::WndProc(Message);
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
    for (const TGadgetVarDef& Def : GadgetTable().Defs)
        GadgetVars->Add(std::make_unique<TGadgetVar>(Def.Name, Def.Room ? RoomIndex : -1));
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
    // A set point that is no 32-bit number cannot be stepped; the press is
    // dropped rather than letting an error leave an input handler.
    const std::optional<int32_t> Current = IntOf(Gadget);
    if (!Current)
        return;
    // No limit of the panel's own, but a step never crosses the range of the
    // variable's type: the wire would wrap it to the other end. It stops at
    // the end, and there it writes nothing.
    const auto [Low, High] = Gadget->BoundVar->WholeRange();
    const int64_t Next = std::clamp<int64_t>(static_cast<int64_t>(*Current) + Delta, Low, High);
    if (Delta > 0 ? Next <= *Current : Next >= *Current)
        return;
    WriteVar(Gadget, TVariant(static_cast<int32_t>(Next)));
}

void TfmMainBlack::btnUpmousedown(TObject*, TMouseButton, TShiftState, int, int)
{
    StepVar(GadgetTable().Setpoint, SetpointStep);
}

void TfmMainBlack::btnDownmousedown(TObject*, TMouseButton, TShiftState, int, int)
{
    StepVar(GadgetTable().Setpoint, -SetpointStep);
}

void TfmMainBlack::btnLights0mousedown(TObject* Sender, TMouseButton, TShiftState, int, int)
{
    // One handler serves the four buttons; the sender tells them apart.
    const std::array<TObject*, 4> Lights = {btnLights0, btnLights1, btnLights2, btnLights3};
    for (size_t N = 0; N < Lights.size(); ++N)
        if (Sender == Lights[N])
            ToggleVar(GadgetTable().Lights[N]);
}

void TfmMainBlack::btnMaxmousedown(TObject*, TMouseButton, TShiftState, int, int)
{
    ToggleVar(GadgetTable().FanMax);
}

void TfmMainBlack::btnPowermousedown(TObject*, TMouseButton, TShiftState, int, int)
{
    ToggleVar(GadgetTable().RoomEnable);
}

void TfmMainBlack::timPresenceTimer(TObject*)
{
    ReportPresence(GadgetTable().PresencePreset);
}

void TfmMainBlack::ReportPresence(int Position)
{
    TPoint P;
    if (!GetCursorPos(P))
        return;
    CursorX = P.X;
    CursorY = P.Y;
    // Only a mouse that moved between two ticks counts; keys do not.
    if (CursorX != LastCursorX || CursorY != LastCursorY)
        if (TGadgetVar* Preset = BoundGadgetVar(Position))
            WriteVar(Preset, TVariant(static_cast<uint8_t>(1)));
    LastCursorX = CursorX;
    LastCursorY = CursorY;
}

void TfmMainBlack::acExitExecute(TObject*)
{
    // Without a tray icon there would be no way back to a hidden window; the
    // same holds while no tray runs to show the icon, and then the taskbar
    // keeps the window instead.
    if (!TrayIconOn)
        Close();
    else if (NotifyAreaAvailable())
        Hide();
    else
        Minimize();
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
