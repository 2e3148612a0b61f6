#pragma once

// What the link knows of the replies that answer no request of its own.
//
// Kelnet carries no request number, so a reply is matched to its request by
// time alone. A controller slower than the reply time-out answers every try of
// a retried exchange, and one that sends its replies twice answers each try
// twice: the replies still owed after an exchange has taken its answer come
// later and cannot always be told from the next answer. They are let pass
// before the next request is sent.
//
// How long to let them pass follows what the link has seen of this
// controller: an owed reply, or one that came after its wait was given up,
// tells how late after the exchange's end such replies come, and a copy of an
// answer (the very bytes of it, owed by nobody, right behind it) tells that
// the controller sends every reply twice. A frame that is neither teaches
// nothing. The wait is that lateness (for a copy: the gap behind its reply)
// and a margin, within KelnetMaxLateReplyMs. Once a few exchanges in a row
// were answered in their first try with nothing behind them, the lateness is
// forgotten, and copies that stop coming are soon no longer waited for. A
// controller that answers each request once and in time is never waited for.
//
// Plain bookkeeping over tick counts; the communicator feeds it the events of
// its exchanges and asks it whether the next request may leave.

#include <array>
#include <cstdint>

// The late replies of a retried exchange follow each other at the spacing of
// its tries; this much more is allowed for the network's and the controller's
// jitter.
constexpr uint32_t KelnetLateReplySlackMs = 100;
// A controller seen to answer later than that is given the latest lateness
// seen and this margin, at most KelnetMaxLateReplyMs: a reply later still is
// taken for lost.
constexpr uint32_t KelnetLateReplyMarginMs = 200;
constexpr uint32_t KelnetMaxLateReplyMs = 3000;
// This many exchanges in a row answered in their first try, with no late
// reply or copy between them, show a controller that answers in time again:
// the lateness learnt is forgotten.
constexpr int KelnetTrustedAfterExchanges = 3;
// A controller seen to send its replies twice is waited for the second copy
// until this many in a row did not come.
constexpr int KelnetCopiesMissedLimit = 2;
// Replies given up on that may still come; more are not kept count of.
constexpr int KelnetMaxOverdueReplies = 16;

class TOwedReplies
{
public:
    // An exchange took its reply at Tick, in its Tries-th try.
    void Taken(int Tries, uint32_t Tick);
    // An exchange got no reply to its Tries tries; Tick is its end.
    void Failed(int Tries, uint32_t Tick);
    // A reply frame at Tick that answers nothing: one that came while no
    // request waited, or one that cannot be the answer to the request that
    // waits. Copy: its bytes are those of the last answer.
    void Unanswering(uint32_t Tick, bool Copy);
    // Gives up at Tick the owed replies whose wait is over (they count as
    // overdue from then on: one that comes after all shows how late this
    // controller can be), and drops the overdue ones older than
    // KelnetMaxLateReplyMs. The events above do it themselves; a caller that
    // only asks does it before it asks.
    void Expire(uint32_t Tick);
    // True while the next request must wait at Tick for replies still owed.
    bool MustWait(uint32_t Tick) const;
    // True while replies given up on may still come at Tick.
    bool Overdue(uint32_t Tick) const;
    // A new endpoint: nothing owed to the old one can reach it. What was
    // learnt of the controller stays.
    void Forget();

    int Owed() const { return FOwed; }
    int OverdueCount() const { return FOverdue; }
    // How late after an exchange's end the replies that it left owed have
    // come: what the wait for them follows.
    uint32_t LateMs() const { return FLateMs; }
    // How far behind its reply a copy has come.
    uint32_t CopyGapMs() const { return FCopyGapMs; }
    // Replies more than one a try: the controller sends every reply this
    // many times over.
    int Copies() const { return FCopies; }
    // How long after Taken the replies owed by an exchange of Tries tries are
    // waited for.
    uint32_t WaitMs(int Tries) const;

private:
    void Learn(int32_t LateMs);
    void LearnCopyGap(int32_t GapMs);
    // The replies still owed are waited for no longer.
    void GiveUpOwed();

    int FOwed = 0;
    int FOwedTries = 0;
    uint32_t FOwedSince = 0;
    uint32_t FOwedForMs = 0;
    int FOverdue = 0;
    uint32_t FOverdueSince = 0;
    uint32_t FLastEnd = 0;
    bool FExchanged = false;
    uint32_t FLateMs = 0;
    uint32_t FCopyGapMs = 0;
    int FCopies = 0;
    int FCopiesMissed = 0;
    // Exchanges in a row answered in their first try with nothing between.
    int FInTime = 0;
};

// What the link has learnt of the length of this controller's replies: for
// each command whose reply is read, how many bytes its last answer put behind
// what was needed. A controller may send more than is needed, but it answers
// a command the same way each time; a reply of another length, while late
// replies may still come, is most likely one of them.
class TReplyLengths
{
public:
    // Command was answered with Got payload bytes where Needed were needed.
    void Learn(uint8_t Command, int Needed, int Got);
    // True when Got bytes where Needed are needed is another length than
    // this controller has answered Command with; false while nothing is
    // known of it.
    bool Unlike(uint8_t Command, int Needed, int Got) const;
    // What was learnt of Command was wrong: a reply refused by it left the
    // wait without an answer.
    void Unlearn(uint8_t Command);

private:
    static constexpr int16_t Unknown = -1;
    std::array<int16_t, 256> FBehind = Filled();
    static std::array<int16_t, 256> Filled();
};
