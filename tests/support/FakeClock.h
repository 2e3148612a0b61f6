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
