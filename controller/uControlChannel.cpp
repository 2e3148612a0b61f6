/*
 * Turns one text line from the simulator's control channel into an action on the controller or
 * server, and returns the reply as "ok ..." or "error ...". Execute works on a copy of the
 * controller's fault switches. Each fault command changes that copy and hands the whole set back
 * with SetFaults. The command table built by ControlCommands drives both the help reply and the
 * usage reply for a known command with the wrong arguments. The free parsers check each argument
 * form and leave their outputs untouched when they fail.
 */
#include "controller/uControlChannel.h"

#include "controller/uTavixController.h"
#include "controller/uTavixServer.h"
#include "link/hCommunication.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace {

std::string Ok(const std::string& Value = {})
{
    return Value.empty() ? "ok" : "ok " + Value;
}

std::string Error(const std::string& Why)
{
    return "error " + Why;
}

// Only the exact words "on" and "off" are accepted. On failure Value is left as it was.
bool ParseOnOff(const std::string& Text, bool& Value)
{
    if (Text == "on")
        Value = true;
    else if (Text == "off")
        Value = false;
    else
        return false;
    return true;
}

// The accepted range is 0 to Max, and hex such as "0x10" works through ParseInteger. Value is
// written only on success.
bool ParseCount(const std::string& Text, long long Max, uint32_t& Value)
{
    long long V = 0;
    if (!ParseInteger(Text, V) || V < 0 || V > Max)
        return false;
    Value = static_cast<uint32_t>(V);
    return true;
}

// Always eight upper-case hex digits, so 255 becomes "0x000000FF".
std::string Hex32(uint32_t V)
{
    char Text[16];
    std::snprintf(Text, sizeof Text, "0x%08X", V);
    return Text;
}

// One day of seconds: the upper limit of a single tick.
constexpr long long MaxTickSeconds = 86400;

} // namespace

// The table is built once. The first word of each Syntax is the command's name, which the usage
// fallback in Execute matches against, and the table's order is the order of the help reply.
const std::vector<TControlCommand>& ControlCommands()
{
    static const std::vector<TControlCommand> Commands = {
        {"stop", "stop the program: status 1, 3, values stand still"},
        {"run", "run the program again: status 1, 2"},
        {"program-id N", "load another build of the program: a new id in the code header"},
        {"password [TEXT]", "the controller password, the rest of the line; none when empty"},
        {"no-reply on|off", "serve requests but send no reply"},
        {"drop-every N", "lose every Nth reply; 0 loses none"},
        {"delay MS", "send every reply MS milliseconds late (ends a delay cycle)"},
        {"delay-cycle MS[,MS...]", "send the replies late by these delays in turn, from the first"},
        {"pad N|CMD:N[,CMD:N...]",
         "put N zero bytes behind the payload of every reply, or of the commands named"},
        {"no-write-reply on|off", "apply writes but lose their replies"},
        {"unsolicited MS", "send a frame that answers nothing every MS milliseconds; 0 stops"},
        {"unparsable MS", "send bytes that do not parse as a frame every MS milliseconds; 0 stops"},
        {"split on|off", "send every reply as two datagrams"},
        {"twice on|off", "send every reply twice, back to back"},
        {"prefix on|off", "put bytes of noise before every reply frame"},
        {"bad-checksum on|off", "send replies with a wrong frame checksum"},
        {"other-sender on|off", "send replies from the other address"},
        {"dest N", "the destination station of replies (1 is the panel)"},
        {"get NAME[INDEX]", "the value of a variable or of one element of an array"},
        {"set NAME[INDEX] VALUE", "write a variable as a panel would"},
        {"time HH:MM|clock", "fix the time of day the program sees, or follow the clock"},
        {"tick [N]", "run N seconds of the program now (1 when absent)"},
        {"log [clear]",
         "the number of requests served and the latest ones as MS:CMD@DEST (DEST the station "
         "asked, -1 for every one)"},
        {"status", "running or stopped, station, program id and rooms"},
        {"help", "list the commands"},
        {"quit", "stop the simulator"},
    };
    return Commands;
}

// Accepts decimal with an optional sign, or hex after "0x" or "0X". A leading blank is rejected
// here because strtoll would skip it, and so is a sign after "0x". Trailing characters and
// out-of-range values fail through End and errno. "0x1F" gives 31, while "0x" alone is read as
// decimal and fails at the 'x'.
bool ParseInteger(const std::string& Text, long long& Value)
{
    if (Text.empty())
        return false;
    const bool Hex = Text.size() > 2 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X');
    const char* Begin = Text.c_str() + (Hex ? 2 : 0);
    if (*Begin == ' ' || *Begin == '\t' || (Hex && (*Begin == '-' || *Begin == '+')))
        return false;
    char* End = nullptr;
    errno = 0;
    const long long V = std::strtoll(Begin, &End, Hex ? 16 : 10);
    if (errno != 0 || End == Begin || *End != '\0')
        return false;
    Value = V;
    return true;
}

