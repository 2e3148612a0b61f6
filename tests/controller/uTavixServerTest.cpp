/*
 * Exercises the UDP server in front of the Tavix controller over real loopback sockets. A fixture
 * opens the server on a port the system picks, and TClient plays a panel that sends requests and
 * waits for replies. Each test pushes datagrams in, drives the server by hand through RunOnce,
 * ReceiveAll and SendDue, then reads what comes back. Fault switches set on the controller make
 * replies delayed, split, doubled, sent from another address or unsolicited. Tests that depend on
 * timing build a TFakeClock, advance it, and pass GetTickCount to the server, so real time only
 * bounds the socket polls.
 */
#include "controller/uTavixServer.h"
#include "FakeClock.h"
#include "RequestFrames.h"
#include "link/hCommunication.h"
#include "platform/core/SysUtils.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

// A panel's socket on loopback: sends requests to the server and collects
// what comes back, with bounded waits.
class TClient
{
public:
    // Binds port 0 on the given address so the system picks a free port. A failure is kept in
    // Bound and Error instead of thrown, and the fixture asserts on it in SetUp.
    explicit TClient(const char* Address = "127.0.0.1")
    {
        FFd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in A{};
        A.sin_family = AF_INET;
        ::inet_pton(AF_INET, Address, &A.sin_addr);
        Bound = FFd >= 0 && ::bind(FFd, reinterpret_cast<sockaddr*>(&A), sizeof A) == 0;
        if (!Bound)
            Error = std::strerror(errno);
    }
    ~TClient()
    {
        if (FFd >= 0)
            ::close(FFd);
    }

    bool Send(const TBytes& Bytes, uint16_t Port)
    {
        sockaddr_in To{};
        To.sin_family = AF_INET;
        To.sin_port = htons(Port);
        ::inet_pton(AF_INET, "127.0.0.1", &To.sin_addr);
        return ::sendto(FFd, Bytes.data(), Bytes.size(), 0, reinterpret_cast<sockaddr*>(&To),
                        sizeof To) == static_cast<ssize_t>(Bytes.size());
    }

    // One datagram, or none within TimeoutMs of real time.
    bool Receive(TBytes& Bytes, std::string& From, int TimeoutMs = 2000)
    {
        pollfd P = {FFd, POLLIN, 0};
        if (::poll(&P, 1, TimeoutMs) <= 0)
            return false;
        // A datagram longer than this buffer comes back cut to 2048 bytes, because recvfrom drops
        // the rest of a UDP datagram.
        uint8_t Buf[2048];
        sockaddr_in A{};
        socklen_t Len = sizeof A;
        const ssize_t N =
            ::recvfrom(FFd, Buf, sizeof Buf, 0, reinterpret_cast<sockaddr*>(&A), &Len);
        if (N < 0)
            return false;
        Bytes.assign(Buf, Buf + N);
        // Gives the sender's address as dotted text, so tests can compare it with the address the
        // server should answer from.
        char Text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &A.sin_addr, Text, sizeof Text);
        From = Text;
        return true;
    }

    bool Bound = false;
    std::string Error;

private:
    int FFd = -1;
};

class TavixServer : public testing::Test
{
protected:
    void SetUp() override
    {
        TControllerOptions O;
        O.FixedDayMinute = 600;
        Controller = std::make_unique<TTavixController>(O);
        Server = std::make_unique<TTavixServer>(Controller.get());
        // Port 0 leaves the choice to the system. LocalPort then reports the real port, which
        // every Send must target.
        ASSERT_NO_THROW(Server->Open("127.0.0.1", 0));
        ASSERT_NE(Server->LocalPort(), 0);
        ASSERT_TRUE(Client.Bound) << Client.Error;
    }

    // Serves what the client sent and returns the first datagram back.
    bool Exchange(const TBytes& Request, TBytes& Reply, std::string& From)
    {
        if (!Client.Send(Request, Server->LocalPort()))
            return false;
        // The request is handled in a single pass of the server's loop before the reply is read.
        Server->RunOnce(1000);
        return Client.Receive(Reply, From);
    }

    void SetFaults(const TFaultSwitches& F) { Controller->SetFaults(F); }

