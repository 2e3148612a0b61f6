// tavix-sim: a Tavix controller on this machine, for the panel's tests and
// demos. One thread, one poll loop over the request socket, standard input
// (the control channel) and the termination signals.

#include "controller/uControlChannel.h"
#include "controller/uSimOptions.h"
#include "controller/uTavixController.h"
#include "controller/uTavixServer.h"
#include "platform/core/SysUtils.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A control line longer than this is no command; it is dropped unread.
constexpr size_t MaxLineLength = 64 * 1024;

bool ReadFile(const std::string& Path, std::string& Text)
{
    std::ifstream In(Path, std::ios::binary);
    if (!In)
        return false;
    Text.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
    return !In.bad();
}

// A standard descriptor that was closed at start would be handed out again
// to the first socket, and the control channel would read and write the
// network; /dev/null holds its place instead.
void KeepStandardDescriptors()
{
    for (int Fd = STDIN_FILENO; Fd <= STDERR_FILENO; ++Fd)
        if (::fcntl(Fd, F_GETFD) < 0 &&
            ::open("/dev/null", Fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) != Fd)
            ::_exit(1);
}

void Reply(const std::string& Line)
{
    std::fputs(Line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    KeepStandardDescriptors();
    TSimOptions Options;
    std::string Error;
    if (!ParseSimOptions(std::vector<std::string>(argv + 1, argv + argc), Options, Error)) {
        std::fprintf(stderr, "tavix-sim: %s\nTry 'tavix-sim --help'.\n", Error.c_str());
        return 2;
    }
    if (Options.Help) {
        std::fputs(SimHelpText().c_str(), stdout);
        return 0;
    }
    TControllerOptions& C = Options.Controller;
    if (!Options.AlcFile.empty()) {
        if (!ReadFile(Options.AlcFile, C.AllocationText) || C.AllocationText.empty()) {
            std::fprintf(stderr, "tavix-sim: cannot read the allocation text %s\n",
                         Options.AlcFile.c_str());
            return 2;
        }
    }
    std::string PasswordText;
    if (!Options.PasswordFile.empty()) {
        std::string Text;
        if (!ReadFile(Options.PasswordFile, Text)) {
            std::fprintf(stderr, "tavix-sim: cannot read the password file %s\n",
                         Options.PasswordFile.c_str());
            return 2;
        }
        PasswordText = Text.substr(0, Text.find_first_of("\r\n"));
    }

    // The signals arrive as readable data in the loop, so no handler and no
    // flag is needed, and a signal between two passes is not lost.
    sigset_t Stop;
    sigemptyset(&Stop);
    sigaddset(&Stop, SIGINT);
    sigaddset(&Stop, SIGTERM);
    sigprocmask(SIG_BLOCK, &Stop, nullptr);
    const int SignalFd = signalfd(-1, &Stop, SFD_CLOEXEC | SFD_NONBLOCK);
    if (SignalFd < 0)
        sigprocmask(SIG_UNBLOCK, &Stop, nullptr); // they then end it the default way
    // A reader that went away must not end the simulator, and in the
    // background of a terminal reading standard input must fail rather than
    // stop the process.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGTTIN, SIG_IGN);
    signal(SIGTTOU, SIG_IGN);

    try {
        TTavixController Controller(C);
        if (!PasswordText.empty())
            Controller.SetPassword(PasswordText);
        TTavixServer Server(&Controller);
        Server.Open(Options.Address, static_cast<uint16_t>(Options.Port));
        if (!Server.OpenOtherSender(Options.OtherAddress, Error) && C.Faults.OtherSender) {
            std::fprintf(stderr, "tavix-sim: --other-sender: %s\n", Error.c_str());
            return 1;
        }
        std::printf("tavix-sim listening on %s:%u station %d\n", Server.LocalAddress().c_str(),
                    static_cast<unsigned>(Server.LocalPort()), Controller.Station());
        std::fflush(stdout);
        if (!Controller.Program().ParseError().empty())
            std::fprintf(stderr, "tavix-sim: warning: %s; serving the text as it is\n",
                         Controller.Program().ParseError().c_str());

        TControlChannel Channel(&Controller, &Server);
        std::string Pending;
        bool DropLine = false;
        int InputFd = STDIN_FILENO;
        for (;;) {
            pollfd Extra[2] = {{InputFd, POLLIN, 0}, {SignalFd, POLLIN, 0}};
            Server.RunOnce(1000, Extra);
            if (Extra[1].revents & POLLIN)
                break;
            if (!(Extra[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)))
                continue;
            char Buf[4096];
            const ssize_t N = ::read(InputFd, Buf, sizeof Buf);
            if (N < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (N <= 0) {
                if (N == 0 && Options.ExitOnEof)
                    break;
                InputFd = -1; // poll skips it from now on
                continue;
            }
            Pending.append(Buf, static_cast<size_t>(N));
            size_t Eol = 0;
            while ((Eol = Pending.find('\n')) != std::string::npos) {
                std::string Line = Pending.substr(0, Eol);
                Pending.erase(0, Eol + 1);
                if (DropLine) {
                    DropLine = false;
                    continue;
                }
                if (!Line.empty() && Line.back() == '\r')
                    Line.pop_back();
                Reply(Channel.Execute(Line));
                if (Channel.QuitRequested())
                    break;
            }
            // One reply per line also for an overlong one: the error is told
            // once, however many reads the rest of that line takes.
            if (Pending.size() > MaxLineLength) {
                Pending.clear();
                if (!DropLine)
                    Reply("error line too long");
                DropLine = true;
            }
            if (Channel.QuitRequested())
                break;
        }
    } catch (const Exception& E) {
        std::fprintf(stderr, "tavix-sim: %s\n", E.what());
        return 1;
    }
    return 0;
}
