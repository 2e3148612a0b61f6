// tavix-sim as a separate process on loopback, spoken to by the panel's own
// communicator: the connection walk, the value exchange of every type and each
// fault switch against the rule of the link that it exercises.

#include "AllocationDownload.h"
#include "FakeClock.h"
#include "SimProcess.h"
#include "link/uCommunication.h"
#include "platform/core/Clock.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

namespace {

// Names that the simulator's program must publish; the connection walk asserts that each one comes
// back in the downloaded allocation with global scope.
const char* const RoomVariableNames[] = {
    "daymin",
    "work_beg",
    "work_end",
    "hvac_water_temperature",
    "outdoor_temperature",
    "outdoor_humidity",
    "outdoor_lightness",
    "bio_enable",
    "bio_offset",
    "room_presence",
    "room_presence_timer.pt",
    "room_presence_timer.et",
    "room_presence_preset",
    "fc_valve",
    "fc_speed",
    "fc_max",
    "fc_limit",
    "hvac_mode",
    "fc_max_timer.pt",
    "fc_max_timer.et",
    "room_enable",
    "room_light_0",
    "room_light_1",
    "room_light_2",
    "room_light_3",
    "room_temperature",
    "room_setpoint",
};

// Each test gets a fresh simulator process and a communicator aimed straight at it, with the
// simulator's clock fixed at 10:00.
class TavixSim : public testing::Test
{
protected:
    // The simulator has to be started first, since its address, port and station are only known
    // afterwards. Setting them directly spares Connect any discovery. A failed assertion returns
    // only from this helper, but because it runs inside SetUp, gtest then skips the test body.
    void StartSim(const std::vector<std::string>& Args = {})
    {
        ASSERT_TRUE(Sim.Start(Args)) << Sim.Error();
        ASSERT_TRUE(Comm.Open("lo")) << "cannot open the link on the loopback adapter";
        Comm.TargetIP = Sim.Address();
        Comm.Port = Sim.Port();
        Comm.Nad = Sim.Station();
    }

    // 10:00 is day minute 600, the value the simulated room test reads back from daymin.
    void SetUp() override { StartSim({"--time", "10:00"}); }

    // Adds to One the element Index of the variable Name of All.
    static void AddElement(const TTavixVarList& All, const std::string& Name, int Index,
                           TTavixVarList& One)
    {
        // Each variable of that name is copied, so a name that matches nothing leaves One
        // unchanged; callers check One.Count().
        for (int I = 0; I < All.Count(); ++I)
            if (All.Items(I)->Name == Name) {
                auto V = std::make_unique<TTavixVar>();
                V->Assign(All.Items(I));
                // Assign copies the variable's description, and Index then picks the array element
                // that the read or write addresses.
                V->Index = Index;
                One.Add(std::move(V));
            }
    }