    std::unique_ptr<TTavixController> Controller;
    std::unique_ptr<TTavixServer> Server;
    TClient Client;
};

TEST_F(TavixServer, AnswersTheSenderFromItsOwnAddress)
{
    EXPECT_EQ(Server->LocalAddress(), "127.0.0.1");
    TBytes Reply;
    std::string From;
    ASSERT_TRUE(Exchange(RequestFrame(cmdReadStatus), Reply, From));
    EXPECT_EQ(From, "127.0.0.1");
    EXPECT_EQ(ParseReply(Reply).Payload, (TBytes{1, 2}));
}

TEST_F(TavixServer, AnswersSeveralClientsEachTheirOwn)
{
    TClient Second;
    ASSERT_TRUE(Second.Bound);
    ASSERT_TRUE(Client.Send(RequestFrame(cmdReadStatus), Server->LocalPort()));
    // Both requests sit in the server's socket before the single RunOnce serves them.
    ASSERT_TRUE(Second.Send(RequestFrame(cmdPing), Server->LocalPort()));
    Server->RunOnce(1000);
    TBytes A;
    TBytes B;
    std::string From;
    ASSERT_TRUE(Client.Receive(A, From));
    ASSERT_TRUE(Second.Receive(B, From));
    // The payload sizes tell the replies apart: read status answers with two bytes and ping with
    // none. So each client must have got the reply to its own request.
    EXPECT_EQ(ParseReply(A).Payload.size(), 2u);
    EXPECT_EQ(ParseReply(B).Payload.size(), 0u);
}

TEST_F(TavixServer, DropsDatagramsTooLongForAnyRequest)
{
    TBytes Huge = RequestFrame(cmdPing);
    // A valid ping followed by zero padding to 3000 bytes. The server must drop it whole, before
    // the controller counts a request, rather than answer the frame at its head.
    Huge.resize(3000, 0);
    ASSERT_TRUE(Client.Send(Huge, Server->LocalPort()));
    Server->RunOnce(1000);
    TBytes Reply;
    std::string From;
    // A 50 ms wait is enough to see silence, since the server has already had its pass.
    EXPECT_FALSE(Client.Receive(Reply, From, 50));
    EXPECT_EQ(Controller->RequestCount(), 0u);
    ASSERT_TRUE(Exchange(RequestFrame(cmdPing), Reply, From)) << "and serves the next one";
}

TEST_F(TavixServer, SendsASplitReplyAsTwoDatagramsThatMakeOneFrame)
{
    // Split makes the controller send each reply as two datagrams.
    SetFaults({.Split = true});
    TBytes First;
    TBytes Second;
    std::string From;
    ASSERT_TRUE(Exchange(RequestFrame(cmdReadStatus), First, From));
    ASSERT_TRUE(Client.Receive(Second, From));
    EXPECT_EQ(First[0], 0xAA);
    // Neither part parses alone; only the two joined form a full frame.
    EXPECT_FALSE(ParseReply(First).Parsed);
    TBytes Whole = First;
    Whole.insert(Whole.end(), Second.begin(), Second.end());
    EXPECT_EQ(ParseReply(Whole).Payload, (TBytes{1, 2}));
}

TEST_F(TavixServer, SendsEveryReplyTwiceWhenAskedAlsoWhenItIsLate)
{
    // Created before the first RunOnce, so the server's loop starts on fake time.
    TFakeClock Clock(50000);
    Server->RunOnce(0);
    for (const uint32_t Delay : {0u, 300u}) {
        SCOPED_TRACE(Delay);
        // With Delay 0 both copies must come out with no hold. With 300, both are held until the
        // clock has moved 300 ms.
        SetFaults({.DelayMs = Delay, .Split = true, .Twice = true});
        ASSERT_TRUE(Client.Send(RequestFrame(cmdReadStatus), Server->LocalPort()));
        Server->RunOnce(0);
        Clock.Advance(Delay);
        // Flushes whatever is due at the fake time; for Delay 300 the advance above makes the held
        // copies exactly due.
        Server->SendDue(GetTickCount());
        // Each copy whole, in its two parts, before the next.
        for (int Copy = 0; Copy < 2; ++Copy) {
            SCOPED_TRACE(Copy);
            TBytes First;
            TBytes Second;
            std::string From;
            ASSERT_TRUE(Client.Receive(First, From));
            ASSERT_TRUE(Client.Receive(Second, From));
            // Joins the two parts of one copy, so a copy interleaved with the other would fail to
            // parse.
            First.insert(First.end(), Second.begin(), Second.end());
            EXPECT_EQ(ParseReply(First).Payload, (TBytes{1, 2}));
        }
        TBytes More;
        std::string From;
        // Exactly two copies: a third would show up here.
        EXPECT_FALSE(Client.Receive(More, From, 20));
    }
}

