/*
 * Drives the simulator's control channel in-process: a TTavixController is built with a fixed day
 * minute and four rooms, a TControlChannel is wrapped around it, and each test feeds text lines to
 * Execute and checks both the reply and the controller state it changed. Replies begin with "ok"
 * or "error", and the tests hold that a refused command leaves the state as it was. Frames are
 * also handed straight to HandleDatagram to fill the request log. The last test calls the
 * channel's parsers for integers, day times, delay cycles and variable references directly.
 */
#include "controller/uControlChannel.h"
#include "controller/uTavixController.h"
#include "link/hCommunication.h"
#include "link/uKelnet.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class ControlChannel : public testing::Test
{
protected:
    // Day minute 600 is 10:00. With Rooms at 4 the room arrays take indices 0 to 3, so "get
    // room_setpoint[4]" below is refused.
    ControlChannel()
    {
        TControllerOptions O;
        O.FixedDayMinute = 600;
        O.Rooms = 4;
        C = std::make_unique<TTavixController>(O);
        Ch = std::make_unique<TControlChannel>(C.get(), nullptr);
    }

    std::string Do(const std::string& Line) { return Ch->Execute(Line); }

    std::unique_ptr<TTavixController> C;
    std::unique_ptr<TControlChannel> Ch;
};

TEST_F(ControlChannel, SwitchesTheFaultsOnAndOff)
{
    struct TCase
    {
        const char* Name;
        // A pointer to a bool member of TFaultSwitches, so that one loop switches and checks each
        // fault in turn.
        bool TFaultSwitches::*Field;
    };
    const TCase Cases[] = {
        {"no-reply", &TFaultSwitches::NoReply},
        {"split", &TFaultSwitches::Split},
        {"twice", &TFaultSwitches::Twice},
        {"prefix", &TFaultSwitches::Prefix},
        {"bad-checksum", &TFaultSwitches::BadChecksum},
        {"other-sender", &TFaultSwitches::OtherSender},
        {"no-write-reply", &TFaultSwitches::NoWriteReply},
    };
    for (const TCase& T : Cases) {
        SCOPED_TRACE(T.Name);
        EXPECT_EQ(Do(std::string(T.Name) + " on"), "ok");
        EXPECT_TRUE(C->Faults().*T.Field);
        // Any word other than on or off is a usage error, and the switch keeps the state it had.
        EXPECT_EQ(Do(std::string(T.Name) + " maybe").rfind("error usage: ", 0), 0u);
        EXPECT_TRUE(C->Faults().*T.Field);
        EXPECT_EQ(Do(std::string(T.Name) + " off"), "ok");
        EXPECT_FALSE(C->Faults().*T.Field);
    }
    EXPECT_EQ(Do("drop-every 4"), "ok");
    EXPECT_EQ(C->Faults().DropEvery, 4u);
    EXPECT_EQ(Do("delay-cycle 0,1150"), "ok");
    EXPECT_EQ(C->Faults().DelayCycle, (std::vector<uint32_t>{0, 1150}));
    // A refused cycle leaves the earlier cycle {0, 1150} in place.
    EXPECT_EQ(Do("delay-cycle 0,x").rfind("error delay-cycle wants up to 64 delays", 0), 0u);
    EXPECT_EQ(C->Faults().DelayCycle, (std::vector<uint32_t>{0, 1150}));
    EXPECT_EQ(Do("delay 700"), "ok");
    EXPECT_EQ(C->Faults().DelayMs, 700u);
    EXPECT_TRUE(C->Faults().DelayCycle.empty()) << "a steady delay ends the cycle";
    EXPECT_EQ(Do("dest 2"), "ok");
    EXPECT_EQ(C->Faults().ReplyDest, 2);
    EXPECT_EQ(Do("pad 3"), "ok");
    // The plain number sets the padding for the ping and, as the check further down shows, for the
    // status read as well.
    EXPECT_EQ(C->Faults().Pad[cmdPing], 3);
    EXPECT_EQ(Do("pad read:1,page:0"), "ok");
    EXPECT_EQ(C->Faults().Pad[cmdReadValues], 1);
    EXPECT_EQ(C->Faults().Pad[cmdReadCodePage], 0);
    EXPECT_EQ(C->Faults().Pad[cmdReadStatus], 3) << "not named, kept";
    // "red" is no command name, so the whole line is refused and read keeps its 1.
    EXPECT_EQ(Do("pad red:1").rfind("error pad wants N or CMD:N", 0), 0u);
    EXPECT_EQ(C->Faults().Pad[cmdReadValues], 1);
    EXPECT_EQ(Do("unsolicited 900"), "ok");
    EXPECT_EQ(C->Faults().UnsolicitedMs, 900u);
    EXPECT_EQ(Do("unparsable 1500"), "ok");
    EXPECT_EQ(C->Faults().UnparsableMs, 1500u);
    EXPECT_EQ(Do("unsolicited 0"), "ok");
    EXPECT_EQ(C->Faults().UnsolicitedMs, 0u);
    // Each of these is refused: a delay outside 0 to 60000, a missing or extra argument, a number
    // with trailing text, and pad 513.
    for (const char* Bad : {"delay -1", "delay 60001", "delay x", "drop-every", "dest 1 2",
                            "drop-every 0x", "pad", "pad 513", "unsolicited x", "unparsable"})
        EXPECT_EQ(Do(Bad).rfind("error", 0), 0u) << Bad;
    // None of the refused lines touched the delay that was set earlier.
    EXPECT_EQ(C->Faults().DelayMs, 700u);
}

