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
    TSession(const char* Platform, const char* Type, const char* Wayland, const char* Display)
    {
        Set("QT_QPA_PLATFORM", Platform);
        Set("XDG_SESSION_TYPE", Type);
        Set("WAYLAND_DISPLAY", Wayland);
        Set("DISPLAY", Display);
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
    const std::string Display = X.Display().toStdString();
    struct TCase
    {
        const char* Name;
        const char* Platform;
        const char* Type;
        const char* Wayland;
        const char* Display;
        const char* Chosen;
    };
    const TCase Cases[] = {
        {"Wayland session, XWayland", nullptr, "wayland", "wayland-0", Display.c_str(), "xcb"},
        {"Wayland display alone", nullptr, nullptr, "wayland-0", Display.c_str(), "xcb"},
        {"X11 session", nullptr, "x11", nullptr, Display.c_str(), ""},
        {"the user's own choice", "wayland", "wayland", "wayland-0", Display.c_str(), ""},
        {"Wayland without any X server", nullptr, "wayland", "wayland-0", nullptr, ""},
        {"an X display that does not answer", nullptr, "wayland", "wayland-0", ":4093", ""},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TSession Session(C.Platform, C.Type, C.Wayland, C.Display);
        EXPECT_EQ(ChooseWindowSystem(), C.Chosen);
    }
}

} // namespace