TEST_F(TavixServer, SendsFramesThatAnswerNothingToTheLastAskerEveryPeriod)
{
    for (const bool Parsable : {true, false}) {
        SCOPED_TRACE(Parsable ? "frames that parse" : "bytes that do not");
        // Rebuilds the controller and server on each pass, so the second pass also starts with
        // nobody having asked. The client stays the same.
        SetUp();
        TFakeClock Clock(50000);
        TFaultSwitches F;
        (Parsable ? F.UnsolicitedMs : F.UnparsableMs) = 500;
        SetFaults(F);
        TBytes Got;
        std::string From;
        Server->RunOnce(0);
        // 600 ms is past one period, yet nothing goes out, because no request has yet told the
        // server where to send.
        Clock.Advance(600);
        Server->RunOnce(0);
        EXPECT_FALSE(Client.Receive(Got, From, 20)) << "nobody has asked yet";
        ASSERT_TRUE(Exchange(RequestFrame(cmdPing), Got, From));
        // The period counts from here: nothing at 499 ms, and a frame at 500 ms.
        Clock.Advance(499);
        Server->RunOnce(0);
        EXPECT_FALSE(Client.Receive(Got, From, 20));
        Clock.Advance(1);
        Server->RunOnce(0);
        ASSERT_TRUE(Client.Receive(Got, From));
        ASSERT_GE(Got.size(), 2u);
        // Both kinds start with the same two bytes. Only the parsable kind also passes ParseReply
        // and carries the one-byte payload below.
        EXPECT_EQ(Got[0], 0xAA);
        EXPECT_EQ(Got[1], 0x55);
        EXPECT_EQ(ParseReply(Got).Parsed, Parsable);
        if (Parsable) {
            EXPECT_EQ(ParseReply(Got).Payload, TBytes{0xC0});
        }
        // Clearing the switches stops the frames; a whole second more brings none.
        SetFaults({});
        Clock.Advance(1000);
        Server->RunOnce(0);
        EXPECT_FALSE(Client.Receive(Got, From, 20)) << "switched off";
    }
}

TEST_F(TavixServer, HoldsDelayedRepliesUntilTheyAreDueInTheOrderTheyFallDue)
{
    TFakeClock Clock(50000);
    Server->RunOnce(0); // starts the program's second count on this clock
    // The first request is held 700 ms, and the second, sent after it, only 100 ms. So the queue
    // must release by due time, not by arrival.
    SetFaults({.DelayMs = 700});
    ASSERT_TRUE(Client.Send(RequestFrame(cmdPing), Server->LocalPort()));
    Server->RunOnce(1000);
    SetFaults({.DelayMs = 100});
    ASSERT_TRUE(Client.Send(RequestFrame(cmdReadStatus), Server->LocalPort()));
    Server->RunOnce(1000);
    EXPECT_EQ(Server->PendingReplies(), 2u);
    TBytes Reply;
    std::string From;
    EXPECT_FALSE(Client.Receive(Reply, From, 20));

    // At 100 ms only the read-status reply is due.
    Clock.Advance(100);
    Server->SendDue(GetTickCount());
    ASSERT_TRUE(Client.Receive(Reply, From));
    EXPECT_EQ(ParseReply(Reply).Payload.size(), 2u) << "the later request, due first";
    EXPECT_FALSE(Client.Receive(Reply, From, 20));

    // 599 more makes 699 ms, one short of the ping's 700, so there is still silence; the next
    // millisecond releases it.
    Clock.Advance(599);
    Server->SendDue(GetTickCount());
    EXPECT_FALSE(Client.Receive(Reply, From, 20));
    Clock.Advance(1);
    Server->SendDue(GetTickCount());
    ASSERT_TRUE(Client.Receive(Reply, From));
    EXPECT_EQ(ParseReply(Reply).Payload.size(), 0u);
    EXPECT_EQ(Server->PendingReplies(), 0u);
}

