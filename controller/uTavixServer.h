#pragma once

// The controller's UDP side: one socket that requests arrive on and replies
// leave from, a second one on another local address for replies that must
// come from elsewhere, the queue of delayed replies, and the single-threaded
// loop step that serves requests, sends what is due and runs the program's
// second.

#include "controller/uTavixController.h"

#include <netinet/in.h>
#include <poll.h>

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

class TTavixServer
{
public:
    explicit TTavixServer(TTavixController* Controller);
    ~TTavixServer();
    TTavixServer(const TTavixServer&) = delete;
    TTavixServer& operator=(const TTavixServer&) = delete;

    // Binds the request socket to a dotted IPv4 address and port (0: the
    // system chooses). Raises Exception with the system's reason.
    void Open(const std::string& Address, uint16_t Port);
    // Binds the socket that other-sender replies leave from; false with the
    // reason when the address cannot be bound.
    bool OpenOtherSender(const std::string& Address, std::string& Error);
    bool HasOtherSender() const { return FOtherFd >= 0; }

    std::string LocalAddress() const;
    uint16_t LocalPort() const;
    int Fd() const { return FFd; }

    // One pass of the loop: waits at most MaxWaitMs for a request, a due
    // reply or the program's next second, and serves all of them. Extra
    // descriptors are polled along and their revents filled in, so that a
    // caller can wait on its own input in the same pass.
    void RunOnce(uint32_t MaxWaitMs, std::span<pollfd> Extra = {});
    // Serves every request waiting on the socket now, without waiting.
    void ReceiveAll();
    // Sends the delayed replies due at NowMs.
    void SendDue(uint32_t NowMs);

    // Delayed replies beyond this many are dropped as they come, as a
    // controller short of buffers would; a flood under a long delay then
    // costs bounded memory (about one megabyte).
    static constexpr size_t MaxPendingReplies = 1024;

    size_t PendingReplies() const { return FPending.size(); }

private:
    struct TPending
    {
        uint32_t Due = 0;
        sockaddr_in To{};
        std::vector<uint8_t> Bytes;
        int SplitAt = 0;
        int Copies = 1;
        bool FromOtherSender = false;
    };

    void Send(const uint8_t* Bytes, int Length, int SplitAt, int Copies, bool FromOtherSender,
              const sockaddr_in& To);
    // Sends the frames that answer nothing whose time has come at NowMs, and
    // says how long until the next one is due.
    uint32_t SendUnsolicited(uint32_t NowMs);
    void Queue(const TReplyPlan& Plan, const sockaddr_in& To, uint32_t NowMs);

    TTavixController* FController;
    int FFd = -1;
    int FOtherFd = -1;
    std::deque<TPending> FPending;
    TReplyPlan FPlan;
    // The last panel that asked: where frames that answer nothing go.
    sockaddr_in FLastAsker{};
    bool FAsked = false;
    // When the next unsolicited frame of each kind (parsable, not) is due.
    uint32_t FUnsolicitedDue[2] = {};
    uint32_t FUnsolicitedEvery[2] = {};
};
