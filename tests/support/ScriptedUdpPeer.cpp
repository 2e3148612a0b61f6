/*
 * Wraps one Qt UDP socket and a queue of held-back datagrams in the private TImpl. On readyRead,
 * every waiting datagram is read, stamped with GetTickCount, appended to Received and then handed
 * to OnDatagram. SendLater queues a datagram with an absolute due tick, and the zero-interval Pump
 * timer sends it; Pump runs only while the queue holds something. Both handlers run from the
 * thread's event loop, so nothing is read or sent unless the test processes events.
 */
#include "ScriptedUdpPeer.h"

#include "platform/core/Clock.h"

#include <QTimer>
#include <QUdpSocket>

struct TScriptedUdpPeer::TImpl
{
    struct TPending
    {
        // Absolute tick count at which the datagram may leave: GetTickCount at SendLater plus the
        // delay, wrapping like the clock.
        uint32_t Due = 0;
        QByteArray Bytes;
        QHostAddress To;
        quint16 ToPort = 0;
    };

    QUdpSocket Socket;
    // A zero-interval timer fires on every pass of message processing, so a
    // held-back datagram leaves at the first pass at or after its tick count.
    QTimer Pump;
    std::vector<TPending> Pending;
};

TScriptedUdpPeer::TScriptedUdpPeer(const QHostAddress& Address, quint16 BindPort)
    : FImpl(std::make_unique<TImpl>())
{
    // The result of bind is not checked here; IsBound and ErrorString report whether the bind
    // took.
    FImpl->Socket.bind(Address, BindPort, QAbstractSocket::DontShareAddress);
    QObject::connect(&FImpl->Socket, &QUdpSocket::readyRead, &FImpl->Socket, [this] {
        // Drains every waiting datagram in one signal, since readyRead is not raised again for
        // datagrams that are already queued.
        while (FImpl->Socket.hasPendingDatagrams()) {
            const qint64 Size = FImpl->Socket.pendingDatagramSize();
            // A negative size means nothing is readable after all, so the loop stops rather than
            // resize to a negative length.
            if (Size < 0)
                break;
            TDatagram Got;
            Got.Bytes.resize(Size);
            if (FImpl->Socket.readDatagram(Got.Bytes.data(), Size, &Got.From, &Got.FromPort) < 0)
                break;
            // The tick is taken when the datagram is read, so a test that is slow to process
            // events sees a later tick.
            Got.Tick = GetTickCount();
            Received.push_back(Got);
            // Recorded first, so a handler that looks at Received finds this datagram as its last
            // entry.
            if (OnDatagram)
                OnDatagram(*this, Got);
        }
    });
    FImpl->Pump.setInterval(0);
    QObject::connect(&FImpl->Pump, &QTimer::timeout, &FImpl->Pump, [this] {
        const uint32_t Now = GetTickCount();
        auto& Pending = FImpl->Pending;
        for (size_t I = 0; I < Pending.size();) {
            // Signed difference: the tick count may wrap during a test.
            if (static_cast<int32_t>(Now - Pending[I].Due) >= 0) {
                // Copied out before the erase, which would leave a reference into the vector
                // dangling.
                const TImpl::TPending Due = Pending[I];
                Pending.erase(Pending.begin() + static_cast<std::ptrdiff_t>(I));
                Send(Due.Bytes, Due.To, Due.ToPort);
            } else {
                ++I;
            }
        }
        // Stopping on empty keeps the timer from firing on every pass of the loop; SendLater
        // starts it again.
        if (Pending.empty())
            FImpl->Pump.stop();
    });
}

TScriptedUdpPeer::~TScriptedUdpPeer() = default;

bool TScriptedUdpPeer::IsBound() const
{
    return FImpl->Socket.state() == QAbstractSocket::BoundState;
}

QString TScriptedUdpPeer::ErrorString() const
{
    return FImpl->Socket.errorString();
}

quint16 TScriptedUdpPeer::Port() const
{
    return FImpl->Socket.localPort();
}

bool TScriptedUdpPeer::Send(const QByteArray& Bytes, const QHostAddress& To, quint16 ToPort)
{
    // True only when the whole datagram went out; both an error (-1) and a short write give false.
    return FImpl->Socket.writeDatagram(Bytes, To, ToPort) == Bytes.size();
}

void TScriptedUdpPeer::SendLater(uint32_t DelayMs, const QByteArray& Bytes, const QHostAddress& To,
                                 quint16 ToPort)
{
    // A zero delay sends at once and is never queued, so PendingCount never counts it.
    if (DelayMs == 0) {
        Send(Bytes, To, ToPort);
        return;
    }
    // For example, at tick 1000 with a delay of 250, the datagram is due at 1250 and leaves on the
    // first pump pass at or after that tick.
    FImpl->Pending.push_back({GetTickCount() + DelayMs, Bytes, To, ToPort});
    FImpl->Pump.start();
}

void TScriptedUdpPeer::Reply(const TDatagram& Got, const QByteArray& Bytes, uint32_t DelayMs)
{
    // The answer goes back to the address and port that Got came from.
    SendLater(DelayMs, Bytes, Got.From, Got.FromPort);
}

size_t TScriptedUdpPeer::PendingCount() const
{
    return FImpl->Pending.size();
}
