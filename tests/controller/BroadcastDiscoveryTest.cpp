// Discovery by broadcast: with no controller address known, the panel's first
// ping goes to its adapter's broadcast address, and Connect learns the
// controller's address from the reply. Loopback has no broadcast, so the test
// makes a network namespace of its own with one adapter on a documentation
// address and runs itself inside it; nothing leaves that namespace.

#include "ChildTest.h"
#include "SimProcess.h"
#include "link/uCommunication.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* InsideMarker = "QUILLORY_IN_NETNS";
constexpr const char* InnerTest = "BroadcastDiscoveryChild.DISABLED_InsideItsOwnNamespace";

// The child's arguments on the shell's command line; they hold no quote.
std::string ChildArguments()
{
    std::string Line;
    for (const std::string& A : ChildTestArguments(InnerTest))
        Line += (Line.empty() ? "" : " ") + A;
    return Line;
}
// The exit status by which the child says that it could not make the
// namespace, as opposed to a failed test.
constexpr int CannotMakeNamespace = 77;
constexpr int ChildTimeoutMs = 60000;

std::string FindIp()
{
    for (const char* Path : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"})
        if (::access(Path, X_OK) == 0)
            return Path;
    return {};
}

TEST(BroadcastDiscovery, ConnectLearnsTheControllersAddressInsideANamespace)
{
    const std::string Ip = FindIp();
    if (Ip.empty())
        GTEST_SKIP() << "no ip program to set up a network namespace with";
    const std::string Self = ThisTestProgram();
    ASSERT_FALSE(Self.empty());

    // The shell runs inside the new namespace: loopback up, one adapter with
    // 192.0.2.1/24 (a dummy one where the kernel has that type, else one end
    // of a pair), then this test program again for the inner test alone.
    const std::string Script = "IP=" + Ip + "\n" +
                               "$IP link set lo up || exit 77\n"
                               "if ! $IP link add q0 type dummy 2>/dev/null; then\n"
                               "  $IP link add q0 type veth peer name q1 || exit 77\n"
                               "  $IP link set q1 up || exit 77\n"
                               "fi\n"
                               "$IP addr add 192.0.2.1/24 brd + dev q0 || exit 77\n"
                               "$IP link set q0 up || exit 77\n" +
                               InsideMarker + "=1 exec \"$0\" " + ChildArguments() + "\n";

    int Pipe[2];
    ASSERT_EQ(::pipe2(Pipe, O_CLOEXEC), 0);
    // Only system calls between fork and exec: the test process may run
    // other threads.
    const pid_t Pid = ::fork();
    ASSERT_GE(Pid, 0);
    if (Pid == 0) {
        ::dup2(Pipe[1], STDOUT_FILENO);
        ::dup2(Pipe[1], STDERR_FILENO);
        if (::unshare(CLONE_NEWNET) != 0) {
            static const char Message[] = "unshare(CLONE_NEWNET) failed\n";
            [[maybe_unused]] auto Ignored = ::write(STDERR_FILENO, Message, sizeof Message - 1);
            ::_exit(CannotMakeNamespace);
        }
        ::execl("/bin/sh", "sh", "-c", Script.c_str(), Self.c_str(), static_cast<char*>(nullptr));
        ::_exit(CannotMakeNamespace);
    }
    ::close(Pipe[1]);

    std::string Output;
    const auto Deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(ChildTimeoutMs);
    for (;;) {
        const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              Deadline - std::chrono::steady_clock::now())
                              .count();
        pollfd P = {Pipe[0], POLLIN, 0};
        if (Left <= 0 || ::poll(&P, 1, static_cast<int>(Left)) <= 0)
            break;
        char Buf[4096];
        const ssize_t N = ::read(Pipe[0], Buf, sizeof Buf);
        if (N <= 0)
            break;
        Output.append(Buf, static_cast<size_t>(N));
    }
    ::close(Pipe[0]);
    // Its output ends when it closes its files, a moment before it can be
    // reaped.
    int Status = 0;
    pid_t Done = 0;
    while ((Done = ::waitpid(Pid, &Status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < Deadline)
        ::poll(nullptr, 0, 10);
    if (Done != Pid) {
        ::kill(Pid, SIGKILL);
        ::waitpid(Pid, &Status, 0);
        FAIL() << "the test inside the namespace did not end in time:\n" << Output;
    }
    ASSERT_TRUE(WIFEXITED(Status)) << Output;
    if (WEXITSTATUS(Status) == CannotMakeNamespace)
        GTEST_SKIP() << "cannot make a network namespace here (needs root and ip):\n" << Output;
    EXPECT_EQ(WEXITSTATUS(Status), 0) << Output;
    EXPECT_NE(Output.find("[  PASSED  ] 1 test"), std::string::npos) << Output;
}

TEST(BroadcastDiscoveryChild, DISABLED_InsideItsOwnNamespace)
{
    if (std::getenv(InsideMarker) == nullptr)
        GTEST_SKIP() << "runs only inside the namespace that the test above makes";
    TSimProcess Sim;
    ASSERT_TRUE(Sim.Start({}, "0.0.0.0")) << Sim.Error();

    TCommunicator Comm;
    ASSERT_TRUE(Comm.Open("q0"));
    ASSERT_EQ(Comm.Adapter->IP, "192.0.2.1");
    ASSERT_EQ(Comm.Adapter->Broadcast, "192.0.2.255");
    Comm.Port = Sim.Port();
    ASSERT_TRUE(Comm.TargetIP.empty());
    ASSERT_EQ(Comm.Nad, -1);

    ASSERT_TRUE(Comm.Connect());
    EXPECT_EQ(Comm.TargetIP, "192.0.2.1");
    EXPECT_TRUE(Comm.IsRunning()) << "a request to the learnt address";
    EXPECT_TRUE(Comm.HasProgram());
}

} // namespace
