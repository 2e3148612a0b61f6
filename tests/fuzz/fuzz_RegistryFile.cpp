#include "platform/core/RegistryFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

// Any bytes as a registry file: a file that parses must write back to a text
// that parses to the same thing and writes back to the same text, and a value
// set in it must keep it writable.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TRegFile First;
    std::string Error;
    if (!ParseRegFile(std::string_view(reinterpret_cast<const char*>(Data), Size), First, Error))
        return 0;
    const std::string Text = WriteRegFile(First);
    TRegFile Second;
    if (!ParseRegFile(Text, Second, Error) || !(First == Second) || WriteRegFile(Second) != Text)
        std::abort();

    if (!First.Sections.empty()) {
        const std::string Key = First.Sections.back().Name;
        SetRegValue(Second, Key, TRegLine{TRegLineKind::Dword, "Left", {}, 1, {}});
        TRegFile Third;
        if (!ParseRegFile(WriteRegFile(Second), Third, Error) || !(Third == Second))
            std::abort();
        const TRegLine* Line = FindRegValue(Third, Key, "left");
        if (Line == nullptr || Line->Kind != TRegLineKind::Dword || Line->Number != 1)
            std::abort();
    }
    return 0;
}
