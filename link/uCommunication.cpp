#include "link/uCommunication.h"

#include "platform/core/ByteOrder.h"
#include "platform/core/Clock.h"
#include "platform/core/SysUtils.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace {

constexpr const char* LimitedBroadcast = "255.255.255.255";
constexpr const char* FrameStart = "AA55";

// Both texts name the same IPv4 address; leading zeros of a group do not
// count ("010.1.1.1" is 10.1.1.1, as the link reads it everywhere).
bool SameAddress(const std::string& A, const std::string& B)
{
    if (A == B)
        return true;
    const uint32_t IntA = IPToInt(A);
    return IntA != 0 && IntA == IPToInt(B);
}

// One frame as ParseFrame reads it off the head of a text.
struct TReceivedFrame
{
    std::string Frame;
    std::string Payload;
    int32_t Source = 0;
    int32_t Dest = 0;
    uint8_t Kind = 0;
    uint8_t Flag = 0;

    bool ParseHead(std::string& Text)
    {
        return ParseFrame(Text, Frame, Source, Dest, Kind, Flag, Payload);
    }
    // One datagram's text alone, from its first frame start on; Rest is what
    // stands behind the frame.
    bool ParseDatagram(const std::string& Text, std::string& Rest)
    {
        const size_t Start = Text.find(FrameStart);
        if (Start == std::string::npos)
            return false;
        Rest = Text.substr(Start);
        return ParseHead(Rest);
    }
};

// The variables of a list that travel, grouped by width: every bit first, then
// every word and int, then every long and real, each group in list order.
struct TGrouping
{
    std::vector<TTavixVar*> Bytes;
    std::vector<TTavixVar*> Words;
    std::vector<TTavixVar*> DoubleWords;

    explicit TGrouping(const TTavixVarList& List)
    {
        for (int I = 0; I < List.Count(); ++I) {
            TTavixVar* V = List.Items(I);
            switch (V->Type) {
            case typeBit:
                Bytes.push_back(V);
                break;
            case typeWord:
            case typeInt:
                Words.push_back(V);
                break;
            case typeLong:
            case typeReal:
                DoubleWords.push_back(V);
                break;
            default:
                break;
            }
        }
    }
    size_t Total() const { return Bytes.size() + Words.size() + DoubleWords.size(); }
    bool Fits() const { return Total() <= static_cast<size_t>(KelnetMaxValueAddresses); }

    // Only called when Fits().
    void FillAddresses(TAddressTable& Addresses) const
    {
        size_t N = 0;
        for (const auto* Group : {&Bytes, &Words, &DoubleWords})
            for (const TTavixVar* V : *Group)
                Addresses[N++] = static_cast<uint16_t>(V->GetAddress());
    }
};

// The counts of one value exchange, checked against the address table.
bool CountsFit(int N1, int N2, int N4)
{
    return N1 >= 0 && N2 >= 0 && N4 >= 0 && N1 + N2 + N4 <= KelnetMaxValueAddresses;
}

// Request data shared by read and write values:
//
//   offset      size  field
//   0           2     N1, byte addresses
//   2           2     N2, word addresses
//   4           2     N4, double-word addresses
//   6           2A    the addresses, byte group first
int PutAddressHeader(uint8_t* Data, int N1, int N2, int N4, const TAddressTable& Addresses)
{
    PutLE16(Data, static_cast<uint32_t>(N1));
    PutLE16(Data + 2, static_cast<uint32_t>(N2));
    PutLE16(Data + 4, static_cast<uint32_t>(N4));
    const int A = N1 + N2 + N4;
    for (int I = 0; I < A; ++I)
        PutLE16(Data + 6 + 2 * I, Addresses[static_cast<size_t>(I)]);
    return 6 + 2 * A;
}

} // namespace

