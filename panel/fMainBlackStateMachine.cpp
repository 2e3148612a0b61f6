// The connection state machine and the polling: the start-up walk, the
// one-second steps, the hold after a failure, the health check, and the
// exchange of the room's variables.

#include "panel/fMainBlack.h"

#include "link/uKelnet.h"
#include "link/uZipFile.h"
#include "platform/Clock.h"

#include <algorithm>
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
    State = 1;
    timUpdate->SetEnabled(true);
    timPresence->SetEnabled(true);
}

void TfmMainBlack::timUpdateTimer(TObject*)
{
    if (Busy)
        return;
    const uint32_t Now = GetTickCount();
    const uint32_t D = TickDistanceMs(Now, LastStepTick);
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
    if (State == 10 && TickDistanceMs(Now, LastCheckTick) > HealthCheckMs && FailCount == 0)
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
