/*
 * Measures this process for the bench tools: wall time on the monotonic clock, CPU time from
 * getrusage, resident memory read from /proc/self/status, and results printed as "name=value"
 * lines.
 */
#include "bench/ProcessMeasures.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <sys/resource.h>

namespace quorw::bench {

double wallSeconds()
{
    // The clock's epoch is arbitrary, so only differences between two calls mean anything.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

ResidentMemory readResidentMemory()
{
    std::ifstream status("/proc/self/status");
    ResidentMemory memory;
    bool current = false;
    bool peak = false;
    for (std::string line; std::getline(status, line);) {
        // rfind with position 0 is a starts-with test; the offset 6 skips the "VmRSS:" or "VmHWM:"
        // prefix, and sscanf skips the padding before the number and stops before " kB".
        if (line.rfind("VmRSS:", 0) == 0)
            current = std::sscanf(line.c_str() + 6, "%ld", &memory.currentKb) == 1;
        else if (line.rfind("VmHWM:", 0) == 0)
            peak = std::sscanf(line.c_str() + 6, "%ld", &memory.peakKb) == 1;
    }
    if (!current || !peak)
        throw std::runtime_error("/proc/self/status has no VmRSS/VmHWM");
    return memory;
}

void report(const std::string& name, double value)
{
    std::printf("%s=%.6f\n", name.c_str(), value);
    // The flush makes each line reach a script reading a pipe at once, not when the buffer fills
    // or the process ends.
    std::fflush(stdout);
}

} // namespace quorw::bench
