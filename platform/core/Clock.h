#pragma once

#include <cstdint>

// The time the system runs on: a 32-bit millisecond tick count that wraps
// after 49.7 days, and sleeps. Tests replace the whole clock with SetClock so
// that holds of seconds pass in microseconds.
class TClock
{
public:
    virtual ~TClock() = default;
    virtual uint32_t TickCount() = 0;
    // Blocks the calling thread for Ms milliseconds; nothing is processed.
    virtual void Sleep(uint32_t Ms) = 0;
    // Like Sleep, but returns as soon as one of the registered input sources
    // (the sockets of the link) has data waiting.
    virtual void SleepUntilInput(uint32_t Ms) = 0;
};

uint32_t GetTickCount();
// Milliseconds from Then to Now as a signed 32-bit difference, so that the
// wrap of the count after 49.7 days does no harm: negative when Then is
// later than Now.
inline int32_t TickDiff(uint32_t Now, uint32_t Then)
{
    return static_cast<int32_t>(Now - Then);
}
void Sleep(uint32_t Ms);
void SleepUntilInput(uint32_t Ms);

// Lets the application handle every pending message: timers, input, and the
// read events of the sockets.
void ProcessMessages();

// Test hook: the clock in use from now on; nullptr restores the system clock.
// The caller keeps ownership.
void SetClock(TClock* Clock);

// Input sources that end SleepUntilInput early: file descriptors of sockets.
void RegisterInputSource(int Fd);
void UnregisterInputSource(int Fd);
// Waits up to Ms milliseconds of real time for a registered source to become
// readable; true when one is. Clocks build their sleeps on it.
bool WaitForInput(uint32_t Ms);
