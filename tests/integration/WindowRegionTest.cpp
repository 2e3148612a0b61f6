// The three programs on an X display of the test's own (Xvfb): each window
// takes the mouse only inside its region, so that a press just outside the
// outline, in a corner of the window's rectangle, reaches whatever lies
// behind the window.

#include "../panel/PanelFixture.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct TProgram
{
    const char* Name;
    const char* Path; // the built program; empty when it is not built
    const char* Caption;
    // Client points just outside and just inside the region's outline.
    std::vector<TPoint> Outside;
    std::vector<TPoint> Inside;
};

// Named in the test's name and messages by its program.
void PrintTo(const TProgram& P, std::ostream* Out)
{
    *Out << P.Name;
}

class WindowRegion : public ::testing::TestWithParam<TProgram>
{
protected:
    void TearDown() override
    {
        for (QProcess* P : {&Program, &Xvfb}) {
            if (P->state() == QProcess::NotRunning)
                continue;
            P->terminate();
            if (!P->waitForFinished(5000)) {
                P->kill();
                P->waitForFinished(5000);
            }
        }
    }

    // Runs xdotool with Args on the test's display; its output, or empty
    // when it failed.
    QString Xdotool(const QStringList& Args)
    {
        QProcess P;
        QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
        Env.insert("DISPLAY", Display);
        P.setProcessEnvironment(Env);
        P.start(XdotoolPath, Args);
        if (!P.waitForFinished(20000) || P.exitStatus() != QProcess::NormalExit ||
            P.exitCode() != 0)
            return {};
        return QString::fromLocal8Bit(P.readAllStandardOutput()).trimmed();
    }

    // The window under the screen point (X, Y), as the X server picks it.
    QString WindowAt(int X, int Y)
    {
        Xdotool({"mousemove", "--sync", QString::number(X), QString::number(Y)});
        const QString Out = Xdotool({"getmouselocation", "--shell"});
        const auto M = QRegularExpression("WINDOW=(\\d+)").match(Out);
        return M.hasMatch() ? M.captured(1) : QString();
    }

    TTestRegistry Registry;
    QProcess Xvfb;
    QProcess Program;
    QString Display;
    QString XdotoolPath;
};

TEST_P(WindowRegion, APressOutsideTheOutlineReachesWhatLiesBehind)
{
    const TProgram& P = GetParam();
    const QString XvfbPath = QStandardPaths::findExecutable("Xvfb");
    XdotoolPath = QStandardPaths::findExecutable("xdotool");
    if (XvfbPath.isEmpty() || XdotoolPath.isEmpty())
        GTEST_SKIP() << "needs Xvfb and xdotool for a real X display and its input; "
                        "scripts/setup installs both";

    Xvfb.start(XvfbPath, {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    ASSERT_TRUE(Xvfb.waitForReadyRead(20000))
        << "Xvfb gave no display number: " << Xvfb.readAllStandardError().toStdString();
    Display = ":" + QString::fromLocal8Bit(Xvfb.readLine()).trimmed();

    // Placed where the test knows it, clear of the screen's edges.
    Registry.Write(ProvisionedValues(1) + "\"Left\"=dword:00000064\r\n\"Top\"=dword:00000050\r\n");
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert("DISPLAY", Display);
    Env.insert("QT_QPA_PLATFORM", "xcb");
    Env.insert("XDG_CONFIG_HOME", QString::fromStdString(Registry.Folder()));
    Program.setProcessEnvironment(Env);
    if (std::string(P.Path).empty())
        GTEST_SKIP() << P.Name << ": the program is not built in this tree";
    Program.start(QString::fromUtf8(P.Path), {});
    ASSERT_TRUE(Program.waitForStarted(10000)) << P.Path;

    QString Window;
    QDeadlineTimer Deadline(20000);
    while (Window.isEmpty() && !Deadline.hasExpired() && Program.state() == QProcess::Running) {
        Window = Xdotool({"search", "--onlyvisible", "--name", QString("^") + P.Caption + "$"})
                     .section('\n', 0, 0);
        if (Window.isEmpty())
            QThread::msleep(50);
    }
    ASSERT_FALSE(Window.isEmpty())
        << "no window \"" << P.Caption << "\": " << Program.readAllStandardError().toStdString();
    const QString Geometry = Xdotool({"getwindowgeometry", "--shell", Window});
    const auto X = QRegularExpression("X=(-?\\d+)").match(Geometry);
    const auto Y = QRegularExpression("Y=(-?\\d+)").match(Geometry);
    ASSERT_TRUE(X.hasMatch() && Y.hasMatch()) << Geometry.toStdString();
    const int Left = X.captured(1).toInt();
    const int Top = Y.captured(1).toInt();

    for (const TPoint& At : P.Inside)
        EXPECT_EQ(WindowAt(Left + At.X, Top + At.Y), Window)
            << "inside at " << At.X << ", " << At.Y;
    for (const TPoint& At : P.Outside)
        EXPECT_NE(WindowAt(Left + At.X, Top + At.Y), Window)
            << "outside at " << At.X << ", " << At.Y;

    Program.terminate();
    EXPECT_TRUE(Program.waitForFinished(10000));
}

// The corners of each outline: the first row's band is narrower than the
// bands below it, so its ends lie outside while the wide band holds them.
const TProgram Programs[] = {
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
