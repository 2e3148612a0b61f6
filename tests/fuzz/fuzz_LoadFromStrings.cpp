// Allocation text as it comes out of the controller's archive: any bytes,
// split into lines, read with and without a configured controller address.
// A rejected line must end in the parser's exception and nothing else.

#include "link/uTavixVars.h"
#include "platform/core/SysUtils.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TStringList Lines;
    Lines.SetText(std::string(reinterpret_cast<const char*>(Data), Size));
    for (const int32_t Nad : {-1, 5}) {
        TTavixVarList List;
        try {
            List.LoadFromStrings(Lines, Nad);
        } catch (const Exception&) {
        }
        // Only global variables that are not constants enter the list, each
        // with a name that is one column.
        for (int I = 0; I < List.Count(); ++I) {
            const TTavixVar* V = List.Items(I);
            if (V->Scope != scopeGlobal || V->Type == typeConst || V->Type == typeNone ||
                V->Name.empty() || V->Name.find(' ') != std::string::npos || V->Address == -1 ||
                V->Count == -1 || V->Offset == -1 || V->ElementSize == -1)
                __builtin_trap();
        }
    }
    return 0;
}