TEST_F(ControlChannel, StopsRunsAndChangesTheProgram)
{
    EXPECT_EQ(Do("stop"), "ok");
    EXPECT_FALSE(C->Running());
    // The status line reads "ok", the state, "station", its number and "program-id" followed by
    // the id in hex.
    EXPECT_EQ(Do("status").rfind("ok stopped station 2 program-id 0x", 0), 0u);
    EXPECT_EQ(Do("run"), "ok");
    EXPECT_TRUE(C->Running());
    // The id is echoed as eight upper-case hex digits; the decimal 7 below comes back as
    // 0x00000007.
    EXPECT_EQ(Do("program-id 0x1234abcd"), "ok 0x1234ABCD");
    EXPECT_EQ(C->ProgramId(), 0x1234ABCDu);
    EXPECT_EQ(Do("program-id 7"), "ok 0x00000007");
    // 0x100000000 needs 33 bits and is refused, so the id stays 7.
    EXPECT_EQ(Do("program-id 0x100000000").rfind("error", 0), 0u);
    EXPECT_EQ(C->ProgramId(), 7u);
}

TEST_F(ControlChannel, SetsThePasswordWithoutEverRepeatingIt)
{
    // The password is the rest of the line, space included: "open sesame" is 11 characters, the
    // length given to CalcTextChecksum.
    const std::string Reply = Do("password open sesame");
    EXPECT_EQ(Reply, "ok password set");
    EXPECT_EQ(Reply.find("sesame"), std::string::npos);
    EXPECT_EQ(C->PasswordSum(), CalcTextChecksum("open sesame", 11, 0));
    // With no argument the password is cleared and its checksum goes back to 0.
    EXPECT_EQ(Do("password"), "ok no password");
    EXPECT_EQ(C->PasswordSum(), 0);
}

