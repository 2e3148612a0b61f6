/*
 * Turns the simulator's command-line arguments into a TSimOptions and builds its help text, both
 * from one option table. The parser accepts only names in that table, and the table's Argument
 * field decides whether an option takes a value. Each option then sets a field of TSimOptions or
 * of its Controller part, including the fault switches, so a repeated option keeps its last value.
 * The first bad argument stops parsing and leaves a message in Error. The help text lists the
 * table's rows in table order, then the control-channel commands.
 */
#include "controller/uSimOptions.h"

#include "controller/uControlChannel.h"

#include <limits>

const std::vector<TSimOption>& SimOptionTable()
{
    // Built once on the first call and shared by the parser and the help text. An empty Argument
    // marks a switch, which the parser tests by its first character.
    static const std::vector<TSimOption> Options = {
        {"--address", "ADDR",
         "local IPv4 address to serve on (default 127.0.0.1; 0.0.0.0 for every address)"},
        {"--port", "N", "UDP port (default 8442; 0 lets the system choose)"},
        {"--station", "N", "station address the controller answers to (default 2)"},
        {"--rooms", "N", "rooms of the built-in room program (default 8, 1 to 1000)"},
        {"--alc", "FILE", "serve this allocation text instead of the built-in program"},
        {"--program-id", "N", "program id in the code header (default: from the allocation text)"},
        {"--password-file", "FILE", "the controller password is the first line of FILE"},
        {"--time", "HH:MM", "fix the time of day the program sees"},
        {"--stopped", "", "start with the program stopped"},
        {"--no-reply", "", "serve requests but send no reply"},
        {"--drop-every", "N", "lose every Nth reply"},
        {"--delay", "MS", "send every reply MS milliseconds late"},
        {"--delay-cycle", "MS,...",
         "send the replies late by these delays in turn (0,1150: every second one 1150 ms)"},
        {"--pad", "N|CMD:N,...",
         "put N zero bytes behind the payload of every reply, or of the commands named "
         "(ping, status, page, write-memory, read, write; status:1,page:4)"},
        {"--no-write-reply", "", "apply writes but lose their replies"},
        {"--unsolicited", "MS", "send a frame that answers nothing every MS milliseconds"},
        {"--unparsable", "MS", "send bytes that do not parse as a frame every MS milliseconds"},
        {"--split", "", "send every reply as two datagrams"},
        {"--twice", "", "send every reply twice, back to back"},
        {"--prefix", "", "put bytes of noise before every reply frame"},
        {"--bad-checksum", "", "send replies with a wrong frame checksum"},
        {"--other-sender", "", "send replies from the other address"},
        {"--other-address", "ADDR", "the other address (default 127.0.0.2)"},
        {"--dest", "N", "destination station of replies (default 1, the panel)"},
        {"--exit-on-eof", "", "stop when standard input ends (by default it keeps running)"},
        {"--help", "", "show this text"},
    };
    return Options;
}

namespace {

// Fails both when the text does not parse and when it falls outside [Min, Max], with one message
// naming both bounds, for example "--port wants a number from 0 to 65535, not '70000'".
bool ReadNumber(const std::string& Name, const std::string& Text, long long Min, long long Max,
                long long& Value, std::string& Error)
{
    if (!ParseInteger(Text, Value) || Value < Min || Value > Max) {
        Error = Name + " wants a number from " + std::to_string(Min) + " to " +
                std::to_string(Max) + ", not '" + Text + "'";
        return false;
    }
    return true;
}

} // namespace

