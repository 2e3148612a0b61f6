#include "FakeClock.h"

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
    WaitForInput(std::min(Ms, RealWaitMs));
    Now += Ms;
}
