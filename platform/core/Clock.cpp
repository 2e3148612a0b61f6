/*
 * Routes tick counts and sleeps through a replaceable clock, by default one built on the steady
 * clock, and keeps the descriptors that end an input sleep early. The system clock's
 * SleepUntilInput polls those descriptors through WaitForInput.
 */
#include "platform/core/Clock.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <poll.h>
#include <thread>
#include <vector>

namespace {

class TSystemClock : public TClock
{
public:
    uint32_t TickCount() override
    {
        using namespace std::chrono;
        const auto Ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
        // Keeps only the low 32 bits, so the count wraps; compare ticks with TickDiff.
        return static_cast<uint32_t>(Ms);
    }
    void Sleep(uint32_t Ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(Ms)); }
    void SleepUntilInput(uint32_t Ms) override { WaitForInput(Ms); }
};

TSystemClock SystemClock;
TClock* CurrentClock = &SystemClock;
std::vector<int> InputSources;

} // namespace

uint32_t GetTickCount()
{
    return CurrentClock->TickCount();
}

void Sleep(uint32_t Ms)
{
    CurrentClock->Sleep(Ms);
}

void SleepUntilInput(uint32_t Ms)
{
    CurrentClock->SleepUntilInput(Ms);
}

void ProcessMessages()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void SetClock(TClock* Clock)
{
    CurrentClock = Clock ? Clock : &SystemClock;
}

void RegisterInputSource(int Fd)
{
    // Negative descriptors and duplicates are skipped, so each source is polled once.
    if (Fd >= 0 && std::find(InputSources.begin(), InputSources.end(), Fd) == InputSources.end())
        InputSources.push_back(Fd);
}

void UnregisterInputSource(int Fd)
{
    InputSources.erase(std::remove(InputSources.begin(), InputSources.end(), Fd),
                       InputSources.end());
}

bool WaitForInput(uint32_t Ms)
{
    // With nothing to watch, the full time passes and the result is false.
    if (InputSources.empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(Ms));
        return false;
    }
    std::vector<pollfd> Fds;
    for (int Fd : InputSources)
        Fds.push_back({Fd, POLLIN, 0});
    // A poll error returns -1 and, like a timeout, gives false.
    const int N = ::poll(Fds.data(), Fds.size(), static_cast<int>(Ms));
    return N > 0;
}
