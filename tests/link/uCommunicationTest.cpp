#include "link/uCommunication.h"

#include "FakeClock.h"
#include "ScriptedUdpPeer.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

QByteArray ToQ(const TBytes& B)
{
    return QByteArray(reinterpret_cast<const char*>(B.data()), static_cast<qsizetype>(B.size()));
}

TBytes FromQ(const QByteArray& Q)
{
    return TBytes(Q.begin(), Q.end());
}

void Put32(TBytes& B, uint32_t V)
{
    for (int I = 0; I < 4; ++I)
        B.push_back(static_cast<uint8_t>(V >> (8 * I)));
}

// A reply frame as the controller sends it: AA 55, L, source, destination,
// kind, flag, payload, frame checksum.
TBytes ReplyBytes(const TBytes& Payload, int32_t Dest = 1, uint8_t Kind = 1, uint8_t Flag = 0,
                  int32_t Source = 7)
{
    const auto L = static_cast<uint16_t>(Payload.size() + 2);
    TBytes F = {0xAA, 0x55, static_cast<uint8_t>(L), static_cast<uint8_t>(L >> 8)};
    Put32(F, static_cast<uint32_t>(Source));
    Put32(F, static_cast<uint32_t>(Dest));
    F.push_back(Kind);
    F.push_back(Flag);
    F.insert(F.end(), Payload.begin(), Payload.end());
    const uint16_t Sum = CalcFrameChecksum(F.data(), static_cast<int>(F.size()), 0);
    F.push_back(static_cast<uint8_t>(Sum));
    F.push_back(static_cast<uint8_t>(Sum >> 8));
    return F;
}

QByteArray ReplyFrame(const TBytes& Payload, int32_t Dest = 1, uint8_t Kind = 1, uint8_t Flag = 0)
{
    return ToQ(ReplyBytes(Payload, Dest, Kind, Flag));
}

std::string Hex(const TBytes& B)
{
    return BytesToHex(B.data(), B.size());
}

// One request as the panel sent it, its frame checked.
struct TRequest
{
    uint8_t Command = 0;
    TBytes Data;
    int32_t Dest = 0;
    uint16_t PasswordSum = 0;
    uint32_t Tick = 0;
};

std::optional<TRequest> DecodeRequest(const QByteArray& Q)
{
    const TBytes B = FromQ(Q);
    if (B.size() < 19 || B[0] != 0xAA || B[1] != 0x55)
        return std::nullopt;
    const size_t L = B[2] | (B[3] << 8);
    if (L + 14 != B.size() || B[4] != 1 || B[5] != 0 || B[6] != 0 || B[7] != 0 || B[12] != 0 ||
        B[13] != 0)
        return std::nullopt;
    const uint16_t Sum = CalcFrameChecksum(B.data(), static_cast<int>(L + 12), 0);
    if ((B[L + 12] | (B[L + 13] << 8)) != Sum)
        return std::nullopt;
    TRequest R;
    R.Command = B[14];
    R.Data.assign(B.begin() + 15, B.begin() + static_cast<std::ptrdiff_t>(L + 10));
    R.Dest = static_cast<int32_t>(B[8] | (B[9] << 8) | (B[10] << 16) | (uint32_t(B[11]) << 24));
    R.PasswordSum = static_cast<uint16_t>(B[L + 10] | (B[L + 11] << 8));
    return R;
}

// The real loopback adapter of the machine, on which every test opens.
constexpr const char* LoopbackID = "lo";

class CommunicatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Peer.IsBound()) << Peer.ErrorString().toStdString();
        ASSERT_TRUE(Comm.Open(LoopbackID)) << "no adapter \"lo\" with an IPv4 address";
        Comm.TargetIP = "127.0.0.1";
        Comm.Port = Peer.Port();
    }

    // Every request is answered with the same datagrams.
    void AnswerEvery(const std::vector<QByteArray>& Datagrams, uint32_t DelayMs = 0)
    {
        Peer.OnDatagram = [Datagrams, DelayMs](TScriptedUdpPeer& P, const auto& Got) {
            for (const QByteArray& D : Datagrams)
                P.Reply(Got, D, DelayMs);
        };
    }
    void AnswerPayload(const TBytes& Payload) { AnswerEvery({ReplyFrame(Payload)}); }
    // The Nth request gets the Nth payload; requests past the list get none.
    void AnswerInTurn(const std::vector<TBytes>& Payloads)
    {
        Peer.OnDatagram = [Payloads](TScriptedUdpPeer& P, const auto& Got) {
            if (P.Received.size() <= Payloads.size())
                P.Reply(Got, ReplyFrame(Payloads[P.Received.size() - 1]));
        };
    }

    // Another link on loopback that talks to the peer: one that has learnt
    // nothing from the exchanges of the test before.
    void AimAtPeer(TCommunicator& Link)
    {
        ASSERT_TRUE(Link.Open(LoopbackID));
        Link.TargetIP = "127.0.0.1";
        Link.Port = Peer.Port();
    }

    // Lets Ms of the test clock pass while messages are processed, as
    // between two polling steps.
    void PassTime(uint32_t Ms)
    {
        for (uint32_t Spent = 0; Spent < Ms; Spent += KelnetWaitStepMs) {
            ProcessMessages();
            Clock.SleepUntilInput(KelnetWaitStepMs);
        }
    }

    std::vector<TRequest> Requests() const
    {
        std::vector<TRequest> Result;
        for (const auto& D : Peer.Received) {
            auto R = DecodeRequest(D.Bytes);
            EXPECT_TRUE(R.has_value()) << "malformed request " << Hex(FromQ(D.Bytes));
            if (R) {
                R->Tick = D.Tick;
                Result.push_back(*R);
            }
        }
        return Result;
    }

    TFakeClock Clock;
    TScriptedUdpPeer Peer;
    TCommunicator Comm;
};

// Posts the handler call for a datagram once the fake time has reached
// Start + DueMs, so that it runs in the next message processing pass, exactly
// as a datagram that arrived during that sleep.
class TDeliveringClock : public TFakeClock
{
public:
    explicit TDeliveringClock(uint32_t AStart) : TFakeClock(AStart), Start(AStart) {}
    void SleepUntilInput(uint32_t Ms) override
    {
        TFakeClock::SleepUntilInput(Ms);
        if (Deliver && !Posted && Now - Start >= DueMs) {
            Posted = true;
            QMetaObject::invokeMethod(QCoreApplication::instance(), Deliver, Qt::QueuedConnection);
        }
    }
    uint32_t Start;
    uint32_t DueMs = 0;
    std::function<void()> Deliver;
    bool Posted = false;
};

// ---------------------------------------------------------------------------
// Reception of datagrams, fed to the handler directly.

class CommunicatorReceiveTest : public ::testing::Test
{
protected:
    void Feed(const TBytes& B, const std::string& From = "127.0.0.1",
              uint16_t FromPort = KelnetDefaultPort)
    {
        Comm.DoUDPRead(B.data(), B.size(), From, FromPort);
    }
    TCommunicator Comm;
};