    TSimProcess Sim;
    TCommunicator Comm;
};

TEST_F(TavixSim, WalksTheConnectionCheckListAsThePanelDoes)
{
    ASSERT_TRUE(Comm.Connect());
    EXPECT_EQ(Comm.TargetIP, "127.0.0.1");
    ASSERT_TRUE(Comm.HasProgram());
    TTavixVarList List;
    ASSERT_EQ(DownloadAllocation(Comm, List), "");
    // The status reply is split into words: "ok", the state, "station", its number, "program-id"
    // and the id in hex. stoul with base 16 also accepts the 0x prefix.
    std::istringstream Status(Sim.Command("status"));
    std::string Ok, State, StationWord, Station, IdWord, Id;
    Status >> Ok >> State >> StationWord >> Station >> IdWord >> Id;
    EXPECT_EQ(Comm.ProgramId, std::stoul(Id, nullptr, 16));

    std::map<std::string, const TTavixVar*> ByName;
    for (int I = 0; I < List.Count(); ++I)
        ByName[List.Items(I)->Name] = List.Items(I);
    for (const char* Name : RoomVariableNames) {
        ASSERT_TRUE(ByName.count(Name)) << Name;
        EXPECT_EQ(ByName[Name]->Scope, scopeGlobal) << Name;
    }
    EXPECT_TRUE(Comm.IsRunning());
    // A write of no bytes works as a proof write; it is answered here because the simulator has no
    // password yet.
    EXPECT_TRUE(Comm.WriteMemory(0, 0, nullptr)) << "no password: the proof write is answered";
    EXPECT_TRUE(Comm.IsProgramUnchanged());
}

// Replies longer than asked, switched at run time: status, pages, values and
// a read of nothing are taken as the answers they hold.
TEST_F(TavixSim, APaddingControllerIsReadAsOneThatSendsWhatIsAsked)
{
    ASSERT_TRUE(Comm.Connect());
    // "pad 3" lengthens the replies of every command; the second form sets the named commands only
    // and leaves the others as they were.
    for (const char* Pad : {"pad 3", "pad status:1,page:4,read:2"}) {
        SCOPED_TRACE(Pad);
        ASSERT_EQ(Sim.Command(Pad), "ok");
        EXPECT_TRUE(Comm.IsRunning());
        EXPECT_TRUE(Comm.HasProgram());
        TTavixVarList List;
        ASSERT_EQ(DownloadAllocation(Comm, List), "");
        ASSERT_EQ(Sim.Command("set room_setpoint[1] 225"), "ok");
        ASSERT_TRUE(Comm.ReadVariables(&List));
        TTavixVarList One;
        AddElement(List, "room_setpoint", 1, One);
        ASSERT_EQ(One.Count(), 1);
        ASSERT_TRUE(Comm.ReadVariables(&One));
        EXPECT_EQ(One.Items(0)->Value.ToInt32(), 225);
        TTavixVarList Empty;
        // Reading an empty list has to succeed as well.
        EXPECT_TRUE(Comm.ReadVariables(&Empty));
    }
}

TEST_F(TavixSim, AWriteNeedsThePasswordsChecksum)
{
    ASSERT_TRUE(Sim.SetPassword());
    // The panel sends the checksum of the password text with seed 0, the same value the simulator
    // keeps.
    Comm.PasswordSum = CalcTextChecksum(SimPassword, static_cast<int>(std::strlen(SimPassword)), 0);
    EXPECT_TRUE(Comm.WriteMemory(0, 0, nullptr));
    const uint8_t Bytes[] = {0x34, 0x12};
    EXPECT_TRUE(Comm.WriteMemory(0x9000, 2, Bytes));

    TFakeClock Clock; // a refused write waits out every try
    Comm.PasswordSum = CalcTextChecksum("wrong", 5, 0);
    EXPECT_FALSE(Comm.WriteMemory(0, 0, nullptr));
    // A checksum of 0 means no password, and is refused once the simulator has one.
    Comm.PasswordSum = 0;
    EXPECT_FALSE(Comm.WriteMemory(0, 0, nullptr));
}

TEST_F(TavixSim, EveryTypeTravelsBothWays)
{
    TTavixVarList All;
    ASSERT_EQ(DownloadAllocation(Comm, All), "");
    // Index -1 marks a scalar: the request still uses element 0, and the reference sent to the
    // simulator goes without brackets.
    struct TCase
    {
        const char* Name;
        int Index;
        TVariant Value;
        const char* SimText;
    };
    // Variables that the program only reads, so that its seconds cannot
    // change them under the test.
    const TCase Cases[] = {
        {"room_light_2", 3, TVariant(uint8_t{200}), "200"},
        {"work_end", -1, TVariant(uint16_t{65534}), "65534"},
        {"bio_offset", -1, TVariant(int16_t{-123}), "-123"},
        {"fc_max_timer.pt", 5, TVariant(int32_t{-100000}), "-100000"},
        {"hvac_deadband", -1, TVariant(0.75), "0.75"},
    };
    TTavixVarList Writes;
    TTavixVarList Reads;
    for (const TCase& C : Cases) {
        const TTavixVar* Found = nullptr;
        for (int I = 0; I < All.Count(); ++I)
            if (All.Items(I)->Name == C.Name)
                Found = All.Items(I);
        ASSERT_NE(Found, nullptr) << C.Name;
        for (TTavixVarList* List : {&Writes, &Reads}) {
            auto V = std::make_unique<TTavixVar>();
            V->Assign(Found);
            // Both copies address the same element, and only the write copy is given the new
            // value.
            V->Index = std::max(C.Index, 0);
            List->Add(std::move(V));
        }
        Writes.Items(Writes.Count() - 1)->SetValue(C.Value);
    }
    ASSERT_TRUE(Comm.WriteVariables(&Writes));
    ASSERT_TRUE(Comm.ReadVariables(&Reads));
    for (int I = 0; I < Reads.Count(); ++I) {
        const TCase& C = Cases[I];
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(Reads.Items(I)->Value, C.Value);
        // The type is compared as well, so that a value arriving with a changed type cannot pass
        // as equal.
        EXPECT_EQ(Reads.Items(I)->Value.Type(), C.Value.Type());
        const std::string Ref =
            std::string(C.Name) + (C.Index >= 0 ? "[" + std::to_string(C.Index) + "]" : "");
        EXPECT_EQ(Sim.Command("get " + Ref), std::string("ok ") + C.SimText);
    }
    // And the other way: what the program holds reaches the panel.
    ASSERT_EQ(Sim.Command("set room_setpoint[2] 199"), "ok");
    TTavixVarList One;
    auto V = std::make_unique<TTavixVar>();
    for (int I = 0; I < All.Count(); ++I)
        if (All.Items(I)->Name == "room_setpoint")
            V->Assign(All.Items(I));
    V->Index = 2;
    One.Add(std::move(V));
    ASSERT_TRUE(Comm.ReadVariables(&One));
    EXPECT_EQ(One.Items(0)->Value.ToInt32(), 199);
}

TEST_F(TavixSim, ASplitReplyIsAcceptedAndSoIsNoiseBeforeTheFrame)
{
    ASSERT_EQ(Sim.Command("split on"), "ok");
    EXPECT_TRUE(Comm.IsRunning());
    EXPECT_TRUE(Comm.HasProgram());
    ASSERT_EQ(Sim.Command("prefix on"), "ok");
    EXPECT_TRUE(Comm.HasProgram());
    ASSERT_EQ(Sim.Command("split off"), "ok");
    EXPECT_TRUE(Comm.HasProgram());
    // Four calls with one request each, counted from the start of the test: a split reply or one
    // with noise before it costs no retry.
    EXPECT_EQ(Sim.RequestsServed(), 4) << "every request answered at its first try";
}

// The link's time in slow motion: each of its milliseconds lasts Factor
// real ones, so that a delay of a peer in another process can be placed
// inside one of the link's waits with wide margins on both sides.
class TSlowClock : public TClock
{
public:
    // The constructor installs this object as the link's clock, and the destructor removes it.
    // Copying is deleted because a copy's destructor would remove the clock while the original is
    // still in use.
    explicit TSlowClock(uint32_t Factor) : FFactor(Factor), FStart(std::chrono::steady_clock::now())
    {
        SetClock(this);
    }
    ~TSlowClock() override { SetClock(nullptr); }
    TSlowClock(const TSlowClock&) = delete;
    TSlowClock& operator=(const TSlowClock&) = delete;

