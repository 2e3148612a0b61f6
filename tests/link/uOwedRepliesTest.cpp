#include "link/uOwedReplies.h"

#include "link/hCommunication.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t T0 = 100000;

// How long after Tick the next request must still wait, as the link asks it
// every millisecond; what was not waited for is given up at the end.
uint32_t OwedWaitLeft(TOwedReplies& O, uint32_t Tick)
{
    uint32_t Ms = 0;
    for (;; ++Ms) {
        O.Expire(Tick + Ms);
        if (!O.MustWait(Tick + Ms) || Ms >= 10000)
            return Ms;
    }
}

TEST(OwedReplies, AControllerThatAnswersOnceAndInTimeIsNeverWaitedFor)
{
    TOwedReplies O;
    for (uint32_t I = 0; I < 100; ++I) {
        O.Taken(1, T0 + 1000 * I);
        EXPECT_FALSE(O.MustWait(T0 + 1000 * I));
    }
    EXPECT_EQ(O.LateMs(), 0u);
    EXPECT_EQ(O.Copies(), 0);
}

TEST(OwedReplies, TheRepliesToTheOtherTriesAreWaitedForUntilTheyHaveCome)
{
    struct TCase
    {
        int Tries;
        uint32_t WaitMs; // the tries' spacing and the slack
    } Cases[] = {{2, 600}, {3, 1100}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Tries);
        TOwedReplies O;
        O.Taken(C.Tries, T0);
        EXPECT_EQ(O.Owed(), C.Tries - 1);
        EXPECT_EQ(OwedWaitLeft(O, T0), C.WaitMs + 1);
        // Given up: nothing more to wait for.
        EXPECT_EQ(O.Owed(), 0);

        // When they come, the request leaves at once.
        O.Taken(C.Tries, T0 + 5000);
        for (int I = 1; I < C.Tries; ++I) {
            EXPECT_TRUE(O.MustWait(T0 + 5000 + 500 * I - 1));
            O.Unanswering(T0 + 5000 + 500 * I, false);
        }
        EXPECT_FALSE(O.MustWait(T0 + 5000 + 500 * C.Tries - 400));
        // How late the last one came is learnt, with the margin on top.
        EXPECT_EQ(O.LateMs(), 500u * (C.Tries - 1));
        EXPECT_EQ(O.WaitMs(C.Tries), 500u * (C.Tries - 1) + KelnetLateReplyMarginMs);
    }
}

TEST(OwedReplies, AReplyLaterThanItsWaitLengthensTheWaitForTheNextOnes)
{
    struct TCase
    {
        const char* Name;
        // Where the late reply shows: while no request waits, or as a stray
        // in the next request's wait; either way after its wait was over.
        uint32_t AtMs;
        uint32_t LateMs;
    } Cases[] = {
        {"645 ms after the exchange", 645, 645},
        {"1300 ms after", 1300, 1300},
        {"near the bound", 2900, 2900},
        // Later than that it was taken for lost, and is nobody's.
        {"beyond the bound", KelnetMaxLateReplyMs + 1, 0},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TOwedReplies O;
        O.Taken(2, T0);
        EXPECT_EQ(OwedWaitLeft(O, T0), 601u);
        O.Unanswering(T0 + C.AtMs, false);
        EXPECT_EQ(O.LateMs(), C.LateMs);
        EXPECT_EQ(O.Copies(), 0) << "a late reply, not a second copy";
        const uint32_t Wait =
            C.LateMs == 0 ? 600
                          : std::min(C.LateMs + KelnetLateReplyMarginMs, KelnetMaxLateReplyMs);
        EXPECT_EQ(O.WaitMs(2), Wait);
        O.Taken(2, T0 + 20000);
        EXPECT_EQ(OwedWaitLeft(O, T0 + 20000), Wait + 1);
    }
}

TEST(OwedReplies, AFailedExchangesRepliesAreNotWaitedForButTeachWhenTheyCome)
{
    TOwedReplies O;
    O.Failed(3, T0);
    EXPECT_FALSE(O.MustWait(T0));
    O.Unanswering(T0 + 800, false);
    EXPECT_EQ(O.LateMs(), 800u);
    EXPECT_EQ(O.Copies(), 0);
}

