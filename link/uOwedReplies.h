#pragma once

// What the link knows of the replies that answer no request of its own.
//
// Kelnet carries no request number, so a reply is matched to its request by
// time alone. A controller slower than the reply time-out answers every try of
// a retried exchange, and one that sends its replies twice answers each try
// twice: the replies still owed after an exchange has taken its answer come
// later and, with the same length as the next answer, cannot be told from it.
// They are let pass before the next request is sent.
//
// How long to let them pass follows what the link has seen of this
// controller: an owed reply, or one that came after its wait was given up,
// tells how late after the exchange's end such replies come, and a reply that
// was not owed at all tells that the controller sends more than one. The wait
// is that lateness and a margin, within KelnetMaxLateReplyMs, and eases back
// as replies come on time. A controller that answers each request once and in
// time is never waited for.
//
// Plain bookkeeping over tick counts; the communicator feeds it the events of
// its exchanges and asks it whether the next request may leave.

#include <cstdint>

class TOwedReplies
{
public:
    // An exchange took its reply at Tick, in its Tries-th try.
    void Taken(int Tries, uint32_t Tick);
    // An exchange got no reply to its Tries tries; Tick is its end.
    void Failed(int Tries, uint32_t Tick);
    // A reply frame at Tick that answers nothing: one that came while no
    // request waited, or one that cannot be the answer to the request that
    // waits.
    void Unanswering(uint32_t Tick);
    // True while the next request must wait at Tick for replies still owed.
    // Once the wait is over the replies that did not come count as overdue:
    // one that comes after all shows how late this controller can be.
    bool MustWait(uint32_t Tick);
    // True while replies given up on at Tick may still come: for
    // KelnetMaxLateReplyMs after the exchange that left them owed.
    bool Overdue(uint32_t Tick);
    // A new endpoint: nothing owed to the old one can reach it. What was
    // learnt of the controller stays.
    void Forget();

    int Owed() const { return FOwed; }
    // How late after an exchange's end the replies that it left owed have
    // come: what the wait for them follows.
    uint32_t LateMs() const { return FLateMs; }
    // Replies more than one a try: the controller sends every reply this
    // many times over.
    int Copies() const { return FCopies; }
    // How long after Taken the replies owed by an exchange of Tries tries are
    // waited for.
    uint32_t WaitMs(int Tries) const;

private:
    void Learn(int32_t LateMs);
    // The replies still owed are waited for no longer.
    void GiveUpOwed();

    int FOwed = 0;
    uint32_t FOwedSince = 0;
    uint32_t FOwedForMs = 0;
    int FOverdue = 0;
    uint32_t FOverdueSince = 0;
    uint32_t FLastEnd = 0;
    bool FExchanged = false;
    uint32_t FLateMs = 0;
    int FCopies = 0;
    int FCopiesMissed = 0;
};
