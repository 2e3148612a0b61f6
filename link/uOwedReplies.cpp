#include "link/uOwedReplies.h"

#include "link/hCommunication.h"
#include "platform/core/Clock.h"

#include <algorithm>

void TOwedReplies::Taken(int Tries, uint32_t Tick)
{
    FExchanged = true;
    FLastEnd = Tick;
    GiveUpOwed();
    // Taken in its first try: a reply that came in time.
    if (Tries <= 1)
        FLateMs -= FLateMs / KelnetLateReplyEase;
    // Every try was answered, each reply as many times as the controller
    // sends it, and one of them is the reply taken.
    const int Tried = std::max(Tries, 1);
    FOwed = Tried * (1 + FCopies) - 1;
    FOwedSince = Tick;
    FOwedForMs = WaitMs(Tried);
}

void TOwedReplies::Failed(int Tries, uint32_t Tick)
{
    FExchanged = true;
    FLastEnd = Tick;
    // Not waited for: a controller that is gone would cost every exchange
    // the wait. Should they come after all, they tell how late it is.
    FOverdue = std::min(FOverdue + std::max(Tries, 0) * (1 + FCopies), KelnetMaxOverdueReplies);
    FOverdueSince = Tick;
}

void TOwedReplies::Unanswering(uint32_t Tick)
{
    // Before the first request nothing can be owed; a frame then is no reply.
    if (!FExchanged)
        return;
    if (FOwed > 0) {
        if (--FOwed == 0)
            FCopiesMissed = 0;
        Learn(TickDiff(Tick, FOwedSince));
        return;
    }
    if (Overdue(Tick)) {
        --FOverdue;
        Learn(TickDiff(Tick, FOverdueSince));
        return;
    }
    // Owed by nobody, right behind an answer: the controller answers more
    // than once. Later than that it is nobody's reply.
    const int32_t Behind = TickDiff(Tick, FLastEnd);
    if (Behind > static_cast<int32_t>(KelnetReplyTimeoutMs))
        return;
    FCopies = 1;
    FCopiesMissed = 0;
    Learn(Behind);
}

bool TOwedReplies::MustWait(uint32_t Tick)
{
    if (FOwed <= 0)
        return false;
    if (TickDiff(Tick, FOwedSince) <= static_cast<int32_t>(FOwedForMs))
        return true;
    // Replies that did not come although copies were owed: after a few such
    // exchanges in a row the controller is taken to have stopped sending
    // them.
    if (FCopies > 0 && ++FCopiesMissed >= KelnetCopiesMissedLimit) {
        FCopies = 0;
        FCopiesMissed = 0;
    }
    GiveUpOwed();
    return false;
}

void TOwedReplies::GiveUpOwed()
{
    if (FOwed <= 0)
        return;
    FOverdue = std::min(FOverdue + FOwed, KelnetMaxOverdueReplies);
    FOverdueSince = FOwedSince;
    FOwed = 0;
}

bool TOwedReplies::Overdue(uint32_t Tick)
{
    if (FOverdue > 0 && TickDiff(Tick, FOverdueSince) > static_cast<int32_t>(KelnetMaxLateReplyMs))
        FOverdue = 0;
    return FOverdue > 0;
}

void TOwedReplies::Forget()
{
    FOwed = 0;
    FOverdue = 0;
    FExchanged = false;
}

uint32_t TOwedReplies::WaitMs(int Tries) const
{
    // The replies to the later tries follow at the tries' spacing.
    const uint32_t Spacing = static_cast<uint32_t>(std::max(Tries - 1, 0)) * KelnetReplyTimeoutMs +
                             KelnetLateReplySlackMs;
    return std::min(std::max(Spacing, FLateMs + KelnetLateReplyMarginMs), KelnetMaxLateReplyMs);
}

void TOwedReplies::Learn(int32_t LateMs)
{
    if (LateMs <= 0)
        return;
    FLateMs = std::max(FLateMs, std::min(static_cast<uint32_t>(LateMs), KelnetMaxLateReplyMs));
}