TEST(OwedReplies, LatenessIsForgottenOnceAFewExchangesInARowCameInTime)
{
    struct TOwedEaseCase
    {
        const char* Name;
        // What comes between the exchanges answered in their first try,
        // before the last one of them.
        bool LateReplyBetween;
        bool RetriedBetween;
        uint32_t LateMs;
    } Cases[] = {
        {"nothing between: forgotten", false, false, 0},
        {"a late reply between: held", true, false, 1600},
        {"a retried exchange between: held", false, true, 1600},
    };
    for (const TOwedEaseCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TOwedReplies O;
        O.Taken(2, T0);
        O.Unanswering(T0 + 1600, false);
        ASSERT_EQ(O.LateMs(), 1600u);
        uint32_t Tick = T0 + 2000;
        for (int I = 0; I + 1 < KelnetTrustedAfterExchanges; ++I)
            O.Taken(1, Tick += 1000);
        EXPECT_EQ(O.LateMs(), 1600u) << "one exchange short of the run";
        if (C.LateReplyBetween) {
            O.Failed(1, Tick += 1000);
            O.Unanswering(Tick + 900, false);
            O.Taken(1, Tick += 1000);
        }
        if (C.RetriedBetween)
            O.Taken(2, Tick += 1000);
        O.Taken(1, Tick += 1000);
        EXPECT_EQ(O.LateMs(), C.LateMs);
    }
}

TEST(OwedReplies, OnlyACopyOfTheAnswerRightBehindItTeachesCopies)
{
    struct TOwedCopyCase
    {
        const char* Name;
        uint32_t BehindMs;
        bool Copy;
        int Copies;
    } Cases[] = {
        {"a copy 1 ms behind", 1, true, 1},
        {"a copy 500 ms behind", 500, true, 1},
        {"a copy 501 ms behind: nobody's", 501, true, 0},
        {"another frame 1 ms behind", 1, false, 0},
        {"another frame 300 ms behind", 300, false, 0},
    };
    for (const TOwedCopyCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TOwedReplies O;
        O.Taken(1, T0);
        O.Unanswering(T0 + C.BehindMs, C.Copy);
        EXPECT_EQ(O.Copies(), C.Copies);
        EXPECT_EQ(O.CopyGapMs(), C.Copies > 0 ? C.BehindMs : 0u);
        EXPECT_EQ(O.LateMs(), 0u) << "nothing else learnt";
        // What it teaches is what the next exchange pays.
        O.Taken(1, T0 + 1000);
        EXPECT_EQ(O.MustWait(T0 + 1001), C.Copies > 0);
    }
}

TEST(OwedReplies, AFailedExchangeOfADoublingControllerLeavesEveryCopyOverdue)
{
    TOwedReplies O;
    O.Taken(1, T0);
    O.Unanswering(T0 + 10, true);
    ASSERT_EQ(O.Copies(), 1);
    O.Failed(2, T0 + 2000);
    EXPECT_EQ(O.OverdueCount(), 4);
    // Each of the four is counted when it comes, and teaches how late; a
    // fifth frame is nobody's.
    for (int I = 1; I <= 4; ++I) {
        SCOPED_TRACE(I);
        EXPECT_TRUE(O.Overdue(T0 + 2000 + 200 * I));
        O.Unanswering(T0 + 2000 + 200 * I, false);
        EXPECT_EQ(O.OverdueCount(), 4 - I);
    }
    EXPECT_EQ(O.LateMs(), 800u);
    EXPECT_FALSE(O.Overdue(T0 + 3000));
    // Overdue ones that never came are given up after the bound.
    O.Failed(1, T0 + 5000);
    EXPECT_TRUE(O.Overdue(T0 + 5000 + KelnetMaxLateReplyMs));
    O.Expire(T0 + 5001 + KelnetMaxLateReplyMs);
    EXPECT_EQ(O.OverdueCount(), 0);
}

TEST(OwedReplies, CopiesThatCameBetweenMissesKeepTheBelief)
{
    // Missed, came, missed: the run of misses starts again when every owed
    // copy came, so the controller still counts as doubling.
    TOwedReplies O;
    O.Taken(1, T0);
    O.Unanswering(T0 + 10, true);
    uint32_t Tick = T0 + 1000;
    O.Taken(1, Tick);
    OwedWaitLeft(O, Tick);
    O.Taken(1, Tick += 1000);
    O.Unanswering(Tick + 10, true);
    for (int I = 0; I + 1 < KelnetCopiesMissedLimit; ++I) {
        O.Taken(1, Tick += 1000);
        OwedWaitLeft(O, Tick);
    }
    EXPECT_EQ(O.Copies(), 1);
    O.Taken(1, Tick += 1000);
    OwedWaitLeft(O, Tick);
    EXPECT_EQ(O.Copies(), 0) << "the limit of misses in a row";
}