TEST_F(ControlChannel, ReadsAndWritesVariablesByName)
{
    EXPECT_EQ(Do("get room_temperature[2]"), "ok 215");
    EXPECT_EQ(Do("set room_setpoint[3] 235"), "ok");
    EXPECT_EQ(Do("get room_setpoint[3]"), "ok 235");
    // Setting element 3 changed no other element; element 0 still holds 220.
    EXPECT_EQ(Do("get room_setpoint[0]"), "ok 220");
    EXPECT_EQ(Do("set outdoor_humidity 55.25"), "ok");
    EXPECT_EQ(Do("get outdoor_humidity"), "ok 55.25");
    EXPECT_EQ(Do("set bio_offset -7"), "ok");
    EXPECT_EQ(Do("get bio_offset"), "ok -7");
    EXPECT_EQ(Do("set plc_uptime 0xFFFFFFFF").rfind("error", 0), 0u) << "beyond a long";
    // Refused in turn: an index past the four rooms, an unknown name, a name without its member,
    // broken brackets, a negative index, 256 for a byte, text for a number, a missing value and a
    // fraction for an integer variable.
    for (const char* Bad :
         {"get room_setpoint[4]", "get nothing", "get fc_max_timer", "get room_setpoint[",
          "get [1]", "get room_setpoint[-1]", "set room_light_0 256", "set room_light_0 on",
          "set room_light_0", "set room_setpoint[1] 22.5"})
        EXPECT_EQ(Do(Bad).rfind("error ", 0), 0u) << Bad;
}

TEST_F(ControlChannel, FixesTheTimeAndRunsSecondsOnDemand)
{
    // 13:07 is 13 × 60 + 7 = 787, which daymin shows after one tick.
    EXPECT_EQ(Do("time 13:07"), "ok");
    EXPECT_EQ(Do("tick"), "ok");
    EXPECT_EQ(Do("get daymin"), "ok 787");
    EXPECT_EQ(Do("set room_presence_preset[1] 1"), "ok");
    EXPECT_EQ(Do("tick 3"), "ok");
    EXPECT_EQ(Do("get room_presence[1]"), "ok 1");
    EXPECT_EQ(Do("get room_presence_timer.et[1]"), "ok 2");
    // The uptime is 4: one tick, then three more.
    EXPECT_EQ(Do("get plc_uptime"), "ok 4");
    for (const char* Bad :
         {"time 24:00", "time 7:5", "time 12:60", "time -1:30", "tick -1", "tick 86401"})
        EXPECT_EQ(Do(Bad).rfind("error", 0), 0u) << Bad;
    EXPECT_EQ(Do("time clock"), "ok");
}

TEST_F(ControlChannel, LogsRequestsAndQuits)
{
    EXPECT_EQ(Do("log"), "ok 0");
    TKelnetBuffer Buf{};
    uint16_t Len = 0;
    // A request from station 1 to station 2 with command 0x11; the log entry ends in ":11@2",
    // command in hex, then the destination.
    ASSERT_TRUE(BuildFrame(1, 2, 0x11, 0, 0, Buf, Len, 0));
    TReplyPlan Plan;
    ASSERT_TRUE(C->HandleDatagram(Buf.data(), Len, Plan));
    const std::string Log = Do("log");
    EXPECT_EQ(Log.rfind("ok 1 ", 0), 0u);
    EXPECT_EQ(Log.substr(Log.size() - 5), ":11@2");
    // A request to every station shows as such.
    ASSERT_TRUE(BuildFrame(1, -1, 0x10, 0, 0, Buf, Len, 0));
    ASSERT_TRUE(C->HandleDatagram(Buf.data(), Len, Plan));
    const std::string Both = Do("log");
    EXPECT_EQ(Both.rfind("ok 2 ", 0), 0u);
    EXPECT_EQ(Both.substr(Both.size() - 6), ":10@-1");
    EXPECT_EQ(Do("log clear"), "ok");
    EXPECT_EQ(Do("log"), "ok 0");
    EXPECT_FALSE(Ch->QuitRequested());
    EXPECT_EQ(Do("quit"), "ok bye");
    EXPECT_TRUE(Ch->QuitRequested());
}

TEST_F(ControlChannel, TellsUnknownCommandsFromMisusedOnes)
{
    EXPECT_EQ(Do("jump"), "error unknown command jump (try help)");
    EXPECT_EQ(Do(""), "error empty command");
    EXPECT_EQ(Do("stop now"), "error usage: stop");
    const std::string Help = Do("help");
    // Every command's syntax line has to appear somewhere in the help text.
    for (const TControlCommand& Command : ControlCommands())
        EXPECT_NE(Help.find(Command.Syntax), std::string::npos) << Command.Syntax;
}

