/*
 * Tests the IPv4 text helpers, host-name lookup, the adapter table and the two adapter classes
 * built on it. TFakeIfAddrs chains ifaddrs entries in memory, so BuildAdapterTable's rules for
 * interface order, alias labels, missing addresses and the up state can be checked exactly. Other
 * tests read this machine's real table and check only what must hold on any host, such as the
 * loopback entry. Several tests start from Filled(), a record with distinct non-empty values, to
 * see whether a failing call leaves the record untouched or empties it.
 */
#include "link/uEthernetUtils.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <deque>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <set>

namespace {

// Names under the reserved .invalid domain never resolve.
const char* const UnknownHost = "no-such-host.invalid";

// Every field differs from what any lookup in these tests returns, so a record still equal to
// Filled() shows the call wrote nothing.
TEthernetAdapterInfo Filled()
{
    return TEthernetAdapterInfo("before", "Before (old)", "10.9.8.7", "255.255.0.0");
}

// Compares the five fields one at a time, so a failure names the field that differs.
void ExpectSame(const TEthernetAdapterInfo& A, const TEthernetAdapterInfo& B)
{
    EXPECT_EQ(A.IP, B.IP);
    EXPECT_EQ(A.Mask, B.Mask);
    EXPECT_EQ(A.Broadcast, B.Broadcast);
    EXPECT_EQ(A.Description, B.Description);
    EXPECT_EQ(A.AdapterName, B.AdapterName);
}

// An interface list as getifaddrs hands it over: the link entries of every
// interface first, then their addresses, each under the name the kernel
// gives it.
class TFakeIfAddrs
{
public:
    // Adds an AF_PACKET entry of Ethernet hardware type with no netmask, the form getifaddrs uses
    // for an interface itself; Flags carries the IFF_ bits the table reads.
    void Link(const char* Name, unsigned Flags = 0)
    {
        sockaddr_ll& L = FLinks.emplace_back();
        L.sll_family = AF_PACKET;
        L.sll_hatype = ARPHRD_ETHER;
        Append(Name, Flags, reinterpret_cast<sockaddr*>(&L), nullptr);
    }
    // Adds an IPv4 address entry whose address and mask both come from dotted text.
    void IPv4(const char* Name, const char* IP, const char* Mask, unsigned Flags = 0)
    {
        Append(Name, Flags, Inet(IP), Inet(Mask));
    }
    // Adds an IPv6 entry with a zeroed address and no mask; it gives its interface an entry in the
    // list but no IPv4 address.
    void IPv6(const char* Name)
    {
        sockaddr_in6& A = FInet6.emplace_back();
        A.sin6_family = AF_INET6;
        Append(Name, 0, reinterpret_cast<sockaddr*>(&A), nullptr);
    }
    // Null for an empty list, as getifaddrs would give for no entries; otherwise the head of the
    // chain that Append builds.
    const ifaddrs* List() const { return FEntries.empty() ? nullptr : &FEntries.front(); }

private:
    // inet_pton writes into a value-initialized sockaddr_in; callers pass only valid dotted text.
    sockaddr* Inet(const char* Text)
    {
        sockaddr_in& A = FInet.emplace_back();
        A.sin_family = AF_INET;
        inet_pton(AF_INET, Text, &A.sin_addr);
        return reinterpret_cast<sockaddr*>(&A);
    }
    // Each new entry is linked from the one before it, and its own ifa_next stays null from
    // value-initialization, so the last entry added always ends the chain. The name pointer is
    // kept as given, so it must outlive the list; the tests pass string literals.
    void Append(const char* Name, unsigned Flags, sockaddr* Address, sockaddr* Mask)
    {
        ifaddrs& E = FEntries.emplace_back();
        E.ifa_name = const_cast<char*>(Name);
        E.ifa_flags = Flags;
        E.ifa_addr = Address;
        E.ifa_netmask = Mask;
        if (FEntries.size() > 1)
            FEntries[FEntries.size() - 2].ifa_next = &E;
    }

