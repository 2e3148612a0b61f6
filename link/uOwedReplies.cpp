#include "link/uOwedReplies.h"

#include "link/hCommunication.h"
#include "link/uKelnet.h"
#include "platform/core/Clock.h"

#include <algorithm>

void TOwedReplies::Taken(int Tries, uint32_t Tick)
{
    Expire(Tick);
    FExchanged = true;
    FLastEnd = Tick;
    GiveUpOwed();
    // Answered in its first try, with no late reply or copy since the last
    // exchange: a few of these in a row and the controller is in time again.
    if (Tries <= 1) {
        if (++FInTime >= KelnetTrustedAfterExchanges) {
            FLateMs = 0;
            FCopyGapMs = 0;
        }
    } else {
        FInTime = 0;
    }
    // Every try was answered, each reply as many times as the controller
    // sends it, and one of them is the reply taken.
    const int Tried = std::max(Tries, 1);
    FOwedTries = Tried;
    FOwed = Tried * (1 + FCopies) - 1;
    FOwedSince = Tick;
    FOwedForMs = WaitMs(Tried);
}

void TOwedReplies::Failed(int Tries, uint32_t Tick)
{
    Expire(Tick);
    FExchanged = true;
    FLastEnd = Tick;
    FInTime = 0;
    // Not waited for: a controller that is gone would cost every exchange
    // the wait. Should they come after all, they tell how late it is.
    FOverdue = std::min(FOverdue + std::max(Tries, 0) * (1 + FCopies), KelnetMaxOverdueReplies);
    FOverdueSince = Tick;
}

void TOwedReplies::Unanswering(uint32_t Tick, bool Copy)
{
    // Before the first request nothing can be owed; a frame then is no reply.
    if (!FExchanged)
        return;
    Expire(Tick);
    if (FOwed > 0) {
        FInTime = 0;
        if (--FOwed == 0)
            FCopiesMissed = 0;
        // Owed by an exchange answered in its first try, it can only be the
        // copy of its answer.
        if (FOwedTries <= 1)
            LearnCopyGap(TickDiff(Tick, FOwedSince));
        else
            Learn(TickDiff(Tick, FOwedSince));
        return;
    }
    if (Overdue(Tick)) {
        FInTime = 0;
        --FOverdue;
        Learn(TickDiff(Tick, FOverdueSince));
        return;
    }
    // Owed by nobody: only the very bytes of the answer right behind it show
    // a controller that answers more than once. Anything else (another
    // station's chatter, a frame of its own, a reply long given up on) is
    // nobody's reply and teaches nothing.
    const int32_t Behind = TickDiff(Tick, FLastEnd);
    if (!Copy || Behind > static_cast<int32_t>(KelnetReplyTimeoutMs))
        return;
    FInTime = 0;
    FCopies = 1;
    FCopiesMissed = 0;
    LearnCopyGap(Behind);
}

void TOwedReplies::Expire(uint32_t Tick)
{
    if (FOwed > 0 && TickDiff(Tick, FOwedSince) > static_cast<int32_t>(FOwedForMs)) {
        // Replies that did not come although copies were owed: after a few
        // such exchanges in a row the controller is taken to have stopped
        // sending them.
        if (FCopies > 0 && ++FCopiesMissed >= KelnetCopiesMissedLimit) {
            FCopies = 0;
            FCopiesMissed = 0;
            FCopyGapMs = 0;
        }
        GiveUpOwed();
    }
    if (FOverdue > 0 && TickDiff(Tick, FOverdueSince) > static_cast<int32_t>(KelnetMaxLateReplyMs))
        FOverdue = 0;
}

bool TOwedReplies::MustWait(uint32_t Tick) const
{
    return FOwed > 0 && TickDiff(Tick, FOwedSince) <= static_cast<int32_t>(FOwedForMs);
}

bool TOwedReplies::Overdue(uint32_t Tick) const
{
    return FOverdue > 0 &&
           TickDiff(Tick, FOverdueSince) <= static_cast<int32_t>(KelnetMaxLateReplyMs);
}

void TOwedReplies::GiveUpOwed()
{
    if (FOwed <= 0)
        return;
    FOverdue = std::min(FOverdue + FOwed, KelnetMaxOverdueReplies);
    FOverdueSince = FOwedSince;
    FOwed = 0;
}

void TOwedReplies::Forget()
{
    FOwed = 0;
    FOverdue = 0;
    FExchanged = false;
}

uint32_t TOwedReplies::WaitMs(int Tries) const
{
    // A copy follows its reply by the gap seen between them, whatever the
    // lateness of the replies themselves.
    const uint32_t Copy = FCopies > 0 ? FCopyGapMs + KelnetLateReplyMarginMs : 0;
    if (Tries <= 1)
        return std::min(std::max(KelnetLateReplySlackMs, Copy), KelnetMaxLateReplyMs);
    // The replies to the later tries follow at the tries' spacing.
    const uint32_t Spacing =
        static_cast<uint32_t>(Tries - 1) * KelnetReplyTimeoutMs + KelnetLateReplySlackMs;
    return std::min(std::max({Spacing, FLateMs + KelnetLateReplyMarginMs, Copy}),
                    KelnetMaxLateReplyMs);
}

void TOwedReplies::Learn(int32_t LateMs)
{
    if (LateMs <= 0)
        return;
    FLateMs = std::max(FLateMs, std::min(static_cast<uint32_t>(LateMs), KelnetMaxLateReplyMs));
}

void TOwedReplies::LearnCopyGap(int32_t GapMs)
{
    if (GapMs <= 0)
        return;
    FCopyGapMs = std::max(FCopyGapMs, std::min(static_cast<uint32_t>(GapMs), KelnetMaxLateReplyMs));
}

std::array<int16_t, 256> TReplyLengths::Filled()
{
    std::array<int16_t, 256> A{};
    A.fill(Unknown);
    return A;
}

void TReplyLengths::Learn(uint8_t Command, int Needed, int Got)
{
    if (Needed >= 0 && Got >= Needed && Got - Needed <= KelnetMaxReplyLen)
        FBehind[Command] = static_cast<int16_t>(Got - Needed);
}

bool TReplyLengths::Unlike(uint8_t Command, int Needed, int Got) const
{
    return FBehind[Command] != Unknown && Got - Needed != FBehind[Command];
}

void TReplyLengths::Unlearn(uint8_t Command)
{
    FBehind[Command] = Unknown;
}