TBytes Cat(TBytes A, const TBytes& B)
{
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

TBytes Slice(const TBytes& B, size_t From, size_t To = SIZE_MAX)
{
    return TBytes(B.begin() + static_cast<std::ptrdiff_t>(From),
                  B.begin() + static_cast<std::ptrdiff_t>(std::min(To, B.size())));
}

TBytes Padded(TBytes B, size_t Size)
{
    B.resize(Size, 0);
    return B;
}

TEST_F(CommunicatorReceiveTest, DatagramsDuringAWait)
{
    const TBytes Payload = {0x01, 0x02, 0x03};
    const TBytes Frame = ReplyBytes(Payload);
    struct TCase
    {
        const char* Name;
        std::vector<TBytes> Datagrams;
        uint8_t State;
        bool Accepted; // PayloadText and SenderIP set
        uint8_t Kind;
    } Cases[] = {
        {"whole frame", {Frame}, rxEnded, true, 1},
        {"split after the start bytes", {Slice(Frame, 0, 6), Slice(Frame, 6)}, rxEnded, true, 1},
        {"split into three",
         {Slice(Frame, 0, 2), Slice(Frame, 2, 9), Slice(Frame, 9)},
         rxEnded,
         true,
         1},
        {"bytes before AA 55", {Cat({0x00, 0xAA, 0x13}, Frame)}, rxEnded, true, 1},
        {"a datagram without AA55 first", {{0x12, 0x34}, Frame}, rxEnded, true, 1},
        // The lone AA is dropped, so AA and 55 never meet.
        {"start bytes cut between AA and 55",
         {Slice(Frame, 0, 1), Slice(Frame, 1)},
         rxWaitStart,
         false,
         0},
        {"more bytes behind the frame", {Cat(Frame, {0xAA, 0x55, 0x00})}, rxEnded, true, 1},
        // A reply to another station is as if it had not come.
        {"destination 2", {ReplyBytes(Payload, 2)}, rxWaitStart, false, 0},
        {"destination 2, then the panel's reply",
         {ReplyBytes(Payload, 2), Frame},
         rxEnded,
         true,
         1},
        {"destination -1", {ReplyBytes(Payload, -1)}, rxWaitStart, false, 0},
        {"flag 1", {ReplyBytes(Payload, 1, 1, 1)}, rxEnded, false, 1},
        {"kind 0, a request of another station", {ReplyBytes(Payload, 1, 0)}, rxEnded, false, 0},
        {"bad checksum",
         {Cat(Slice(Frame, 0, Frame.size() - 1), {uint8_t(Frame.back() ^ 0xFF)})},
         rxCollecting,
         false,
         0},
        // A head that never parses does not keep a whole frame behind it
        // from being taken.
        {"a bad checksum, then a whole frame",
         {Cat(Slice(Frame, 0, Frame.size() - 1), {uint8_t(Frame.back() ^ 0xFF)}), Frame},
         rxEnded,
         true,
         1},
        {"the start bytes alone, then a whole frame", {{0xAA, 0x55}, Frame}, rxEnded, true, 1},
        {"the largest datagram the buffer holds", {Padded(Frame, 2048)}, rxEnded, true, 1},
        {"one byte more than the buffer", {Padded(Frame, 2049)}, rxWaitStart, false, 0},
        {"3000 bytes", {Padded(Frame, 3000)}, rxWaitStart, false, 0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Comm.ReplyKind = 0;
        Comm.BeginWait();
        for (const auto& D : C.Datagrams)
            Feed(D);
        EXPECT_EQ(Comm.State, C.State);
        EXPECT_EQ(Comm.ReplyKind, C.Kind);
        EXPECT_EQ(Comm.PayloadText, C.Accepted ? Hex(Payload) : "");
        EXPECT_EQ(Comm.SenderIP, C.Accepted ? "127.0.0.1" : "");
        EXPECT_EQ(Comm.FrameText, C.Accepted ? Hex(Frame) : "");
        if (C.Accepted) {
            EXPECT_EQ(Comm.ReplySource, 7);
            EXPECT_EQ(Comm.ReplyDest, 1);
        }
        EXPECT_LE(Comm.RxText.size(), 2080u);
    }
}

TEST_F(CommunicatorReceiveTest, OverlongTextIsDroppedAndANewFrameStartIsNeeded)
{
    Comm.BeginWait();
    // A frame start whose L (1024) asks for more than follows: 1000 bytes.
    TBytes Start = {0xAA, 0x55, 0x00, 0x04};
    Feed(Padded(Start, 1000));
    EXPECT_EQ(Comm.State, rxCollecting);
    EXPECT_EQ(Comm.RxText.size(), 2000u);
    // 2000 + 80 characters is still kept...
    Feed(TBytes(40, 0x11));
    EXPECT_EQ(Comm.State, rxCollecting);
    EXPECT_EQ(Comm.RxText.size(), 2080u);
    // ...one byte more is not: the text goes, and the wait looks for a start.
    Feed({0x11});
    EXPECT_EQ(Comm.State, rxWaitStart);
    EXPECT_TRUE(Comm.RxText.empty());
    // The tail of a frame without its start is dropped.
    const TBytes Frame = ReplyBytes({0x42});
    Feed(Slice(Frame, 2));
    EXPECT_EQ(Comm.State, rxWaitStart);
    EXPECT_TRUE(Comm.RxText.empty());
    Feed(Frame);
    EXPECT_EQ(Comm.State, rxEnded);
    EXPECT_EQ(Comm.PayloadText, "42");
}

TEST_F(CommunicatorReceiveTest, AFirstDatagramLongerThanAnyFrameIsDroppedWhenItDoesNotParse)
{
    Comm.BeginWait();
    // 2048 bytes from a start whose frame would need 1038: never a frame.
    TBytes Start = {0xAA, 0x55, 0x00, 0x04, 0x07};
    Feed(Padded(Start, 2048));
    EXPECT_EQ(Comm.State, rxWaitStart);
    EXPECT_TRUE(Comm.RxText.empty());
    Feed(ReplyBytes({0x42}));
    EXPECT_EQ(Comm.State, rxEnded);
    EXPECT_EQ(Comm.PayloadText, "42");
}

TEST_F(CommunicatorReceiveTest, DatagramsOutsideAWaitAreIgnored)
{
    const TBytes Frame = ReplyBytes({0x42});
    // State 0: no wait has begun yet.
    Feed(Frame);
    EXPECT_EQ(Comm.State, rxIdle);
    EXPECT_TRUE(Comm.PayloadText.empty());

    // A wait that ends by time-out with half a frame collected.
    TDeliveringClock Clock(1000);
    const TBytes Half = Slice(Frame, 0, 8);
    Clock.DueMs = 100;
    Clock.Deliver = [this, Half] { Feed(Half); };
    EXPECT_FALSE(Comm.WaitForReply(KelnetReplyTimeoutMs));
    ASSERT_EQ(Comm.State, rxEnded);
    ASSERT_EQ(Comm.RxText, Hex(Half));
    // Between exchanges a whole frame changes nothing.
    Feed(ReplyBytes({0x99}));
    EXPECT_EQ(Comm.State, rxEnded);
    EXPECT_TRUE(Comm.PayloadText.empty());
    // The next wait starts clean: the old half frame does not stand before it.
    Comm.BeginWait();
    EXPECT_TRUE(Comm.RxText.empty());
    Feed(Frame);
    EXPECT_EQ(Comm.State, rxEnded);
    EXPECT_EQ(Comm.PayloadText, "42");
}

TEST_F(CommunicatorReceiveTest, OnlyTheTargetIsHeardOnceItIsKnown)
{
    constexpr uint16_t P = KelnetDefaultPort;
    struct TCase
    {
        const char* TargetIP;
        const char* AdapterBroadcast;
        const char* From;
        uint16_t FromPort;
        bool Heard;
    } Cases[] = {
        {"127.0.0.1", "", "127.0.0.1", P, true},
        {"127.0.0.1", "", "127.0.0.2", P, false},
        // Another program on the controller's host, or a forger using it.
        {"127.0.0.1", "", "127.0.0.1", P + 1, false},
        {"127.0.0.1", "", "127.0.0.1", 0, false},
        {"127.000.000.001", "", "127.0.0.1", P, true},
        {"10.0.0.1", "", "10.0.0.10", P, false},
        // Broadcast discovery: whoever answers is the controller.
        {"", "", "127.0.0.2", P, true},
        {"", "", "192.0.2.5", 40000, true},
        // A static address that is a broadcast address is discovery too.
        {"255.255.255.255", "", "192.0.2.5", 40000, true},
        {"192.168.1.255", "192.168.1.255", "192.168.1.20", 40000, true},
        {"192.168.1.255", "10.0.0.255", "192.168.1.20", P, false},
        // Not yet a dotted address: it cannot be compared.
        {"ctl.example", "", "127.0.0.2", P, true},
    };
    const TBytes Frame = ReplyBytes({0x42});
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.TargetIP) + " <- " + C.From + ":" + std::to_string(C.FromPort));
        Comm.TargetIP = C.TargetIP;
        Comm.Adapter->Broadcast = C.AdapterBroadcast;
        Comm.BeginWait();
        // A frame start alone must not be taken from a stranger either.
        Feed(Slice(Frame, 0, 4), C.From, C.FromPort);
        EXPECT_EQ(Comm.State, C.Heard ? rxCollecting : rxWaitStart);
        Feed(Slice(Frame, 4), C.From, C.FromPort);
        EXPECT_EQ(Comm.State, C.Heard ? rxEnded : rxWaitStart);
        EXPECT_EQ(Comm.SenderIP, C.Heard ? C.From : "");
        EXPECT_TRUE(Comm.RxText.empty());
    }
}

// ---------------------------------------------------------------------------
// The wait's time-out rule, with replies handed over at chosen fake times.

TEST(CommunicatorWaitTest, TheTimeOutIsTestedAfterEverySleep)
{
    struct TCase
    {
        const char* Name;
        uint32_t StartTick;
        std::optional<uint32_t> ReplyAt; // elapsed ms after which the reply arrives
        bool Result;
        uint32_t Elapsed;
    } Cases[] = {
        {"no reply", 1000, std::nullopt, false, 505},
        {"no reply across the wrap of the tick count", 0xFFFFFF00u, std::nullopt, false, 505},
        // A reply is taken in the pass that handles it; no further sleep follows.
        {"reply handled well before the deadline", 1000, 120, true, 120},
        {"reply handled at the deadline", 1000, 500, true, 500},
        // Arrives in the sleep that ends past the deadline: the time-out comes first.
        {"reply arriving after the deadline", 1000, 501, false, 505},
        {"reply across the wrap of the tick count", 0xFFFFFFF0u, 100, true, 100},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TCommunicator Comm;
        TDeliveringClock Clock(C.StartTick);
        const TBytes Frame = ReplyBytes({0x42});
        if (C.ReplyAt) {
            Clock.DueMs = *C.ReplyAt;
            Clock.Deliver = [&Comm, Frame] { Comm.DoUDPRead(Frame.data(), Frame.size(), "x", 1); };
        }
        EXPECT_EQ(Comm.WaitForReply(KelnetReplyTimeoutMs), C.Result);
        EXPECT_EQ(Clock.Now - C.StartTick, C.Elapsed);
        EXPECT_EQ(Comm.State, rxEnded);
        EXPECT_EQ(Comm.PayloadText.empty(), !C.Result);
        // A reply still queued after a time-out must reach this communicator,
        // which ignores it, not the next case's.
        ProcessMessages();
        EXPECT_EQ(Comm.State, rxEnded);
    }
}

// ---------------------------------------------------------------------------
// The transport over a real loopback socket.