    uint32_t TickCount() override
    {
        const auto Real = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - FStart);
        // Real milliseconds divided by the factor: with a factor of 4, 2000 real milliseconds read
        // as 500 link milliseconds.
        return static_cast<uint32_t>(Real.count() / FFactor);
    }
    void Sleep(uint32_t Ms) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(Ms * FFactor));
    }
    // The wait for input is also stretched by the factor, so that every wait of the link runs at
    // the same slow pace.
    void SleepUntilInput(uint32_t Ms) override { WaitForInput(Ms * FFactor); }

private:
    uint32_t FFactor;
    std::chrono::steady_clock::time_point FStart;
};

TEST_F(TavixSim, ALateReplyEndsTheNextTrysWait)
{
    // The reply comes 750 link milliseconds late: after the first wait of
    // 500, in the middle of the second, a quarter of a wait from either end
    // (a real second at this pace). The second try's own reply would come
    // after the second wait.
    constexpr uint32_t Factor = 4;
    TSlowClock Slow(Factor);
    // 750 link milliseconds at a factor of 4 is a real delay of 3000 milliseconds on the
    // simulator's side.
    ASSERT_EQ(Sim.Command("delay " + std::to_string(750 * Factor)), "ok");
    // Clearing the log sets the request count to zero, so that RequestsServed counts only the
    // ping.
    ASSERT_EQ(Sim.Command("log clear"), "ok");
    const uint32_t Start = GetTickCount();
    EXPECT_TRUE(Comm.Ping());
    const uint32_t Elapsed = GetTickCount() - Start;
    // Two requests: the first try and its retry, whose wait is ended by the late reply to the
    // first.
    EXPECT_EQ(Sim.RequestsServed(), 2);
    EXPECT_GT(Elapsed, 500u);
    EXPECT_LT(Elapsed, 1000u);
}