TCommunicator::TCommunicator()
    : Server(std::make_unique<TUDPServer>()), Adapter(std::make_unique<TEthernetAdapterInfo>())
{
    Server->OnUDPRead = [this](const uint8_t* Data, size_t Size, const std::string& PeerIP,
                               uint16_t PeerPort) { DoUDPRead(Data, Size, PeerIP, PeerPort); };
}

TCommunicator::~TCommunicator()
{
    // The socket goes first: no datagram may reach a half-destroyed object.
    Server.reset();
    Adapter.reset();
}

bool TCommunicator::Open(const std::string& AdapterID)
{
    FLastError.clear();
    if (!Server)
        return false;
    // The endpoint is made anew: what the old one was owed goes to it.
    FOwedReplies.Forget();
    try {
        Server->SetActive(false);
        const bool Selected =
            AdapterID.empty() ? Adapter->SelectDefault() : Adapter->SelectByID(AdapterID);
        if (!Selected) {
            FLastError = AdapterID.empty()
                             ? "no default network adapter: the host name gives no address "
                               "of an adapter that is up"
                             : "no network adapter \"" + AdapterID + "\" with an IPv4 address";
            return false;
        }
        BindToAdapter();
        Server->SetActive(true);
        if (!Server->Active()) {
            FLastError = "the UDP endpoint on " + Adapter->IP + " did not open";
            return false;
        }
        return true;
    } catch (const std::exception& E) {
        FLastError = E.what();
        return false;
    }
}

void TCommunicator::Close()
{
    if (!Server)
        return;
    try {
        Server->SetActive(false);
    } catch (const std::exception& E) {
        FLastError = E.what();
    }
}

void TCommunicator::BindToAdapter()
{
    if (!Server)
        return;
    try {
        const bool WasActive = Server->Active();
        Server->SetActive(false);
        Server->SetBindingIP(Adapter->IP);
        Server->SetActive(WasActive);
    } catch (const std::exception& E) {
        // Open's activation that follows raises again and fails the open.
        FLastError = E.what();
    }
}

std::string TCommunicator::ChooseDestination() const
{
    if (!TargetIP.empty())
        return TargetIP;
    const std::string& Broadcast = Adapter->Broadcast;
    if (!IsValidIP(Broadcast) || Broadcast == "0.0.0.0")
        return LimitedBroadcast;
    return Broadcast;
}

bool TCommunicator::HearsEverySender() const
{
    if (!IsValidIP(TargetIP))
        return true;
    return SameAddress(TargetIP, LimitedBroadcast) ||
           (IsValidIP(Adapter->Broadcast) && SameAddress(TargetIP, Adapter->Broadcast));
}

bool TCommunicator::SendFrame(const uint8_t* Buf, int Len, int Tries, int ReplyPayload)
{
    FLastError.clear();
    if (!Server || Buf == nullptr || Len < 0)
        return false;
    bool Success = false;
    int Made = 0;
    std::string Destination;
    try {
        AwaitOwedReplies();
        // What came before the request was sent cannot answer it: the queue
        // is handed over now, while no wait runs, and so is ignored.
        Server->ReadPending();
        FReplyPayload = ReplyPayload;
        FCommand = Len > KelnetHeaderSize ? Buf[KelnetHeaderSize] : 0;
        FRequest.assign(reinterpret_cast<const char*>(Buf), static_cast<size_t>(Len));
        for (; Made < Tries && !Success; ++Made) {
            Destination = ChooseDestination();
            Server->SendBuffer(Destination, Port, Buf, static_cast<size_t>(Len));
            FTry = Made + 1;
            FRefusedForLength = false;
            Success = WaitForReply(KelnetReplyTimeoutMs);
            // Refused for its length and nothing else came: what was learnt
            // of this controller's lengths does not hold (its firmware may
            // have changed), and the next try takes such a reply.
            if (!Success && FRefusedForLength)
                FReplyLengths.Unlearn(FCommand);
        }
    } catch (const std::exception& E) {
        FLastError = E.what();
        Success = false;
    }
    FReplyPayload = KelnetAnyPayload;
    FRefusedForLength = false;
    FTry = 1;
    if (!Success) {
        FOwedReplies.Failed(Made, GetTickCount());
        if (FLastError.empty())
            FLastError = "no reply from " + Destination + ":" + std::to_string(Port);
        return false;
    }
    return true;
}

