#pragma once

// The UDP endpoint of the link: one socket with broadcast sending on, bound to
// one local address with a port the system chooses, sending datagrams to a
// host and port, and handing every received datagram, one at a time, to its
// read handler on the main thread.
//
// While active, the socket is an input source of the clock
// (RegisterInputSource), so that a wait that sleeps between message
// processing passes wakes as soon as a datagram is waiting.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TUDPServer
{
public:
    // Data, byte count, the dotted IPv4 address and the port of the sender.
    using TReadHandler = std::function<void(const uint8_t*, size_t, const std::string&, uint16_t)>;

    TUDPServer();
    ~TUDPServer();
    TUDPServer(const TUDPServer&) = delete;
    TUDPServer& operator=(const TUDPServer&) = delete;

    // The binding's local address, dotted IPv4; empty binds to every address.
    // Takes effect at the next activation.
    void SetBindingIP(const std::string& IP) { FBindingIP = IP; }
    const std::string& BindingIP() const { return FBindingIP; }

    bool Active() const;
    // Activating binds the socket; raises Exception with the system's text
    // when that fails. Deactivating closes it.
    void SetActive(bool Value);
    // The local port while active, else 0.
    uint16_t LocalPort() const;

    // Sends one datagram; a host name is resolved first. Raises Exception when
    // the host cannot be resolved, the endpoint is not active or the send fails.
    void SendBuffer(const std::string& Host, int32_t Port, const uint8_t* Buf, size_t Count);

    // Hands every datagram waiting on the socket now to the read handler at
    // once, without processing any other message.
    void ReadPending();

    TReadHandler OnUDPRead;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
    std::string FBindingIP;
};
