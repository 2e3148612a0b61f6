#include "link/uZipFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Any bytes as an archive: reading never fails, and unpacking a member fails
// only with the reader's own exceptions, all of them Exception.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TMemoryStream Stream(std::string(reinterpret_cast<const char*>(Data), Size));
    TZipFile Zip;
    Zip.LoadFromStream(Stream);
    for (int I = 0; I < Zip.FileCount(); ++I) {
        std::string Member;
        try {
            Zip.GetFileData(I, Member);
        } catch (const Exception&) {
        }
    }
    return 0;
}