void TCommunicator::AwaitOwedReplies()
{
    for (;;) {
        const uint32_t Now = GetTickCount();
        FOwedReplies.Expire(Now);
        if (!FOwedReplies.MustWait(Now))
            break;
        ProcessMessages();
        if (FOwedReplies.Owed() > 0)
            SleepUntilInput(KelnetWaitStepMs);
    }
}

void TCommunicator::BeginWait()
{
    State = rxWaitStart;
    RxText.clear();
    FrameText.clear();
    PayloadText.clear();
    SenderIP.clear();
}

bool TCommunicator::WaitForReply(uint32_t TimeoutMs)
{
    BeginWait();
    const uint32_t Start = GetTickCount();
    bool TimedOut = false;
    while (State != rxEnded) {
        ProcessMessages();
        // The sleep ends early when a datagram waits, and is not taken at all
        // once the handler has ended the wait: a reply is taken as soon as it
        // is handled instead of a whole step later, which would cost every
        // exchange 5 ms.
        if (State != rxEnded)
            SleepUntilInput(KelnetWaitStepMs);
        // Tested after every pass, also when the handler has just ended the
        // wait, so a reply handled after the deadline still counts as a
        // time-out.
        if (GetTickCount() - Start > TimeoutMs) {
            TimedOut = true;
            State = rxEnded;
        }
    }
    return !TimedOut && ReplyKind == KelnetKindReply;
}

bool TCommunicator::SendCommand(uint8_t Command, int ReplyPayload)
{
    TKelnetBuffer Buf{};
    uint16_t Len = 0;
    if (!BuildFrame(KelnetPanelNad, Nad, Command, KelnetKindRequest, 0, Buf, Len, PasswordSum))
        return false;
    return SendFrame(Buf.data(), Len, KelnetTries, ReplyPayload);
}

