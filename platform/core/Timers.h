#pragma once

#include "platform/core/Events.h"

#include <cstdint>
#include <memory>

// A timer of the main thread's message loop: OnTimer comes every Interval
// milliseconds (1000 unless set) while the timer is enabled (it is, unless
// set otherwise) and the interval is above 0; a tick without a handler does
// nothing. A new interval or enabling starts the wait afresh. Ticks come only
// while the loop runs (or ProcessMessages is called), never inside a handler
// that does not return to it.
class TTimer : public TObject
{
public:
    TTimer();
    ~TTimer() override;
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    uint32_t Interval() const { return FInterval; }
    void SetInterval(uint32_t Ms);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);

    // Sender is the timer.
    TNotifyEvent OnTimer;

private:
    struct TImpl;
    void Restart();

    std::unique_ptr<TImpl> FImpl;
    uint32_t FInterval = 1000;
    bool FEnabled = true;
};
