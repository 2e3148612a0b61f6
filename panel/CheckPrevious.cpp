#include "panel/CheckPrevious.h"

#include "panel/fMainBlack.h"
#include "platform/core/SysUtils.h"
#include "platform/widgets/WindowSystem.h"

#include <cerrno>
#include <climits>
#include <utility>
#include <vector>

#include <unistd.h>

std::string TCheckPrevious::ExecutableFileName()
{
    std::vector<char> Buf(PATH_MAX + 1);
    const ssize_t N = ::readlink("/proc/self/exe", Buf.data(), Buf.size() - 1);
    if (N <= 0)
        throw EOSError("the program's own file name cannot be read", errno);
    return std::string(Buf.data(), static_cast<size_t>(N));
}

TCheckPrevious::TCheckPrevious(std::string ExecutableName)
    : FMappingName(ExecutableName.empty() ? ExecutableFileName() : std::move(ExecutableName))
{
}

TCheckPrevious::~TCheckPrevious()
{
    if (FMapping == nullptr || !FMapping->HoldsSlot())
        return;
    const auto Lock = FMapping->Lock();
    FMapping->ReleaseSlot();
    TInstanceRecord Record = FMapping->Read();
    FMapping->Write(Record);
}

bool TCheckPrevious::CheckPreviousInstance(const std::string& ClassName, const std::string& Caption,
                                           TWindowHandle ApplicationHandle, int Limit)
{
    // The path names the record as it stands: removing its separators, as a
    // name of a shared object elsewhere would need, would let /a/bc and
    // /ab/c share one.
    // A record that cannot be opened raises too: the program ends with the
    // reason instead of ending silently as if another instance ran.
    FMapping = std::make_unique<TInstanceMapping>(FMappingName);
    TInstanceRecord Record;
    {
        // The test of the count and the taking of a slot are one step for
        // instances that start at the same moment.
        const auto Lock = FMapping->Lock();
        Record = FMapping->Read();
        if (Record.Count < Limit && FMapping->TakeSlot(Limit)) {
            FMapping->Write({ApplicationHandle, Record.Count + 1});
            return false;
        }
    }

    TWindowSystem Windows;
    // Several windows have the class and caption when the same program runs
    // from two folders: only the one that the record names is this
    // program's. While the running instance has no window yet the record
    // names none, and nothing is asked to show itself.
    const TWindowHandle Found = Windows.FindWindow(ClassName, Caption, Record.Handle);
    if (Found != 0 && Found == Record.Handle && !Windows.IsWindowVisible(Found))
        Windows.PostMessage(Found, WM_SHOWMAINFORM, 0, 0);
    if (Windows.IsIconic(Record.Handle))
        Windows.RestoreWindow(Record.Handle);
    Windows.SetForegroundWindow(Record.Handle);
    return true;
}

void TCheckPrevious::SetApplicationHandle(TWindowHandle Handle)
{
    if (FMapping == nullptr || !FMapping->HoldsSlot())
        return;
    const auto Lock = FMapping->Lock();
    TInstanceRecord Record = FMapping->Read();
    Record.Handle = Handle;
    FMapping->Write(Record);
}

bool TCheckPrevious::HoldsSlot() const
{
    return FMapping != nullptr && FMapping->HoldsSlot();
}
