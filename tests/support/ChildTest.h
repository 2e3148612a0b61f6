#pragma once

// What must happen in a process of its own (a real window on a display, a
// second writer of the settings file, a network namespace) is written as a
// disabled test; its parent test reruns this test program as a child for that
// one test alone.

#include <QProcess>

#include <string>
#include <vector>

// The running test program's own file.
std::string ThisTestProgram();
// The arguments that run only Test ("Suite.DISABLED_Name").
std::vector<std::string> ChildTestArguments(const std::string& Test);
// Starts this test program in Child for Test alone, with the environment
// and channels that Child was given.
void StartChildTest(QProcess& Child, const std::string& Test);
// Runs Test alone in a child of this test program on the X display Display
// with the toolkit's X11 platform, the environment variable Marker set to
// "1", waiting a bounded time. True when the test ran there and passed;
// Output holds what the child wrote.
bool RunChildTestOnDisplay(const QString& Display, const std::string& Test, const char* Marker,
                           std::string& Output);
// Ends P if it still runs: asks it to terminate, then kills it, each wait
// bounded.
void EndProcess(QProcess& P);
// Reads P's standard output until a line that begins with Prefix, within
// TimeoutMs; false when none came or P ended first.
bool WaitForLine(QProcess& P, const std::string& Prefix, std::string& Line, int TimeoutMs);
