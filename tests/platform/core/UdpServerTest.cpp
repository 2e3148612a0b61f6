#include "platform/core/UdpServer.h"
#include "ScriptedUdpPeer.h"
#include "platform/core/Clock.h"
#include "platform/core/SysUtils.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One datagram as the handler saw it, with its bytes copied out of the buffer passed to the
// handler.
struct TGot
{
    std::vector<uint8_t> Bytes;
    std::string Sender;
    uint16_t SenderPort = 0;
};

// Pumps messages until Done holds or five seconds of real time have passed.
template <typename TDone> bool PumpUntil(TDone Done)
{
    QElapsedTimer Timer;
    Timer.start();
    while (!Done()) {
        // The check comes after Done, so a condition that already holds returns true without
        // pumping at all.
        if (Timer.elapsed() > 5000)
            return false;
        ProcessMessages();
        // Blocks for up to 10 ms for input, so the loop sleeps between checks instead of spinning.
        WaitForInput(10);
    }
    return true;
}

class UdpServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion in SetUp ends the test before the server exists in an active state.
        ASSERT_TRUE(Peer.IsBound()) << Peer.ErrorString().toStdString();
        // Set before SetActive, so no datagram that arrives after activation finds the server
        // without a handler.
        Server.OnUDPRead = [this](const uint8_t* Data, size_t Size, const std::string& Sender,
                                  uint16_t Port) {
            Got.push_back({std::vector<uint8_t>(Data, Data + Size), Sender, Port});
        };
        Server.SetBindingIP("127.0.0.1");
        ASSERT_NO_THROW(Server.SetActive(true));
    }

    void SendToServer(const QByteArray& Bytes)
    {
        // LocalPort is the port the system gave the active socket; it reads 0 once the server is
        // inactive.
        ASSERT_TRUE(Peer.Send(Bytes, QHostAddress(QHostAddress::LocalHost), Server.LocalPort()))
            << Peer.ErrorString().toStdString();
    }

    TScriptedUdpPeer Peer;
    TUDPServer Server;
    std::vector<TGot> Got;
};

TEST_F(UdpServerTest, ActivationBindsALoopbackPortAndDeactivationClosesIt)
{
    EXPECT_TRUE(Server.Active());
    EXPECT_NE(Server.LocalPort(), 0);
    Server.SetActive(false);
    EXPECT_FALSE(Server.Active());
    EXPECT_EQ(Server.LocalPort(), 0);
    // With no socket, sending raises even for a null buffer of length zero.
    EXPECT_THROW(Server.SendBuffer("127.0.0.1", Peer.Port(), nullptr, 0), Exception);
    // Active again on a fresh socket.
    Server.SetActive(true);
    EXPECT_TRUE(Server.Active());
    EXPECT_NE(Server.LocalPort(), 0);
}

TEST_F(UdpServerTest, EveryDatagramReachesTheHandlerWholeAndInOrder)
{
    // Zero length, small, longer than the link's read buffer, and the largest
    // an IPv4 datagram can carry.
    const std::vector<int> Sizes = {0, 1, 2049, 65507};
    for (size_t I = 0; I < Sizes.size(); ++I) {
        QByteArray Bytes(Sizes[I], '\0');
        for (int J = 0; J < Bytes.size(); ++J)
            Bytes[J] = static_cast<char>(J * 7 + static_cast<int>(I));
        SendToServer(Bytes);
    }
    ASSERT_TRUE(PumpUntil([&] { return Got.size() >= Sizes.size(); }));
    // Waiting for at least four and then requiring exactly four also catches a datagram handed
    // over twice.
    ASSERT_EQ(Got.size(), Sizes.size());
    for (size_t I = 0; I < Sizes.size(); ++I) {
        SCOPED_TRACE(Sizes[I]);
        ASSERT_EQ(Got[I].Bytes.size(), static_cast<size_t>(Sizes[I]));
        for (size_t J = 0; J < Got[I].Bytes.size(); ++J)
            ASSERT_EQ(Got[I].Bytes[J], static_cast<uint8_t>(J * 7 + I)) << "byte " << J;
        EXPECT_EQ(Got[I].Sender, "127.0.0.1");
        EXPECT_EQ(Got[I].SenderPort, Peer.Port());
    }
}

TEST_F(UdpServerTest, ReadPendingHandsOverWhatWaitsWithoutTheMessageLoop)
{
    SendToServer("one");
    SendToServer("two");
    // Over loopback both stand in the socket once sent.
    Server.ReadPending();
    ASSERT_EQ(Got.size(), 2u);
    EXPECT_EQ(std::string(Got[1].Bytes.begin(), Got[1].Bytes.end()), "two");
    // Nothing is left for the message loop to hand over again.
    for (int I = 0; I < 5; ++I)
        ProcessMessages();
    EXPECT_EQ(Got.size(), 2u);
    Server.SetActive(false);
    // Called on an inactive server; the test only needs it to return.
    Server.ReadPending();
}

