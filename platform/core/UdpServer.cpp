#include "platform/core/UdpServer.h"

#include "platform/core/Clock.h"
#include "platform/core/SysUtils.h"

#include <QHostAddress>
#include <QUdpSocket>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <vector>

namespace {

// The largest payload a UDP datagram can carry over IPv4.
constexpr qint64 MaxDatagramSize = 65535;

// Dotted decimal with exactly four groups of at most three digits. Leading
// zeros stay decimal here, as the link reads them; the system's parsers would
// take them as octal and send elsewhere.
bool ParseDottedDecimal(const std::string& Text, quint32& Address)
{
    quint32 Result = 0;
    int Groups = 0;
    size_t I = 0;
    while (Groups < 4) {
        unsigned Value = 0;
        int Digits = 0;
        while (I < Text.size() && Text[I] >= '0' && Text[I] <= '9' && Digits < 4) {
            Value = Value * 10 + static_cast<unsigned>(Text[I] - '0');
            ++Digits;
            ++I;
        }
        if (Digits == 0 || Digits > 3 || Value > 255)
            return false;
        Result = (Result << 8) | Value;
        ++Groups;
        if (Groups < 4) {
            if (I >= Text.size() || Text[I] != '.')
                return false;
            ++I;
        }
    }
    if (I != Text.size())
        return false;
    Address = Result;
    return true;
}

QHostAddress ResolveIPv4(const std::string& Host)
{
    quint32 Dotted = 0;
    if (ParseDottedDecimal(Host, Dotted))
        return QHostAddress(Dotted);
    // A NUL would cut the name short and look up a different one.
    if (Host.empty() || Host.find('\0') != std::string::npos)
        throw Exception("Cannot resolve host \"" + Host + "\"");
    addrinfo Hints{};
    Hints.ai_family = AF_INET;
    Hints.ai_socktype = SOCK_DGRAM;
    addrinfo* Found = nullptr;
    const int Error = getaddrinfo(Host.c_str(), nullptr, &Hints, &Found);
    if (Error != 0)
        throw Exception("Cannot resolve host \"" + Host + "\": " + gai_strerror(Error));
    QHostAddress Result;
    for (const addrinfo* A = Found; A != nullptr && Result.isNull(); A = A->ai_next)
        if (A->ai_family == AF_INET)
            Result = QHostAddress(A->ai_addr);
    freeaddrinfo(Found);
    if (Result.isNull())
        throw Exception("Cannot resolve host \"" + Host + "\": no IPv4 address");
    return Result;
}

std::string DottedIPv4(const QHostAddress& Address)
{
    // A dual-stack socket reports IPv4 peers as ::ffff:a.b.c.d; the link
    // compares and stores the plain dotted form.
    bool IsIPv4 = false;
    const quint32 V4 = Address.toIPv4Address(&IsIPv4);
    if (IsIPv4)
        return QHostAddress(V4).toString().toStdString();
    return Address.toString().toStdString();
}

} // namespace

struct TUDPServer::TImpl
{
    explicit TImpl(TUDPServer& AOwner) : Owner(AOwner) {}

    void Open(const std::string& BindingIP);
    void Close();
    void ReadPending();

    TUDPServer& Owner;
    std::unique_ptr<QUdpSocket> Socket;
    int Fd = -1;
    // Set while the read handler runs, so that a handler that deactivates the
    // endpoint does not free the socket whose signal is being delivered.
    bool Reading = false;
    std::vector<char> Datagram;
};