bool ParseSimOptions(const std::vector<std::string>& Args, TSimOptions& O, std::string& Error)
{
    TControllerOptions& C = O.Controller;
    for (size_t I = 0; I < Args.size(); ++I) {
        std::string Name = Args[I];
        std::string Value;
        bool HasValue = false;
        // Only arguments that start with "--" are split, and only at the first '=', so
        // "--pad=status:1,page:4" gives Name "--pad" and Value "status:1,page:4".
        const size_t Eq = Name.find('=');
        if (Name.rfind("--", 0) == 0 && Eq != std::string::npos) {
            Value = Name.substr(Eq + 1);
            Name = Name.substr(0, Eq);
            HasValue = true;
        }
        const TSimOption* Option = nullptr;
        // Names must match exactly, so an abbreviation such as "--por" is an unknown option.
        for (const TSimOption& Candidate : SimOptionTable())
            if (Name == Candidate.Name)
                Option = &Candidate;
        if (Option == nullptr) {
            Error = "unknown option " + Name;
            return false;
        }
        const bool WantsValue = *Option->Argument != '\0';
        // A missing inline value is taken from the next argument, whatever it holds: "--alc
        // --stopped" uses "--stopped" as the file name and does not set the switch.
        if (WantsValue && !HasValue) {
            if (I + 1 >= Args.size()) {
                Error = Name + " wants " + Option->Argument;
                return false;
            }
            Value = Args[++I];
        } else if (!WantsValue && HasValue) {
            Error = Name + " takes no value";
            return false;
        }

        long long N = 0;
        // Checks Value against the given range and leaves the number in N. It writes Error itself,
        // so each branch only has to return false on failure.
        auto Number = [&](long long Min, long long Max) {
            return ReadNumber(Name, Value, Min, Max, N, Error);
        };
        if (Name == "--address") {
            O.Address = Value;
        } else if (Name == "--port") {
            // Port 0 passes, so the system can choose the port.
            if (!Number(0, 65535))
                return false;
            O.Port = static_cast<int>(N);
        } else if (Name == "--station") {
            // Accepts any int32 value, negatives included; no station range is checked here.
            if (!Number(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()))
                return false;
            C.Station = static_cast<int32_t>(N);
        } else if (Name == "--rooms") {
            if (!Number(1, RoomProgramMaxRooms))
                return false;
            C.Rooms = static_cast<int>(N);
        } else if (Name == "--alc") {
            O.AlcFile = Value;
        } else if (Name == "--program-id") {
            // Setting the optional makes the controller use this id as given, instead of the
            // allocation text's CRC, and even 0 is then kept.
            if (!Number(0, std::numeric_limits<uint32_t>::max()))
                return false;
            C.ProgramId = static_cast<uint32_t>(N);
        } else if (Name == "--password-file") {
            O.PasswordFile = Value;
        } else if (Name == "--time") {
            int Minute = 0;
            if (!ParseDayTime(Value, Minute)) {
                Error = "--time wants HH:MM, not '" + Value + "'";
                return false;
            }
            // Setting the optional fixes the time of day; when it is absent the controller reads
            // local time.
            C.FixedDayMinute = Minute;
        } else if (Name == "--stopped") {
            C.Running = false;
        } else if (Name == "--no-reply") {
            C.Faults.NoReply = true;
        } else if (Name == "--drop-every") {
            // 0 passes and means no reply is dropped.
            if (!Number(0, std::numeric_limits<uint32_t>::max()))
                return false;
            C.Faults.DropEvery = static_cast<uint32_t>(N);
        } else if (Name == "--delay") {
            if (!Number(0, ReplyDelayMaxMs))
                return false;
            C.Faults.DelayMs = static_cast<uint32_t>(N);
        } else if (Name == "--delay-cycle") {
            // The parsed delays go straight into the fault switches, and the error message shows
            // the accepted form through DelayCycleRule().
            if (!ParseDelayCycle(Value, C.Faults.DelayCycle)) {
                Error = "--delay-cycle wants " + DelayCycleRule() + ", not '" + Value + "'";
                return false;
            }
        } else if (Name == "--pad") {
            if (!ParsePad(Value, C.Faults.Pad)) {
                Error = "--pad wants " + PadRule() + ", not '" + Value + "'";
                return false;
            }
        } else if (Name == "--no-write-reply") {
            C.Faults.NoWriteReply = true;
        } else if (Name == "--unsolicited") {
            if (!Number(0, ReplyDelayMaxMs))
                return false;
            C.Faults.UnsolicitedMs = static_cast<uint32_t>(N);
        } else if (Name == "--unparsable") {
            if (!Number(0, ReplyDelayMaxMs))
                return false;
            C.Faults.UnparsableMs = static_cast<uint32_t>(N);
        } else if (Name == "--split") {
            C.Faults.Split = true;
        } else if (Name == "--twice") {
            C.Faults.Twice = true;
        } else if (Name == "--prefix") {
            C.Faults.Prefix = true;
        } else if (Name == "--bad-checksum") {
            C.Faults.BadChecksum = true;
        } else if (Name == "--other-sender") {
            C.Faults.OtherSender = true;
        } else if (Name == "--other-address") {
            O.OtherAddress = Value;
        } else if (Name == "--dest") {
            if (!Number(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()))
                return false;
            C.Faults.ReplyDest = static_cast<int32_t>(N);
        } else if (Name == "--exit-on-eof") {
            O.ExitOnEof = true;
        } else if (Name == "--help") {
            // Only sets the flag; parsing goes on, so a later bad argument still fails.
            O.Help = true;
        }
    }
    // Options are not checked against each other, so for example --other-address without
    // --other-sender is accepted.
    return true;
}

std::string SimHelpText()
{
    std::string Text =
        "Usage: tavix-sim [OPTION]...\n"
        "A Tavix controller on this machine: answers Kelnet requests on UDP from its code\n"
        "memory (program header, directory, alc.zip) and its variable memory, and runs a\n"
        "simulated room program once a second. The first line of standard output is\n"
        "\"tavix-sim listening on ADDR:PORT station N\".\n"
        "\nOptions:\n";
    // Pads each row's left part to column 26 and puts the help text after it. The left part of
    // "--port N" is 10 characters, padded to 26. A left part of 26 characters or more gets its
    // help on the next line, indented 26 spaces.
    auto Row = [&Text](const std::string& Left, const char* Help) {
        std::string L = "  " + Left;
        if (L.size() < 26)
            L.resize(26, ' ');
        else
            L += "\n" + std::string(26, ' ');
        Text += L + Help + "\n";
    };
    for (const TSimOption& O : SimOptionTable())
        Row(std::string(O.Name) + (*O.Argument ? std::string(" ") + O.Argument : ""), O.Help);
    Text += "\nCommands, one per line on standard input, one reply line on standard output\n"
            "(\"ok\" with a value, or \"error\" with the reason):\n";
    // The control commands use the same column layout as the options.
    for (const TControlCommand& C : ControlCommands())
        Row(C.Syntax, C.Help);
    Text += "\nIt stops on SIGINT, SIGTERM and \"quit\"; on the end of standard input only with\n"
            "--exit-on-eof, so that it can run in the background.\n";
    return Text;
}
