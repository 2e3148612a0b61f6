#include "link/uEthernetUtils.h"

#include <algorithm>
#include <arpa/inet.h>
#include <charconv>
#include <filesystem>
#include <ifaddrs.h>
#include <memory>
#include <net/if.h>
#include <net/if_arp.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool IsDigit(char C)
{
    return C >= '0' && C <= '9';
}

// A decimal integer that fills the whole text: an optional sign, then digits,
// within the signed 32-bit range. Blanks, hexadecimal forms and trailing
// characters do not convert.
bool StrToInt32(const std::string& Text, int32_t& Value)
{
    const char* First = Text.data();
    const char* Last = First + Text.size();
    if (First != Last && *First == '+')
        ++First;
    // from_chars takes a minus itself; after a plus a second sign must fail.
    if (First != Last && *First == '-' && First != Text.data())
        return false;
    int32_t Result = 0;
    const auto [End, Error] = std::from_chars(First, Last, Result);
    if (Error != std::errc() || End != Last)
        return false;
    Value = Result;
    return true;
}

std::string AddressText(const sockaddr* Address)
{
    if (Address == nullptr || Address->sa_family != AF_INET)
        return "0.0.0.0";
    char Buffer[INET_ADDRSTRLEN] = {};
    const auto* In = reinterpret_cast<const sockaddr_in*>(Address);
    if (inet_ntop(AF_INET, &In->sin_addr, Buffer, sizeof Buffer) == nullptr)
        return "0.0.0.0";
    return Buffer;
}

bool IsLoopbackIP(const std::string& IP)
{
    return IPToInt(IP) >> 24 == 127;
}

enum class TAdapterKind
{
    Other,
    Loopback,
    Ethernet,
    Wireless
};

// The kernel keeps wireless links apart from wired ones only in sysfs: both
// report an Ethernet hardware type on their link entry.
bool IsWireless(const std::string& Name)
{
    std::error_code Error;
    const std::filesystem::path Link = std::filesystem::path("/sys/class/net") / Name;
    return std::filesystem::exists(Link / "wireless", Error) ||
           std::filesystem::exists(Link / "phy80211", Error);
}

std::string DescribeAdapter(const std::string& Name, TAdapterKind Kind)
{
    switch (Kind) {
    case TAdapterKind::Loopback:
        return Name + " (loopback)";
    case TAdapterKind::Ethernet:
        return Name + " (Ethernet)";
    case TAdapterKind::Wireless:
        return Name + " (wireless)";
    case TAdapterKind::Other:
        break;
    }
    return Name + " (network interface)";
}

} // namespace

bool IsValidIP(const std::string& Text)
{
    if (Text.size() < 7 || Text.size() > 15)
        return false;
    if (Text[0] == '.')
        return false;
    int Dots = 0;
    int Group = 0;
    int Digits = 0;
    for (size_t I = 0; I < Text.size(); ++I) {
        const char C = Text[I];
        if (C == '.') {
            if (I + 1 == Text.size() || !IsDigit(Text[I + 1]))
                return false;
            ++Dots;
            Group = 0;
            Digits = 0;
        } else if (IsDigit(C)) {
            Group = Group * 10 + (C - '0');
            ++Digits;
            if (Group > 255 || Digits > 3)
                return false;
        } else {
            return false;
        }
    }
    return Dots >= 3;
}

uint32_t IPToInt(const std::string& Text)
{
    if (!IsValidIP(Text))
        return 0;
    // Three groups before the first three dots, the rest as the fourth: with
    // more than four groups the rest still holds a dot and does not convert.
    uint32_t Result = 0;
    size_t Start = 0;
    for (int Group = 0; Group < 4; ++Group) {
        const size_t Dot = Group < 3 ? Text.find('.', Start) : std::string::npos;
        const std::string Part = Text.substr(Start, Dot == std::string::npos ? Dot : Dot - Start);
        int32_t Value = 0;
        if (!StrToInt32(Part, Value))
            return 0;
        Result = (Result << 8) | (static_cast<uint32_t>(Value) & 0xFF);
        Start = Dot + 1;
    }
    return Result;
}

std::string IntToIP(uint32_t Value)
{
    return std::to_string((Value >> 24) & 0xFF) + "." + std::to_string((Value >> 16) & 0xFF) + "." +
           std::to_string((Value >> 8) & 0xFF) + "." + std::to_string(Value & 0xFF);
}

std::string GetBroadcastAddress(const std::string& IP, const std::string& Mask)
{
    const uint32_t M = IPToInt(Mask);
    return IntToIP((IPToInt(IP) & M) | ~M);
}

std::string ResolveHostName(const std::string& Name)
{
    const std::vector<std::string> All = ResolveHostAddresses(Name);
    return All.empty() ? "" : All.back();
}

