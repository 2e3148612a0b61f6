/*
 * Checks ParseSimOptions, which turns a command-line argument vector into TSimOptions (listen
 * address and port, controller settings, fault switches) or returns false with an error text. The
 * tests cover the defaults from an empty vector, every option in both the "--name value" and
 * "--name=value" spellings, and a list of refused inputs. A last test checks that the help text
 * names every entry of the option table and every control command.
 */
#include "controller/uSimOptions.h"

#include "controller/uControlChannel.h"
#include "link/hCommunication.h"

#include <gtest/gtest.h>

namespace {

TEST(SimOptions, DefaultsServeStationTwoOnLoopbackPort8442)
{
    TSimOptions O;
    std::string Error;
    ASSERT_TRUE(ParseSimOptions({}, O, Error));
    EXPECT_EQ(O.Address, "127.0.0.1");
    EXPECT_EQ(O.Port, 8442);
    EXPECT_EQ(O.Controller.Station, 2);
    EXPECT_EQ(O.Controller.Rooms, 8);
    EXPECT_TRUE(O.Controller.Running);
    EXPECT_FALSE(O.ExitOnEof);
    EXPECT_FALSE(O.Controller.FixedDayMinute.has_value());
    EXPECT_FALSE(O.Controller.ProgramId.has_value());
}

TEST(SimOptions, ReadsEveryOptionInBothSpellings)
{
    TSimOptions O;
    std::string Error;
    // Both spellings are mixed: "--port=0" and "--delay=700" against "--station -1" and the rest.
    // "--program-id 0x10" is read as hex, giving 16, and "--time 06:30" becomes minute 6 * 60 + 30
    // = 390.
    ASSERT_TRUE(ParseSimOptions({"--address",
                                 "0.0.0.0",
                                 "--port=0",
                                 "--station",
                                 "-1",
                                 "--rooms",
                                 "3",
                                 "--alc",
                                 "a.txt",
                                 "--program-id",
                                 "0x10",
                                 "--password-file",
                                 "pw",
                                 "--time",
                                 "06:30",
                                 "--stopped",
                                 "--no-reply",
                                 "--drop-every",
                                 "5",
                                 "--delay=700",
                                 "--delay-cycle",
                                 "0,1150",
                                 "--split",
                                 "--twice",
                                 "--pad",
                                 "2",
                                 "--pad=status:1,0x21:4",
                                 "--no-write-reply",
                                 "--unsolicited",
                                 "900",
                                 "--unparsable=2000",
                                 "--prefix",
                                 "--bad-checksum",
                                 "--other-sender",
                                 "--other-address",
                                 "127.0.0.9",
                                 "--dest",
                                 "2",
                                 "--exit-on-eof"},
                                O, Error))
        << Error;
    EXPECT_EQ(O.Address, "0.0.0.0");
    EXPECT_EQ(O.Port, 0);
    EXPECT_EQ(O.Controller.Station, -1);
    EXPECT_EQ(O.Controller.Rooms, 3);
    EXPECT_EQ(O.AlcFile, "a.txt");
    EXPECT_EQ(O.Controller.ProgramId, 16u);
    EXPECT_EQ(O.PasswordFile, "pw");
    // --stopped clears Running.
    EXPECT_EQ(O.Controller.FixedDayMinute, 390);
    EXPECT_FALSE(O.Controller.Running);
    const TFaultSwitches& F = O.Controller.Faults;
    EXPECT_TRUE(F.NoReply && F.Split && F.Twice && F.Prefix && F.BadChecksum && F.OtherSender);
    EXPECT_EQ(F.DropEvery, 5u);
    EXPECT_EQ(F.DelayMs, 700u);
    // The delay cycle keeps its values in the order given.
    EXPECT_EQ(F.DelayCycle, (std::vector<uint32_t>{0, 1150}));
    EXPECT_EQ(F.ReplyDest, 2);
    // The second --pad changes the commands it names and keeps the rest.
    EXPECT_EQ(F.Pad[cmdReadStatus], 1);
    EXPECT_EQ(F.Pad[cmdReadCodePage], 4);
    EXPECT_EQ(F.Pad[cmdReadValues], 2);
    EXPECT_TRUE(F.NoWriteReply);
    EXPECT_EQ(F.UnsolicitedMs, 900u);
    EXPECT_EQ(F.UnparsableMs, 2000u);
    EXPECT_EQ(O.OtherAddress, "127.0.0.9");
    EXPECT_TRUE(O.ExitOnEof);
}

TEST(SimOptions, RefusesWhatItCannotUse)
{
    // Refused inputs include value options missing their value or given one out of range or
    // unparsable, and bare switches such as --split that are given a value. Also refused are an
    // unknown pad name or a trailing comma, a command code above one byte, a program id over 32
    // bits, and a word without leading dashes.
    const std::vector<std::vector<std::string>> Bad = {
        {"--bogus"},
        {"--port"},
        {"--port", "65536"},
        {"--port", "-1"},
        {"--rooms", "0"},
        {"--rooms", "1001"},
        {"--time", "25:00"},
        {"--delay", "x"},
        {"--delay-cycle"},
        {"--delay-cycle", "0,x"},
        {"--split=yes"},
        {"--twice=yes"},
        {"--pad", "513"},
        {"--pad", "status:"},
        {"--pad", "statuz:1"},
        {"--pad", "status:1,"},
        {"--pad", "0x100:1"},
        {"--no-write-reply=on"},
        {"--unsolicited", "-5"},
        {"--unparsable"},
        {"port"},
        {"--program-id", "0x100000000"},
    };
    for (const auto& Args : Bad) {
        TSimOptions O;
        std::string Error;
        // Every refusal comes with a non-empty error text, never a silent false.
        EXPECT_FALSE(ParseSimOptions(Args, O, Error)) << Args[0];
        EXPECT_FALSE(Error.empty());
    }
}

// Adding an option to SimOptionTable, or a command to ControlCommands, without naming it in the
// help text fails here.
TEST(SimOptions, HelpDocumentsEveryOptionAndEveryCommand)
{
    const std::string Help = SimHelpText();
    for (const TSimOption& O : SimOptionTable())
        EXPECT_NE(Help.find(O.Name), std::string::npos) << O.Name;
    for (const TControlCommand& C : ControlCommands())
        EXPECT_NE(Help.find(C.Syntax), std::string::npos) << C.Syntax;
}

} // namespace
