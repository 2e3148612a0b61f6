#include "link/uOwedReplies.h"

#include "link/hCommunication.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t T0 = 100000;

// How long after Tick the next request must still wait.
uint32_t WaitLeft(TOwedReplies& O, uint32_t Tick)
{
    uint32_t Ms = 0;
    while (O.MustWait(Tick + Ms) && Ms < 10000)
        ++Ms;
    return Ms;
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
        EXPECT_EQ(WaitLeft(O, T0), C.WaitMs + 1);
        // Given up: nothing more to wait for.
        EXPECT_EQ(O.Owed(), 0);

        // When they come, the request leaves at once.
        O.Taken(C.Tries, T0 + 5000);
        for (int I = 1; I < C.Tries; ++I) {
            EXPECT_TRUE(O.MustWait(T0 + 5000 + 500 * I - 1));
            O.Unanswering(T0 + 5000 + 500 * I);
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
        EXPECT_EQ(WaitLeft(O, T0), 601u);
        O.Unanswering(T0 + C.AtMs);
        EXPECT_EQ(O.LateMs(), C.LateMs);
        EXPECT_EQ(O.Copies(), 0) << "a late reply, not a second copy";
        const uint32_t Wait =
            C.LateMs == 0 ? 600
                          : std::min(C.LateMs + KelnetLateReplyMarginMs, KelnetMaxLateReplyMs);
        EXPECT_EQ(O.WaitMs(2), Wait);
        O.Taken(2, T0 + 20000);
        EXPECT_EQ(WaitLeft(O, T0 + 20000), Wait + 1);
    }
}

TEST(OwedReplies, AFailedExchangesRepliesAreNotWaitedForButTeachWhenTheyCome)
{
    TOwedReplies O;
    O.Failed(3, T0);
    EXPECT_FALSE(O.MustWait(T0));
    O.Unanswering(T0 + 800);
    EXPECT_EQ(O.LateMs(), 800u);
    EXPECT_EQ(O.Copies(), 0);
}

TEST(OwedReplies, LatenessEasesBackAsRepliesComeInTime)
{
    TOwedReplies O;
    O.Taken(2, T0);
    O.Unanswering(T0 + 1600);
    ASSERT_EQ(O.LateMs(), 1600u);
    uint32_t Tick = T0 + 2000;
    // A retried exchange whose replies came within its wait eases nothing.
    O.Taken(2, Tick);
    O.Unanswering(Tick + 500);
    EXPECT_EQ(O.LateMs(), 1600u);
    for (int I = 0; I < 16; ++I)
        O.Taken(1, Tick += 1000);
    EXPECT_LT(O.LateMs(), 1600u * 2 / 5);
    EXPECT_GT(O.LateMs(), 1600u / 3);
    for (int I = 0; I < 200; ++I)
        O.Taken(1, Tick += 1000);
    EXPECT_EQ(O.WaitMs(2), 600u) << "back to the tries' spacing";
}

TEST(OwedReplies, AControllerThatAnswersTwiceIsWaitedForItsSecondCopy)
{
    TOwedReplies O;
    O.Taken(1, T0);
    EXPECT_FALSE(O.MustWait(T0));
    // Owed by nobody: a second copy.
    O.Unanswering(T0 + 1);
    EXPECT_EQ(O.Copies(), 1);
    uint32_t Tick = T0 + 1000;
    O.Taken(1, Tick);
    EXPECT_EQ(O.Owed(), 1);
    EXPECT_TRUE(O.MustWait(Tick + 1));
    O.Unanswering(Tick + 2);
    EXPECT_FALSE(O.MustWait(Tick + 2));
    // A retried exchange: two tries, each answered twice, one copy taken.
    O.Taken(2, Tick += 1000);
    EXPECT_EQ(O.Owed(), 3);

    // Copies that stop coming are waited for a few times, then no more.
    for (int I = 0; I < KelnetCopiesMissedLimit; ++I) {
        SCOPED_TRACE(I);
        O.Taken(1, Tick += 1000);
        EXPECT_EQ(WaitLeft(O, Tick), O.LateMs() + KelnetLateReplyMarginMs + 1);
    }
    EXPECT_EQ(O.Copies(), 0);
    O.Taken(1, Tick += 1000);
    EXPECT_FALSE(O.MustWait(Tick));
}

TEST(OwedReplies, ANewEndpointOwesNothingButKeepsWhatWasLearnt)
{
    TOwedReplies O;
    O.Taken(2, T0);
    O.Unanswering(T0 + 900);
    O.Taken(3, T0 + 2000);
    O.Forget();
    EXPECT_EQ(O.Owed(), 0);
    EXPECT_FALSE(O.MustWait(T0 + 2000));
    EXPECT_EQ(O.LateMs(), 900u);
    // Before its first exchange a frame answers nothing of ours.
    O.Unanswering(T0 + 2100);
    EXPECT_EQ(O.Copies(), 0);
    EXPECT_EQ(O.LateMs(), 900u);
}

} // namespace