TEST_F(TavixServer, DelayedRepliesBeyondTheBoundAreDropped)
{
    TFakeClock Clock(50000);
    Server->RunOnce(0);
    // A 30 s delay keeps every reply queued for the whole loop.
    SetFaults({.DelayMs = 30000});
    // Fifty more than the queue holds, so fifty of them cannot be queued.
    const size_t Sent = TTavixServer::MaxPendingReplies + 50;
    for (size_t I = 0; I < Sent; ++I) {
        ASSERT_TRUE(Client.Send(RequestFrame(cmdPing), Server->LocalPort()));
        // Served in small batches, so the socket's buffer never overflows.
        if (I % 64 == 63)
            Server->ReceiveAll();
    }
    Server->ReceiveAll();
    EXPECT_EQ(Server->PendingReplies(), TTavixServer::MaxPendingReplies);
    // What was queued still leaves when due, and the queue takes new ones.
    Clock.Advance(30000);
    Server->SendDue(GetTickCount());
    EXPECT_EQ(Server->PendingReplies(), 0u);
    TBytes Reply;
    std::string From;
    // Only the first of the released replies is read; the rest stay in the socket.
    EXPECT_TRUE(Client.Receive(Reply, From));
    ASSERT_TRUE(Client.Send(RequestFrame(cmdPing), Server->LocalPort()));
    Server->ReceiveAll();
    // One slot taken again shows that dropping did not leave the queue refusing new replies.
    EXPECT_EQ(Server->PendingReplies(), 1u);
}

TEST_F(TavixServer, SendsFromTheOtherAddressWhenAsked)
{
    std::string Error;
    // Needs a second local address to bind; a host without one skips the test rather than failing
    // it.
    if (!Server->OpenOtherSender("127.0.0.2", Error))
        GTEST_SKIP() << "cannot bind a second loopback address here: " << Error;
    // OtherSender makes the reply leave from the socket bound to 127.0.0.2.
    SetFaults({.OtherSender = true});
    TBytes Reply;
    std::string From;
    ASSERT_TRUE(Exchange(RequestFrame(cmdPing), Reply, From));
    EXPECT_EQ(From, "127.0.0.2");
    EXPECT_TRUE(ParseReply(Reply).Parsed);
}

TEST_F(TavixServer, RunsTheProgramsSecondsFromItsLoop)
{
    // Three seconds of fake time between two passes of the loop must read as an uptime of 3 in the
    // program.
    TFakeClock Clock(90000);
    Server->RunOnce(0);
    Clock.Advance(3000);
    Server->RunOnce(0);
    TVariant Uptime;
    std::string Why;
    ASSERT_TRUE(Controller->Program().ReadValue("plc_uptime", 0, Uptime, Why));
    EXPECT_EQ(Uptime.ToInt32(), 3);
}

TEST(TavixServerOpen, ReportsWhyItCannotBind)
{
    TControllerOptions O;
    TTavixController Controller(O);
    TTavixServer First(&Controller);
    // First holds a system-chosen port, which Second then asks for again to force a bind failure.
    First.Open("127.0.0.1", 0);
    TTavixServer Second(&Controller);
    try {
        Second.Open("127.0.0.1", First.LocalPort());
        FAIL() << "bound a port in use";
    } catch (const Exception& E) {
        // The message must name the address and port that failed to bind.
        EXPECT_NE(std::string(E.what()).find("bind 127.0.0.1:"), std::string::npos) << E.what();
    }
    // Open is expected to throw for the name localhost too, not only for a taken port.
    EXPECT_THROW(Second.Open("localhost", 0), Exception);
    std::string Error;
    // An octet above 255 must fail and leave a reason in Error.
    EXPECT_FALSE(Second.OpenOtherSender("999.1.1.1", Error));
    EXPECT_FALSE(Error.empty());
}

} // namespace