TEST_F(CommunicatorTest, AControllerThatNeverAnswersGetsThreeTries500MsApart)
{
    EXPECT_FALSE(Comm.Ping());
    const auto R = Requests();
    ASSERT_EQ(R.size(), 3u);
    for (size_t I = 1; I < R.size(); ++I) {
        EXPECT_EQ(Peer.Received[I].Bytes, Peer.Received[0].Bytes);
        const uint32_t Apart = R[I].Tick - R[I - 1].Tick;
        EXPECT_GT(Apart, KelnetReplyTimeoutMs);
        EXPECT_LE(Apart, KelnetReplyTimeoutMs + 2 * KelnetWaitStepMs);
    }
    EXPECT_EQ(R[0].Command, cmdPing);
    EXPECT_TRUE(R[0].Data.empty());
}

TEST_F(CommunicatorTest, ARequestCarriesTheControllersAddressAndThePasswordChecksum)
{
    Comm.Nad = 0x01020304;
    Comm.PasswordSum = 0xBEEF;
    AnswerPayload({});
    EXPECT_TRUE(Comm.Ping());
    const auto R = Requests();
    ASSERT_EQ(R.size(), 1u);
    EXPECT_EQ(R[0].Dest, 0x01020304);
    EXPECT_EQ(R[0].PasswordSum, 0xBEEF);
}

TEST_F(CommunicatorTest, RepliesOverTheWire)
{
    const TBytes Frame = ReplyBytes({0x01, 0x02});
    struct TCase
    {
        const char* Name;
        std::vector<QByteArray> Datagrams;
        bool Result;
        size_t Requests;
        const char* SenderIP;
    } Cases[] = {
        {"one datagram", {ToQ(Frame)}, true, 1, "127.0.0.1"},
        {"split over two datagrams",
         {ToQ(Slice(Frame, 0, 5)), ToQ(Slice(Frame, 5))},
         true,
         1,
         "127.0.0.1"},
        {"noise, then the frame", {QByteArray("\x01\x02", 2), ToQ(Frame)}, true, 1, "127.0.0.1"},
        {"destination 2", {ReplyFrame({0x01, 0x02}, 2)}, false, 3, ""},
        {"flag 1", {ReplyFrame({0x01, 0x02}, 1, 1, 1)}, true, 1, ""},
        {"kind 0", {ReplyFrame({0x01, 0x02}, 1, 0)}, false, 3, ""},
        {"a datagram too long to be a reply", {ToQ(Padded(Frame, 3000))}, false, 3, ""},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Peer.Received.clear();
        AnswerEvery(C.Datagrams);
        EXPECT_EQ(Comm.Ping(), C.Result);
        EXPECT_EQ(Peer.Received.size(), C.Requests);
        EXPECT_EQ(Comm.SenderIP, C.SenderIP);
    }
}

TEST_F(CommunicatorTest, AReplyWithoutKeptPayloadFailsReadsButNotPing)
{
    AnswerEvery({ReplyFrame({0x01, 0x02}, 1, 1, 1)});
    uint8_t S1 = 0xEE;
    uint8_t S2 = 0xEE;
    EXPECT_FALSE(Comm.ReadStatus(S1, S2));
    EXPECT_EQ(S1, 0xEE);
    EXPECT_TRUE(Comm.PayloadText.empty());
    EXPECT_TRUE(Comm.Ping());
    EXPECT_TRUE(Comm.WriteMemory(0, 0, nullptr));
}

TEST_F(CommunicatorTest, ALateReplyToTheFirstTryEndsTheSecondWait)
{
    // Sent 600 ms after the first request: inside the second try's wait.
    Peer.OnDatagram = [](TScriptedUdpPeer& P, const auto& Got) {
        if (P.Received.size() == 1)
            P.Reply(Got, ReplyFrame({0x5A}), 600);
    };
    EXPECT_TRUE(Comm.Ping());
    EXPECT_EQ(Peer.Received.size(), 2u);
    EXPECT_EQ(Peer.PendingCount(), 0u);
    EXPECT_EQ(Comm.PayloadText, "5A");
}

TEST_F(CommunicatorTest, AnotherStationCannotAnswerForTheTarget)
{
    const QByteArray Forged = ReplyFrame({0x66});
    struct TCase
    {
        const char* Name;
        const char* StrangerAddress; // on a port of its own
        bool TargetAnswers;
        bool Result;
        size_t Requests;
    } Cases[] = {
        {"another host first, then the target", "127.0.0.2", true, true, 1},
        {"only another host", "127.0.0.2", false, false, 3},
        {"another port of the target's host first, then the target", "127.0.0.1", true, true, 1},
        {"only another port of the target's host", "127.0.0.1", false, false, 3},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TScriptedUdpPeer Stranger{QHostAddress(C.StrangerAddress)};
        ASSERT_TRUE(Stranger.IsBound()) << Stranger.ErrorString().toStdString();
        ASSERT_NE(Stranger.Port(), Peer.Port());
        Peer.Received.clear();
        const bool TargetAnswers = C.TargetAnswers;
        Peer.OnDatagram = [&Stranger, Forged, TargetAnswers](TScriptedUdpPeer& P, const auto& Got) {
            Stranger.Send(Forged, Got.From, Got.FromPort);
            if (TargetAnswers)
                P.Reply(Got, ReplyFrame({0x11}), 20);
        };
        EXPECT_EQ(Comm.Ping(), C.Result);
        EXPECT_EQ(Peer.Received.size(), C.Requests);
        EXPECT_EQ(Comm.PayloadText, C.Result ? "11" : "");
        EXPECT_EQ(Comm.SenderIP, C.Result ? "127.0.0.1" : "");
    }
}

TEST_F(CommunicatorTest, AReplyThatCameBeforeTheRequestIsNotItsAnswer)
{
    // Queued on the socket while nothing processed messages: a reply to an
    // exchange long given up.
    ASSERT_TRUE(Peer.Send(ReplyFrame({0x77}), QHostAddress(QHostAddress::LocalHost),
                          Comm.Server->LocalPort()));
    EXPECT_FALSE(Comm.Ping());
    EXPECT_EQ(Peer.Received.size(), 3u);
    EXPECT_TRUE(Comm.PayloadText.empty());
}

TEST_F(CommunicatorTest, ASlowControllerAnswersEveryExchangeWithItsOwnReply)
{
    // Every reply leaves DelayMs after its request, so each exchange is taken
    // by the reply to its first try during its second try's wait; the reply
    // to the second try follows while the next exchange waits.
    enum TPayload
    {
        EchoPage,     // the page asked for, the same for both tries
        SameBytes,    // the same bytes each time, as polling reads of a quiet room
        ChangingBytes // the page and a count, as reads of values that move between tries
    };
    struct TCase
    {
        const char* Name;
        uint32_t DelayMs;
        TPayload Payload;
    } Cases[] = {
        {"600 ms, pages", 600, EchoPage},
        {"900 ms, pages", 900, EchoPage},
        {"600 ms, the same bytes each time", 600, SameBytes},
        {"900 ms, the same bytes each time", 900, SameBytes},
        {"600 ms, bytes that change between tries", 600, ChangingBytes},
        {"900 ms, bytes that change between tries", 900, ChangingBytes},
        // Slower than two time-outs: the first try's reply comes in the
        // third try's wait, and two more follow.
        {"1200 ms, pages", 1200, EchoPage},
        {"1200 ms, bytes that change between tries", 1200, ChangingBytes},
    };
    constexpr uint16_t Pages = 4;
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TCommunicator Slow;
        ASSERT_TRUE(Slow.Open(LoopbackID));
        TScriptedUdpPeer Controller;
        ASSERT_TRUE(Controller.IsBound()) << Controller.ErrorString().toStdString();
        Slow.TargetIP = "127.0.0.1";
        Slow.Port = Controller.Port();
        const uint32_t Delay = C.DelayMs;
        const TPayload Kind = C.Payload;
        uint8_t Count = 0x80;
        Controller.OnDatagram = [Delay, Kind, &Count](TScriptedUdpPeer& P, const auto& Got) {
            const auto R = DecodeRequest(Got.Bytes);
            TBytes Payload = {0x5A, 0x5A};
            if (Kind != SameBytes && R && R->Data.size() >= 2)
                Payload = {R->Data[0], Kind == EchoPage ? R->Data[1] : Count++};
            P.Reply(Got, ReplyFrame(Payload), Delay);
        };
        const uint32_t Tries = C.DelayMs / KelnetReplyTimeoutMs + 1;
        for (uint16_t Page = 0; Page < Pages; ++Page) {
            SCOPED_TRACE(Page);
            TKelnetBuffer Buf{};
            ASSERT_TRUE(Slow.ReadCodePage(Page, 2, Buf));
            EXPECT_EQ(Buf[0], Kind == SameBytes ? 0x5A : Page);
            // The first try's reply is the one taken.
            const uint8_t Second[] = {0x00, 0x5A, static_cast<uint8_t>(0x80 + Tries * Page)};
            EXPECT_EQ(Buf[1], Second[Kind]);
        }
        // As many tries each as the delay needs: no exchange took a late
        // twin of the one before.
        EXPECT_EQ(Controller.Received.size(), Tries * Pages);
    }
}

