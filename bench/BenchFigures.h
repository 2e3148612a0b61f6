#pragma once

// What the benchmarks print their figures from.

#include <QDir>
#include <QImage>
#include <QString>

#include <sys/resource.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <vector>

inline double Median(std::vector<double> V)
{
    if (V.empty())
        return 0;
    std::sort(V.begin(), V.end());
    const size_t M = V.size() / 2;
    return V.size() % 2 ? V[M] : (V[M - 1] + V[M]) / 2;
}

// The sample below which the given share of the samples lies (nearest rank).
inline double Percentile(std::vector<double> Samples, double Share)
{
    if (Samples.empty())
        return 0.0;
    std::sort(Samples.begin(), Samples.end());
    size_t Rank = static_cast<size_t>(Share * static_cast<double>(Samples.size()) + 0.999999);
    Rank = std::clamp<size_t>(Rank, 1, Samples.size());
    return Samples[Rank - 1];
}

// The CPU time this process has used so far, user and system, in seconds.
inline double CpuSeconds()
{
    rusage U{};
    ::getrusage(RUSAGE_SELF, &U);
    const auto Seconds = [](const timeval& T) { return T.tv_sec + T.tv_usec / 1e6; };
    return Seconds(U.ru_utime) + Seconds(U.ru_stime);
}

// How many refreshes a refresh benchmark measures: QUILLORY_BENCH_REFRESHES,
// 2000 when unset; fewer keep a run under a profiler short.
inline int RefreshCount()
{
    const char* S = std::getenv("QUILLORY_BENCH_REFRESHES");
    const int N = S != nullptr ? std::atoi(S) : 0;
    return N > 0 ? N : 2000;
}

// The picture a refresh benchmark ends with, written as NAME.png into the
// folder QUILLORY_BENCH_PICTURES when it is set: two builds that should draw
// alike can then be compared byte for byte after the same refreshes.
inline void KeepPicture(const QImage& Image, const char* Name)
{
    const char* Folder = std::getenv("QUILLORY_BENCH_PICTURES");
    if (Folder == nullptr || *Folder == 0)
        return;
    Image.save(QDir(QString::fromLocal8Bit(Folder)).filePath(QString::fromLatin1(Name) + ".png"));
}
