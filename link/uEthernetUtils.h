#pragma once

// The machine's network adapters and the dotted IPv4 texts of the link.
// Nothing here raises for bad input or a failed system call.

#include "platform/core/Classes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct ifaddrs;

bool IsValidIP(const std::string& Text);
uint32_t IPToInt(const std::string& Text);
std::string IntToIP(uint32_t Value);
std::string GetBroadcastAddress(const std::string& IP, const std::string& Mask);
// The last IPv4 address of the name's lookup, in the resolver's order; empty
// when the name does not resolve.
std::string ResolveHostName(const std::string& Name);
// Every IPv4 address of the name's lookup, in the resolver's order.
std::vector<std::string> ResolveHostAddresses(const std::string& Name);
// ResolveHostName of the machine's own name, except that a name that gives
// only loopback addresses counts as giving the addresses of the adapters
// that are up (see ChooseLocalIP).
std::string GetLocalIP();

// One adapter of the system's table: its name, a readable description and its
// first IPv4 address with that address's mask ("0.0.0.0" for both when the
// adapter has no IPv4 address).
struct TAdapterRecord
{
    std::string AdapterName;
    std::string Description;
    std::string IpAddress;
    std::string IpMask;
    // Up and running (a carrier, for a cable). Tables made by hand count as up.
    bool Up = true;
};

// The local address from the resolver's answer for the machine's own name:
// its last address. Desktop systems map their host name to a loopback
// address; when the answer holds nothing else, it stands for the IPv4
// addresses of the adapters that are up, loopback excluded, in adapter order,
// and the last of those is taken. Empty when there is none.
std::string ChooseLocalIP(const std::vector<std::string>& Resolved,
                          const std::vector<TAdapterRecord>& Table);

// The machine's adapters in interface order, the loopback adapter included;
// false when the table cannot be read.
bool ReadAdapterTable(std::vector<TAdapterRecord>& Table);
// The same table built from a list in the form that getifaddrs gives.
void BuildAdapterTable(const ifaddrs* List, std::vector<TAdapterRecord>& Table);

// The finders read the system's table; the overloads taking a table walk the
// one given. Every match is taken, so of two adapters with the same first
// address the later one is reported.
bool FindAdapterByIP(const std::string& IP, std::string& Mask, std::string& AdapterName,
                     std::string& Description);
bool FindAdapterByIP(const std::vector<TAdapterRecord>& Table, const std::string& IP,
                     std::string& Mask, std::string& AdapterName, std::string& Description);
bool FindAdapterByName(const std::string& AdapterName, std::string& IP, std::string& Mask,
                       std::string& Description);
bool FindAdapterByName(const std::vector<TAdapterRecord>& Table, const std::string& AdapterName,
                       std::string& IP, std::string& Mask, std::string& Description);
// Host and Port are assigned only when the answer is true; Port is -1 when the
// text has none, and a host that is no address text is resolved (empty when it
// does not resolve).
bool ParseHostPort(const std::string& Text, std::string& Host, int32_t& Port);

class TEthernetAdapterInfo
{
public:
    TEthernetAdapterInfo() = default;
    TEthernetAdapterInfo(std::string AAdapterName, std::string ADescription, std::string AIP,
                         std::string AMask);
    virtual ~TEthernetAdapterInfo() { Clear(); }

    void Clear();
    bool SelectDefault();
    // The same choice from the local host's address and an adapter table.
    bool SelectDefault(const std::string& LocalIP, const std::vector<TAdapterRecord>& Table);
    bool SelectByID(const std::string& AAdapterName);

    std::string IP;
    std::string Mask;
    std::string Broadcast;
    std::string Description;
    std::string AdapterName;
};

class TEthernetAdapterInfoList : public TObjectList<TEthernetAdapterInfo>
{
public:
    void AddAdapter(const std::string& AdapterName, const std::string& Description,
                    const std::string& IP, const std::string& Mask);
    void Refresh();
    // Appends "Description (IP)" per entry; does not empty the list first.
    void FillComboBox(TStringList& Items) const;
    int IndexOfID(const std::string& AdapterName) const;
};