    // Deques keep every element where it was put, so the links stay valid.
    std::deque<ifaddrs> FEntries;
    // These deques own the address storage that the entries in FEntries point to, one deque per
    // address type.
    std::deque<sockaddr_ll> FLinks;
    std::deque<sockaddr_in> FInet;
    std::deque<sockaddr_in6> FInet6;
};

} // namespace

// From the cases: four or more dot-separated groups (eight pass), each of one to three decimal
// digits with value at most 255 and leading zeros allowed. Empty groups, leading or trailing dots,
// spaces and letters fail. The 16-character eight-group text fails where the 15-character one
// passes.
TEST(AddressTextTest, IsValidIPFollowsTheGroupAndDotRules)
{
    struct Case
    {
        const char* Text;
        bool Valid;
    } Cases[] = {
        {"1.2.3.4", true},
        {"0.0.0.0", true},
        {"255.255.255.255", true},
        {"010.001.000.001", true},
        {"1.2.3.4.5", true},
        {"1.2.3.4.5.6.7.8", true},
        {"", false},
        {"1.2.3", false},
        {"1.2.3.", false},
        {"1.2.3.4.", false},
        {".1.2.3.4", false},
        {"1..2.3.4", false},
        {"256.1.1.1", false},
        {"1.2.3.256", false},
        {"0001.2.3.4", false},
        {"1.2.3.0004", false},
        {"1.2.3.4 ", false},
        {" 1.2.3.4", false},
        {"a.b.c.d", false},
        {"1.2.3.4x", false},
        {"1234567", false},
        {"1.2.34567", false},
        {"1.2.3.4.5.6.7.89", false},
        {"255.255.255.2550", false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        EXPECT_EQ(IsValidIP(C.Text), C.Valid);
    }
    // The std::string holds eight characters including the NUL, so the check has to look at the
    // whole string, not stop at the terminator.
    EXPECT_FALSE(IsValidIP(std::string("1.2.3.4\0", 8)));
}

TEST(AddressTextTest, IPToIntPutsTheFirstGroupInTheTopByte)
{
    struct Case
    {
        const char* Text;
        uint32_t Value;
    } Cases[] = {
        {"192.168.1.10", 0xC0A8010Au},
        {"255.255.255.255", 0xFFFFFFFFu},
        {"010.001.000.001", 0x0A010001u},
        {"0.0.0.0", 0u},
        {"1.2.3.4.5", 0u},
        {"256.1.1.1", 0u},
        {"1.2.3", 0u},
        {"", 0u},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        EXPECT_EQ(IPToInt(C.Text), C.Value);
    }
}

TEST(AddressTextTest, IntToIPWritesPlainDecimalGroups)
{
    struct Case
    {
        uint32_t Value;
        const char* Text;
    } Cases[] = {
        {0u, "0.0.0.0"},           {0xC0A8010Au, "192.168.1.10"},
        {0x0A000001u, "10.0.0.1"}, {0xFFFFFFFFu, "255.255.255.255"},
        {0x01020304u, "1.2.3.4"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        EXPECT_EQ(IntToIP(C.Value), C.Text);
        EXPECT_EQ(IPToInt(IntToIP(C.Value)), C.Value);
    }
}

TEST(AddressTextTest, GetBroadcastAddressSetsTheHostBits)
{
    struct Case
    {
        const char* IP;
        const char* Mask;
        const char* Broadcast;
    } Cases[] = {
        {"192.168.1.10", "255.255.255.0", "192.168.1.255"},
        {"10.1.2.3", "255.0.0.0", "10.255.255.255"},
        {"172.16.5.4", "255.255.240.0", "172.16.15.255"},
        {"192.168.1.10", "255.255.255.255", "192.168.1.10"},
        {"192.168.1.10", "", "255.255.255.255"},
        {"192.168.1.10", "1.2.3.4.5", "255.255.255.255"},
        {"", "255.255.255.0", "0.0.0.255"},
        {"0.0.0.0", "0.0.0.0", "255.255.255.255"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.IP) + " / " + C.Mask);
        EXPECT_EQ(GetBroadcastAddress(C.IP, C.Mask), C.Broadcast);
    }
}

// The port is optional and reads as -1 when absent. It must be a signed decimal that fits in
// int32, with no spaces, hex or second colon. A host that does not resolve still succeeds but with
// an empty host; a failing call changes neither output.
TEST(AddressTextTest, ParseHostPortSplitsAtTheFirstColon)
{
    struct Case
    {
        const char* Text;
        bool Ok;
        const char* Host;
        int32_t Port;
    } Cases[] = {
        {"192.168.1.5", true, "192.168.1.5", -1},
        {"192.168.1.5:9000", true, "192.168.1.5", 9000},
        {"", true, "", -1},
        {":80", true, "", 80},
        {"1.2.3.4.5:7", true, "1.2.3.4.5", 7},
        {"1.2.3.4:0", true, "1.2.3.4", 0},
        {"1.2.3.4:-5", true, "1.2.3.4", -5},
        {"1.2.3.4:+80", true, "1.2.3.4", 80},
        {"1.2.3.4:2147483647", true, "1.2.3.4", 2147483647},
        {"1.2.3.4:-2147483648", true, "1.2.3.4", -2147483647 - 1},
        {"1.2.3.4:2147483648", false, "", 0},
        {"1.2.3.4:-2147483649", false, "", 0},
        {"1.2.3.4:99999999999", false, "", 0},
        {"192.168.1.5:", false, "", 0},
        {"192.168.1.5:abc", false, "", 0},
        {"1.2.3.4:80:90", false, "", 0},
        {"1.2.3.4: 80", false, "", 0},
        {"1.2.3.4:80 ", false, "", 0},
        {"1.2.3.4:0x50", false, "", 0},
        {"1.2.3.4:+-8", false, "", 0},
        {"1.2.3.4:-", false, "", 0},
        {UnknownHost, true, "", -1},
        {"no-such-host.invalid:9000", true, "", 9000},
        {"no-such-host.invalid:x", false, "", 0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        // Sentinel values that no case expects, so the failure branch can prove both outputs were
        // left alone.
        std::string Host = "unchanged";
        int32_t Port = 12345;
        ASSERT_EQ(ParseHostPort(C.Text, Host, Port), C.Ok);
        if (C.Ok) {
            EXPECT_EQ(Host, C.Host);
            EXPECT_EQ(Port, C.Port);
        } else {
            EXPECT_EQ(Host, "unchanged");
            EXPECT_EQ(Port, 12345);
        }
    }
}

// A name is replaced by the address it resolves to, in dotted form; the port still comes from
// after the colon.
TEST(AddressTextTest, ParseHostPortResolvesAHostName)
{
    std::string Host;
    int32_t Port = 0;
    ASSERT_TRUE(ParseHostPort("localhost:8442", Host, Port));
    EXPECT_TRUE(IsValidIP(Host)) << Host;
    EXPECT_EQ(Port, 8442);
}

// Dotted text comes back as it is, without a lookup; an empty name or one that does not resolve
// gives an empty string.
TEST(HostLookupTest, ResolveHostName)
{
    EXPECT_EQ(ResolveHostName("192.0.2.44"), "192.0.2.44");
    EXPECT_EQ(ResolveHostName(UnknownHost), "");
    EXPECT_EQ(ResolveHostName(""), "");
    EXPECT_TRUE(IsValidIP(ResolveHostName("localhost")));
    // What follows the NUL must not be cut off and the rest looked up instead.
    EXPECT_EQ(ResolveHostName(std::string("localhost\0.invalid", 18)), "");
}

// The result depends on this machine, so only its form is checked: empty, or valid address text.
TEST(HostLookupTest, GetLocalIPIsEmptyOrAnAddress)
{
    const std::string IP = GetLocalIP();
    EXPECT_TRUE(IP.empty() || IsValidIP(IP)) << IP;
}

TEST(AdapterTableTest, FindersTakeTheLastMatchAndCompareExactly)
{
    const std::vector<TAdapterRecord> Table = {
        {"eth0", "eth0 (Ethernet)", "192.168.1.10", "255.255.255.0"},
        {"eth1", "eth1 (Ethernet)", "10.0.0.5", "255.0.0.0"},
        {"wlan0", "wlan0 (wireless)", "192.168.1.10", "255.255.0.0"},
        {"dummy0", "dummy0 (network interface)", "0.0.0.0", "0.0.0.0"},
    };
    std::string IP = "-", Mask = "-", Name = "-", Description = "-";

    ASSERT_TRUE(FindAdapterByIP(Table, "192.168.1.10", Mask, Name, Description));
    EXPECT_EQ(Name, "wlan0");
    EXPECT_EQ(Mask, "255.255.0.0");
    EXPECT_EQ(Description, "wlan0 (wireless)");

    Mask = Name = Description = "-";
    for (const char* Missing : {"192.168.1.1", "192.168.1.10 ", "", "10.0.0.05"}) {
        SCOPED_TRACE(Missing);
        EXPECT_FALSE(FindAdapterByIP(Table, Missing, Mask, Name, Description));
        EXPECT_EQ(Mask + Name + Description, "---");
    }

    ASSERT_TRUE(FindAdapterByName(Table, "eth1", IP, Mask, Description));
    EXPECT_EQ(IP, "10.0.0.5");
    EXPECT_EQ(Mask, "255.0.0.0");
    EXPECT_EQ(Description, "eth1 (Ethernet)");

    IP = Mask = Description = "-";
    for (const char* Missing : {"ETH1", "eth", "eth1 ", ""}) {
        SCOPED_TRACE(Missing);
        EXPECT_FALSE(FindAdapterByName(Table, Missing, IP, Mask, Description));
        EXPECT_EQ(IP + Mask + Description, "---");
    }
}

TEST(AdapterTableTest, OneEntryPerInterfaceWithItsFirstIPv4Address)
{
    TFakeIfAddrs If;
    If.Link("lo", IFF_LOOPBACK);
    If.Link("eth0");
    If.Link("eth1");
    If.Link("eth2");
    If.IPv4("lo", "127.0.0.1", "255.0.0.0", IFF_LOOPBACK);
    If.IPv4("eth0", "192.168.1.10", "255.255.255.0");
    // A labelled alias: the kernel names its address entry after the label.
    If.IPv4("eth0:1", "10.0.0.5", "255.0.0.0");
    If.IPv4("eth0", "192.168.2.10", "255.255.255.0");
    If.IPv4("eth2:web", "172.16.0.1", "255.255.0.0");
    If.IPv4("eth2", "172.17.0.1", "255.255.0.0");
    If.IPv6("eth1");

    std::vector<TAdapterRecord> Table;
    BuildAdapterTable(If.List(), Table);
    const struct
    {
        const char* Name;
        const char* IP;
        const char* Mask;
    } Want[] = {{"lo", "127.0.0.1", "255.0.0.0"},
                {"eth0", "192.168.1.10", "255.255.255.0"},
                {"eth1", "0.0.0.0", "0.0.0.0"},
                {"eth2", "172.16.0.1", "255.255.0.0"}};
    ASSERT_EQ(Table.size(), std::size(Want));
    for (size_t I = 0; I < Table.size(); ++I) {
        SCOPED_TRACE(Want[I].Name);
        EXPECT_EQ(Table[I].AdapterName, Want[I].Name);
        EXPECT_EQ(Table[I].IpAddress, Want[I].IP);
        EXPECT_EQ(Table[I].IpMask, Want[I].Mask);
    }
    EXPECT_EQ(Table[0].Description, "lo (loopback)");

    // A null list empties a table that already held rows.
    BuildAdapterTable(nullptr, Table);
    EXPECT_TRUE(Table.empty());
}

// On a real host: no name twice, address and mask are valid text, and the description begins with
// the name and " (". The calls without a table argument search this machine's table.
TEST(AdapterTableTest, ThisMachineListsLoopbackAndOneEntryPerInterface)
{
    std::vector<TAdapterRecord> Table;
    ASSERT_TRUE(ReadAdapterTable(Table));
    std::set<std::string> Names;
    const TAdapterRecord* Loopback = nullptr;
    for (const auto& R : Table) {
        SCOPED_TRACE(R.AdapterName);
        EXPECT_TRUE(Names.insert(R.AdapterName).second) << "listed twice";
        EXPECT_TRUE(IsValidIP(R.IpAddress)) << R.IpAddress;
        EXPECT_TRUE(IsValidIP(R.IpMask)) << R.IpMask;
        EXPECT_EQ(R.Description.rfind(R.AdapterName + " (", 0), 0u) << R.Description;
        if (R.AdapterName == "lo")
            Loopback = &R;
    }
    ASSERT_NE(Loopback, nullptr);
    EXPECT_EQ(Loopback->IpAddress, "127.0.0.1");
    EXPECT_EQ(Loopback->IpMask, "255.0.0.0");
    EXPECT_EQ(Loopback->Description, "lo (loopback)");

    std::string IP, Mask, Description;
    ASSERT_TRUE(FindAdapterByName("lo", IP, Mask, Description));
    EXPECT_EQ(IP, "127.0.0.1");
    EXPECT_EQ(Mask, "255.0.0.0");
    EXPECT_EQ(Description, "lo (loopback)");

    std::string Name;
    EXPECT_TRUE(FindAdapterByIP("127.0.0.1", Mask, Name, Description));
    EXPECT_FALSE(FindAdapterByName("no-such-adapter", IP, Mask, Description));
}

TEST(AdapterListTest, RefreshMirrorsTheTable)
{
    std::vector<TAdapterRecord> Table;
    ASSERT_TRUE(ReadAdapterTable(Table));

    TEthernetAdapterInfoList List;
    EXPECT_EQ(List.Count(), 0);
    EXPECT_EQ(List.Items(0), nullptr);
    List.AddAdapter("stale", "Stale", "10.0.0.1", "255.0.0.0");
    List.Refresh();
    List.Refresh();
    ASSERT_EQ(List.Count(), static_cast<int>(Table.size()));
    for (int I = 0; I < List.Count(); ++I) {
        SCOPED_TRACE(I);
        const TEthernetAdapterInfo* Item = List.Items(I);
        ASSERT_NE(Item, nullptr);
        EXPECT_EQ(Item->AdapterName, Table[I].AdapterName);
        EXPECT_EQ(Item->IP, Table[I].IpAddress);
        EXPECT_EQ(Item->Mask, Table[I].IpMask);
        EXPECT_EQ(Item->Description, Table[I].Description);
        EXPECT_EQ(Item->Broadcast, GetBroadcastAddress(Item->IP, Item->Mask));
    }
    EXPECT_EQ(List.IndexOfID("stale"), -1);
    EXPECT_EQ(List.IndexOfID(""), -1);
    EXPECT_EQ(List.IndexOfID("LO"), -1);
    EXPECT_EQ(List.Items(-1), nullptr);
    EXPECT_EQ(List.Items(List.Count()), nullptr);
    const int Lo = List.IndexOfID("lo");
    ASSERT_GE(Lo, 0);
    EXPECT_EQ(List.Items(Lo)->Broadcast, "127.255.255.255");

    List.Clear();
    EXPECT_EQ(List.Count(), 0);
    EXPECT_EQ(List.Items(0), nullptr);
}

TEST(AdapterListTest, FillComboBoxAppendsDescriptionAndAddress)
{
    TEthernetAdapterInfoList List;
    List.AddAdapter("a", "First card", "192.168.1.10", "255.255.255.0");
    List.AddAdapter("b", "No address yet", "0.0.0.0", "0.0.0.0");
    List.AddAdapter("a", "Same name again", "10.0.0.1", "255.0.0.0");
    ASSERT_EQ(List.Count(), 3);
    EXPECT_EQ(List.Items(0)->Broadcast, "192.168.1.255");
    EXPECT_EQ(List.Items(1)->Broadcast, "255.255.255.255");
    EXPECT_EQ(List.IndexOfID("a"), 0);
    EXPECT_EQ(List.IndexOfID("b"), 1);

    TStringList Lines;
    Lines.Add("already there");
    List.FillComboBox(Lines);
    const std::vector<std::string> Expected = {"already there", "First card (192.168.1.10)",
                                               "No address yet (0.0.0.0)",
                                               "Same name again (10.0.0.1)"};
    EXPECT_EQ(Lines.Items(), Expected);
}

// Invalid texts are stored as given; both read as 0 through the address conversion, so the
// broadcast becomes 255.255.255.255. Clear returns every field to the empty default.
TEST(AdapterInfoTest, ConstructorComputesTheBroadcastWithoutChecking)
{
    const TEthernetAdapterInfo Empty;
    EXPECT_EQ(Empty.IP + Empty.Mask + Empty.Broadcast + Empty.Description + Empty.AdapterName, "");

    const TEthernetAdapterInfo A("id", "Desc", "192.168.1.10", "255.255.255.0");
    EXPECT_EQ(A.AdapterName, "id");
    EXPECT_EQ(A.Description, "Desc");
    EXPECT_EQ(A.IP, "192.168.1.10");
    EXPECT_EQ(A.Mask, "255.255.255.0");
    EXPECT_EQ(A.Broadcast, "192.168.1.255");

    const TEthernetAdapterInfo Bad("id", "Desc", "not an address", "nor a mask");
    EXPECT_EQ(Bad.IP, "not an address");
    EXPECT_EQ(Bad.Broadcast, "255.255.255.255");

    TEthernetAdapterInfo Cleared = Filled();
    Cleared.Clear();
    ExpectSame(Cleared, Empty);
}

// SelectByID searches this machine's table. A miss, including a different case or a trailing
// space, leaves all five fields untouched; a hit fills them all, the broadcast included.
TEST(AdapterInfoTest, SelectByIDTakesTheNamedAdapterOrKeepsTheRecord)
{
    TEthernetAdapterInfo Info = Filled();
    for (const char* Missing : {"no-such-adapter", "LO", "lo ", ""}) {
        SCOPED_TRACE(Missing);
        EXPECT_FALSE(Info.SelectByID(Missing));
        ExpectSame(Info, Filled());
    }

    ASSERT_TRUE(Info.SelectByID("lo"));
    EXPECT_EQ(Info.AdapterName, "lo");
    EXPECT_EQ(Info.IP, "127.0.0.1");
    EXPECT_EQ(Info.Mask, "255.0.0.0");
    EXPECT_EQ(Info.Broadcast, "127.255.255.255");
    EXPECT_EQ(Info.Description, "lo (loopback)");
}

TEST(AdapterInfoTest, SelectDefaultNeedsTheFirstAddressOfAnAdapter)
{
    const std::vector<TAdapterRecord> Table = {
        {"lo", "lo (loopback)", "127.0.0.1", "255.0.0.0"},
        {"eth0", "eth0 (Ethernet)", "192.168.1.10", "255.255.255.0"},
        {"eth1", "eth1 (Ethernet)", "10.0.0.5", "not a mask"},
        {"lo2", "lo2 (network interface)", "127.0.0.2", "255.255.255.255"},
    };
    const struct Case
    {
        const char* Name;
        const char* LocalIP;
        bool Selected;
    } Cases[] = {
        {"an adapter's first address", "192.168.1.10", true},
        {"no adapter's address", "192.168.2.10", false},
        {"an adapter with an invalid mask", "10.0.0.5", false},
        {"no address text", "", false},
        // A host name that resolves to a loopback address leaves the panel
        // without a network to find its controller on.
        {"the loopback address", "127.0.0.1", false},
        {"another loopback address", "127.0.0.2", false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TEthernetAdapterInfo Info = Filled();
        ASSERT_EQ(Info.SelectDefault(C.LocalIP, Table), C.Selected);
        if (C.Selected) {
            ExpectSame(Info, TEthernetAdapterInfo("eth0", "eth0 (Ethernet)", "192.168.1.10",
                                                  "255.255.255.0"));
        } else {
            ExpectSame(Info, TEthernetAdapterInfo());
        }
    }
}

// Normally the last resolved address is chosen, even a loopback one when other addresses are
// present. When every answer is loopback, the choice falls back to the last adapter that is up,
// not loopback and not 0.0.0.0. With no such adapter, or no answer at all, the result is empty.
TEST(HostLookupTest, AHostNameOfLoopbackAddressesOnlyStandsForTheAdaptersThatAreUp)
{
    std::vector<TAdapterRecord> Table = {
        {"lo", "lo (loopback)", "127.0.0.1", "255.0.0.0"},
        {"eth0", "eth0 (Ethernet)", "192.168.1.10", "255.255.255.0"},
        {"eth1", "eth1 (Ethernet)", "0.0.0.0", "0.0.0.0"},
        {"wlan0", "wlan0 (wireless)", "10.0.0.5", "255.0.0.0"},
        {"eth2", "eth2 (Ethernet)", "172.16.0.1", "255.255.0.0"},
    };
    Table[4].Up = false;
    const std::vector<TAdapterRecord> OnlyLoopback = {Table[0]};
    const struct
    {
        const char* Name;
        std::vector<std::string> Resolved;
        const std::vector<TAdapterRecord>* Table;
        const char* LocalIP;
    } Cases[] = {
        {"an ordinary answer", {"192.168.1.10"}, &Table, "192.168.1.10"},
        {"several addresses: the last", {"192.168.1.10", "10.0.0.5"}, &Table, "10.0.0.5"},
        {"loopback among others is passed over by the resolver's order",
         {"10.0.0.5", "127.0.1.1"},
         &Table,
         "127.0.1.1"},
        {"no answer", {}, &Table, ""},
        // The host name mapped to 127.0.1.1: the last adapter that is up,
        // neither loopback nor without an address.
        {"only 127.0.1.1", {"127.0.1.1"}, &Table, "10.0.0.5"},
        {"only loopback addresses", {"127.0.0.1", "127.0.1.1"}, &Table, "10.0.0.5"},
        {"only loopback, and no adapter beside it", {"127.0.1.1"}, &OnlyLoopback, ""},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(ChooseLocalIP(C.Resolved, *C.Table), C.LocalIP);
    }

    // What it gives selects that adapter as the default.
    TEthernetAdapterInfo Info;
    ASSERT_TRUE(Info.SelectDefault(ChooseLocalIP({"127.0.1.1"}, Table), Table));
    EXPECT_EQ(Info.AdapterName, "wlan0");
    EXPECT_EQ(Info.Broadcast, "10.255.255.255");
}

// The flags are set on both link and address entries. eth1 is up but not running, so it does not
// count as up. The fallback therefore takes eth0 even though eth1 and eth2 come after it.
TEST(AdapterTableTest, AnAdapterIsUpWhenItIsUpAndRunning)
{
    TFakeIfAddrs If;
    If.Link("eth0", IFF_UP | IFF_RUNNING);
    If.Link("eth1", IFF_UP);
    If.Link("eth2");
    If.IPv4("eth0", "192.168.1.10", "255.255.255.0", IFF_UP | IFF_RUNNING);
    If.IPv4("eth1", "10.0.0.5", "255.0.0.0", IFF_UP);
    If.IPv4("eth2", "172.16.0.1", "255.255.0.0");
    std::vector<TAdapterRecord> Table;
    BuildAdapterTable(If.List(), Table);
    ASSERT_EQ(Table.size(), 3u);
    EXPECT_TRUE(Table[0].Up);
    EXPECT_FALSE(Table[1].Up) << "no carrier";
    EXPECT_FALSE(Table[2].Up);
    EXPECT_EQ(ChooseLocalIP({"127.0.1.1"}, Table), "192.168.1.10");
}

// Without arguments the local address comes from GetLocalIP and the table from this machine.
// Either branch can run depending on the host, so both outcomes are checked.
TEST(AdapterInfoTest, SelectDefaultTakesTheAdapterOfTheLocalAddressOrEmptiesTheRecord)
{
    TEthernetAdapterInfo Info = Filled();
    const std::string LocalIP = GetLocalIP();
    if (Info.SelectDefault()) {
        EXPECT_EQ(Info.IP, LocalIP);
        std::string Mask, Name, Description;
        ASSERT_TRUE(FindAdapterByIP(LocalIP, Mask, Name, Description));
        EXPECT_EQ(Info.Mask, Mask);
        EXPECT_EQ(Info.AdapterName, Name);
        EXPECT_EQ(Info.Description, Description);
        EXPECT_EQ(Info.Broadcast, GetBroadcastAddress(LocalIP, Mask));
        EXPECT_TRUE(IsValidIP(Info.Broadcast));
    } else {
        ExpectSame(Info, TEthernetAdapterInfo());
    }
}