std::vector<std::string> ResolveHostAddresses(const std::string& Name)
{
    std::vector<std::string> Result;
    // The resolver reads up to the first NUL; a name holding one would be
    // looked up as a different, shorter name.
    if (Name.empty() || Name.find('\0') != std::string::npos)
        return Result;
    addrinfo Hints{};
    Hints.ai_family = AF_INET;
    // One entry per address rather than one per socket type.
    Hints.ai_socktype = SOCK_DGRAM;
    addrinfo* Found = nullptr;
    if (getaddrinfo(Name.c_str(), nullptr, &Hints, &Found) != 0)
        return Result;
    for (const addrinfo* A = Found; A != nullptr; A = A->ai_next)
        if (A->ai_family == AF_INET)
            Result.push_back(AddressText(A->ai_addr));
    freeaddrinfo(Found);
    return Result;
}

std::string ChooseLocalIP(const std::vector<std::string>& Resolved,
                          const std::vector<TAdapterRecord>& Table)
{
    if (Resolved.empty())
        return "";
    if (!std::all_of(Resolved.begin(), Resolved.end(), IsLoopbackIP))
        return Resolved.back();
    std::string Result;
    for (const TAdapterRecord& R : Table)
        if (R.Up && IsValidIP(R.IpAddress) && R.IpAddress != "0.0.0.0" &&
            !IsLoopbackIP(R.IpAddress))
            Result = R.IpAddress;
    return Result;
}

std::string GetLocalIP()
{
    char Name[256] = {};
    // A name cut short at the buffer's end need not carry its NUL.
    if (gethostname(Name, sizeof Name - 1) != 0)
        return "";
    const std::vector<std::string> Resolved = ResolveHostAddresses(Name);
    std::vector<TAdapterRecord> Table;
    if (!Resolved.empty() && std::all_of(Resolved.begin(), Resolved.end(), IsLoopbackIP))
        ReadAdapterTable(Table);
    return ChooseLocalIP(Resolved, Table);
}

bool ReadAdapterTable(std::vector<TAdapterRecord>& Table)
{
    Table.clear();
    ifaddrs* List = nullptr;
    if (getifaddrs(&List) != 0)
        return false;
    const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> Owned(List, &freeifaddrs);
    BuildAdapterTable(List, Table);
    return true;
}

void BuildAdapterTable(const ifaddrs* List, std::vector<TAdapterRecord>& Table)
{
    Table.clear();
    // The list holds one entry per address of every family. The link entries
    // come first, in interface order, so an interface's first appearance fixes
    // its place, and one without any IPv4 address is still listed.
    struct TLink
    {
        std::string Name;
        bool Loopback = false;
        bool Up = false;
        bool Ethernet = false;
        bool HasIPv4 = false;
        std::string IP = "0.0.0.0";
        std::string Mask = "0.0.0.0";
    };
    std::vector<TLink> Links;
    for (const ifaddrs* A = List; A != nullptr; A = A->ifa_next) {
        if (A->ifa_name == nullptr)
            continue;
        // The address entries of a labelled alias carry the label (eth0:1);
        // a colon never stands in an interface name, so what precedes it is
        // the interface the address belongs to.
        std::string Name = A->ifa_name;
        Name = Name.substr(0, Name.find(':'));
        TLink* Link = nullptr;
        for (auto& L : Links)
            if (L.Name == Name)
                Link = &L;
        if (Link == nullptr) {
            Link = &Links.emplace_back();
            Link->Name = Name;
        }
        if ((A->ifa_flags & IFF_LOOPBACK) != 0)
            Link->Loopback = true;
        if ((A->ifa_flags & IFF_UP) != 0 && (A->ifa_flags & IFF_RUNNING) != 0)
            Link->Up = true;
        if (A->ifa_addr == nullptr)
            continue;
        if (A->ifa_addr->sa_family == AF_PACKET) {
            const auto* Ll = reinterpret_cast<const sockaddr_ll*>(A->ifa_addr);
            Link->Ethernet = Ll->sll_hatype == ARPHRD_ETHER;
        } else if (A->ifa_addr->sa_family == AF_INET && !Link->HasIPv4) {
            Link->HasIPv4 = true;
            Link->IP = AddressText(A->ifa_addr);
            Link->Mask = AddressText(A->ifa_netmask);
        }
    }

    for (const auto& L : Links) {
        const TAdapterKind Kind = L.Loopback           ? TAdapterKind::Loopback
                                  : IsWireless(L.Name) ? TAdapterKind::Wireless
                                  : L.Ethernet         ? TAdapterKind::Ethernet
                                                       : TAdapterKind::Other;
        Table.push_back({L.Name, DescribeAdapter(L.Name, Kind), L.IP, L.Mask, L.Up});
    }
}

