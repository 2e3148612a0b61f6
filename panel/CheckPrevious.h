#pragma once

// The single-instance guard: at most Limit instances of one executable run
// at a time. A start beyond that asks the running instance's window to show
// itself, brings it to the front and ends. The limit is per executable path,
// so the three programs, and copies of one program in different folders,
// run side by side.

#include "platform/core/InstanceMapping.h"

#include <memory>
#include <string>

class TCheckPrevious
{
public:
    // ExecutableName names the instances that share one limit; empty takes
    // the full file name of the running executable.
    explicit TCheckPrevious(std::string ExecutableName = {});
    // Gives the slot back, when this instance holds one.
    ~TCheckPrevious();
    TCheckPrevious(const TCheckPrevious&) = delete;
    TCheckPrevious& operator=(const TCheckPrevious&) = delete;

    // False: this instance may run and holds a slot now. True: the limit is
    // reached and the running instance was asked to show itself; the caller
    // ends. Raises EOSError when the shared record cannot be made or opened,
    // or is not the user's own.
    bool CheckPreviousInstance(const std::string& ClassName, const std::string& Caption,
                               TWindowHandle ApplicationHandle, int Limit);
    // The window that refused starts bring forward: the main window, once it
    // exists, since on X11 there is no application window before it.
    void SetApplicationHandle(TWindowHandle Handle);

    bool HoldsSlot() const;
    const std::string& MappingName() const { return FMappingName; }

    // The full file name of the running executable, as the system reports
    // it.
    static std::string ExecutableFileName();

private:
    std::string FMappingName;
    std::unique_ptr<TInstanceMapping> FMapping;
};