void TCommunicator::DoUDPRead(const uint8_t* Data, size_t Size, const std::string& PeerIP,
                              uint16_t PeerPort)
{
    // No reply frame comes near this size; reading such a datagram in part
    // could only join the wrong bytes into a frame.
    if (Size > static_cast<size_t>(KelnetDatagramBufferSize) || (Data == nullptr && Size > 0))
        return;
    // Once the controller is known, nobody else may end a wait, not even
    // another program on its host: Kelnet carries no request number, so the
    // sender's address and port are all that tell its replies apart.
    if (!HearsEverySender() &&
        (!SameAddress(PeerIP, TargetIP) || PeerPort != static_cast<uint32_t>(Port)))
        return;
    try {
        const std::string Text = BytesToHex(Data, Size);
        if (State != rxWaitStart && State != rxCollecting) {
            // No request waits, so a reply now is a late one or a copy of
            // one. Only a reply that parses, to this panel, can be either; a
            // frame split over datagrams is not told, which costs at most a
            // wait that could have been spared.
            TReceivedFrame Stray;
            std::string Rest;
            if (Stray.ParseDatagram(Text, Rest) && Stray.Kind == KelnetKindReply &&
                Stray.Dest == KelnetPanelNad)
                FOwedReplies.Unanswering(GetTickCount(), Stray.Frame == FLastAnswer);
            return;
        }
        if (State != rxCollecting && Text.find(FrameStart) != std::string::npos)
            State = rxCollecting;
        if (State != rxCollecting) {
            RxText.clear();
            return;
        }
        const bool Joined = !RxText.empty();
        if (!Joined) {
            const size_t Start = Text.find(FrameStart);
            if (Start == std::string::npos) {
                State = rxWaitStart;
                return;
            }
            RxText = Text.substr(Start);
        } else {
            RxText += Text;
            if (RxText.size() > static_cast<size_t>(KelnetMaxRxTextLen)) {
                RxText.clear();
                State = rxWaitStart;
                return;
            }
        }

        TReceivedFrame Received;
        bool Parsed = Received.ParseHead(RxText);
        if (!Parsed && Joined) {
            // A head that never parses (a damaged frame, noise that holds the
            // start bytes) would keep every later frame of this wait from
            // parsing: a datagram that brings a whole frame of its own is
            // taken as it stands.
            std::string Rest;
            Parsed = Received.ParseDatagram(Text, Rest);
            if (Parsed)
                RxText = std::move(Rest);
        }
        if (!Parsed) {
            // The first datagram alone can bring more text than any frame
            // needs; what does not parse now never will.
            if (RxText.size() > static_cast<size_t>(KelnetMaxRxTextLen)) {
                RxText.clear();
                State = rxWaitStart;
            }
            return;
        }
        // A reply to another station is no answer to this request: the wait
        // goes on as if it had not come.
        if (Received.Kind == KelnetKindReply && Received.Dest != KelnetPanelNad) {
            RxText.clear();
            State = rxWaitStart;
            return;
        }
        // Nor is a reply that cannot be the answer, of which the link has
        // evidence: one shorter than the answer needs; and while replies
        // given up on may still come, one with the very bytes of the last
        // answer, to another request (most likely that answer's late twin:
        // two code pages of the same bytes are rare, and the next try asks
        // again), or one of another length than this controller has always
        // answered the command with. A reply that is not read, or whose flag
        // is set so that it keeps no payload, says nothing either way.
        if (Received.Kind == KelnetKindReply && Received.Flag == 0 &&
            FReplyPayload != KelnetAnyPayload) {
            const uint32_t Now = GetTickCount();
            FOwedReplies.Expire(Now);
            const int Length = static_cast<int>(Received.Payload.size() / 2);
            const bool Overdue = FOwedReplies.Overdue(Now);
            const bool Twin = Overdue && Received.Frame == FLastAnswer && FRequest != FLastRequest;
            // A length is evidence enough also once a try of this exchange
            // was given up: a controller that missed that try's wait may be
            // as late with the replies before it, which the count of those
            // given up on can have mistaken for ones that came. (Not so the
            // very bytes of the last answer: a slow controller's reply to the
            // first try of a quiet room's read has them too.)
            const bool Unlike =
                (Overdue || FTry > 1) && FReplyLengths.Unlike(FCommand, FReplyPayload, Length);
            if (Length < FReplyPayload || Twin || Unlike) {
                FRefusedForLength =
                    FRefusedForLength || (Unlike && !Twin && Length >= FReplyPayload);
                FOwedReplies.Unanswering(Now, Received.Frame == FLastAnswer);
                RxText.clear();
                State = rxWaitStart;
                return;
            }
            FReplyLengths.Learn(FCommand, FReplyPayload, Length);
        }
        ReplyKind = Received.Kind;
        // Counted at once: a copy of it may be handed over before the wait
        // returns.
        if (Received.Kind == KelnetKindReply)
            FOwedReplies.Taken(FTry, GetTickCount());
        if (Received.Kind == KelnetKindReply && Received.Flag == 0) {
            FLastAnswer = Received.Frame;
            FLastRequest = FRequest;
            ReplySource = Received.Source;
            ReplyDest = Received.Dest;
            FrameText = std::move(Received.Frame);
            PayloadText = std::move(Received.Payload);
            SenderIP = PeerIP;
        }
        // Nothing reads the text behind a frame; it only must not grow.
        if (RxText.size() > static_cast<size_t>(KelnetMaxRxTextLen))
            RxText.clear();
        State = rxEnded;
    } catch (const std::exception&) {
        // Out of memory while collecting: the datagram is lost, the wait goes on.
        RxText.clear();
        State = rxWaitStart;
    }
}

