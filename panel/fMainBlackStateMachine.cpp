// The connection state machine and the polling: the start-up walk, the
// one-second steps, the hold after a failure, the health check, and the
// exchange of the room's variables.

#include "panel/fMainBlack.h"

#include "link/uKelnet.h"
#include "link/uZipFile.h"
#include "platform/core/Clock.h"

#include <algorithm>
#include <array>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Five failed reads in a row end the polling.
constexpr int MaxFailedReads = 5;
constexpr uint32_t StepSpacingMs = 1000;
constexpr uint32_t FailureHoldMs = 4000;
constexpr uint32_t HealthCheckMs = 10000;

// How far apart two tick counts are, whichever came first.
uint32_t TickDistanceMs(uint32_t Now, uint32_t Then)
{
    const int32_t Diff = TickDiff(Now, Then);
    return Diff < 0 ? 0u - static_cast<uint32_t>(Diff) : static_cast<uint32_t>(Diff);
}

} // namespace

void TfmMainBlack::timStartupTimer(TObject*)
{
    timStartup->SetEnabled(false);
    State = csRestart;
    timUpdate->SetEnabled(true);
    timPresence->SetEnabled(true);
}

void TfmMainBlack::timUpdateTimer(TObject*)
{
    if (Busy)
        return;
    const uint32_t Now = GetTickCount();
    const uint32_t D = TickDistanceMs(Now, LastStepTick);
    if (D < FailureHoldMs && State == csFailed)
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
    if (State == csFailed)
        State = csRestart;
    if (State == csRestart) {
        // A write still pending belongs to the variables of the last walk,
        // which the download replaces.
        WritePending = false;
        DrawStatus(false);
        State = csSettings;
    }
    if (State == csSettings) {
        DrawStatus(false);
        DisableButtons();
        if (ReadSystemSettings())
            State = csNetwork;
        else
            FailStep("Registry settings", FSettingsProblem);
    }
    if (State == csNetwork) {
        DrawStatus(false);
        DisableButtons();
        Communicator->Nad = Nad;
        if (Communicator->Open(EthernetAdapterID))
            State = csConnect;
        else
            FailStep("Network connection", LinkReason("the UDP endpoint did not open"));
    }
    if (State == csConnect) {
        DrawStatus(false);
        DisableButtons();
        if (Communicator->Connect())
            State = csProgram;
        else
            FailStep("Tavix connection", LinkReason("no controller answered"));
    }
    if (State == csProgram) {
        DrawStatus(false);
        DisableButtons();
        if (Communicator->HasProgram())
            State = csAllocation;
        else
            FailStep("Tavix plc program", LinkReason("the controller holds no program"));
    }
    if (State == csAllocation) {
        DrawStatus(false);
        DisableButtons();
        bool Loaded = false;
        std::string Problem = "the allocation archive holds no readable list";
        try {
            Loaded = LoadAllocation();
        } catch (const std::exception& E) {
            // A damaged archive or an allocation text the parser rejects is
            // a failed download like any other.
            Loaded = false;
            Problem = E.what();
        }
        if (Loaded)
            State = csRunning;
        else
            FailStep("Tavix allocation file", LinkReason(Problem.c_str()));
    }
    if (State == csRunning) {
        DrawStatus(false);
        if (Communicator->IsRunning()) {
            EnableLinkedButtons();
            State = csPassword;
        } else
            FailStep("Tavix running", LinkReason("the controller's program is not running"));
    }
    if (State == csPassword) {
        DrawStatus(false);
        DisableButtons();
        if (Communicator->WriteMemory(0, 0, nullptr)) {
            State = csPolling;
            FLastStepReport.clear();
            DrawStatus(false);
        } else
            FailStep("Kelnet password",
                     "no reply to the zero-length write (" + LinkReason("no reply") +
                         "): the controller answers no write whose password it does not "
                         "accept, or the replies were lost");
    }
    if (State == csOptions) {
        WriteOptions();
        State = csPolling;
    }
    if (State == csPolling)
        PollingBlock();
    if (State == csPolling && TickDistanceMs(Now, LastCheckTick) > HealthCheckMs && FailCount == 0)
        State = csHealthCheck;
    if (State == csHealthCheck) {
        LastCheckTick = Now;
        const bool Healthy = Communicator->IsRunning() && Communicator->IsProgramUnchanged();
        // A new adapter chosen while the check waited for its replies has
        // restarted the walk already.
        if (State == csHealthCheck)
            State = Healthy ? csPolling : csRestart;
        // Nor may a press kept during a failed check hurry the next walk.
        if (State == csRestart)
            WritePending = false;
    }
}

