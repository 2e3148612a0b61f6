// Address texts come from the settings and the options dialog. Besides not
// crashing, the helpers must keep their promises on any text: an accepted
// text is made of digits and dots only, the number and the dotted text
// convert into each other, a broadcast address is always an address text, and
// a host/port split keeps an address host as it stands.

#include "link/uEthernetUtils.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void Check(bool Condition)
{
    if (!Condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string Text(reinterpret_cast<const char*>(Data), Size);

    if (IsValidIP(Text)) {
        Check(Text.size() >= 7 && Text.size() <= 15);
        Check(Text.find_first_not_of("0123456789.") == std::string::npos);
    }
    const uint32_t Value = IPToInt(Text);
    Check(IsValidIP(IntToIP(Value)));
    Check(IPToInt(IntToIP(Value)) == Value);

    // "address/mask"; without a slash the whole text serves as both.
    const size_t Slash = Text.find('/');
    const std::string IP = Text.substr(0, Slash);
    const std::string Mask = Slash == std::string::npos ? Text : Text.substr(Slash + 1);
    Check(IsValidIP(GetBroadcastAddress(IP, Mask)));

    // Any other host part would be handed to the system's resolver, which must
    // not be reached from here.
    const size_t Colon = Text.find(':');
    const std::string HostPart = Text.substr(0, Colon);
    if (HostPart.empty() || IsValidIP(HostPart)) {
        std::string Host = "unset";
        int32_t Port = 0;
        const bool Ok = ParseHostPort(Text, Host, Port);
        if (Colon == std::string::npos)
            Check(Ok && Port == -1);
        if (Ok)
            Check(Host == HostPart);
        else
            Check(Host == "unset" && Port == 0);
    }
    return 0;
}
