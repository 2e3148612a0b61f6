/*
 * Runs tavix-sim as a child with posix_spawn, its standard input and output on two Unix socket
 * pairs. Start reads the first line to learn the address, port and station. Command writes one
 * line and reads one reply through ReadLine, which keeps any later bytes in FBuffered for the next
 * read. Stop escalates from "quit" and closed input, to SIGTERM, to SIGKILL, and waits through
 * WaitForExit at each step. CloseFds resets every descriptor and the buffer, so the same object
 * can call Start again.
 */
#include "SimProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

// Passed to posix_spawn so that the child gets the test process's environment.
extern char** environ;

namespace {

using TClockType = std::chrono::steady_clock;

// Clamped at zero: a negative timeout would make poll wait without bound.
int RemainingMs(TClockType::time_point Deadline)
{
    const auto Left =
        std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TClockType::now());
    return Left.count() > 0 ? static_cast<int>(Left.count()) : 0;
}

} // namespace

TSimProcess::~TSimProcess()
{
    Stop();
}

std::string TSimProcess::ExecutablePath()
{
    // A variable that is set but empty falls back to the build tree.
    if (const char* Path = std::getenv("QUILLORY_TAVIX_SIM"); Path && *Path)
        return Path;
    return std::string(QUILLORY_BINARY_DIR) + "/controller/tavix-sim";
}

bool TSimProcess::Start(const std::vector<std::string>& Args, const std::string& Address)
{
    // Any earlier child is stopped first, so one object runs at most one simulator.
    Stop();
    FError.clear();
    const std::string Path = ExecutablePath();
    if (::access(Path.c_str(), X_OK) != 0) {
        FError = "no executable tavix-sim at " + Path;
        return false;
    }
    // Socket pairs rather than pipes: writing to a simulator that has died
    // must fail with an error, not raise SIGPIPE in the test process.
    int In[2];
    int Out[2];
    // CLOEXEC keeps these descriptors out of other children; the child's own copies made by dup2
    // do not carry the flag.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, In) != 0) {
        FError = std::string("socketpair: ") + std::strerror(errno);
        return false;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, Out) != 0) {
        FError = std::string("socketpair: ") + std::strerror(errno);
        ::close(In[0]);
        ::close(In[1]);
        return false;
    }
    // Port 0 lets the simulator choose, and it reports the chosen port on its first line.
    std::vector<std::string> Argv = {Path, "--address", Address, "--port", "0"};
    if (ExitOnEof)
        Argv.push_back("--exit-on-eof");
    Argv.insert(Argv.end(), Args.begin(), Args.end());
    std::vector<char*> CArgs;
    // CArgs points into Argv's strings, so Argv must outlive the spawn.
    for (std::string& A : Argv)
        CArgs.push_back(A.data());
    CArgs.push_back(nullptr);

    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, In[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&Actions, Out[1], STDOUT_FILENO);
    pid_t Pid = -1;
    const int Spawned = posix_spawn(&Pid, Path.c_str(), &Actions, nullptr, CArgs.data(), environ);
    // Once the spawn is done, this process closes its copies of the child's ends. The simulator
    // then sees end of input when FIn closes, and ReadLine sees end of output when the child
    // exits.
    posix_spawn_file_actions_destroy(&Actions);
    ::close(In[1]);
    ::close(Out[1]);
    if (Spawned != 0) {
        // posix_spawn returns the error number instead of setting errno.
        FError = "cannot start " + Path + ": " + std::strerror(Spawned);
        ::close(In[0]);
        ::close(Out[0]);
        return false;
    }
    FPid = Pid;
    FExited = false;
    FIn = In[0];
    FOut = Out[0];
    // -1 when pidfd_open fails; WaitForExit then looks again every 10 ms instead of sleeping on
    // the handle.
    FPidFd = static_cast<int>(::syscall(SYS_pidfd_open, Pid, 0));

    std::string First;
    if (!ReadLine(First, StartTimeoutMs)) {
        FError =
            "tavix-sim did not report its address within " + std::to_string(StartTimeoutMs) + " ms";
        Stop();
        return false;
    }
    // "tavix-sim listening on ADDR:PORT station N"
    std::istringstream S(First);
    std::string W1, W2, W3, HostPort, W5;
    S >> W1 >> W2 >> W3 >> HostPort >> W5 >> FStation;
    const size_t Colon = HostPort.rfind(':');
    if (W2 != "listening" || W5 != "station" || Colon == std::string::npos || S.fail()) {
        FError = "unexpected first line: " + First;
        Stop();
        return false;
    }
    FAddress = HostPort.substr(0, Colon);
    FPort = static_cast<uint16_t>(std::atoi(HostPort.c_str() + Colon + 1));
    return true;
}

std::string TSimProcess::Command(const std::string& Line)
{
    // Empty after CloseInput or a failed start, because there is no channel to write to.
    if (FIn < 0)
        return {};
    const std::string Text = Line + "\n";
    size_t Sent = 0;
    while (Sent < Text.size()) {
        // MSG_NOSIGNAL turns a write to a dead simulator into an error instead of SIGPIPE; a
        // partial send continues from Sent.
        const ssize_t N = ::send(FIn, Text.data() + Sent, Text.size() - Sent, MSG_NOSIGNAL);
        if (N < 0 && errno == EINTR)
            continue;
        if (N <= 0)
            return {};
        Sent += static_cast<size_t>(N);
    }
    std::string Reply;
    // Exactly one reply line is read; any further lines stay in FBuffered for the next read.
    return ReadLine(Reply, ReplyTimeoutMs) ? Reply : std::string();
}

