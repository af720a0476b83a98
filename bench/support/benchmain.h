// The end of every benchmark program whose code needs Qt's application
// object alive (widgets, or timers): its main makes the object, then hands
// over here.
#pragma once

#include <benchmark/benchmark.h>

namespace benchsupport {

// Google Benchmark's own main, run while the caller's application lives.
inline int RunRegisteredBenchmarks(int& argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace benchsupport