TEST_F(CommunicatorTest, TheExchangeAfterARetriedOneLeavesOnceTheOwedReplyHasCome)
{
    // 700 ms late: the first try's reply ends the second try's wait, the
    // second try's reply follows 505 ms later, well inside the wait for it.
    Peer.OnDatagram = [](TScriptedUdpPeer& P, const auto& Got) {
        P.Reply(Got, ReplyFrame({0x5A}), 700);
    };
    ASSERT_TRUE(Comm.Ping());
    ASSERT_EQ(Peer.Received.size(), 2u);
    Peer.OnDatagram = [](TScriptedUdpPeer& P, const auto& Got) { P.Reply(Got, ReplyFrame({})); };
    const uint32_t OwedArrives = Peer.Received[1].Tick + 700;
    ASSERT_TRUE(Comm.Ping());
    ASSERT_EQ(Peer.Received.size(), 3u);
    EXPECT_GE(Peer.Received[2].Tick, OwedArrives);
    EXPECT_LE(Peer.Received[2].Tick, OwedArrives + 2 * KelnetWaitStepMs);
}

// A frame right behind an answer teaches "this controller sends every reply
// twice" only when it is a copy of that answer; anything else costs the next
// request nothing.
TEST_F(CommunicatorTest, OnlyACopyOfTheAnswerMakesTheNextRequestWait)
{
    TBytes Garbage = ReplyBytes({0x77});
    Garbage.back() ^= 0x5A;
    struct TBehindCase
    {
        const char* Name;
        QByteArray Behind;
        int Copies;
    } Cases[] = {
        {"a copy", ReplyFrame({0x11, 0x22}), 1},
        {"a reply of other bytes", ReplyFrame({0x11, 0x23}), 0},
        {"the start bytes alone", ToQ({0xAA, 0x55}), 0},
        {"a frame that fails its checksum", ToQ(Garbage), 0},
        {"a request of another station", ReplyFrame({0x11, 0x22}, 1, 0), 0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TCommunicator Link;
        ASSERT_NO_FATAL_FAILURE(AimAtPeer(Link));
        AnswerEvery({ReplyFrame({0x11, 0x22})});
        ASSERT_TRUE(Link.Ping());
        ASSERT_TRUE(
            Peer.Send(C.Behind, QHostAddress(QHostAddress::LocalHost), Link.Server->LocalPort()));
        PassTime(20);
        EXPECT_EQ(Link.OwedReplies().Copies(), C.Copies);
        // The next two requests: with copies believed, the one after waits
        // for a copy that no longer comes.
        Peer.Received.clear();
        ASSERT_TRUE(Link.Ping());
        ASSERT_TRUE(Link.Ping());
        ASSERT_EQ(Peer.Received.size(), 2u);
        const uint32_t Gap = Peer.Received[1].Tick - Peer.Received[0].Tick;
        if (C.Copies > 0)
            EXPECT_GE(Gap, KelnetLateReplyMarginMs);
        else
            EXPECT_LE(Gap, 2 * KelnetWaitStepMs);
    }
}

TEST_F(CommunicatorTest, ANewEndpointIsOwedNothing)
{
    // A retried exchange leaves a reply owed, a failed one replies overdue.
    Peer.OnDatagram = [](TScriptedUdpPeer& P, const auto& Got) {
        P.Reply(Got, ReplyFrame({}), 700);
    };
    ASSERT_TRUE(Comm.Ping());
    ASSERT_GT(Comm.OwedReplies().Owed(), 0);
    Peer.OnDatagram = nullptr;
    ASSERT_FALSE(Comm.Ping());
    ASSERT_TRUE(Comm.OwedReplies().Overdue(Clock.Now));
    ASSERT_TRUE(Comm.Open(LoopbackID));
    EXPECT_EQ(Comm.OwedReplies().Owed(), 0);
    EXPECT_FALSE(Comm.OwedReplies().Overdue(Clock.Now));
    EXPECT_GT(Comm.OwedReplies().LateMs(), 0u) << "what was learnt stays";
}

// The exchanges whose reply is read, each giving what it took: the status
// bytes, the page's first byte, the word's low byte.
using TStrayExchange = std::function<bool(TCommunicator&, TBytes&)>;

struct TStrayExchanges
{
    TTavixVarList Values;
    TStrayExchange Status = [](TCommunicator& L, TBytes& Took) {
        uint8_t S1 = 0;
        uint8_t S2 = 0;
        const bool Ok = L.ReadStatus(S1, S2);
        Took = {S1, S2};
        return Ok;
    };
    TStrayExchange Page = [](TCommunicator& L, TBytes& Took) {
        TKelnetBuffer Buf{};
        const bool Ok = L.ReadCodePage(0x200, 80, Buf);
        Took = {Buf[0]};
        return Ok;
    };
    TStrayExchange Read = [this](TCommunicator& L, TBytes& Took) {
        const bool Ok = L.ReadVariables(&Values);
        Took = {static_cast<uint8_t>(Values.Items(0)->GetRawValue())};
        return Ok;
    };
    TStrayExchanges()
    {
        Values.Add(std::make_unique<TTavixVar>("w", 0x40, 0, 1, 0, scopeGlobal, typeWord, "",
                                               TVariant(uint16_t(0))));
    }
};

// A reply shorter than its answer needs cannot be it: the wait goes on for
// the answer within its time-out.
TEST_F(CommunicatorTest, AReplyShorterThanTheAnswerDoesNotEndTheWait)
{
    TStrayExchanges X;
    struct TShortStrayCase
    {
        const char* Name;
        TStrayExchange Exchange;
        TBytes Stray;
        TBytes Answer;
        TBytes Took;
    } Cases[] = {
        {"a status with one byte", X.Status, {1}, {1, 3}, {1, 3}},
        {"a code page one byte short", X.Page, TBytes(79, 7), TBytes(80, 8), {8}},
        {"values one byte short", X.Read, {1}, {4, 5}, {4}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        for (const bool AnswerFollows : {true, false}) {
            SCOPED_TRACE(AnswerFollows ? "the answer follows" : "no answer");
            TCommunicator Link;
            ASSERT_NO_FATAL_FAILURE(AimAtPeer(Link));
            const QByteArray Stray = ReplyFrame(C.Stray);
            const QByteArray Answer = ReplyFrame(C.Answer);
            Peer.Received.clear();
            Peer.OnDatagram = [&](TScriptedUdpPeer& P, const auto& Got) {
                P.Reply(Got, Stray);
                if (AnswerFollows)
                    P.Reply(Got, Answer, 100);
            };
            const uint32_t Start = Clock.Now;
            TBytes Took;
            EXPECT_EQ(C.Exchange(Link, Took), AnswerFollows);
            EXPECT_EQ(Peer.Received.size(), AnswerFollows ? 1u : 3u);
            if (AnswerFollows) {
                EXPECT_EQ(Took, C.Took);
                EXPECT_LT(Clock.Now - Start, KelnetReplyTimeoutMs);
            }
        }
    }
}

// A controller may send more than the answer needs: such a reply is the
// answer. Only what the link has learnt tells a longer one from a stray:
// this controller has answered the command with the exact length before, and
// replies given up on may still come. If no answer follows, what was learnt
// was wrong, and the next try takes the longer reply.
TEST_F(CommunicatorTest, AReplyLongerThanTheAnswerIsTheAnswerUnlessTheLinkKnowsBetter)
{
    TStrayExchanges X;
    struct TLongStrayCase
    {
        const char* Name;
        TStrayExchange Exchange;
        TBytes Long;
        TBytes Answer;
        TBytes TookLong;
        TBytes TookAnswer;
    } Cases[] = {
        {"a status with three bytes", X.Status, {1, 2, 0}, {1, 3}, {1, 2}, {1, 3}},
        {"a code page one byte long", X.Page, TBytes(81, 7), TBytes(80, 8), {7}, {8}},
        {"a whole page for part of one", X.Page, TBytes(256, 7), TBytes(80, 8), {7}, {8}},
        {"values one byte long", X.Read, {1, 2, 3}, {4, 5}, {1}, {4}},
    };
    enum TLongStrayLink
    {
        lsFresh,        // has learnt nothing
        lsLearntLength, // has had the exact length, and a reply is overdue
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        for (const TLongStrayLink Kind : {lsFresh, lsLearntLength}) {
            for (const bool AnswerFollows : {true, false}) {
                SCOPED_TRACE(std::string(Kind == lsFresh ? "a fresh link" : "a link that knows") +
                             (AnswerFollows ? ", the answer follows" : ", no answer"));
                TCommunicator Link;
                ASSERT_NO_FATAL_FAILURE(AimAtPeer(Link));
                const QByteArray Long = ReplyFrame(C.Long);
                const QByteArray Answer = ReplyFrame(C.Answer);
                TBytes Took;
                if (Kind == lsLearntLength) {
                    AnswerEvery({Answer});
                    ASSERT_TRUE(C.Exchange(Link, Took));
                    // An exchange that got no reply: its replies may still come.
                    Peer.OnDatagram = nullptr;
                    ASSERT_FALSE(Link.Ping());
                    ASSERT_TRUE(Link.OwedReplies().Overdue(Clock.Now));
                }
                Peer.Received.clear();
                Peer.OnDatagram = [&](TScriptedUdpPeer& P, const auto& Got) {
                    P.Reply(Got, Long);
                    if (AnswerFollows)
                        P.Reply(Got, Answer, 100);
                };
                EXPECT_TRUE(C.Exchange(Link, Took));
                if (Kind == lsFresh) {
                    EXPECT_EQ(Took, C.TookLong);
                    EXPECT_EQ(Peer.Received.size(), 1u);
                } else if (AnswerFollows) {
                    EXPECT_EQ(Took, C.TookAnswer);
                    EXPECT_EQ(Peer.Received.size(), 1u);
                } else {
                    EXPECT_EQ(Took, C.TookLong) << "the second try takes it";
                    EXPECT_EQ(Peer.Received.size(), 2u);
                }
            }
        }
    }
}

// A try given up on shows a controller later than its wait, and maybe as
// late with the replies before that try: in the next try's wait, a reply of
// another length than this controller answers the command with is no answer,
// even when the count of replies given up on has already let them go (a late
// reply of another exchange taken for the one that exchange owed).
TEST_F(CommunicatorTest, InARetriedExchangeAReplyOfAnotherLengthIsNotTheAnswer)
{
    TStrayExchanges X;
    TCommunicator Link;
    ASSERT_NO_FATAL_FAILURE(AimAtPeer(Link));
    TBytes Took;
    AnswerEvery({ReplyFrame({1, 2})});
    ASSERT_TRUE(X.Status(Link, Took));
    // The status's first try goes unanswered; its second is answered by a
    // late read's values (the first two bytes a status of a stopped
    // program), then by the answer.
    Peer.Received.clear();
    Peer.OnDatagram = [](TScriptedUdpPeer& P, const auto& Got) {
        if (P.Received.size() < 2)
            return;
        TBytes Values(33, 0);
        Values[0] = 1;
        P.Reply(Got, ReplyFrame(Values));
        P.Reply(Got, ReplyFrame({1, 2}), 100);
    };
    ASSERT_FALSE(Link.OwedReplies().Overdue(Clock.Now));
    EXPECT_TRUE(X.Status(Link, Took));
    EXPECT_EQ(Took, (TBytes{1, 2}));
    EXPECT_EQ(Peer.Received.size(), 2u);
}

TEST_F(CommunicatorTest, RepliesThatAreNotReadEndTheWaitWhateverTheirLength)
{
    const TBytes Zero;
    const TBytes Long(300, 1);
    for (const TBytes& Payload : {Zero, Long}) {
        SCOPED_TRACE(Payload.size());
        AnswerPayload(Payload);
        Peer.Received.clear();
        EXPECT_TRUE(Comm.Ping());
        EXPECT_TRUE(Comm.WriteMemory(0, 0, nullptr));
        TTavixVarList Empty;
        EXPECT_TRUE(Comm.WriteVariables(&Empty));
        EXPECT_EQ(Peer.Received.size(), 3u);
    }
    // A reply with its flag set keeps no payload: it ends a status read,
    // which then fails at once.
    AnswerEvery({ReplyFrame({1, 2}, 1, 1, 1)});
    Peer.Received.clear();
    uint8_t S1 = 0;
    uint8_t S2 = 0;
    EXPECT_FALSE(Comm.ReadStatus(S1, S2));
    EXPECT_EQ(Peer.Received.size(), 1u);
}

TEST_F(CommunicatorTest, APlatformFailureEndsTheTriesAtOnce)
{
    struct TCase
    {
        const char* Name;
        std::function<void(TCommunicator&)> Break;
    } Cases[] = {
        {"a host that does not resolve", [](TCommunicator& C) { C.TargetIP = "nohost.invalid"; }},
        {"host and unreadable port as one text",
         [](TCommunicator& C) { C.SetStaticIP("127.0.0.1:x"); }},
        {"port 0", [](TCommunicator& C) { C.Port = 0; }},
        {"port above 65535", [](TCommunicator& C) { C.Port = 70000; }},
        {"closed endpoint", [](TCommunicator& C) { C.Close(); }},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TCommunicator Broken;
        ASSERT_NO_FATAL_FAILURE(AimAtPeer(Broken));
        C.Break(Broken);
        const uint32_t Before = Clock.Now;
        EXPECT_FALSE(Broken.Ping());
        // No try was waited for.
        EXPECT_EQ(Clock.Now, Before);
    }
    EXPECT_TRUE(Peer.Received.empty());
}

TEST_F(CommunicatorTest, OpenSelectsTheAdapterAndBindsToItsAddress)
{
    EXPECT_EQ(Comm.Adapter->IP, "127.0.0.1");
    EXPECT_EQ(Comm.Server->BindingIP(), "127.0.0.1");
    EXPECT_TRUE(Comm.Server->Active());
    AnswerPayload({});
    EXPECT_TRUE(Comm.Ping());

    EXPECT_FALSE(Comm.Open("no-such-adapter"));
    EXPECT_FALSE(Comm.Server->Active());
    EXPECT_FALSE(Comm.Ping());

    EXPECT_TRUE(Comm.Open(LoopbackID));
    Comm.Close();
    EXPECT_FALSE(Comm.Server->Active());
    Peer.Received.clear();
    EXPECT_FALSE(Comm.Ping());
    EXPECT_TRUE(Peer.Received.empty());
}

TEST(CommunicatorDestinationTest, TheDestinationOfATry)
{
    struct TCase
    {
        const char* TargetIP;
        const char* Broadcast;
        const char* Destination;
    } Cases[] = {
        {"", "127.255.255.255", "127.255.255.255"},
        {"", "192.168.1.255", "192.168.1.255"},
        {"", "", "255.255.255.255"},
        {"", "0.0.0.0", "255.255.255.255"},
        {"", "192.168.1", "255.255.255.255"},
        {"10.0.0.7", "127.255.255.255", "10.0.0.7"},
        {"ctl.example", "", "ctl.example"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.TargetIP) + " / " + C.Broadcast);
        TCommunicator Comm;
        Comm.TargetIP = C.TargetIP;
        Comm.Adapter->Broadcast = C.Broadcast;
        EXPECT_EQ(Comm.ChooseDestination(), C.Destination);
    }
}

TEST_F(CommunicatorTest, DiscoveryByBroadcastHearsWhoeverAnswersAndThenOnlyIt)
{
    // The controller at 127.0.0.2; a listener on the loopback broadcast address
    // with the controller's port hands it the broadcast request.
    TScriptedUdpPeer Controller(QHostAddress("127.0.0.2"));
    ASSERT_TRUE(Controller.IsBound()) << Controller.ErrorString().toStdString();
    TScriptedUdpPeer Listener(QHostAddress("127.255.255.255"), Controller.Port());
    ASSERT_TRUE(Listener.IsBound()) << Listener.ErrorString().toStdString();
    ASSERT_EQ(Comm.Adapter->Broadcast, "127.255.255.255");
    Listener.OnDatagram = [&Controller](TScriptedUdpPeer&, const auto& Got) {
        Controller.Send(ReplyFrame({}), Got.From, Got.FromPort);
    };
    Controller.OnDatagram = [](TScriptedUdpPeer& P, const auto& Got) {
        P.Reply(Got, ReplyFrame({0x01, 0x02}));
    };
    Comm.TargetIP = "";
    Comm.Port = Controller.Port();

    EXPECT_TRUE(Comm.Connect());
    EXPECT_EQ(Listener.Received.size(), 1u);
    EXPECT_EQ(Comm.TargetIP, "127.0.0.2");

    uint8_t S1 = 0;
    uint8_t S2 = 0;
    EXPECT_TRUE(Comm.ReadStatus(S1, S2));
    EXPECT_EQ(Listener.Received.size(), 1u);
    EXPECT_EQ(Controller.Received.size(), 1u);
}

// ---------------------------------------------------------------------------
// Commands.

TEST_F(CommunicatorTest, ConnectTakesTheSenderOfTheReply)
{
    Comm.TargetIP = "127.0.0.1";
    EXPECT_FALSE(Comm.Connect());
    EXPECT_EQ(Comm.TargetIP, "127.0.0.1");

    AnswerPayload({});
    EXPECT_TRUE(Comm.Connect());
    EXPECT_EQ(Comm.TargetIP, "127.0.0.1");

    // A reply whose payload is not kept leaves no sender; the target stays.
    AnswerEvery({ReplyFrame({}, 1, 1, 1)});
    EXPECT_TRUE(Comm.Connect());
    EXPECT_EQ(Comm.TargetIP, "127.0.0.1");
    // A reply to another station is none: the panel keeps its static address.
    AnswerEvery({ReplyFrame({}, 2)});
    EXPECT_FALSE(Comm.Connect());
    EXPECT_EQ(Comm.TargetIP, "127.0.0.1");
    EXPECT_NE(Comm.LastError().find("no reply from 127.0.0.1:"), std::string::npos)
        << Comm.LastError();
}

TEST_F(CommunicatorTest, StatusBytesAndTheirRanges)
{
    struct TCase
    {
        TBytes Payload;
        bool Read;
        uint8_t Status1; // 0xEE: left as it was
        uint8_t Status2;
        bool Running;
    } Cases[] = {
        {{1, 2}, true, 1, 2, true},
        {{1, 3}, true, 1, 3, false},
        {{0, 2}, true, 0, 2, false},
        {{1, 4}, true, 1, 4, false},
        {{2, 2}, false, 0xEE, 2, false},
        {{1, 5}, false, 1, 0xEE, false},
        // Bytes behind the two are not read.
        {{1, 2, 9}, true, 1, 2, true},
        {{1, 3, 0, 0}, true, 1, 3, false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(Hex(C.Payload));
        AnswerPayload(C.Payload);
        uint8_t S1 = 0xEE;
        uint8_t S2 = 0xEE;
        EXPECT_EQ(Comm.ReadStatus(S1, S2), C.Read);
        EXPECT_EQ(S1, C.Status1);
        EXPECT_EQ(S2, C.Status2);
        EXPECT_EQ(Comm.IsRunning(), C.Running);
    }
}

TEST_F(CommunicatorTest, IsRunningAsksUpToFiveTimes)
{
    struct TCase
    {
        const char* Name;
        std::vector<TBytes> Replies; // one per request; none beyond
        bool Running;
        size_t Requests;
    } Cases[] = {
        {"running at once", {{1, 2}}, true, 1},
        {"stopped at once", {{1, 3}}, false, 1},
        {"two bad reads first", {{2, 2}, {1}, {1, 2}}, true, 3},
        {"five bad reads", {{2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {1, 2}}, false, 5},
        {"no reply at all", {}, false, 15},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Peer.Received.clear();
        AnswerInTurn(C.Replies);
        EXPECT_EQ(Comm.IsRunning(), C.Running);
        EXPECT_EQ(Peer.Received.size(), C.Requests);
        for (const auto& R : Requests())
            EXPECT_EQ(R.Command, cmdReadStatus);
    }
}

TEST_F(CommunicatorTest, WriteMemoryRequests)
{
    AnswerPayload({});
    const TBytes Three = {0xA1, 0xB2, 0xC3};
    EXPECT_TRUE(Comm.WriteMemory(0, 0, nullptr));
    EXPECT_TRUE(Comm.WriteMemory(0x1234, 3, Three.data()));
    const TBytes Largest(1017, 0x5C);
    EXPECT_TRUE(Comm.WriteMemory(0x0102, 1017, Largest.data()));
    // One byte more than a request frame carries: nothing is sent.
    const TBytes TooMany(1018, 0x5C);
    EXPECT_FALSE(Comm.WriteMemory(0x0102, 1018, TooMany.data()));

    const auto R = Requests();
    ASSERT_EQ(R.size(), 3u);
    EXPECT_EQ(R[0].Command, cmdWriteMemory);
    EXPECT_EQ(R[0].Data, TBytes({0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(R[1].Data, TBytes({0x34, 0x12, 0x03, 0x00, 0xA1, 0xB2, 0xC3}));
    EXPECT_EQ(R[2].Data.size(), 1021u);
    EXPECT_EQ(Slice(R[2].Data, 0, 4), TBytes({0x02, 0x01, 0xF9, 0x03}));
}

// ---------------------------------------------------------------------------
// Code memory, served from an image by the scripted peer.

constexpr uint32_t ImageSize = 0x21000;

class CodeMemoryTest : public CommunicatorTest
{
protected:
    void SetUp() override
    {
        CommunicatorTest::SetUp();
        Image.resize(ImageSize);
        for (size_t I = 0; I < Image.size(); ++I)
            Image[I] = static_cast<uint8_t>(I * 7 + (I >> 8));
        Peer.OnDatagram = [this](TScriptedUdpPeer& P, const auto& Got) {
            const auto R = DecodeRequest(Got.Bytes);
            if (R && R->Command == cmdPing)
                Answer(P, Got, {});
            if (R && R->Command == cmdReadStatus)
                Answer(P, Got, {1, 2});
            if (!R || R->Command != cmdReadCodePage || R->Data.size() != 4)
                return;
            const uint32_t Page = R->Data[0] | (R->Data[1] << 8);
            const uint32_t Count = R->Data[2] | (R->Data[3] << 8);
            if (Page == SilentPage)
                return;
            TBytes Payload;
            for (uint32_t I = 0; I < Count; ++I) {
                const uint32_t A = Page * 256 + I;
                Payload.push_back(A < Image.size() ? Image[A] : 0);
            }
            Payload.resize(Payload.size() + PagePad, 0);
            Answer(P, Got, Payload);
        };
    }

    // The Nth reply leaves Delays[N mod size] late, and with Twice a copy
    // of it CopyAfterMs later.
    void Answer(TScriptedUdpPeer& P, const TScriptedUdpPeer::TDatagram& Got, const TBytes& Payload)
    {
        const uint32_t Delay = Delays[Replied++ % Delays.size()];
        P.Reply(Got, ReplyFrame(Payload), Delay);
        if (Twice)
            P.Reply(Got, ReplyFrame(Payload), Delay + CopyAfterMs);
    }

    void PutHeader(uint32_t ProgramId, uint32_t DirAddress, uint16_t DirCount,
                   uint16_t Magic = CodeHeaderMagic, uint16_t Reserved = 0)
    {
        TCodeHeader H;
        H.Reserved = Reserved;
        H.Magic = Magic;
        H.ProgramId = ProgramId;
        H.DirAddress = DirAddress;
        H.DirCount = DirCount;
        H.ToBytes(Image.data() + CodeHeaderAddress);
    }

    struct TEntry
    {
        std::string NameBytes;
        uint16_t NameLength;
        uint32_t Address;
        int32_t Size;
    };
    void PutDirectory(uint32_t DirAddress, const std::vector<TEntry>& Entries)
    {
        for (size_t I = 0; I < Entries.size(); ++I) {
            TCodeDirEntry E;
            std::copy(Entries[I].NameBytes.begin(), Entries[I].NameBytes.end(), E.Name);
            E.NameLength = Entries[I].NameLength;
            E.Address = Entries[I].Address;
            E.Size = Entries[I].Size;
            E.ToBytes(Image.data() + DirAddress + I * CodeDirEntrySize);
        }
    }

    std::string ImageBytes(uint32_t Address, uint32_t Size) const
    {
        return std::string(Image.begin() + Address, Image.begin() + Address + Size);
    }

    std::vector<std::pair<uint32_t, uint32_t>> PageRequests() const
    {
        std::vector<std::pair<uint32_t, uint32_t>> Result;
        for (const auto& R : Requests())
            Result.emplace_back(R.Data[0] | (R.Data[1] << 8), R.Data[2] | (R.Data[3] << 8));
        return Result;
    }

    TBytes Image;
    uint32_t SilentPage = 0xFFFFFFFF;
    std::vector<uint32_t> Delays{0};
    bool Twice = false;
    uint32_t CopyAfterMs = 0;
    // Zero bytes behind every page, as a controller that sends more than asked.
    size_t PagePad = 0;
    size_t Replied = 0;
};

TEST_F(CodeMemoryTest, ReadCodeMemoryAsksPagesFromTheirStart)
{
    using TPages = std::vector<std::pair<uint32_t, uint32_t>>;
    struct TCase
    {
        int32_t Address;
        int32_t Size;
        TPages Pages;
    } Cases[] = {
        {0x20000, 80, {{0x200, 80}}},
        {0x20050, 138, {{0x200, 218}}},
        {0x200F0, 300, {{0x200, 256}, {0x201, 256}, {0x202, 28}}},
        {0x20000, 256, {{0x200, 256}}},
        {0x20000, 0, {}},
        {0x200FF, 2, {{0x200, 256}, {0x201, 1}}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Address) + " + " + std::to_string(C.Size));
        Peer.Received.clear();
        TMemoryStream Stream("old contents");
        ASSERT_TRUE(Comm.ReadCodeMemory(C.Address, C.Size, &Stream));
        EXPECT_EQ(PageRequests(), C.Pages);
        EXPECT_EQ(Stream.Bytes(), ImageBytes(static_cast<uint32_t>(C.Address), C.Size));
        EXPECT_EQ(Stream.Position(), 0);
    }
}

// Every second reply 1150 ms late: each retried exchange's first reply comes
// after the second, and after the tries' spacing. Once such a reply has been
// seen, the wait for owed replies covers it, and every page gets its own.
TEST_F(CodeMemoryTest, PagesLongerThanAskedGiveTheirFirstBytes)
{
    for (const size_t Pad : {size_t{1}, size_t{4}, size_t{300}}) {
        SCOPED_TRACE(Pad);
        PagePad = Pad;
        Peer.Received.clear();
        TMemoryStream Stream;
        ASSERT_TRUE(Comm.ReadCodeMemory(0x200F0, 300, &Stream));
        EXPECT_EQ(Stream.Bytes(), ImageBytes(0x200F0, 300));
        EXPECT_EQ(Peer.Received.size(), 3u) << "one request a page";
    }
}

// Padded and late on every second reply: the learnt lengths and the late
// twins together still give each page its own.
TEST_F(CodeMemoryTest, APaddingControllerLateOnEverySecondReplyGivesEachPageItsOwn)
{
    PagePad = 4;
    Delays = {1150, 0};
    TMemoryStream Stream;
    ASSERT_TRUE(Comm.ReadCodeMemory(0x20000, 1024, &Stream));
    EXPECT_EQ(Stream.Bytes(), ImageBytes(0x20000, 1024));
    ASSERT_TRUE(Comm.ReadCodeMemory(0x20050, 700, &Stream));
    EXPECT_EQ(Stream.Bytes(), ImageBytes(0x20050, 700));
}

TEST_F(CodeMemoryTest, AControllerLateOnEverySecondReplyGivesEachPageItsOwn)
{
    struct TCase
    {
        const char* Name;
        // Leaves the first late reply to come after its wait.
        std::function<void(TCommunicator&)> Before;
    } Cases[] = {
        {"seen in the next request's wait, of another length",
         [](TCommunicator& L) {
             uint8_t S1 = 0;
             uint8_t S2 = 0;
             EXPECT_TRUE(L.ReadStatus(S1, S2));
         }},
        {"seen while no request waits",
         [this](TCommunicator& L) {
             TKelnetBuffer Buf{};
             EXPECT_TRUE(L.ReadCodePage(0x203, 256, Buf));
             PassTime(1000);
         }},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TCommunicator Link;
        ASSERT_NO_FATAL_FAILURE(AimAtPeer(Link));
        Delays = {1150, 0};
        Replied = 0;
        C.Before(Link);
        TMemoryStream Stream;
        ASSERT_TRUE(Link.ReadCodeMemory(0x20000, 768, &Stream));
        EXPECT_EQ(Stream.Bytes(), ImageBytes(0x20000, 768));
        EXPECT_GT(Link.OwedReplies().LateMs(), 600u);
        PassTime(2000);
    }
}

// Every reply twice: the copy of one page must not answer the next request.
// The first reply's copy shows the link that this controller sends two.
TEST_F(CodeMemoryTest, AControllerThatAnswersTwiceGivesEachPageItsOwn)
{
    struct TCase
    {
        const char* Name;
        uint32_t DelayMs;
        uint32_t CopyAfterMs;
    } Cases[] = {
        // Already waiting when the next request leaves.
        {"back to back", 0, 0},
        // Still on its way when the next request leaves.
        {"100 ms late, the copy 10 ms behind", 100, 10},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TCommunicator Link;
        ASSERT_NO_FATAL_FAILURE(AimAtPeer(Link));
        Delays = {C.DelayMs};
        Twice = true;
        CopyAfterMs = C.CopyAfterMs;
        ASSERT_TRUE(Link.Ping());
        TMemoryStream Stream;
        ASSERT_TRUE(Link.ReadCodeMemory(0x20000, 1024, &Stream));
        EXPECT_EQ(Stream.Bytes(), ImageBytes(0x20000, 1024));
        EXPECT_EQ(Link.OwedReplies().Copies(), 1);
        PassTime(200);
    }
}

TEST_F(CodeMemoryTest, ReadCodeMemoryStopsAtTheFirstPageThatFails)
{
    SilentPage = 0x201;
    TMemoryStream Stream;
    EXPECT_FALSE(Comm.ReadCodeMemory(0x200F0, 300, &Stream));
    // The first page's last 16 bytes stay; page 0x202 is never asked.
    EXPECT_EQ(Stream.Bytes(), ImageBytes(0x200F0, 16));
    for (const auto& [Page, Count] : PageRequests())
        EXPECT_NE(Page, 0x202u);

    // A short page is a failed page too.
    Peer.OnDatagram = [](TScriptedUdpPeer& P, const auto& Got) {
        P.Reply(Got, ReplyFrame(TBytes(79, 0)));
    };
    EXPECT_FALSE(Comm.ReadCodeMemory(0x20000, 80, &Stream));
    EXPECT_EQ(Stream.Size(), 0);
}

TEST_F(CodeMemoryTest, ReadCodeMemoryRefusesWhatItCannotRead)
{
    TMemoryStream Stream("old");
    EXPECT_FALSE(Comm.ReadCodeMemory(0x20000, 80, nullptr));
    EXPECT_FALSE(Comm.ReadCodeMemory(-16, 80, &Stream));
    EXPECT_FALSE(Comm.ReadCodeMemory(0x20000, -1, &Stream));
    EXPECT_EQ(Stream.Size(), 0);
    EXPECT_TRUE(Peer.Received.empty());
}

TEST_F(CodeMemoryTest, HeaderAndProgramChecks)
{
    struct TCase
    {
        const char* Name;
        uint16_t Reserved;
        uint16_t Magic;
        bool HasProgram;
    } Cases[] = {
        {"a program", 0, CodeHeaderMagic, true},
        {"no magic", 0, 0x1234, false},
        {"reserved not 0", 1, CodeHeaderMagic, false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Peer.Received.clear();
        PutHeader(42, 0x20100, 1, C.Magic, C.Reserved);
        std::unique_ptr<TCodeHeader> Header;
        ASSERT_TRUE(Comm.ReadCodeHeader(Header));
        ASSERT_NE(Header, nullptr);
        EXPECT_EQ(Header->ProgramId, 42u);
        EXPECT_EQ(Header->DirAddress, 0x20100u);
        EXPECT_EQ(PageRequests(), (std::vector<std::pair<uint32_t, uint32_t>>{{0x200, 80}}));
        // A header that was read but is wrong is not asked again.
        Peer.Received.clear();
        EXPECT_EQ(Comm.HasProgram(), C.HasProgram);
        EXPECT_EQ(Peer.Received.size(), 1u);
    }
    // Without replies the header is asked five times, each with three tries.
    Peer.Received.clear();
    SilentPage = 0x200;
    EXPECT_FALSE(Comm.HasProgram());
    EXPECT_EQ(Peer.Received.size(), 15u);
    std::unique_ptr<TCodeHeader> Header = std::make_unique<TCodeHeader>();
    EXPECT_FALSE(Comm.ReadCodeHeader(Header));
    EXPECT_EQ(Header, nullptr);
}

TEST_F(CodeMemoryTest, TheAllocationArchiveIsTheFirstUsableExactName)
{
    // The archives' data lie in the image; each row's directory sits across a
    // page boundary, as nothing keeps it within one page.
    constexpr uint32_t Dir = 0x200F0;
    constexpr uint32_t Real = 0x20400;
    constexpr uint32_t Trailing = 0x20800;
    const std::string Name(AllocationFileName);
    struct TCase
    {
        const char* Name;
        std::vector<TEntry> Entries;
        std::optional<uint32_t> Archive; // its address; size from the entry
        int32_t Size;
    } Cases[] = {
        {"case, size 0 and a name length of 33 are all skipped",
         {{"ALC.ZIP", 7, 0x20C00, 40},
          {Name, 7, 0x20C00, 0},
          {Name + std::string(25, 'x'), 33, 0x20C00, 40},
          {Name, 0, 0x20C00, 40},
          {Name, 7, 0x20C00, -5},
          {Name, 7, Real, 300}},
         Real,
         300},
        {"bytes behind the first seven do not count",
         {{Name + "XYZ", 7, Trailing, 99}, {Name, 7, Real, 300}},
         Trailing,
         99},
        {"no usable alc.zip", {{"ALC.ZIP", 7, Real, 10}, {Name, 7, Real, 0}}, std::nullopt, 0},
        {"a longer name", {{Name + "x", 8, Real, 10}}, std::nullopt, 0},
    };
    uint32_t Id = 100;
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        ++Id;
        PutHeader(Id, Dir, static_cast<uint16_t>(C.Entries.size()));
        PutDirectory(Dir, C.Entries);
        auto Stream = std::make_unique<TMemoryStream>("from the last call");
        EXPECT_EQ(Comm.ReadAllocation(Stream), C.Archive.has_value());
        // Saved also when no archive was found.
        EXPECT_EQ(Comm.ProgramId, Id);
        if (C.Archive) {
            ASSERT_NE(Stream, nullptr);
            EXPECT_EQ(Stream->Bytes(), ImageBytes(*C.Archive, static_cast<uint32_t>(C.Size)));
            EXPECT_EQ(Stream->Position(), 0);
        } else {
            EXPECT_EQ(Stream, nullptr);
        }
    }
}

TEST_F(CodeMemoryTest, ReadAllocationNeedsAProgramWithADirectory)
{
    struct TCase
    {
        const char* Name;
        uint16_t Magic;
        uint16_t DirCount;
        uint32_t DirAddress;
    } Cases[] = {
        {"no magic", 0x1234, 1, 0x20100},
        {"no directory entries", CodeHeaderMagic, 0, 0x20100},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Comm.ProgramId = 7;
        PutHeader(99, C.DirAddress, C.DirCount, C.Magic);
        Peer.Received.clear();
        std::unique_ptr<TMemoryStream> Stream;
        EXPECT_FALSE(Comm.ReadAllocation(Stream));
        EXPECT_EQ(Stream, nullptr);
        EXPECT_EQ(Comm.ProgramId, 7u);
        // Only the header was read.
        EXPECT_EQ(Peer.Received.size(), 1u);
    }
}

TEST_F(CodeMemoryTest, ADirectoryAtAnAddressBeyondTheSignedRangeIsNotRead)
{
    PutHeader(5, 0x80000000u, 2);
    std::unique_ptr<TMemoryStream> Stream;
    EXPECT_FALSE(Comm.ReadAllocation(Stream));
    EXPECT_EQ(Comm.ProgramId, 5u);
    EXPECT_EQ(Peer.Received.size(), 1u);
}

TEST_F(CodeMemoryTest, AnArchiveThatCannotBeReadLeavesWhatWasRead)
{
    PutHeader(5, 0x20100, 1);
    PutDirectory(0x20100, {{AllocationFileName, 7, 0x20480, 300}});
    SilentPage = 0x205;
    std::unique_ptr<TMemoryStream> Stream;
    EXPECT_FALSE(Comm.ReadAllocation(Stream));
    ASSERT_NE(Stream, nullptr);
    EXPECT_EQ(Stream->Bytes(), ImageBytes(0x20480, 128));
}

TEST_F(CodeMemoryTest, IsProgramUnchangedComparesWithTheDownloadedProgram)
{
    PutHeader(0xCAFE0001, 0x20100, 1);
    PutDirectory(0x20100, {{AllocationFileName, 7, 0x20400, 64}});
    std::unique_ptr<TMemoryStream> Stream;
    ASSERT_TRUE(Comm.ReadAllocation(Stream));
    EXPECT_TRUE(Comm.IsProgramUnchanged());
    PutHeader(0xCAFE0002, 0x20100, 1);
    EXPECT_TRUE(Comm.HasProgram());
    EXPECT_FALSE(Comm.IsProgramUnchanged());
    PutHeader(0xCAFE0001, 0x20100, 1, 0x1234);
    EXPECT_FALSE(Comm.IsProgramUnchanged());
    PutHeader(0xCAFE0001, 0x20100, 1);
    EXPECT_TRUE(Comm.IsProgramUnchanged());
}

TEST(CommunicatorStaticIPTest, HostAndPortFromTheSetting)
{
    struct TCase
    {
        const char* Text;
        const char* TargetIP;
        int32_t Port;
    } Cases[] = {
        {"127.0.0.9", "127.0.0.9", 8442},
        {"127.0.0.9:9000", "127.0.0.9", 9000},
        {"127.0.0.9:x", "127.0.0.9:x", 8442},
        {"127.0.0.9:", "127.0.0.9:", 8442},
        {"", "", 8442},
        {"nohost.invalid", "", 8442},
        {"nohost.invalid:9000", "", 9000},
        {"127.0.0.9:-5", "127.0.0.9", 8442},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        TCommunicator Comm;
        Comm.TargetIP = "10.9.9.9";
        Comm.Port = 1;
        Comm.SetStaticIP(C.Text);
        EXPECT_EQ(Comm.StaticIP, C.Text);
        EXPECT_EQ(Comm.TargetIP, C.TargetIP);
        EXPECT_EQ(Comm.Port, C.Port);
    }
}

// ---------------------------------------------------------------------------
// Grouped value exchange.

std::unique_ptr<TTavixVar> MakeVar(uint8_t Type, int32_t Address, const TVariant& Value)
{
    return std::make_unique<TTavixVar>("v", Address, 0, 1, 0, scopeGlobal, Type, "", Value);
}

class ValueExchangeTest : public CommunicatorTest
{
protected:
    // The list (real R, bit B, int I, word W, long L, timer T, bit B2 at B's
    // address): bytes B B2, words I W, double words R L.
    void FillMixed()
    {
        R = Add(typeReal, 0x10, TVariant(21.5));
        B = Add(typeBit, 0x12345, TVariant(uint8_t(1)));
        I = Add(typeInt, 0x30, TVariant(int16_t(-2)));
        W = Add(typeWord, 0x40, TVariant(uint16_t(65534)));
        L = Add(typeLong, 0x50, TVariant(int32_t(-1)));
        T = Add(typeTimer, 0x60, TVariant(uint8_t(9)));
        B2 = Add(typeBit, 0x12345, TVariant(int32_t(256)));
        for (int N = 0; N < List.Count(); ++N)
            List.Items(N)->Changed = true;
    }
    TTavixVar* Add(uint8_t Type, int32_t Address, const TVariant& Value)
    {
        return List.Items(List.Add(MakeVar(Type, Address, Value)));
    }
    bool AllChanged(bool Value) const
    {
        for (int N = 0; N < List.Count(); ++N)
            if (List.Items(N)->Changed != Value)
                return false;
        return true;
    }

    TTavixVarList List;
    TTavixVar* R = nullptr;
    TTavixVar* B = nullptr;
    TTavixVar* I = nullptr;
    TTavixVar* W = nullptr;
    TTavixVar* L = nullptr;
    TTavixVar* T = nullptr;
    TTavixVar* B2 = nullptr;
};

// Counts 2, 2, 2; the addresses B B2 I W R L; 0x12345 goes out as 45 23.
const TBytes MixedAddressData = {0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x45, 0x23, 0x45,
                                 0x23, 0x30, 0x00, 0x40, 0x00, 0x10, 0x00, 0x50, 0x00};

TEST_F(ValueExchangeTest, ReadGroupsByWidthAndSpreadsTheReplyBack)
{
    FillMixed();
    AnswerPayload(
        {0x7F, 0x80, 0xFE, 0xFF, 0xFE, 0xFF, 0x00, 0x00, 0xAC, 0x41, 0x78, 0x56, 0x34, 0x12});
    ASSERT_TRUE(Comm.ReadVariables(&List));
    const auto Req = Requests();
    ASSERT_EQ(Req.size(), 1u);
    EXPECT_EQ(Req[0].Command, cmdReadValues);
    EXPECT_EQ(Req[0].Data, MixedAddressData);

    struct TCheck
    {
        const char* Name;
        TTavixVar* Var;
        TVarType Type;
        double Value;
    } Checks[] = {
        {"bit", B, TVarType::UInt8, 0x7F},
        {"second bit", B2, TVarType::UInt8, 0x80},
        {"int", I, TVarType::Int16, -2},
        {"word", W, TVarType::UInt16, 65534},
        {"real", R, TVarType::Double, 21.5},
        {"long", L, TVarType::Int32, 0x12345678},
        {"timer, not read", T, TVarType::UInt8, 9},
    };
    for (const auto& C : Checks) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(C.Var->Value.Type(), C.Type);
        EXPECT_EQ(C.Var->Value.ToDouble(), C.Value);
    }
    // A read leaves the marks of pending writes alone.
    EXPECT_TRUE(AllChanged(true));
}

TEST_F(ValueExchangeTest, AShortReadReplyChangesNothing)
{
    FillMixed();
    AnswerPayload(TBytes(13, 0x01)); // one byte short of 2 + 4 + 8
    EXPECT_FALSE(Comm.ReadVariables(&List));
    EXPECT_EQ(B->Value.ToDouble(), 1);
    EXPECT_EQ(R->Value.ToDouble(), 21.5);
    EXPECT_EQ(L->Value.ToDouble(), -1);
    EXPECT_TRUE(AllChanged(true));
}

TEST_F(ValueExchangeTest, WriteSendsTheValuesInTheirWireFormAndClearsEveryMark)
{
    FillMixed();
    AnswerPayload({});
    EXPECT_TRUE(Comm.WriteVariables(&List));
    const auto Req = Requests();
    ASSERT_EQ(Req.size(), 1u);
    EXPECT_EQ(Req[0].Command, cmdWriteValues);
    // Bit 1, bit 256 as 00; int -2 and word 65534 both FE FF; 21.5 as
    // 00 00 AC 41; long -1.
    const TBytes Values = {0x01, 0x00, 0xFE, 0xFF, 0xFE, 0xFF, 0x00,
                           0x00, 0xAC, 0x41, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(Req[0].Data, Cat(MixedAddressData, Values));
    EXPECT_TRUE(AllChanged(false));
}

TEST_F(ValueExchangeTest, ListsWithoutExchangeableVariables)
{
    const TBytes SixZeros(6, 0);
    for (const bool WithOthers : {false, true}) {
        SCOPED_TRACE(WithOthers ? "timer, counter and void" : "empty");
        List.Clear();
        if (WithOthers) {
            Add(typeTimer, 1, TVariant())->Changed = true;
            Add(typeCounter, 2, TVariant())->Changed = true;
            Add(typeVoid, 3, TVariant())->Changed = true;
        }
        Peer.Received.clear();
        AnswerPayload({});
        EXPECT_TRUE(Comm.ReadVariables(&List));
        EXPECT_TRUE(Comm.WriteVariables(&List));
        EXPECT_TRUE(AllChanged(false));
        // Whatever the reply holds: nothing of it is needed.
        for (const TBytes& Payload : {TBytes{0}, TBytes{1, 2, 3}}) {
            AnswerPayload(Payload);
            EXPECT_TRUE(Comm.ReadVariables(&List)) << Hex(Payload);
        }
        const auto Req = Requests();
        ASSERT_EQ(Req.size(), 4u);
        EXPECT_EQ(Req[0].Command, cmdReadValues);
        EXPECT_EQ(Req[0].Data, SixZeros);
        EXPECT_EQ(Req[1].Command, cmdWriteValues);
        EXPECT_EQ(Req[1].Data, SixZeros);
    }
}

TEST_F(ValueExchangeTest, WhatIsRefusedSendsNothing)
{
    // 51 words and 50 longs.
    AnswerPayload(TBytes(2 * 51 + 4 * 50, 0));
    EXPECT_FALSE(Comm.ReadVariables(nullptr));
    EXPECT_FALSE(Comm.WriteVariables(nullptr));

    // 101 exchangeable variables fill the tables; the timer does not count.
    for (int N = 0; N < 101; ++N)
        Add(N % 2 ? typeLong : typeWord, N, TVariant(uint8_t(0)));
    Add(typeTimer, 0, TVariant());
    EXPECT_TRUE(Comm.ReadVariables(&List));
    EXPECT_TRUE(Comm.WriteVariables(&List));
    ASSERT_EQ(Peer.Received.size(), 2u);
    EXPECT_EQ(Slice(Requests()[0].Data, 0, 6), TBytes({0, 0, 51, 0, 50, 0}));

    // One more is refused; the write still clears every mark.
    Add(typeBit, 0, TVariant())->Changed = true;
    EXPECT_FALSE(Comm.ReadVariables(&List));
    EXPECT_FALSE(Comm.WriteVariables(&List));
    EXPECT_TRUE(AllChanged(false));

    // A value that has no 32-bit wire form fails the write before sending.
    List.Clear();
    Add(typeBit, 0, TVariant(uint32_t(4000000000u)))->Changed = true;
    EXPECT_FALSE(Comm.WriteVariables(&List));
    EXPECT_TRUE(AllChanged(false));

    EXPECT_EQ(Peer.Received.size(), 2u);
}

TEST_F(ValueExchangeTest, AFailedWriteClearsTheMarksAllTheSame)
{
    FillMixed();
    EXPECT_FALSE(Comm.WriteVariables(&List));
    EXPECT_EQ(Peer.Received.size(), 3u);
    EXPECT_TRUE(AllChanged(false));
}

} // namespace
