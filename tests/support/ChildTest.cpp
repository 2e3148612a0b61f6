#include "ChildTest.h"

#include <QDeadlineTimer>
#include <QStringList>

#include <algorithm>
#include <array>
#include <unistd.h>

std::string ThisTestProgram()
{
    std::array<char, 4096> Buf{};
    const ssize_t N = ::readlink("/proc/self/exe", Buf.data(), Buf.size() - 1);
    return N > 0 ? std::string(Buf.data(), static_cast<size_t>(N)) : std::string();
}

std::vector<std::string> ChildTestArguments(const std::string& Test)
{
    return {"--gtest_also_run_disabled_tests", "--gtest_filter=" + Test};
}

void StartChildTest(QProcess& Child, const std::string& Test)
{
    QStringList Args;
    for (const std::string& A : ChildTestArguments(Test))
        Args << QString::fromStdString(A);
    Child.start(QString::fromStdString(ThisTestProgram()), Args);
}

bool WaitForLine(QProcess& P, const std::string& Prefix, std::string& Line, int TimeoutMs)
{
    QDeadlineTimer Deadline(TimeoutMs);
    while (!Deadline.hasExpired()) {
        while (P.canReadLine()) {
            Line = P.readLine().trimmed().toStdString();
            if (Line.rfind(Prefix, 0) == 0)
                return true;
        }
        if (P.state() == QProcess::NotRunning)
            return false;
        P.waitForReadyRead(static_cast<int>(std::max<qint64>(1, Deadline.remainingTime())));
    }
    return false;
}
