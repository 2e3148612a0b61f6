// Which window system the programs choose: X11 on a Wayland session when an
// X server answers, else the toolkit's own choice.

#include "platform/widgets/WindowSystem.h"

#include "XServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// Sets the variables of a session for its lifetime; null unsets one.
class TSession
{
public:
    TSession(const char* Platform, const char* Type, const char* Wayland, const char* XDisplay)
    {
        Set("QT_QPA_PLATFORM", Platform);
        Set("XDG_SESSION_TYPE", Type);
        Set("WAYLAND_DISPLAY", Wayland);
        Set("DISPLAY", XDisplay);
    }
    ~TSession()
    {
        for (const auto& [Name, Old] : FOld)
            if (Old)
                ::setenv(Name.c_str(), Old->c_str(), 1);
            else
                ::unsetenv(Name.c_str());
    }

private:
    void Set(const char* Name, const char* Value)
    {
        const char* Old = std::getenv(Name);
        FOld.emplace_back(Name, Old ? std::optional<std::string>(Old) : std::nullopt);
        if (Value)
            ::setenv(Name, Value, 1);
        else
            ::unsetenv(Name);
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> FOld;
};

TEST(ChooseWindowSystem, X11OnlyOnAWaylandSessionWithAnXServer)
{
    TXServer X;
    if (!X.Start())
        GTEST_SKIP() << "needs Xvfb for an X server to find: " << X.Error();
    const std::string Running = X.Display().toStdString();
    // The session's variables, each unset where none is given; the window
    // system chosen, empty for the toolkit's own choice.
    struct TCase
    {
        const char* Name;
        const char* Platform = nullptr;
        const char* Type = nullptr;
        const char* Wayland = nullptr;
        const char* Display = nullptr;
        const char* Chosen;
    };
    const TCase Cases[] = {
        {.Name = "Wayland session, XWayland",
         .Type = "wayland",
         .Wayland = "wayland-0",
         .Display = Running.c_str(),
         .Chosen = "xcb"},
        {.Name = "Wayland display alone",
         .Wayland = "wayland-0",
         .Display = Running.c_str(),
         .Chosen = "xcb"},
        {.Name = "X11 session", .Type = "x11", .Display = Running.c_str(), .Chosen = ""},
        {.Name = "the user's own choice",
         .Platform = "wayland",
         .Type = "wayland",
         .Wayland = "wayland-0",
         .Display = Running.c_str(),
         .Chosen = ""},
        {.Name = "Wayland without any X server",
         .Type = "wayland",
         .Wayland = "wayland-0",
         .Chosen = ""},
        {.Name = "an X display that does not answer",
         .Type = "wayland",
         .Wayland = "wayland-0",
         .Display = ":4093",
         .Chosen = ""},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TSession Session(C.Platform, C.Type, C.Wayland, C.Display);
        EXPECT_EQ(ChooseWindowSystem(), C.Chosen);
    }
}

} // namespace
