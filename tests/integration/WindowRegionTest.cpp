// The three programs on an X display of the test's own: each window
// takes the mouse only inside its region, so that a press just outside the
// outline, in a corner of the window's rectangle, reaches whatever lies
// behind the window.

#include "PanelFixture.h"

#include "ChildTest.h"
#include "XServer.h"
#include "XWindows.h"

#include <QDeadlineTimer>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThread>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct TRegionProgram
{
    const char* Name;
    const char* Path; // the built program; empty when it is not built
    const char* Caption;
    // Client points just outside and just inside the region's outline.
    std::vector<TPoint> Outside;
    std::vector<TPoint> Inside;
};

// Named in the test's name and messages by its program.
void PrintTo(const TRegionProgram& P, std::ostream* Out)
{
    *Out << P.Name;
}

class WindowRegion : public ::testing::TestWithParam<TRegionProgram>
{
protected:
    void TearDown() override
    {
        EndProcess(Program);
        X.Stop();
    }

    TTestRegistry Registry;
    TXServer X;
    QProcess Program;
};

TEST_P(WindowRegion, APressOutsideTheOutlineReachesWhatLiesBehind)
{
    const TRegionProgram& P = GetParam();
    if (std::string(P.Path).empty())
        GTEST_SKIP() << P.Name << ": the program is not configured in this build";
    if (const std::string Missing = TXServer::MissingTools(); !Missing.empty())
        GTEST_SKIP() << Missing;
    ASSERT_TRUE(X.Start()) << X.Error();

    // Placed where the test knows it, clear of the screen's edges.
    Registry.Write(ProvisionedValues(1) + "\"Left\"=dword:00000064\r\n\"Top\"=dword:00000050\r\n");
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert("DISPLAY", X.Display());
    Env.insert("QT_QPA_PLATFORM", "xcb");
    Env.insert("XDG_CONFIG_HOME", QString::fromStdString(Registry.Folder()));
    Program.setProcessEnvironment(Env);
    Program.start(QString::fromUtf8(P.Path), {});
    ASSERT_TRUE(Program.waitForStarted(10000)) << P.Path;

    QStringList Found;
    QDeadlineTimer Deadline(20000);
    bool Ok = true;
    while (Ok && Found.isEmpty() && !Deadline.hasExpired() &&
           Program.state() == QProcess::Running) {
        Found = SearchWindows(X, {"--onlyvisible", "--name", QString("^") + P.Caption + "$"}, &Ok);
        if (Found.isEmpty())
            QThread::msleep(50);
    }
    ASSERT_EQ(Found.size(), 1) << "no one window \"" << P.Caption
                               << "\": " << Program.readAllStandardError().toStdString();
    const QString Window = Found.front();
    const QString Geometry = X.Run("xdotool", {"getwindowgeometry", "--shell", Window}, &Ok);
    ASSERT_TRUE(Ok) << "xdotool getwindowgeometry failed";
    const auto Left = QRegularExpression("X=(-?\\d+)").match(Geometry);
    const auto Top = QRegularExpression("Y=(-?\\d+)").match(Geometry);
    ASSERT_TRUE(Left.hasMatch() && Top.hasMatch()) << Geometry.toStdString();
    const QPoint Origin(Left.captured(1).toInt(), Top.captured(1).toInt());

    // Nothing else is on this display: what lies behind is the root window.
    const QString Root = RootWindow(X);
    ASSERT_FALSE(Root.isEmpty());
    ASSERT_NE(Root, Window);
    for (const TPoint& At : P.Inside)
        EXPECT_EQ(WindowAt(X, Origin.x() + At.X, Origin.y() + At.Y), Window)
            << "inside at " << At.X << ", " << At.Y;
    for (const TPoint& At : P.Outside)
        EXPECT_EQ(WindowAt(X, Origin.x() + At.X, Origin.y() + At.Y), Root)
            << "outside at " << At.X << ", " << At.Y;

    Program.terminate();
    EXPECT_TRUE(Program.waitForFinished(10000));
}

// The corners of each outline: the first row's band is narrower than the
// bands below it, so its ends lie outside while the wide band holds them.
const TRegionProgram Programs[] = {
    {"Black",
     QUILLORY_PROGRAM_BLACK,
     "Quillory Gadget Black",
     {{2, 2}, {16, 11}, {22, 11}, {620, 11}, {16, 458}, {630, 200}, {300, 462}},
     {{23, 11}, {16, 18}, {626, 451}, {300, 458}, {320, 230}}},
    {"White",
     QUILLORY_PROGRAM_WHITE,
     "Quillory Gadget White",
     {{2, 2}, {190, 5}, {402, 5}, {8, 147}, {640, 200}},
     {{191, 5}, {401, 5}, {8, 148}, {636, 300}, {320, 230}}},
    {"Compact",
     QUILLORY_PROGRAM_SMALL,
     "Quillory Gadget Small",
     {{2, 2}, {17, 9}, {333, 9}, {12, 14}, {340, 310}, {345, 100}},
     {{18, 9}, {332, 9}, {12, 15}, {339, 309}, {170, 160}}},
};

INSTANTIATE_TEST_SUITE_P(Programs, WindowRegion, ::testing::ValuesIn(Programs),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
