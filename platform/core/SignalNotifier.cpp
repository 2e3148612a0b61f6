/*
 * Delivers POSIX signals to the Qt main loop through a nonblocking pipe. The handler writes each
 * signal's number as one byte, a QSocketNotifier on the read end wakes the loop, and Drain hands
 * every byte to Handler. The constructor publishes the write end in GWriteFd before installing
 * handlers, and keeps each former action so that the destructor can put it back.
 */
#include "platform/core/SignalNotifier.h"

#include "platform/core/SysUtils.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The write end of the pipe, for the signal handler; -1 while no notifier
// lives.
volatile sig_atomic_t GWriteFd = -1;

extern "C" void OnSignal(int Signal)
{
    // write may change errno, and the interrupted code may be about to read it.
    const int Saved = errno;
    // Only the low 8 bits travel; SIGTERM goes as 15.
    const unsigned char Byte = static_cast<unsigned char>(Signal);
    if (GWriteFd >= 0) {
        // A full pipe already holds enough to wake the loop.
        [[maybe_unused]] const ssize_t N = ::write(GWriteFd, &Byte, 1);
    }
    errno = Saved;
}

} // namespace

struct TSignalNotifier::TImpl
{
    int Pipe[2] = {-1, -1};
    std::vector<std::pair<int, struct sigaction>> Former;
    std::unique_ptr<QSocketNotifier> Notifier;
    THandler Handler;

    // Old handlers come back first, so no new signal writes while the pipe is closed; the notifier
    // goes before its descriptor does.
    ~TImpl()
    {
        for (auto& [Signal, Action] : Former)
            ::sigaction(Signal, &Action, nullptr);
        GWriteFd = -1;
        Notifier.reset();
        for (int Fd : Pipe)
            if (Fd >= 0)
                ::close(Fd);
    }

    // Reads until the nonblocking pipe is empty (EAGAIN) or closed, retrying on EINTR; three
    // queued SIGINTs give three Handler calls.
    void Drain()
    {
        unsigned char Bytes[64];
        for (;;) {
            const ssize_t N = ::read(Pipe[0], Bytes, sizeof Bytes);
            if (N < 0 && errno == EINTR)
                continue;
            if (N <= 0)
                return;
            for (ssize_t I = 0; I < N; ++I)
                if (Handler)
                    Handler(Bytes[I]);
        }
    }
};

TSignalNotifier::TSignalNotifier(const std::vector<int>& Signals, THandler Handler)
    : FImpl(std::make_unique<TImpl>())
{
    FImpl->Handler = std::move(Handler);
    // O_NONBLOCK makes a full pipe fail the handler's write instead of blocking it; O_CLOEXEC
    // keeps the pipe out of child programs.
    if (::pipe2(FImpl->Pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw EOSError("the signal pipe cannot be made", errno);
    FImpl->Notifier = std::make_unique<QSocketNotifier>(FImpl->Pipe[0], QSocketNotifier::Read);
    QObject::connect(FImpl->Notifier.get(), &QSocketNotifier::activated,
                     [Impl = FImpl.get()] { Impl->Drain(); });
    GWriteFd = FImpl->Pipe[1];
    for (int Signal : Signals) {
        struct sigaction Action
        {
        };
        Action.sa_handler = OnSignal;
        sigemptyset(&Action.sa_mask);
        // Calls these signals interrupt resume instead of failing with EINTR.
        Action.sa_flags = SA_RESTART;
        struct sigaction Old
        {
        };
        if (::sigaction(Signal, &Action, &Old) != 0)
            throw EOSError("signal " + std::to_string(Signal) + " cannot be handled", errno);
        FImpl->Former.emplace_back(Signal, Old);
    }
}

TSignalNotifier::~TSignalNotifier() = default;
