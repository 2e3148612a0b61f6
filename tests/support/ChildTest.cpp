/*
 * Reruns this same test program as a child for one disabled test. The program finds its own path,
 * adds the filter arguments and starts the child. For display runs it sets the environment, waits
 * a bounded time and judges the merged output. EndProcess and WaitForLine serve children that
 * callers keep running: one waits for a line with a given prefix, the other stops the child.
 */
#include "ChildTest.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QStringList>

#include <algorithm>
#include <array>
#include <unistd.h>

std::string ThisTestProgram()
{
    std::array<char, 4096> Buf{};
    // readlink does not add a terminator, so N gives the length; a failure or an empty result
    // returns an empty string.
    const ssize_t N = ::readlink("/proc/self/exe", Buf.data(), Buf.size() - 1);
    return N > 0 ? std::string(Buf.data(), static_cast<size_t>(N)) : std::string();
}

std::vector<std::string> ChildTestArguments(const std::string& Test)
{
    // Disabled tests run only with the also-run flag, and the filter narrows the run to this one
    // test.
    return {"--gtest_also_run_disabled_tests", "--gtest_filter=" + Test};
}

void StartChildTest(QProcess& Child, const std::string& Test)
{
    QStringList Args;
    for (const std::string& A : ChildTestArguments(Test))
        Args << QString::fromStdString(A);
    Child.start(QString::fromStdString(ThisTestProgram()), Args);
}

bool RunChildTestOnDisplay(const QString& Display, const std::string& Test, const char* Marker,
                           std::string& Output)
{
    QProcess Child;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert("DISPLAY", Display);
    Env.insert("QT_QPA_PLATFORM", "xcb");
    Env.insert(Marker, "1");
    Child.setProcessEnvironment(Env);
    Child.setProcessChannelMode(QProcess::MergedChannels);
    StartChildTest(Child, Test);
    // The child gets 60 s; after a kill, a further bounded wait lets readAll collect what it
    // wrote.
    const bool Ended = Child.waitForFinished(60000);
    if (!Ended) {
        Child.kill();
        Child.waitForFinished(5000);
    }
    Output = Child.readAll().toStdString();
    // A child that skipped its test passed nothing.
    return Ended && Child.exitStatus() == QProcess::NormalExit && Child.exitCode() == 0 &&
           Output.find("[  PASSED  ] 1 test.") != std::string::npos &&
           Output.find("[  SKIPPED ]") == std::string::npos;
}

void EndProcess(QProcess& P)
{
    if (P.state() == QProcess::NotRunning)
        return;
    P.terminate();
    if (!P.waitForFinished(5000)) {
        P.kill();
        P.waitForFinished(5000);
    }
}

bool WaitForLine(QProcess& P, const std::string& Prefix, std::string& Line, int TimeoutMs)
{
    QDeadlineTimer Deadline(TimeoutMs);
    while (!Deadline.hasExpired()) {
        while (P.canReadLine()) {
            Line = P.readLine().trimmed().toStdString();
            // rfind at position 0 is a starts-with test; lines without the prefix are read and
            // dropped.
            if (Line.rfind(Prefix, 0) == 0)
                return true;
        }
        if (P.state() == QProcess::NotRunning)
            return false;
        // Waits at least 1 ms, so the wait is never 0 or Qt's -1, which means no limit.
        P.waitForReadyRead(static_cast<int>(std::max<qint64>(1, Deadline.remainingTime())));
    }
    return false;
}