// Each comma-separated entry must lie between 0 and ReplyDelayMaxMs. An empty entry, as in
// "10,,20" or "10,", fails in ParseInteger. One entry past DelayCycleMaxEntries fails before it is
// stored. Delays is replaced only when the whole text parses.
bool ParseDelayCycle(const std::string& Text, std::vector<uint32_t>& Delays)
{
    std::vector<uint32_t> Read;
    size_t From = 0;
    for (;;) {
        const size_t Comma = Text.find(',', From);
        // Passing npos as the length takes the rest of the text for the last entry.
        const std::string Entry =
            Text.substr(From, Comma == std::string::npos ? Comma : Comma - From);
        long long V = 0;
        if (!ParseInteger(Entry, V) || V < 0 || V > ReplyDelayMaxMs ||
            Read.size() == DelayCycleMaxEntries)
            return false;
        Read.push_back(static_cast<uint32_t>(V));
        if (Comma == std::string::npos)
            break;
        From = Comma + 1;
    }
    Delays = std::move(Read);
    return true;
}

std::string DelayCycleRule()
{
    return "up to " + std::to_string(DelayCycleMaxEntries) + " delays from 0 to " +
           std::to_string(ReplyDelayMaxMs) + " ms, separated by commas";
}

bool ParsePad(const std::string& Text, std::array<uint16_t, 256>& Pad)
{
    static const struct
    {
        const char* Name;
        uint8_t Code;
    } Names[] = {{"ping", cmdPing},         {"status", cmdReadStatus},
                 {"page", cmdReadCodePage}, {"write-memory", cmdWriteMemory},
                 {"read", cmdReadValues},   {"write", cmdWriteValues}};
    // Without a colon, one count N applies to all 256 command codes.
    long long N = 0;
    if (Text.find(':') == std::string::npos) {
        if (!ParseInteger(Text, N) || N < 0 || N > ReplyPadMax)
            return false;
        Pad.fill(static_cast<uint16_t>(N));
        return true;
    }
    // Named entries change a copy of the current pads. Codes not named keep their values, so
    // "read:4,0x10:2" touches only two codes.
    std::array<uint16_t, 256> Read = Pad;
    std::istringstream In(Text);
    for (std::string Entry; std::getline(In, Entry, ',');) {
        const size_t Colon = Entry.find(':');
        if (Colon == std::string::npos)
            return false;
        const std::string Command = Entry.substr(0, Colon);
        long long Code = -1;
        for (const auto& Known : Names)
            if (Command == Known.Name)
                Code = Known.Code;
        // A number is tried only when no name matched, so names win over codes.
        if (Code < 0 && (!ParseInteger(Command, Code) || Code < 0 || Code > 255))
            return false;
        if (!ParseInteger(Entry.substr(Colon + 1), N) || N < 0 || N > ReplyPadMax)
            return false;
        Read[static_cast<size_t>(Code)] = static_cast<uint16_t>(N);
    }
    // getline yields no empty last piece, so a trailing comma has to be rejected here.
    if (Text.back() == ',')
        return false;
    Pad = Read;
    return true;
}

std::string PadRule()
{
    return "N or CMD:N[,CMD:N...] with CMD ping, status, page, write-memory, read, write or a "
           "command code, and N from 0 to " +
           std::to_string(ReplyPadMax);
}

// "NAME" gives index 0 and "NAME[3]" gives 3. A ']' without a '[', an empty name, a missing final
// ']' and an empty or negative index all fail.
bool ParseVariableRef(const std::string& Text, std::string& Name, int& Index)
{
    const size_t Open = Text.find('[');
    if (Open == std::string::npos) {
        if (Text.empty() || Text.find(']') != std::string::npos)
            return false;
        Name = Text;
        Index = 0;
        return true;
    }
    if (Open == 0 || Text.back() != ']')
        return false;
    long long I = 0;
    if (!ParseInteger(Text.substr(Open + 1, Text.size() - Open - 2), I) || I < 0 ||
        I > std::numeric_limits<int>::max())
        return false;
    Name = Text.substr(0, Open);
    Index = static_cast<int>(I);
    return true;
}

// The hour has one or two characters and the minutes exactly two, so "7:05" gives 425 while "07:5"
// fails.
bool ParseDayTime(const std::string& Text, int& Minute)
{
    const size_t Colon = Text.find(':');
    if (Colon == std::string::npos || Colon == 0 || Colon > 2 || Text.size() != Colon + 3)
        return false;
    long long H = 0;
    long long M = 0;
    if (!ParseInteger(Text.substr(0, Colon), H) || !ParseInteger(Text.substr(Colon + 1), M))
        return false;
    // ParseInteger would accept a sign, so "+7:05" is rejected here instead.
    if (Text[0] == '-' || Text[0] == '+' || Text[Colon + 1] == '-' || Text[Colon + 1] == '+')
        return false;
    if (H < 0 || H > 23 || M < 0 || M > 59)
        return false;
    Minute = static_cast<int>(H * 60 + M);
    return true;
}