// Commands and code memory.

bool TCommunicator::Ping()
{
    return SendCommand(cmdPing);
}

bool TCommunicator::Connect()
{
    if (!Ping())
        return false;
    // A reply whose flag is set keeps no sender; the target stays as it was
    // rather than falling back to broadcast.
    if (!SenderIP.empty())
        TargetIP = SenderIP;
    return true;
}

bool TCommunicator::ReadStatus(uint8_t& Status1, uint8_t& Status2)
{
    if (!SendCommand(cmdReadStatus, KelnetStatusPayload))
        return false;
    TKelnetBuffer Buf{};
    int Count = 0;
    HexToBytes(PayloadText, Buf, false, Count);
    if (Count < 2)
        return false;
    bool Result = true;
    if (Buf[0] <= 1)
        Status1 = Buf[0];
    else
        Result = false;
    if (Buf[1] <= 4)
        Status2 = Buf[1];
    else
        Result = false;
    return Result;
}

bool TCommunicator::IsRunning()
{
    uint8_t Status1 = 0;
    uint8_t Status2 = 0;
    bool Read = false;
    for (int I = 0; I < KelnetStatusTries && !Read; ++I)
        Read = ReadStatus(Status1, Status2);
    return Read && Status1 == 1 && Status2 == 2;
}

bool TCommunicator::ReadCodePage(uint16_t Page, uint16_t Count, TKelnetBuffer& Buf)
{
    //   offset  size  field
    //   0       2     page number (code address div 256)
    //   2       2     byte count
    TKelnetBuffer Frame{};
    PutLE16(Frame.data(), Page);
    PutLE16(Frame.data() + 2, Count);
    uint16_t Len = 4;
    if (!BuildFrame(KelnetPanelNad, Nad, cmdReadCodePage, KelnetKindRequest, 0, Frame, Len,
                    PasswordSum))
        return false;
    if (!SendFrame(Frame.data(), Len, KelnetTries, Count))
        return false;
    int Got = 0;
    HexToBytes(PayloadText, Buf, false, Got);
    PayloadText.clear();
    FrameText.clear();
    return Got >= Count;
}

bool TCommunicator::ReadCodeMemory(int32_t Address, int32_t Size, TMemoryStream* Stream)
{
    if (Stream == nullptr)
        return false;
    Stream->Clear();
    // The addresses come from the controller's own directory; a negative one
    // would put the first page's offset before the page.
    if (Address < 0 || Size < 0)
        return false;
    const int64_t End = static_cast<int64_t>(Address) + Size;
    const int64_t First = Address / KelnetCodePageSize;
    const int64_t Offset = Address % KelnetCodePageSize;
    const int64_t Pages = End / KelnetCodePageSize - First + 1;
    bool Ok = true;
    for (int64_t I = 0; I < Pages && Ok; ++I) {
        // Every page is read from its start; the last one only up to End.
        const int64_t Count =
            I < Pages - 1 ? KelnetCodePageSize : End - (First + Pages - 1) * KelnetCodePageSize;
        if (Count == 0)
            continue;
        TKelnetBuffer Buf{};
        Ok = ReadCodePage(static_cast<uint16_t>(First + I), static_cast<uint16_t>(Count), Buf);
        if (Ok) {
            const int64_t From = I == 0 ? Offset : 0;
            if (Count > From)
                Stream->Write(Buf.data() + From, Count - From);
        }
    }
    if (!Ok)
        return false;
    Stream->SetPosition(0);
    return true;
}

