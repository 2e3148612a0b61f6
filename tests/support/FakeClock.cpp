/*
 * Installs each test clock as the process clock while it lives. TFakeClock moves only when told
 * to, while TRealWaitClock adds real elapsed milliseconds to a skippable offset.
 */
#include "FakeClock.h"

#include <QElapsedTimer>

#include <algorithm>

TFakeClock::TFakeClock(uint32_t Start) : Now(Start)
{
    SetClock(this);
}

TFakeClock::~TFakeClock()
{
    SetClock(nullptr);
}

void TFakeClock::SleepUntilInput(uint32_t Ms)
{
    // Real input gets at most RealWaitMs, but the clock still advances by the whole Ms.
    WaitForInput(std::min(Ms, RealWaitMs));
    Now += Ms;
}

namespace {

uint32_t RealMs()
{
    // Started on first use and shared by every TRealWaitClock.
    static QElapsedTimer Since = [] {
        QElapsedTimer T;
        T.start();
        return T;
    }();
    return static_cast<uint32_t>(Since.elapsed());
}

} // namespace

TRealWaitClock::TRealWaitClock()
{
    SetClock(this);
}

TRealWaitClock::~TRealWaitClock()
{
    SetClock(nullptr);
}

uint32_t TRealWaitClock::TickCount()
{
    // Away from 0, which the window's fields hold before their first step.
    return 100000 + RealMs() + Offset;
}