TEST(OwedReplies, ARecoveredControllerIsWaitedForAsAHealthyOneWithinAFewExchanges)
{
    // Seconds of replies up to 2.5 s late and copies, then every reply once
    // and at once.
    TOwedReplies O;
    uint32_t Tick = T0;
    for (int I = 0; I < 10; ++I) {
        O.Failed(3, Tick += 1500);
        O.Unanswering(Tick + 1000, false);
        O.Taken(3, Tick += 1500);
        O.Unanswering(Tick + 2400, false);
        O.Unanswering(Tick + 2500, true);
    }
    ASSERT_GT(O.LateMs(), 2000u);
    // And a copy, seen as the late ones stop.
    O.Taken(1, Tick += 4000);
    O.Unanswering(Tick + 400, true);
    ASSERT_EQ(O.Copies(), 1);
    int Exchanges = 0;
    uint32_t Waited = 0;
    for (; Exchanges < 10 && (O.LateMs() > 0 || O.Copies() > 0); ++Exchanges) {
        O.Taken(1, Tick += 1000);
        Waited += OwedWaitLeft(O, Tick);
    }
    EXPECT_LE(Exchanges, KelnetTrustedAfterExchanges);
    // The copies that no longer come are waited for by their gap, not by
    // the seconds the replies were late.
    EXPECT_LE(Waited, KelnetCopiesMissedLimit * (400 + KelnetLateReplyMarginMs + 1));
    O.Taken(1, Tick += 1000);
    EXPECT_FALSE(O.MustWait(Tick));
    EXPECT_EQ(O.WaitMs(2), 600u) << "a retried exchange waits the tries' spacing again";
}

TEST(OwedReplies, AControllerThatAnswersTwiceIsWaitedForItsSecondCopy)
{
    TOwedReplies O;
    O.Taken(1, T0);
    EXPECT_FALSE(O.MustWait(T0));
    // Owed by nobody, the very bytes of the answer: a second copy.
    O.Unanswering(T0 + 1, true);
    EXPECT_EQ(O.Copies(), 1);
    uint32_t Tick = T0 + 1000;
    O.Taken(1, Tick);
    EXPECT_EQ(O.Owed(), 1);
    EXPECT_TRUE(O.MustWait(Tick + 1));
    O.Unanswering(Tick + 2, true);
    EXPECT_FALSE(O.MustWait(Tick + 2));
    // A retried exchange: two tries, each answered twice, one copy taken.
    O.Taken(2, Tick += 1000);
    EXPECT_EQ(O.Owed(), 3);
    for (int I = 1; I <= 3; ++I)
        O.Unanswering(Tick + 100 * I, I != 2);
    EXPECT_FALSE(O.MustWait(Tick + 300));

    // Copies that stop coming are waited for a few times, then no more; the
    // wait for a copy follows the gap behind its reply, not the lateness.
    EXPECT_EQ(O.WaitMs(1), O.CopyGapMs() + KelnetLateReplyMarginMs);
    for (int I = 0; I < KelnetCopiesMissedLimit; ++I) {
        SCOPED_TRACE(I);
        O.Taken(1, Tick += 1000);
        EXPECT_EQ(OwedWaitLeft(O, Tick), O.WaitMs(1) + 1);
    }
    EXPECT_EQ(O.Copies(), 0);
    O.Taken(1, Tick += 1000);
    EXPECT_FALSE(O.MustWait(Tick));
}

TEST(OwedReplies, ANewEndpointOwesNothingButKeepsWhatWasLearnt)
{
    TOwedReplies O;
    O.Taken(2, T0);
    O.Unanswering(T0 + 900, false);
    O.Taken(3, T0 + 2000);
    O.Failed(2, T0 + 2500);
    O.Forget();
    EXPECT_EQ(O.Owed(), 0);
    EXPECT_EQ(O.OverdueCount(), 0);
    EXPECT_FALSE(O.Overdue(T0 + 2600));
    EXPECT_FALSE(O.MustWait(T0 + 2000));
    EXPECT_EQ(O.LateMs(), 900u);
    // Before its first exchange a frame answers nothing of ours.
    O.Unanswering(T0 + 2100, false);
    EXPECT_EQ(O.Copies(), 0);
    EXPECT_EQ(O.LateMs(), 900u);
}

} // namespace