TEST_F(UdpServerTest, SendBufferReachesTheHostAndPort)
{
    const uint8_t Bytes[] = {0xAA, 0x55, 0x00, 0x01};
    Server.SendBuffer("127.0.0.1", Peer.Port(), Bytes, sizeof Bytes);
    // A name that must be resolved, where the first send used a dotted address.
    Server.SendBuffer("localhost", Peer.Port(), Bytes, 2);
    ASSERT_TRUE(PumpUntil([&] { return Peer.Received.size() >= 2; }));
    EXPECT_EQ(Peer.Received[0].Bytes, QByteArray("\xAA\x55\x00\x01", 4));
    // Replies leave from the server's own bound socket, not from a new ephemeral one.
    EXPECT_EQ(Peer.Received[0].FromPort, Server.LocalPort());
    EXPECT_EQ(Peer.Received[1].Bytes, QByteArray("\xAA\x55", 2));
}

TEST_F(UdpServerTest, SendBufferRaisesWithAClearText)
{
    const uint8_t Byte = 0;
    struct TCase
    {
        const char* Host;
        int32_t Port;
        const char* InMessage;
    } Cases[] = {
        {"nohost.invalid", 9, "nohost.invalid"},
        {"", 9, "resolve"},
        {"127.0.0.1", 0, "port"},
        {"127.0.0.1", 65536, "port"},
        {"127.0.0.1", -1, "port"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Host) + ":" + std::to_string(C.Port));
        try {
            Server.SendBuffer(C.Host, C.Port, &Byte, 1);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& E) {
            EXPECT_NE(E.Message().find(C.InMessage), std::string::npos) << E.Message();
        }
    }
}

TEST_F(UdpServerTest, LeadingZerosOfADottedAddressStayDecimal)
{
    // "0127.0.0.1" is not dotted decimal; "127.000.000.001" is, and must not
    // be read as octal groups.
    const uint8_t Byte = 0x42;
    Server.SendBuffer("127.000.000.001", Peer.Port(), &Byte, 1);
    ASSERT_TRUE(PumpUntil([&] { return !Peer.Received.empty(); }));
    EXPECT_EQ(Peer.Received[0].Bytes, QByteArray("\x42", 1));
}

TEST_F(UdpServerTest, BroadcastSendingIsEnabled)
{
    // Linux refuses a datagram to a broadcast address from a socket without
    // SO_BROADCAST; the loopback broadcast address reaches a peer bound to it.
    TScriptedUdpPeer Listener(QHostAddress("127.255.255.255"));
    ASSERT_TRUE(Listener.IsBound()) << Listener.ErrorString().toStdString();
    const uint8_t Byte = 0x17;
    ASSERT_NO_THROW(Server.SendBuffer("127.255.255.255", Listener.Port(), &Byte, 1));
    ASSERT_TRUE(PumpUntil([&] { return !Listener.Received.empty(); }));
    EXPECT_EQ(Listener.Received[0].Bytes, QByteArray("\x17", 1));
}

TEST(UdpServerBindTest, BindingFailureRaisesWithTheSystemsText)
{
    struct TCase
    {
        const char* IP;
        const char* InMessage;
    } Cases[] = {
        // A documentation address that no interface of a test machine carries.
        {"203.0.113.77", "203.0.113.77"},
        {"not-an-address", "not an IPv4 address"},
        {"::1", "not an IPv4 address"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.IP);
        TUDPServer Server;
        Server.SetBindingIP(C.IP);
        try {
            Server.SetActive(true);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& E) {
            EXPECT_NE(E.Message().find(C.InMessage), std::string::npos) << E.Message();
        }
        // A failed activation leaves the server inactive.
        EXPECT_FALSE(Server.Active());
    }
}

TEST_F(UdpServerTest, AWaitingDatagramEndsTheWaitForInputUntilDeactivation)
{
    SendToServer(QByteArray("x", 1));
    // Registered while active: the waiting datagram makes the wait end.
    EXPECT_TRUE(WaitForInput(5000));
    Server.SetActive(false);
    // Unregistered: a closed descriptor left in the set would report at once.
    EXPECT_FALSE(WaitForInput(0));
}

TEST(UdpServerLifeTest, DestructionUnregistersTheSocket)
{
    TScriptedUdpPeer Peer;
    ASSERT_TRUE(Peer.IsBound()) << Peer.ErrorString().toStdString();
    {
        TUDPServer Server;
        Server.SetBindingIP("127.0.0.1");
        Server.SetActive(true);
        ASSERT_TRUE(Peer.Send("x", QHostAddress(QHostAddress::LocalHost), Server.LocalPort()));
        EXPECT_TRUE(WaitForInput(5000));
    }
    // The datagram was never read, so a false result shows that the destructor removed the
    // descriptor from the set.
    EXPECT_FALSE(WaitForInput(0));
}

TEST_F(UdpServerTest, AHandlerThatDeactivatesStopsTheDelivery)
{
    // Deactivates from inside the first delivery; the second datagram, already waiting in the
    // socket, must not be handed over after that.
    Server.OnUDPRead = [this](const uint8_t* Data, size_t Size, const std::string& Sender,
                              uint16_t Port) {
        Got.push_back({std::vector<uint8_t>(Data, Data + Size), Sender, Port});
        Server.SetActive(false);
    };
    SendToServer("one");
    SendToServer("two");
    ASSERT_TRUE(PumpUntil([&] { return !Got.empty(); }));
    // Let any further (wrong) delivery happen.
    for (int I = 0; I < 5; ++I)
        ProcessMessages();
    EXPECT_EQ(Got.size(), 1u);
    EXPECT_FALSE(Server.Active());
}

} // namespace
