#pragma once

// A Tavix controller as the panel meets it: it answers the Kelnet requests
// addressed to its station from its code memory (program header, file
// directory, the zipped allocation list) and its variable memory, guards
// writes with its password checksum, runs the room program once a second, and
// carries the switches with which tests make it misbehave.
//
// The controller only decides what to answer; how the bytes travel (and the
// delay and the other sender that the switches ask for) is the server's job.

#include "controller/uCodeMemory.h"
#include "controller/uControllerFrames.h"
#include "controller/uRoomProgram.h"
#include "controller/uVariableMemory.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

constexpr int32_t TavixDefaultStation = 2;
constexpr int32_t TavixPanelStation = 1;
// The two status bytes: a program is loaded, and it runs or is stopped.
constexpr uint8_t TavixStatusLoaded = 1;
constexpr uint8_t TavixStatusRunning = 2;
constexpr uint8_t TavixStatusStopped = 3;

// Faults on the reply path. Each mimics a failure the panel must survive.
struct TFaultSwitches
{
    bool NoReply = false;   // requests are served, no reply leaves
    uint32_t DropEvery = 0; // every Nth reply is lost; 0 loses none
    uint32_t DelayMs = 0;   // replies leave this late
    // When not empty, the Nth reply leaves DelayCycle[N mod size] late
    // instead, so that late replies fall where a test wants them.
    std::vector<uint32_t> DelayCycle{};
    bool Split = false;       // a reply comes as two datagrams
    bool Twice = false;       // every reply leaves twice, back to back
    bool Prefix = false;      // bytes of noise stand before the frame
    bool BadChecksum = false; // the frame checksum is wrong
    bool OtherSender = false; // the reply leaves from another address
    int32_t ReplyDest = TavixPanelStation;
    // Zero bytes behind the payload of each command's replies: a controller
    // that sends more than is asked, as the protocol allows.
    std::array<uint16_t, 256> Pad{};
    bool NoWriteReply = false; // the replies to writes alone are lost
    // Every this many milliseconds a frame that answers nothing goes to the
    // last panel that asked: one that parses, and bytes that do not.
    uint32_t UnsolicitedMs = 0;
    uint32_t UnparsableMs = 0;
};

// The most zero bytes a reply is padded with.
constexpr uint16_t ReplyPadMax = 512;

struct TControllerOptions
{
    int32_t Station = TavixDefaultStation;
    int Rooms = RoomProgramDefaultRooms;
    // Empty: the built-in room program's list.
    std::string AllocationText{};
    // Absent: derived from the allocation text, so another text is another program.
    std::optional<uint32_t> ProgramId{};
    uint16_t PasswordSum = 0;
    bool Running = true;
    // Minutes after midnight; absent follows the local time.
    std::optional<int> FixedDayMinute{};
    TFaultSwitches Faults{};
};

// One reply as it is to leave. The frame is built in place behind room for
// the noise bytes, which then need no copy.
struct TReplyPlan
{
    static constexpr int PrefixSize = 3;

    const uint8_t* Data() const { return Bytes.data() + Start; }
    uint8_t* Payload() { return Bytes.data() + PrefixSize + KelnetReplyPayloadOffset; }
    uint8_t* Frame() { return Bytes.data() + PrefixSize; }

    std::array<uint8_t, PrefixSize + KelnetMaxReplyFrame> Bytes{};
    int Start = PrefixSize;
    int Length = 0;
    // 0: one datagram; else the first datagram is Data()[0 .. SplitAt - 1].
    int SplitAt = 0;
    uint32_t DelayMs = 0;
    // How many times the reply leaves, one right after the other.
    int Copies = 1;
    bool FromOtherSender = false;
};

struct TRequestLogEntry
{
    uint32_t TimeMs = 0; // since the controller was made
    uint8_t Command = 0;
    // This station, or -1 for every one: a panel that never set the
    // controller's address shows here.
    int32_t Dest = 0;
};

class TTavixController
{
public:
    static constexpr size_t LogSize = 64;

    // Raises Exception when the options cannot make a program (a room count
    // out of range).
    explicit TTavixController(const TControllerOptions& Options);

    // Serves one received datagram. True when a reply is to leave; Plan then
    // describes it. Requests for other stations, frames that are not requests
    // or fail their checksum or length checks get no reply.
    bool HandleDatagram(const uint8_t* Data, size_t Size, TReplyPlan& Plan);

    // A frame that answers no request, as the unsolicited switches send it:
    // a reply to the panel's station with one payload byte that no answer
    // the panel reads has alone, or the same with a wrong checksum.
    void UnsolicitedFrame(bool Parsable, TReplyPlan& Plan) const;

    // Runs the program for every whole second of NowMs (a GetTickCount value)
    // since the previous call; the first call starts the count.
    void Tick(uint32_t NowMs);
    // Milliseconds from NowMs until the next second is due.
    uint32_t MsToNextTick(uint32_t NowMs) const;
    // Runs Seconds seconds of the program at once.
    void TickSeconds(int Seconds);

    int32_t Station() const { return FStation; }
    bool Running() const { return FRunning; }
    void SetRunning(bool Value) { FRunning = Value; }
    uint32_t ProgramId() const { return FCode.ProgramId(); }
    void SetProgramId(uint32_t Id) { FCode.SetProgramId(Id); }
    // Only the checksum is kept; a request proves the password by carrying it.
    void SetPassword(const std::string& Text);
    uint16_t PasswordSum() const { return FPasswordSum; }
    void SetFixedDayMinute(std::optional<int> Minute) { FFixedDayMinute = Minute; }
    int DayMinute() const;

    const TFaultSwitches& Faults() const { return FFaults; }
    void SetFaults(const TFaultSwitches& Faults);

    TVariableMemory& Memory() { return FMemory; }
    const TCodeMemory& Code() const { return FCode; }
    TRoomProgram& Program() { return *FProgram; }

    // The requests served (whether or not a reply left), oldest first.
    size_t RequestCount() const { return FRequestCount; }
    std::vector<TRequestLogEntry> RecentRequests() const;
    void ClearLog();

private:
    // Each returns the payload length written at Payload, or -1 for no reply.
    int Ping(const TKelnetRequest& R, uint8_t* Payload);
    int ReadStatus(const TKelnetRequest& R, uint8_t* Payload);
    int ReadCodePage(const TKelnetRequest& R, uint8_t* Payload);
    int WriteMemory(const TKelnetRequest& R, uint8_t* Payload);
    int ReadValues(const TKelnetRequest& R, uint8_t* Payload);
    int WriteValues(const TKelnetRequest& R, uint8_t* Payload);

    void Record(uint8_t Command, int32_t Dest);

    int32_t FStation;
    bool FRunning;
    uint16_t FPasswordSum;
    std::optional<int> FFixedDayMinute;
    TFaultSwitches FFaults;
    uint32_t FReplies = 0;
    // Replies that left since the delay cycle was set: the next one's place
    // in it.
    size_t FCycled = 0;

    TVariableMemory FMemory;
    TCodeMemory FCode;
    std::unique_ptr<TRoomProgram> FProgram;

    uint32_t FStartTick;
    bool FTickStarted = false;
    uint32_t FLastTick = 0;

    std::array<TRequestLogEntry, LogSize> FLog{};
    size_t FRequestCount = 0;
};