void TfmMainBlack::PollingBlock()
{
    if (WritePending) {
        // Cleared before the exchange: a change made while the write waits
        // for its reply sets it again and goes out with the next step.
        WritePending = false;
        // Without a reply the link cannot tell a refused write from a lost
        // reply: the write may or may not have been applied, and the next
        // read shows which. A run of them is worth one word.
        const bool Written = WriteValues();
        if (!Written && !FWritesUnanswered)
            std::cerr << "Quillory: a write got no reply (" << LinkReason("no reply")
                      << "); it may or may not have been applied, the next read shows the "
                         "controller's values\n";
        FWritesUnanswered = !Written;
    }
    if (ReadValues()) {
        FailCount = 0;
        UpdateDisplay();
    } else
        ++FailCount;
    if (FailCount >= MaxFailedReads)
        FailStep("Polling", LinkReason("the controller's values could not be read"));
}

void TfmMainBlack::FailStep(const char* Row, const std::string& Reason)
{
    const std::string Text = std::string(Row) + ": " + Reason;
    if (Text != FLastStepReport) {
        FLastStepReport = Text;
        std::cerr << "Quillory: " << Text << '\n';
    }
    ReportError();
}

std::string TfmMainBlack::LinkReason(const char* Otherwise) const
{
    const std::string& Reason = Communicator->LastError();
    return Reason.empty() ? Otherwise : Reason;
}

void TfmMainBlack::ReportError()
{
    LastCheckTick = 0;
    FailCount = 0;
    FKeptOptions.reset();
    DrawStatus(true);
}

int TfmMainBlack::StateToStep(uint8_t AState)
{
    switch (AState) {
    case csSettings:
        return 1;
    case csNetwork:
        return 2;
    case csConnect:
        return 3;
    case csProgram:
        return 4;
    case csAllocation:
        return 5;
    case csRunning:
        return 6;
    case csPassword:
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

    const TTavixVar* TooShort = nullptr;
    for (int V = 0; V < AllocationVars->Count(); ++V) {
        TTavixVar* Var = AllocationVars->Items(V);
        for (int G = 0; G < GadgetVars->Count(); ++G) {
            TGadgetVar* Gadget = GadgetVars->Items(G);
            if (Var->Name != Gadget->Name || Var->Scope != scopeGlobal)
                continue;
            if (Var->Count > Gadget->Index)
                Gadget->Bind(Var);
            else if (Gadget->HasIndex() && TooShort == nullptr)
                TooShort = Var;
        }
    }
    // The room's entries stay unbound, so their buttons and parts of the
    // display stay off; without a word that looks like a broken panel.
    if (TooShort != nullptr)
        ReportOnce("the setting \"RoomIndex\" (" + std::to_string(RoomIndex) +
                   ") is beyond the controller's arrays (\"" + TooShort->Name + "\" has " +
                   std::to_string(TooShort->Count) + "); the room's entries stay unbound");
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
    // The health check is part of polling: a press while it waits on a slow
    // controller is kept like any other and goes out once polling resumes.
    if (State != csOptions && State != csPolling && State != csHealthCheck)
        return;
    GadgetVar->BoundVar->SetValue(Value);
    WritePending = true;
}

bool TfmMainBlack::WriteOptions()
{
    const TOptionPositions& At = GadgetTable().Options;
    const std::array<std::pair<int, TVariant>, 4> Options = {{
        {At.PresenceTime, TVariant(PresenceTime)},
        {At.MaxFanTime, TVariant(MaxFanTime)},
        {At.FanSpeedLimit, TVariant(FanSpeedLimit)},
        {At.BioOffsetEnable, TVariant(static_cast<int8_t>(BioOffsetEnable ? 1 : 0))},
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
    const TOptionPositions& At = GadgetTable().Options;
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
    Take(Differs(At.PresenceTime, TVariant(PresenceTime)), PresenceTime);
    Take(Differs(At.MaxFanTime, TVariant(MaxFanTime)), MaxFanTime);
    Take(Differs(At.FanSpeedLimit, TVariant(FanSpeedLimit)), FanSpeedLimit);
    if (const TVariant* V =
            Differs(At.BioOffsetEnable, TVariant(static_cast<int8_t>(BioOffsetEnable ? 1 : 0))))
        BioOffsetEnable = *V > TVariant(static_cast<int32_t>(0));
}

void TfmMainBlack::EnableLinkedButtons()
{
    const TGadgetTable& Table = GadgetTable();
    btnUp->SetEnabled(BoundGadgetVar(Table.Setpoint) != nullptr);
    btnDown->SetEnabled(btnUp->Enabled());
    btnMax->SetEnabled(BoundGadgetVar(Table.FanMax) != nullptr);
    btnPower->SetEnabled(BoundGadgetVar(Table.RoomEnable) != nullptr);
    const std::array<TvylPNGButton*, 4> Lights = {btnLights0, btnLights1, btnLights2, btnLights3};
    for (size_t N = 0; N < Lights.size(); ++N)
        Lights[N]->SetEnabled(BoundGadgetVar(Table.Lights[N]) != nullptr);
}