TEST(ControlChannelParsers, ReadNumbersTimesAndVariableReferences)
{
    struct TIntCase
    {
        const char* Text;
        bool Ok;
        long long Value;
    };
    // Decimal with an optional minus, or hex behind 0x or 0X; spaces on either side, a sign after
    // 0x, trailing letters and values too large for a long long are refused.
    const TIntCase Ints[] = {{"0", true, 0},
                             {"-12", true, -12},
                             {"0x1F", true, 31},
                             {"0XfF", true, 255},
                             {"", false, 0},
                             {"0x", false, 0},
                             {"1 ", false, 0},
                             {" 1", false, 0},
                             {"0x-1", false, 0},
                             {"12a", false, 0},
                             {"99999999999999999999", false, 0}};
    for (const TIntCase& C : Ints) {
        // -999 only shows the call ran; the value is compared only where parsing succeeds.
        long long V = -999;
        EXPECT_EQ(ParseInteger(C.Text, V), C.Ok) << C.Text;
        if (C.Ok) {
            EXPECT_EQ(V, C.Value) << C.Text;
        }
    }
    int Minute = -1;
    EXPECT_TRUE(ParseDayTime("00:00", Minute));
    EXPECT_EQ(Minute, 0);
    EXPECT_TRUE(ParseDayTime("7:05", Minute));
    // 7:05 gives 7 × 60 + 5 = 425. The hour may have one or two digits, the minute must have two.
    EXPECT_EQ(Minute, 425);
    EXPECT_TRUE(ParseDayTime("23:59", Minute));
    EXPECT_EQ(Minute, 1439);
    for (const char* Bad : {"", "7", "7:5", "007:05", ":05", "07:+5", "+7:05", "07:05:00"})
        EXPECT_FALSE(ParseDayTime(Bad, Minute)) << Bad;

    std::vector<uint32_t> Delays;
    EXPECT_TRUE(ParseDelayCycle("1150", Delays));
    EXPECT_EQ(Delays, (std::vector<uint32_t>{1150}));
    EXPECT_TRUE(ParseDelayCycle("0,0x10,60000", Delays));
    EXPECT_EQ(Delays, (std::vector<uint32_t>{0, 16, 60000}));
    // Exactly DelayCycleMaxEntries ones between commas; one more entry, the last bad case, is
    // refused.
    std::string Longest = "1";
    for (size_t I = 1; I < DelayCycleMaxEntries; ++I)
        Longest += ",1";
    EXPECT_TRUE(ParseDelayCycle(Longest, Delays));
    EXPECT_EQ(Delays.size(), DelayCycleMaxEntries);
    for (const std::string& Bad : {std::string(), std::string(","), std::string("1,"),
                                   std::string(",1"), std::string("1,,2"), std::string("1, 2"),
                                   std::string("-1"), std::string("60001"), Longest + ",1"}) {
        // The list is reset to {7} before each bad text to show that a refused cycle leaves the
        // output untouched.
        Delays = {7};
        EXPECT_FALSE(ParseDelayCycle(Bad, Delays)) << Bad;
        EXPECT_EQ(Delays, (std::vector<uint32_t>{7})) << "unchanged by " << Bad;
    }

    std::string Name;
    int Index = -1;
    EXPECT_TRUE(ParseVariableRef("fc_max_timer.pt[7]", Name, Index));
    EXPECT_EQ(Name, "fc_max_timer.pt");
    EXPECT_EQ(Index, 7);
    EXPECT_TRUE(ParseVariableRef("daymin", Name, Index));
    // A name without brackets addresses element 0.
    EXPECT_EQ(Index, 0);
    for (const char* Bad : {"", "a[", "a[]", "a]", "[3]", "a[3", "a[x]", "a[3]b", "a[99999999999]"})
        EXPECT_FALSE(ParseVariableRef(Bad, Name, Index)) << Bad;
}

} // namespace
