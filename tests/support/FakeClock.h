#pragma once

#include "platform/core/Clock.h"

#include <cstdint>

// A clock under the test's control. Sleeps advance it at once instead of
// waiting; a sleep that may end on input still gives real sockets a short real
// moment (RealWaitMs) to deliver, so that a peer in another process is heard.
// Installed for the lifetime of the object.
class TFakeClock : public TClock
{
public:
    explicit TFakeClock(uint32_t Start = 1000);
    ~TFakeClock() override;
    TFakeClock(const TFakeClock&) = delete;
    TFakeClock& operator=(const TFakeClock&) = delete;

    uint32_t TickCount() override { return Now; }
    void Sleep(uint32_t Ms) override { Now += Ms; }
    void SleepUntilInput(uint32_t Ms) override;

    void Advance(uint32_t Ms) { Now += Ms; }

    uint32_t Now;
    uint32_t RealWaitMs = 1;
};

// A clock on which the panel's own times pass at the test's word while its
// waits for a peer pass in real time: sleeps and Advance jump it at once, a
// wait for input takes the real time it waited. A controller in another
// process that answers 450 ms late is thus 450 ms late on this clock too,
// while the check list's pause and the ten seconds to the next health check
// cost the test nothing. Installed for the lifetime of the object.
class TRealWaitClock : public TClock
{
public:
    TRealWaitClock();
    ~TRealWaitClock() override;
    TRealWaitClock(const TRealWaitClock&) = delete;
    TRealWaitClock& operator=(const TRealWaitClock&) = delete;

    uint32_t TickCount() override;
    void Sleep(uint32_t Ms) override { Offset += Ms; }
    void SleepUntilInput(uint32_t Ms) override { WaitForInput(Ms); }

    void Advance(uint32_t Ms) { Offset += Ms; }

private:
    uint32_t Offset = 0;
};