TEST_F(TavixSim, NoReplyMeansThreeTriesFiveHundredMillisecondsApart)
{
    TFakeClock Clock;
    ASSERT_EQ(Sim.Command("no-reply on"), "ok");
    ASSERT_EQ(Sim.Command("log clear"), "ok");
    const uint32_t Start = Clock.Now;
    EXPECT_FALSE(Comm.Ping());
    const uint32_t Elapsed = Clock.Now - Start;
    EXPECT_EQ(Sim.RequestsServed(), 3);
    EXPECT_GT(Elapsed, 3 * 500u);
    // Three waits of 500 each, with up to two wait steps of slack per try.
    EXPECT_LE(Elapsed, 3 * (500u + 2 * KelnetWaitStepMs));

    ASSERT_EQ(Sim.Command("no-reply off"), "ok");
    // With every second request dropped, the first ping is served by request 1, the second ping
    // loses request 2 and is answered on request 3.
    ASSERT_EQ(Sim.Command("drop-every 2"), "ok");
    ASSERT_EQ(Sim.Command("log clear"), "ok");
    EXPECT_TRUE(Comm.Ping()) << "first reply served";
    EXPECT_TRUE(Comm.Ping()) << "second reply lost, the retry answered";
    EXPECT_EQ(Sim.RequestsServed(), 3);
}

TEST_F(TavixSim, AReplyToAnotherStationIsNoAnswer)
{
    const std::string Target = Comm.TargetIP;
    // The simulator now addresses its replies to station 2 rather than to the panel, so the panel
    // takes them as no answer at all.
    ASSERT_EQ(Sim.Command("dest 2"), "ok");
    EXPECT_FALSE(Comm.Ping());
    EXPECT_TRUE(Comm.PayloadText.empty());
    EXPECT_FALSE(Comm.Connect());
    EXPECT_EQ(Comm.TargetIP, Target) << "a static address never falls back to broadcast";
    ASSERT_EQ(Sim.Command("dest 1"), "ok");
    EXPECT_TRUE(Comm.Connect());
}

TEST_F(TavixSim, AStoppedProgramIsNotRunning)
{
    ASSERT_EQ(Sim.Command("stop"), "ok");
    EXPECT_FALSE(Comm.IsRunning());
    EXPECT_TRUE(Comm.HasProgram()) << "stopped, but still loaded";
    ASSERT_EQ(Sim.Command("run"), "ok");
    EXPECT_TRUE(Comm.IsRunning());
}

TEST_F(TavixSim, ANewProgramIdIsAChangedProgram)
{
    TTavixVarList List;
    ASSERT_EQ(DownloadAllocation(Comm, List), "");
    const uint32_t Id = Comm.ProgramId;
    ASSERT_TRUE(Comm.IsProgramUnchanged());
    // The reply echoes the new id after "ok", so only that prefix is checked.
    ASSERT_EQ(Sim.Command("program-id " + std::to_string(Id + 1)).rfind("ok", 0), 0u);
    EXPECT_FALSE(Comm.IsProgramUnchanged());
    EXPECT_TRUE(Comm.HasProgram());
    ASSERT_EQ(Sim.Command("program-id " + std::to_string(Id)).rfind("ok", 0), 0u);
    EXPECT_TRUE(Comm.IsProgramUnchanged()) << "the same program back";
}

TEST_F(TavixSim, ABadChecksumIsNoReply)
{
    TFakeClock Clock;
    ASSERT_EQ(Sim.Command("bad-checksum on"), "ok");
    ASSERT_EQ(Sim.Command("log clear"), "ok");
    EXPECT_FALSE(Comm.Ping());
    // Each of the three tries gets a reply whose checksum is refused, so each counts as no reply.
    EXPECT_EQ(Sim.RequestsServed(), 3);
    ASSERT_EQ(Sim.Command("bad-checksum off"), "ok");
    EXPECT_TRUE(Comm.Ping());
}

