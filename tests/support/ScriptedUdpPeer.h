#pragma once

#include <QByteArray>
#include <QHostAddress>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// A UDP peer inside the test process, for code that talks to a remote station:
// one socket on a loopback address with a port the system chooses, a record of
// every datagram it got with the tick count (GetTickCount, so a fake clock's
// time) at which it was read, and answers that the test scripts. It runs on
// the main thread, so it is served whenever the code under test pumps
// messages. Answers can be held back until a later tick count.
class TScriptedUdpPeer
{
public:
    struct TDatagram
    {
        QByteArray Bytes;
        uint32_t Tick = 0;
        QHostAddress From;
        quint16 FromPort = 0;
    };
    // Called for every datagram after it was recorded.
    using THandler = std::function<void(TScriptedUdpPeer& Peer, const TDatagram& Got)>;

    // Port 0 lets the system choose; another port is for a second socket on
    // the port that an earlier peer got from the system.
    explicit TScriptedUdpPeer(const QHostAddress& Address = QHostAddress(QHostAddress::LocalHost),
                              quint16 BindPort = 0);
    ~TScriptedUdpPeer();
    TScriptedUdpPeer(const TScriptedUdpPeer&) = delete;
    TScriptedUdpPeer& operator=(const TScriptedUdpPeer&) = delete;

    bool IsBound() const;
    // The socket's last error, for failure messages.
    QString ErrorString() const;
    quint16 Port() const;

    // Sends at once; false when the socket refused.
    bool Send(const QByteArray& Bytes, const QHostAddress& To, quint16 ToPort);
    // Sends once GetTickCount() has advanced DelayMs past now, while messages
    // are processed; 0 sends at once.
    void SendLater(uint32_t DelayMs, const QByteArray& Bytes, const QHostAddress& To,
                   quint16 ToPort);
    // Answers the sender of Got.
    void Reply(const TDatagram& Got, const QByteArray& Bytes, uint32_t DelayMs = 0);
    // Held-back datagrams not yet sent.
    size_t PendingCount() const;

    std::vector<TDatagram> Received;
    THandler OnDatagram;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};