bool TCommunicator::WriteMemory(uint16_t Address, uint16_t Count, const uint8_t* Data)
{
    //   offset  size   field
    //   0       2      address
    //   2       2      byte count
    //   4       Count  the bytes
    if (Count > KelnetMaxDataLen - 4 || (Data == nullptr && Count > 0))
        return false;
    TKelnetBuffer Frame{};
    PutLE16(Frame.data(), Address);
    PutLE16(Frame.data() + 2, Count);
    std::copy(Data, Data + Count, Frame.begin() + 4);
    uint16_t Len = static_cast<uint16_t>(4 + Count);
    if (!BuildFrame(KelnetPanelNad, Nad, cmdWriteMemory, KelnetKindRequest, 0, Frame, Len,
                    PasswordSum))
        return false;
    return SendFrame(Frame.data(), Len, KelnetTries);
}

bool TCommunicator::ReadCodeHeader(std::unique_ptr<TCodeHeader>& Header)
{
    Header.reset();
    TMemoryStream Stream;
    if (!ReadCodeMemory(CodeHeaderAddress, CodeHeaderSize, &Stream) ||
        Stream.Size() != CodeHeaderSize)
        return false;
    Header = std::make_unique<TCodeHeader>(
        TCodeHeader::FromBytes(reinterpret_cast<const uint8_t*>(Stream.Bytes().data())));
    return true;
}

bool TCommunicator::HasProgram()
{
    std::unique_ptr<TCodeHeader> Header;
    bool Read = false;
    for (int I = 0; I < KelnetStatusTries && !Read; ++I)
        Read = ReadCodeHeader(Header);
    return Read && Header->HoldsProgram();
}

bool TCommunicator::IsProgramUnchanged()
{
    std::unique_ptr<TCodeHeader> Header;
    bool Read = false;
    for (int I = 0; I < KelnetStatusTries && !Read; ++I)
        Read = ReadCodeHeader(Header);
    return Read && Header->HoldsProgram() && Header->ProgramId == ProgramId;
}

bool TCommunicator::ReadAllocation(std::unique_ptr<TMemoryStream>& Stream)
{
    Stream.reset();
    std::unique_ptr<TCodeHeader> Header;
    if (!ReadCodeHeader(Header))
        return false;
    if (!Header->HoldsProgram() || Header->DirCount == 0)
        return false;
    // Saved before the directory is read: a later check compares against the
    // program that was loaded, whether or not its archive could be had.
    ProgramId = Header->ProgramId;

    TMemoryStream Directory;
    const int32_t DirSize = static_cast<int32_t>(Header->DirCount) * CodeDirEntrySize;
    if (!ReadCodeMemory(static_cast<int32_t>(Header->DirAddress), DirSize, &Directory))
        return false;
    const auto* Bytes = reinterpret_cast<const uint8_t*>(Directory.Bytes().data());
    for (int I = 0; I < Header->DirCount; ++I) {
        const TCodeDirEntry Entry = TCodeDirEntry::FromBytes(Bytes + I * CodeDirEntrySize);
        if (!Entry.IsUsable() || Entry.FileName() != AllocationFileName)
            continue;
        Stream = std::make_unique<TMemoryStream>();
        return ReadCodeMemory(static_cast<int32_t>(Entry.Address), Entry.Size, Stream.get());
    }
    return false;
}

void TCommunicator::SetStaticIP(const std::string& Text)
{
    StaticIP = Text;
    std::string Host;
    int32_t ParsedPort = -1;
    if (!ParseHostPort(Text, Host, ParsedPort)) {
        // "host:x": the whole text stays the host, so that the failure shows
        // when it is sent to, not as a silent broadcast.
        Host = Text;
        ParsedPort = KelnetDefaultPort;
    }
    TargetIP = Host;
    Port = ParsedPort < 0 ? KelnetDefaultPort : ParsedPort;
}

// Grouped value exchange.