TEST_F(TavixSim, RepliesFromAnotherAddressAreIgnoredOnceTheControllerIsKnown)
{
    // Sending from a second loopback address can fail on some hosts; the simulator's reply is then
    // shown in the skip message.
    const std::string Switched = Sim.Command("other-sender on");
    if (Switched != "ok")
        GTEST_SKIP() << "cannot send from a second loopback address here: " << Switched;
    TFakeClock Clock;
    EXPECT_FALSE(Comm.Ping());
    ASSERT_EQ(Sim.Command("other-sender off"), "ok");
    EXPECT_TRUE(Comm.Ping());
}

TEST_F(TavixSim, TheSimulatedRoomRespondsToThePanel)
{
    TTavixVarList All;
    ASSERT_EQ(DownloadAllocation(Comm, All), "");
    TTavixVarList Preset;
    AddElement(All, "room_presence_preset", 4, Preset);
    ASSERT_EQ(Preset.Count(), 1);
    // Setting the preset of room 4 to 1; after one tick the room shows presence and the preset is
    // back at 0.
    Preset.Items(0)->SetValue(TVariant(uint8_t{1}));
    ASSERT_TRUE(Comm.WriteVariables(&Preset));
    ASSERT_EQ(Sim.Command("tick"), "ok");
    EXPECT_EQ(Sim.Command("get room_presence[4]"), "ok 1");
    EXPECT_EQ(Sim.Command("get room_presence_preset[4]"), "ok 0");
    EXPECT_EQ(Sim.Command("get daymin"), "ok 600");
}

TEST(TavixSimProcess, StopsOnQuitAndOnTermination)
{
    TSimProcess Sim;
    ASSERT_TRUE(Sim.Start()) << Sim.Error();
    // Stop sends quit first and expects exit status 0.
    EXPECT_TRUE(Sim.Stop()) << "quit ends it with status 0";

    // Waited for without the quit that Stop sends first, so that a signal
    // that is ignored does not pass for one that is handled.
    for (const int Signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(Signal));
        ASSERT_TRUE(Sim.Start()) << Sim.Error();
        // A reply to "help" shows that the simulator is up and reading before the signal is sent.
        EXPECT_EQ(Sim.Command("help").rfind("ok ", 0), 0u);
        ::kill(Sim.Pid(), Signal);
        int Status = -1;
        ASSERT_TRUE(Sim.WaitForExit(5000, Status)) << "the signal does not end it";
        // The signal has to be handled and end the process with status 0, not kill it.
        EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << "status " << Status;
        EXPECT_TRUE(Sim.Stop()) << "ended cleanly";
    }
}

TEST(TavixSimProcess, AnOverlongControlLineGetsOneReply)
{
    TSimProcess Sim;
    ASSERT_TRUE(Sim.Start()) << Sim.Error();
    // Several times the longest line it takes: read in many pieces.
    EXPECT_EQ(Sim.Command(std::string(300 * 1024, 'x')), "error line too long");
    // If the long line had drawn a second reply, that reply would be read here in place of the
    // status.
    EXPECT_EQ(Sim.Command("status").rfind("ok running", 0), 0u)
        << "the reply to the next command is that command's";
    EXPECT_TRUE(Sim.Stop());
}

TEST(TavixSimProcess, KeepsServingWhenItsInputEndsUnlessAskedToStop)
{
    TSimProcess Sim;
    // Set before Start, so that the simulator keeps serving when its input is closed.
    Sim.ExitOnEof = false;
    ASSERT_TRUE(Sim.Start()) << Sim.Error();
    Sim.CloseInput();
    TCommunicator Comm;
    ASSERT_TRUE(Comm.Open("lo"));
    Comm.TargetIP = Sim.Address();
    Comm.Port = Sim.Port();
    EXPECT_TRUE(Comm.Ping());
    EXPECT_TRUE(Sim.Running());
    EXPECT_TRUE(Sim.Stop()) << "and SIGTERM still ends it cleanly";

    // A second simulator with the default setting has to exit once its input is closed.
    TSimProcess Eof;
    ASSERT_TRUE(Eof.Start()) << Eof.Error();
    Eof.CloseInput();
    int Status = -1;
    EXPECT_TRUE(Eof.WaitForExit(5000, Status)) << "--exit-on-eof ends it";
}

} // namespace