bool FindAdapterByIP(const std::vector<TAdapterRecord>& Table, const std::string& IP,
                     std::string& Mask, std::string& AdapterName, std::string& Description)
{
    bool Found = false;
    for (const auto& R : Table) {
        if (R.IpAddress != IP)
            continue;
        Mask = R.IpMask;
        AdapterName = R.AdapterName;
        Description = R.Description;
        Found = true;
    }
    return Found;
}

bool FindAdapterByIP(const std::string& IP, std::string& Mask, std::string& AdapterName,
                     std::string& Description)
{
    std::vector<TAdapterRecord> Table;
    return ReadAdapterTable(Table) && FindAdapterByIP(Table, IP, Mask, AdapterName, Description);
}

bool FindAdapterByName(const std::vector<TAdapterRecord>& Table, const std::string& AdapterName,
                       std::string& IP, std::string& Mask, std::string& Description)
{
    bool Found = false;
    for (const auto& R : Table) {
        if (R.AdapterName != AdapterName)
            continue;
        IP = R.IpAddress;
        Mask = R.IpMask;
        Description = R.Description;
        Found = true;
    }
    return Found;
}

bool FindAdapterByName(const std::string& AdapterName, std::string& IP, std::string& Mask,
                       std::string& Description)
{
    std::vector<TAdapterRecord> Table;
    return ReadAdapterTable(Table) && FindAdapterByName(Table, AdapterName, IP, Mask, Description);
}

bool ParseHostPort(const std::string& Text, std::string& Host, int32_t& Port)
{
    try {
        std::string H = Text;
        int32_t P = -1;
        const size_t Colon = Text.find(':');
        if (Colon != std::string::npos) {
            if (!StrToInt32(Text.substr(Colon + 1), P))
                return false;
            H = Text.substr(0, Colon);
        }
        if (!H.empty() && !IsValidIP(H))
            H = ResolveHostName(H);
        Host = std::move(H);
        Port = P;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

TEthernetAdapterInfo::TEthernetAdapterInfo(std::string AAdapterName, std::string ADescription,
                                           std::string AIP, std::string AMask)
    : IP(std::move(AIP)), Mask(std::move(AMask)), Description(std::move(ADescription)),
      AdapterName(std::move(AAdapterName))
{
    Broadcast = GetBroadcastAddress(IP, Mask);
}

void TEthernetAdapterInfo::Clear()
{
    IP.clear();
    Mask.clear();
    Broadcast.clear();
    Description.clear();
    AdapterName.clear();
}

bool TEthernetAdapterInfo::SelectDefault()
{
    const std::string LocalIP = GetLocalIP();
    std::vector<TAdapterRecord> Table;
    // An unreadable table finds no adapter, as an empty one.
    ReadAdapterTable(Table);
    return SelectDefault(LocalIP, Table);
}

bool TEthernetAdapterInfo::SelectDefault(const std::string& LocalIP,
                                         const std::vector<TAdapterRecord>& Table)
{
    IP = LocalIP;
    // The loopback adapter is in the table so that the link can be bound to
    // it by name, but it reaches no controller: a host name that resolves to
    // a loopback address gives no default adapter.
    if (IsValidIP(IP) && !IsLoopbackIP(IP) &&
        FindAdapterByIP(Table, IP, Mask, AdapterName, Description) && IsValidIP(Mask)) {
        Broadcast = GetBroadcastAddress(IP, Mask);
        if (IsValidIP(Broadcast))
            return true;
    }
    Clear();
    return false;
}

bool TEthernetAdapterInfo::SelectByID(const std::string& AAdapterName)
{
    std::string AIP;
    std::string AMask;
    std::string ADescription;
    if (!FindAdapterByName(AAdapterName, AIP, AMask, ADescription))
        return false;
    IP = std::move(AIP);
    Mask = std::move(AMask);
    Description = std::move(ADescription);
    AdapterName = AAdapterName;
    Broadcast = GetBroadcastAddress(IP, Mask);
    return true;
}

void TEthernetAdapterInfoList::AddAdapter(const std::string& AdapterName,
                                          const std::string& Description, const std::string& IP,
                                          const std::string& Mask)
{
    Add(std::make_unique<TEthernetAdapterInfo>(AdapterName, Description, IP, Mask));
}

void TEthernetAdapterInfoList::Refresh()
{
    std::vector<TAdapterRecord> Table;
    const bool Read = ReadAdapterTable(Table);
    Clear();
    if (!Read)
        return;
    for (const auto& R : Table)
        AddAdapter(R.AdapterName, R.Description, R.IpAddress, R.IpMask);
}

void TEthernetAdapterInfoList::FillComboBox(TStringList& Items) const
{
    for (int I = 0; I < Count(); ++I)
        Items.Add(this->Items(I)->Description + " (" + this->Items(I)->IP + ")");
}

int TEthernetAdapterInfoList::IndexOfID(const std::string& AdapterName) const
{
    for (int I = 0; I < Count(); ++I)
        if (Items(I)->AdapterName == AdapterName)
            return I;
    return -1;
}
