#pragma once

#include <functional>
#include <memory>
#include <vector>

// Turns signals into calls on the main thread: the signal handler only
// writes the signal's number into a pipe (write is safe in a handler; almost
// nothing else is), and the message loop reads the pipe and calls Handler
// once for every signal that came. A signal that comes before the loop runs
// waits in the pipe. One notifier at a time in a process; while it lives the
// signals are its own, afterwards they are handled as before.
class TSignalNotifier
{
public:
    using THandler = std::function<void(int Signal)>;

    // Raises EOSError when the pipe or a handler cannot be set up.
    TSignalNotifier(const std::vector<int>& Signals, THandler Handler);
    ~TSignalNotifier();
    TSignalNotifier(const TSignalNotifier&) = delete;
    TSignalNotifier& operator=(const TSignalNotifier&) = delete;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};
