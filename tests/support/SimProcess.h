#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// The password the tests give tavix-sim, and the one a provisioned panel
// holds (ProvisionedValues), so that the panel's writes are accepted.
inline constexpr char SimPassword[] = "secret";

// The built tavix-sim as a child process of the test: started on a loopback
// address with a port the system chooses (read back from its first line),
// driven through its control channel, and stopped by its own process handle.
// Every wait is bounded. Its standard input is tied to this object, so the
// simulator also ends when the test process dies.
class TSimProcess
{
public:
    TSimProcess() = default;
    ~TSimProcess();
    TSimProcess(const TSimProcess&) = delete;
    TSimProcess& operator=(const TSimProcess&) = delete;

    // Starts tavix-sim with "--address Address --port 0" and Args. False with
    // the reason in Error() when it does not start or does not report its
    // address in time.
    bool Start(const std::vector<std::string>& Args = {}, const std::string& Address = "127.0.0.1");
    // Sends one control command and returns its reply line; empty when none
    // came in time.
    std::string Command(const std::string& Line);
    // Sets the password whose checksum a write must carry; true when it took
    // it.
    bool SetPassword(const std::string& Password = SimPassword);
    // The value of Name, of its element Index unless that is negative, as
    // the control channel reads it; the reply in brackets when it gives no
    // value, so that a failed comparison shows why.
    std::string Value(const std::string& Name, int Index = -1);
    // From its log: how many requests it has served since the log was last
    // cleared, -1 when it does not answer; and how many of the recent ones
    // that the log lists had the command Code.
    long long RequestsServed();
    int Served(uint8_t Code);
    // Ends its standard input; with ExitOnEof it then ends by itself.
    void CloseInput();
    // Waits a bounded time for it to end; true when it did.
    bool WaitForExit(int TimeoutMs, int& Status);
    // Asks it to quit, then terminates it, then kills it, waiting a bounded
    // time at each step. True when it ended by itself with status 0.
    bool Stop();

    bool Running() const { return FPid > 0; }
    pid_t Pid() const { return FPid; }
    const std::string& Address() const { return FAddress; }
    uint16_t Port() const { return FPort; }
    int32_t Station() const { return FStation; }
    const std::string& Error() const { return FError; }

    // The program the tests run: QUILLORY_TAVIX_SIM from the environment, or
    // the one in this build tree.
    static std::string ExecutablePath();

    // Starts it with --exit-on-eof, so that it ends with the test process.
    bool ExitOnEof = true;
    // Bounds of the waits, in milliseconds of real time.
    int StartTimeoutMs = 10000;
    int ReplyTimeoutMs = 5000;
    int StopTimeoutMs = 5000;

private:
    bool ReadLine(std::string& Line, int TimeoutMs);
    void CloseFds();

    pid_t FPid = -1;
    bool FExited = false;
    int FStatus = 0;
    int FPidFd = -1;
    int FIn = -1;  // our end of its standard input
    int FOut = -1; // our end of its standard output
    std::string FBuffered;
    std::string FAddress;
    uint16_t FPort = 0;
    int32_t FStation = 0;
    std::string FError;
};
