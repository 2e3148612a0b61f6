#pragma once

// The allocation list as the panel learns it, for the tests and the
// benchmarks that talk to tavix-sim through the communicator alone: read from
// the controller's code memory, unzipped, split into lines and loaded.

#include "link/uCommunication.h"
#include "link/uTavixVars.h"
#include "link/uZipFile.h"

#include <exception>
#include <memory>
#include <string>

// Fills List with the controller's allocation list; empty when it did, else
// what went wrong.
inline std::string DownloadAllocation(TCommunicator& Comm, TTavixVarList& List)
{
    std::unique_ptr<TMemoryStream> Stream;
    if (!Comm.ReadAllocation(Stream))
        return "cannot download the allocation list";
    try {
        TZipFile Zip;
        Zip.LoadFromStream(*Stream);
        if (Zip.FileCount() != 1)
            return "the allocation archive holds " + std::to_string(Zip.FileCount()) +
                   " files, not one";
        std::string Text;
        Zip.GetFileData(0, Text);
        TStringList Lines;
        Lines.SetText(Text);
        List.LoadFromStrings(Lines, Comm.Nad);
    } catch (const std::exception& E) {
        return std::string("cannot read the allocation list: ") + E.what();
    }
    return {};
}