bool TSimProcess::SetPassword(const std::string& Password)
{
    return Command("password " + Password) == "ok password set";
}

std::string TSimProcess::Value(const std::string& Name, int Index)
{
    const std::string Element = Index < 0 ? "" : "[" + std::to_string(Index) + "]";
    const std::string Reply = Command("get " + Name + Element);
    // A reply "ok 300" gives "300"; any other reply R gives "(R)", and a timeout gives "()".
    return Reply.rfind("ok ", 0) == 0 ? Reply.substr(3) : "(" + Reply + ")";
}

long long TSimProcess::RequestsServed()
{
    std::istringstream Reply(Command("log"));
    std::string Ok;
    long long Count = -1;
    // Anything but "ok N" yields -1.
    Reply >> Ok >> Count;
    return Ok == "ok" ? Count : -1;
}

int TSimProcess::Served(uint8_t Code)
{
    // Each entry reads " time:command@destination", the command in hex.
    char Entry[8];
    // Code 0x1A gives ":1A@", five characters and the terminator within the 8.
    std::snprintf(Entry, sizeof Entry, ":%02X@", Code);
    const std::string Log = Command("log");
    int N = 0;
    for (size_t At = Log.find(Entry); At != std::string::npos; At = Log.find(Entry, At + 1))
        ++N;
    return N;
}

bool TSimProcess::ReadLine(std::string& Line, int TimeoutMs)
{
    const auto Deadline = TClockType::now() + std::chrono::milliseconds(TimeoutMs);
    for (;;) {
        // The buffer is checked first, so a line that an earlier read already fetched is returned
        // without polling.
        const size_t Eol = FBuffered.find('\n');
        if (Eol != std::string::npos) {
            Line = FBuffered.substr(0, Eol);
            FBuffered.erase(0, Eol + 1);
            return true;
        }
        pollfd P = {FOut, POLLIN, 0};
        // Each poll gets only the time left, so repeated reads together stay within TimeoutMs.
        const int Ready = ::poll(&P, 1, RemainingMs(Deadline));
        if (Ready < 0 && errno == EINTR)
            continue;
        if (Ready <= 0)
            return false;
        char Buf[4096];
        const ssize_t N = ::read(FOut, Buf, sizeof Buf);
        // 0 means the child closed its output, so no further line can come.
        if (N <= 0)
            return false;
        FBuffered.append(Buf, static_cast<size_t>(N));
    }
}

void TSimProcess::CloseInput()
{
    if (FIn >= 0)
        ::close(FIn);
    FIn = -1;
}

bool TSimProcess::WaitForExit(int TimeoutMs, int& Status)
{
    if (FPid <= 0)
        return false;
    const auto Deadline = TClockType::now() + std::chrono::milliseconds(TimeoutMs);
    for (;;) {
        if (FExited) {
            Status = FStatus;
            return true;
        }
        const pid_t Done = ::waitpid(FPid, &FStatus, WNOHANG);
        // ECHILD means the child has already been reaped, and that also counts as ended; continue
        // lets the first branch copy out the status.
        if (Done == FPid || (Done < 0 && errno == ECHILD)) {
            FExited = true;
            continue;
        }
        const int Left = RemainingMs(Deadline);
        // With TimeoutMs 0 there is still one waitpid check before giving up.
        if (Left == 0)
            return false;
        if (FPidFd >= 0) {
            // The pidfd becomes readable when the child ends; the loop then checks waitpid again.
            pollfd P = {FPidFd, POLLIN, 0};
            ::poll(&P, 1, Left);
        } else {
            // Without a process handle to wait on, look again shortly.
            ::poll(nullptr, 0, std::min(Left, 10));
        }
    }
}

bool TSimProcess::Stop()
{
    if (FPid <= 0) {
        CloseFds();
        return false;
    }
    int Status = -1;
    bool Ended = false;
    if (FIn >= 0) {
        // The quit command, then a shutdown of the write side, so the simulator gets both the
        // command and end of input.
        const char Quit[] = "quit\n";
        ::send(FIn, Quit, sizeof Quit - 1, MSG_NOSIGNAL);
        ::shutdown(FIn, SHUT_WR);
        Ended = WaitForExit(StopTimeoutMs, Status);
    } else {
        // Input was already closed by CloseInput, so this only checks whether the child has
        // already ended.
        Ended = WaitForExit(0, Status);
    }
    if (!Ended && !FExited) {
        ::kill(FPid, SIGTERM);
        Ended = WaitForExit(StopTimeoutMs, Status);
    }
    if (!Ended && !FExited) {
        ::kill(FPid, SIGKILL);
        ::waitpid(FPid, &Status, 0);
    }
    // A child ended by a signal fails WIFEXITED, so Stop returns false even though the child is
    // gone.
    const bool Clean = Ended && WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
    FPid = -1;
    CloseFds();
    return Clean;
}

void TSimProcess::CloseFds()
{
    // Each descriptor is set to -1 after closing, so a second CloseFds closes nothing twice.
    for (int* Fd : {&FIn, &FOut, &FPidFd}) {
        if (*Fd >= 0)
            ::close(*Fd);
        *Fd = -1;
    }
    // Text left over from the old process is dropped, so the next Start does not read it as its
    // first line.
    FBuffered.clear();
}
