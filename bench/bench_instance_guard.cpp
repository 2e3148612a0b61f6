// What the single-instance guard costs a start, on the user's runtime folder
// redirected to a temporary one:
//
//   BM_AdmittedStart   a start that may run: the record opened, the count
//                      taken from the slot locks, a slot taken, the record
//                      written, and the slot given back at the end
//   BM_RefusedStart    a start beyond the limit, without an X server to ask
//                      (the lookup on a display costs a few round trips more)
//
// Goal: well under a millisecond, beside a start of the window that takes
// tens of them.

#include "panel/CheckPrevious.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

#include <sys/stat.h>

namespace {

constexpr const char* Program = "/opt/panels/QuilloryBlack";

struct TRuntime
{
    TRuntime()
    {
        ::chmod(Dir.path().toLocal8Bit().constData(), 0700);
        ::setenv("XDG_RUNTIME_DIR", Dir.path().toLocal8Bit().constData(), 1);
        ::unsetenv("DISPLAY");
    }
    QTemporaryDir Dir;
};

void BM_AdmittedStart(benchmark::State& State)
{
    TRuntime Runtime;
    for (auto _ : State) {
        TCheckPrevious Guard(Program);
        benchmark::DoNotOptimize(
            Guard.CheckPreviousInstance("TfmMainBlack", "Quillory Gadget Black", 0, 1));
    }
}
BENCHMARK(BM_AdmittedStart);

void BM_RefusedStart(benchmark::State& State)
{
    TRuntime Runtime;
    TCheckPrevious Running(Program);
    Running.CheckPreviousInstance("TfmMainBlack", "Quillory Gadget Black", 0, 1);
    for (auto _ : State) {
        TCheckPrevious Guard(Program);
        benchmark::DoNotOptimize(
            Guard.CheckPreviousInstance("TfmMainBlack", "Quillory Gadget Black", 0, 1));
    }
}
BENCHMARK(BM_RefusedStart);

} // namespace