bool TCommunicator::ReadValues(int N1, int N2, int N4, const TAddressTable& Addresses,
                               TKelnetBuffer& Buffer)
{
    if (!CountsFit(N1, N2, N4))
        return false;
    TKelnetBuffer Frame{};
    uint16_t Len = static_cast<uint16_t>(PutAddressHeader(Frame.data(), N1, N2, N4, Addresses));
    if (!BuildFrame(KelnetPanelNad, Nad, cmdReadValues, KelnetKindRequest, 0, Frame, Len,
                    PasswordSum))
        return false;
    const int Values = N1 + 2 * N2 + 4 * N4;
    if (!SendFrame(Frame.data(), Len, KelnetTries, Values))
        return false;
    int Count = 0;
    HexToBytes(PayloadText, Buffer, false, Count);
    return Values <= Count;
}

bool TCommunicator::WriteValues(int N1, int N2, int N4, const TAddressTable& Addresses,
                                const TKelnetBuffer& Data)
{
    if (!CountsFit(N1, N2, N4))
        return false;
    // The addresses, then the values packed as on the wire: N1 bytes, N2
    // words, N4 double words.
    TKelnetBuffer Frame{};
    const int Head = PutAddressHeader(Frame.data(), N1, N2, N4, Addresses);
    const int Values = N1 + 2 * N2 + 4 * N4;
    std::copy(Data.begin(), Data.begin() + Values, Frame.begin() + Head);
    uint16_t Len = static_cast<uint16_t>(Head + Values);
    if (!BuildFrame(KelnetPanelNad, Nad, cmdWriteValues, KelnetKindRequest, 0, Frame, Len,
                    PasswordSum))
        return false;
    return SendFrame(Frame.data(), Len, KelnetTries);
}

bool TCommunicator::ReadVariables(TTavixVarList* List)
{
    if (List == nullptr)
        return false;
    const TGrouping Groups(*List);
    if (!Groups.Fits())
        return false;
    TAddressTable Addresses{};
    Groups.FillAddresses(Addresses);
    const int N1 = static_cast<int>(Groups.Bytes.size());
    const int N2 = static_cast<int>(Groups.Words.size());
    const int N4 = static_cast<int>(Groups.DoubleWords.size());
    TKelnetBuffer Buffer{};
    if (!ReadValues(N1, N2, N4, Addresses, Buffer))
        return false;
    try {
        const uint8_t* P = Buffer.data();
        for (TTavixVar* V : Groups.Bytes)
            V->SetRawValue(*P++);
        for (TTavixVar* V : Groups.Words) {
            V->SetRawValue(GetLE16(P));
            P += 2;
        }
        for (TTavixVar* V : Groups.DoubleWords) {
            V->SetRawValue(static_cast<int32_t>(GetLE32(P)));
            P += 4;
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool TCommunicator::WriteVariables(TTavixVarList* List)
{
    if (List == nullptr)
        return false;
    bool Result = false;
    const TGrouping Groups(*List);
    if (Groups.Fits()) {
        try {
            TAddressTable Addresses{};
            Groups.FillAddresses(Addresses);
            TKelnetBuffer Data{};
            uint8_t* P = Data.data();
            for (const TTavixVar* V : Groups.Bytes)
                *P++ = static_cast<uint8_t>(V->GetRawValue());
            for (const TTavixVar* V : Groups.Words) {
                PutLE16(P, static_cast<uint32_t>(V->GetRawValue()));
                P += 2;
            }
            for (const TTavixVar* V : Groups.DoubleWords) {
                PutLE32(P, static_cast<uint32_t>(V->GetRawValue()));
                P += 4;
            }
            Result = WriteValues(static_cast<int>(Groups.Bytes.size()),
                                 static_cast<int>(Groups.Words.size()),
                                 static_cast<int>(Groups.DoubleWords.size()), Addresses, Data);
        } catch (const std::exception&) {
            // A value that has no wire form (out of the 32-bit range): the
            // whole write is dropped, as any failed write.
            Result = false;
        }
    }
    // The changes were handed over: a failed write is not repeated, the next
    // read shows the controller's values.
    for (int I = 0; I < List->Count(); ++I)
        List->Items(I)->Changed = false;
    return Result;
}