void TUDPServer::TImpl::Open(const std::string& BindingIP)
{
    QHostAddress Address(QHostAddress::AnyIPv4);
    if (!BindingIP.empty()) {
        quint32 Dotted = 0;
        if (!ParseDottedDecimal(BindingIP, Dotted))
            throw Exception("Cannot bind to \"" + BindingIP + "\": not an IPv4 address");
        Address = QHostAddress(Dotted);
    }
    auto NewSocket = std::make_unique<QUdpSocket>();
    // Exclusive: no other socket may bind the same port and read our replies.
    if (!NewSocket->bind(Address, 0, QAbstractSocket::DontShareAddress))
        throw Exception("Cannot bind to " + Address.toString().toStdString() + ": " +
                        NewSocket->errorString().toStdString());
    const int NewFd = static_cast<int>(NewSocket->socketDescriptor());
    // Requests go to the broadcast address until the controller is known.
    int On = 0;
    socklen_t OnLen = sizeof On;
    if (getsockopt(NewFd, SOL_SOCKET, SO_BROADCAST, &On, &OnLen) != 0 || On == 0) {
        On = 1;
        if (setsockopt(NewFd, SOL_SOCKET, SO_BROADCAST, &On, sizeof On) != 0)
            throw Exception("Cannot enable broadcast sending on " +
                            Address.toString().toStdString());
    }
    QObject::connect(NewSocket.get(), &QUdpSocket::readyRead, NewSocket.get(),
                     [this] { ReadPending(); });
    Socket = std::move(NewSocket);
    Fd = NewFd;
    RegisterInputSource(Fd);
}

void TUDPServer::TImpl::Close()
{
    if (!Socket)
        return;
    UnregisterInputSource(Fd);
    Fd = -1;
    Socket->disconnect();
    Socket->close();
    if (Reading)
        Socket.release()->deleteLater();
    else
        Socket.reset();
}

void TUDPServer::TImpl::ReadPending()
{
    QUdpSocket* const Current = Socket.get();
    const bool WasReading = Reading;
    Reading = true;
    // One handler call per datagram, each read whole: its size is asked first.
    while (Socket.get() == Current && Current->hasPendingDatagrams()) {
        const qint64 Size = Current->pendingDatagramSize();
        if (Size < 0 || Size > MaxDatagramSize)
            break;
        Datagram.resize(static_cast<size_t>(Size) + 1);
        QHostAddress From;
        quint16 FromPort = 0;
        const qint64 Read = Current->readDatagram(Datagram.data(), Size, &From, &FromPort);
        if (Read < 0)
            break;
        if (Owner.OnUDPRead)
            Owner.OnUDPRead(reinterpret_cast<const uint8_t*>(Datagram.data()),
                            static_cast<size_t>(Read), DottedIPv4(From), FromPort);
    }
    Reading = WasReading;
}

TUDPServer::TUDPServer() : FImpl(std::make_unique<TImpl>(*this)) {}

TUDPServer::~TUDPServer()
{
    FImpl->Close();
}

bool TUDPServer::Active() const
{
    return FImpl->Socket != nullptr;
}

void TUDPServer::SetActive(bool Value)
{
    if (Value == Active())
        return;
    if (Value)
        FImpl->Open(FBindingIP);
    else
        FImpl->Close();
}

void TUDPServer::ReadPending()
{
    if (FImpl->Socket)
        FImpl->ReadPending();
}

uint16_t TUDPServer::LocalPort() const
{
    return FImpl->Socket ? FImpl->Socket->localPort() : 0;
}

void TUDPServer::SendBuffer(const std::string& Host, int32_t Port, const uint8_t* Buf, size_t Count)
{
    const std::string Target = Host + ":" + std::to_string(Port);
    if (!FImpl->Socket)
        throw Exception("Cannot send to " + Target + ": the UDP endpoint is not active");
    if (Port < 1 || Port > 65535)
        throw Exception("Cannot send to " + Target + ": port out of range");
    if (Count > static_cast<size_t>(MaxDatagramSize) || (Buf == nullptr && Count > 0))
        throw Exception("Cannot send to " + Target + ": invalid datagram");
    const QHostAddress Address = ResolveIPv4(Host);
    const qint64 Sent =
        FImpl->Socket->writeDatagram(reinterpret_cast<const char*>(Buf), static_cast<qint64>(Count),
                                     Address, static_cast<quint16>(Port));
    if (Sent != static_cast<qint64>(Count))
        throw Exception("Cannot send to " + Target + ": " +
                        FImpl->Socket->errorString().toStdString());
}
