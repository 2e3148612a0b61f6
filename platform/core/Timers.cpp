/*
 * Wraps a precise QTimer whose running state follows FEnabled and FInterval. Every change goes
 * through Restart, which starts or stops it.
 */
#include "platform/core/Timers.h"

#include <QTimer>

#include <algorithm>
#include <cstdint>

struct TTimer::TImpl
{
    QTimer Timer;
};

TTimer::TTimer() : FImpl(std::make_unique<TImpl>())
{
    FImpl->Timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&FImpl->Timer, &QTimer::timeout, [this] {
        // A copy, so that a handler may replace itself while it runs.
        const TNotifyEvent Handler = OnTimer;
        if (Handler)
            Handler(this);
    });
    // The defaults are enabled and 1000 ms, so a new timer ticks at once.
    Restart();
}

TTimer::~TTimer() = default;

void TTimer::SetInterval(uint32_t Ms)
{
    if (Ms == FInterval)
        return;
    FInterval = Ms;
    Restart();
}

void TTimer::SetEnabled(bool Value)
{
    if (Value == FEnabled)
        return;
    FEnabled = Value;
    Restart();
}

void TTimer::Restart()
{
    if (FEnabled && FInterval > 0)
        FImpl->Timer.start(static_cast<int>(std::min<uint32_t>(FInterval, INT32_MAX)));
    else
        FImpl->Timer.stop();
}