TControlChannel::TControlChannel(TTavixController* Controller, TTavixServer* Server)
    : FController(Controller), FServer(Server)
{
}

// The first whitespace-separated word is the command and the rest are its arguments. Each branch
// needs an exact argument count, and a mismatch falls through to the usage reply at the end.
std::string TControlChannel::Execute(const std::string& Line)
{
    std::istringstream In(Line);
    std::string Command;
    In >> Command;
    std::vector<std::string> Args;
    for (std::string A; In >> A;)
        Args.push_back(A);
    auto Need = [&Args](size_t N) { return Args.size() == N; };
    TFaultSwitches F = FController->Faults();

    if (Command.empty())
        return Error("empty command");
    if (Command == "stop" && Need(0)) {
        FController->SetRunning(false);
        return Ok();
    }
    if (Command == "run" && Need(0)) {
        FController->SetRunning(true);
        return Ok();
    }
    if (Command == "program-id" && Need(1)) {
        uint32_t Id = 0;
        if (!ParseCount(Args[0], std::numeric_limits<uint32_t>::max(), Id))
            return Error("program-id wants a number from 0 to 0xFFFFFFFF");
        FController->SetProgramId(Id);
        return Ok(Hex32(Id));
    }
    // The password is the rest of the line. Exactly one character after the word is skipped, so
    // any further spaces stay part of the password, and any number of words is accepted.
    if (Command == "password") {
        // Taken verbatim, spaces included; the reply never repeats it.
        const size_t At = Line.find("password") + 8;
        std::string Text = At < Line.size() ? Line.substr(At + 1) : std::string();
        FController->SetPassword(Text);
        return Ok(Text.empty() ? "no password" : "password set");
    }
    bool OnOff = false;
    // The seven switches share one on/off parse. A different command, or an argument other than on
    // or off, falls through, so "split maybe" ends as "error usage: split on|off".
    if (Need(1) && ParseOnOff(Args.empty() ? "" : Args[0], OnOff)) {
        bool* Switch = Command == "no-reply"         ? &F.NoReply
                       : Command == "no-write-reply" ? &F.NoWriteReply
                       : Command == "split"          ? &F.Split
                       : Command == "twice"          ? &F.Twice
                       : Command == "prefix"         ? &F.Prefix
                       : Command == "bad-checksum"   ? &F.BadChecksum
                       : Command == "other-sender"   ? &F.OtherSender
                                                     : nullptr;
        if (Switch) {
            // Turning on other-sender needs a server that has the other address. Turning it off,
            // or having no server at all, skips the check.
            if (Switch == &F.OtherSender && OnOff && FServer && !FServer->HasOtherSender())
                return Error("no other address to send from");
            *Switch = OnOff;
            FController->SetFaults(F);
            return Ok();
        }
    }
    if (Command == "drop-every" && Need(1)) {
        if (!ParseCount(Args[0], std::numeric_limits<uint32_t>::max(), F.DropEvery))
            return Error("drop-every wants a count, 0 for none");
        FController->SetFaults(F);
        return Ok();
    }
    if (Command == "delay" && Need(1)) {
        if (!ParseCount(Args[0], ReplyDelayMaxMs, F.DelayMs))
            return Error("delay wants milliseconds from 0 to " + std::to_string(ReplyDelayMaxMs));
        // A fixed delay clears any delay cycle, as the help text says.
        F.DelayCycle.clear();
        FController->SetFaults(F);
        return Ok();
    }
    if (Command == "delay-cycle" && Need(1)) {
        if (!ParseDelayCycle(Args[0], F.DelayCycle))
            return Error("delay-cycle wants " + DelayCycleRule());
        FController->SetFaults(F);
        return Ok();
    }
    if (Command == "pad" && Need(1)) {
        if (!ParsePad(Args[0], F.Pad))
            return Error("pad wants " + PadRule());
        FController->SetFaults(F);
        return Ok();
    }
    if ((Command == "unsolicited" || Command == "unparsable") && Need(1)) {
        // The reference chooses which of the two periods the one parse fills.
        uint32_t& Every = Command == "unsolicited" ? F.UnsolicitedMs : F.UnparsableMs;
        if (!ParseCount(Args[0], ReplyDelayMaxMs, Every))
            return Error(Command + " wants milliseconds from 0 to " +
                         std::to_string(ReplyDelayMaxMs));
        FController->SetFaults(F);
        return Ok();
    }
    if (Command == "dest" && Need(1)) {
        long long D = 0;
        // Any 32-bit signed station is accepted, negative or hex included.
        if (!ParseInteger(Args[0], D) || D < std::numeric_limits<int32_t>::min() ||
            D > std::numeric_limits<int32_t>::max())
            return Error("dest wants a station address");
        F.ReplyDest = static_cast<int32_t>(D);
        FController->SetFaults(F);
        return Ok();
    }
    if (Command == "get" && Need(1)) {
        std::string Name;
        int Index = 0;
        if (!ParseVariableRef(Args[0], Name, Index))
            return Error("get wants NAME or NAME[INDEX]");
        TVariant V;
        std::string Why;
        if (!FController->Program().ReadValue(Name, Index, V, Why))
            return Error(Why);
        return Ok(V.ToString());
    }
    if (Command == "set" && Need(2)) {
        std::string Name;
        int Index = 0;
        if (!ParseVariableRef(Args[0], Name, Index))
            return Error("set wants NAME or NAME[INDEX] and a value");
        long long I = 0;
        TVariant V;
        // Integers from INT32_MIN up to INT32_MAX become int32. Larger ones up to UINT32_MAX
        // become uint32, so 3000000000 is unsigned. Anything else goes through strtod, so "21.5"
        // and 5000000000 become doubles.
        if (ParseInteger(Args[1], I) && I >= std::numeric_limits<int32_t>::min() &&
            I <= std::numeric_limits<uint32_t>::max()) {
            V = I > std::numeric_limits<int32_t>::max() ? TVariant(static_cast<uint32_t>(I))
                                                        : TVariant(static_cast<int32_t>(I));
        } else {
            char* End = nullptr;
            const double D = std::strtod(Args[1].c_str(), &End);
            if (End == Args[1].c_str() || *End != '\0')
                return Error("not a number: " + Args[1]);
            V = TVariant(D);
        }
        std::string Why;
        if (!FController->Program().WriteValue(Name, Index, V, Why))
            return Error(Why);
        return Ok();
    }
    if (Command == "time" && Need(1)) {
        if (Args[0] == "clock") {
            // "clock" removes the fixed minute, so the program follows the clock again.
            FController->SetFixedDayMinute(std::nullopt);
            return Ok();
        }
        int Minute = 0;
        if (!ParseDayTime(Args[0], Minute))
            return Error("time wants HH:MM or clock");
        FController->SetFixedDayMinute(Minute);
        return Ok();
    }
    // Zero or one argument. A bare "tick" runs 1 second, and "tick 0" is allowed.
    if (Command == "tick" && Args.size() <= 1) {
        uint32_t N = 1;
        if (Need(1) && !ParseCount(Args[0], MaxTickSeconds, N))
            return Error("tick wants seconds from 0 to " + std::to_string(MaxTickSeconds));
        FController->TickSeconds(static_cast<int>(N));
        return Ok();
    }
    if (Command == "log" && (Need(0) || (Need(1) && Args[0] == "clear"))) {
        if (Need(1)) {
            FController->ClearLog();
            return Ok();
        }
        // The reply is the request count followed by " MS:CMD@DEST" entries, with the command code
        // in two hex digits, e.g. "2 1500:0A@1 1520:0B@-1".
        std::string Text = std::to_string(FController->RequestCount());
        for (const TRequestLogEntry& E : FController->RecentRequests()) {
            char Entry[48];
            std::snprintf(Entry, sizeof Entry, " %u:%02X@%d", E.TimeMs, E.Command,
                          static_cast<int>(E.Dest));
            Text += Entry;
        }
        return Ok(Text);
    }
    if (Command == "status" && Need(0)) {
        return Ok(std::string(FController->Running() ? "running" : "stopped") + " station " +
                  std::to_string(FController->Station()) + " program-id " +
                  Hex32(FController->ProgramId()) + " rooms " +
                  std::to_string(FController->Program().Rooms()));
    }
    if (Command == "help" && Need(0)) {
        std::string Text;
        for (const TControlCommand& C : ControlCommands())
            Text += std::string(Text.empty() ? "" : ", ") + C.Syntax;
        return Ok(Text);
    }
    if (Command == "quit" && Need(0)) {
        // Only the flag is set here. Stopping is left to whoever reads QuitRequested.
        FQuit = true;
        return Ok("bye");
    }
    // A known command name with the wrong arguments gets its syntax back, e.g. "tick 1 2" gives
    // "error usage: tick [N]".
    for (const TControlCommand& C : ControlCommands()) {
        const std::string Syntax = C.Syntax;
        if (Syntax.substr(0, Syntax.find(' ')) == Command)
            return Error("usage: " + Syntax);
    }
    return Error("unknown command " + Command + " (try help)");
}
