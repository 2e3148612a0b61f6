#pragma once

// The panel's one link to the controller: a UDP endpoint on the chosen local
// adapter, requests sent with tries and waited for while messages are
// processed, and the controller's commands on top of it.

#include "link/hCodeMemory.h"
#include "link/hCommunication.h"
#include "link/uEthernetUtils.h"
#include "link/uKelnet.h"
#include "link/uOwedReplies.h"
#include "link/uTavixVars.h"
#include "platform/core/Classes.h"
#include "platform/core/UdpServer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

using TAddressTable = std::array<uint16_t, KelnetMaxValueAddresses>;

class TCommunicator
{
public:
    TCommunicator();
    virtual ~TCommunicator();
    TCommunicator(const TCommunicator&) = delete;
    TCommunicator& operator=(const TCommunicator&) = delete;

    // Transport.
    bool Open(const std::string& AdapterID);
    void Close();
    void BindToAdapter();
    // ReplyPayload is the payload length that the answer to the request needs
    // at least (a status, a code page of the count asked, the values asked),
    // or KelnetAnyPayload when the reply is not read. A shorter reply, and
    // one that the link has evidence against (see DoUDPRead), is a stray: a
    // late reply or a copy meant for an earlier request, and the wait goes on
    // for the answer. Before the request leaves, the replies that earlier
    // exchanges still owe are let pass (see TOwedReplies).
    bool SendFrame(const uint8_t* Buf, int Len, int Tries, int ReplyPayload = KelnetAnyPayload);
    // Where the next try goes: TargetIP, else the adapter's broadcast address,
    // else the limited broadcast address.
    std::string ChooseDestination() const;
    bool WaitForReply(uint32_t TimeoutMs);
    // The start of every wait: State 4 and the texts of the last reply cleared.
    // WaitForReply then pumps messages until a frame or the time-out.
    void BeginWait();
    bool SendCommand(uint8_t Command, int ReplyPayload = KelnetAnyPayload);
    // The endpoint's read handler: one datagram from PeerIP and PeerPort.
    // While TargetIP holds a dotted unicast address only datagrams from it
    // and from Port are heard; a datagram longer than
    // KelnetDatagramBufferSize is dropped whole. A reply to another station
    // does not end the wait, and neither does one that cannot answer the
    // request: shorter than its answer needs, or, while replies given up on
    // may still come, one with the very bytes of the last answer to another
    // request or of another length than this controller answers the command
    // with.
    void DoUDPRead(const uint8_t* Data, size_t Size, const std::string& PeerIP, uint16_t PeerPort);
    // True while any sender may answer: no dotted target yet (discovery), or
    // a target that is a broadcast address.
    bool HearsEverySender() const;
    // Why the last Open or exchange failed: the platform's text, or the
    // destination that did not answer. Empty after a success; never holds the
    // password or its checksum.
    const std::string& LastError() const { return FLastError; }

    // Commands and code memory.
    bool Ping();
    bool Connect();
    bool ReadStatus(uint8_t& Status1, uint8_t& Status2);
    bool IsRunning();
    bool ReadCodePage(uint16_t Page, uint16_t Count, TKelnetBuffer& Buf);
    // A negative address or size is refused with false and nothing is asked.
    bool ReadCodeMemory(int32_t Address, int32_t Size, TMemoryStream* Stream);
    bool WriteMemory(uint16_t Address, uint16_t Count, const uint8_t* Data);
    bool ReadCodeHeader(std::unique_ptr<TCodeHeader>& Header);
    bool HasProgram();
    bool ReadAllocation(std::unique_ptr<TMemoryStream>& Stream);
    bool IsProgramUnchanged();
    void SetStaticIP(const std::string& Text);

    // Grouped value exchange. A list with more than KelnetMaxValueAddresses
    // exchangeable variables is refused with false and nothing is sent.
    bool ReadValues(int N1, int N2, int N4, const TAddressTable& Addresses, TKelnetBuffer& Buffer);
    bool WriteValues(int N1, int N2, int N4, const TAddressTable& Addresses,
                     const TKelnetBuffer& Data);
    bool ReadVariables(TTavixVarList* List);
    bool WriteVariables(TTavixVarList* List);

    std::unique_ptr<TUDPServer> Server;
    std::unique_ptr<TEthernetAdapterInfo> Adapter;
    uint8_t State = 0;
    std::string RxText;
    std::string FrameText;
    std::string SenderIP;
    std::string PayloadText;
    int32_t ReplySource = 0;
    int32_t ReplyDest = 0;
    std::string TargetIP;
    int32_t Port = KelnetDefaultPort;
    int32_t Nad = KelnetNoNad;
    uint32_t ProgramId = 0;
    uint16_t PasswordSum = 0;
    uint8_t ReplyKind = 0;
    std::string StaticIP;

    // What the link has seen of the replies that answered nothing.
    const TOwedReplies& OwedReplies() const { return FOwedReplies; }

private:
    // Processes messages until the replies still owed have come or are
    // given up.
    void AwaitOwedReplies();

    std::string FLastError;
    TOwedReplies FOwedReplies;
    // What the link has learnt of this controller's reply lengths.
    TReplyLengths FReplyLengths;
    // The try whose wait runs, the command and the payload length its
    // answer needs, and whether a reply was refused in it for its length
    // alone.
    int FTry = 1;
    uint8_t FCommand = 0;
    int FReplyPayload = KelnetAnyPayload;
    bool FRefusedForLength = false;
    // The request that waits, and the last one answered with that answer's
    // frame text.
    std::string FRequest;
    std::string FLastRequest;
    std::string FLastAnswer;
};
