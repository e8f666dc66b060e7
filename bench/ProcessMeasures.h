#pragma once

#include <chrono>
#include <string>

namespace quorw::bench {

// Seconds on the monotonic clock.
double wallSeconds();

// User + system CPU time of this process, all its threads, in seconds.
double cpuSeconds();

// VmRSS (resident now) and VmHWM (the most ever resident) of this process in
// kB, from /proc/self/status. Throws std::runtime_error when they can't be read.
struct ResidentMemory {
    long currentKb = 0;
    long peakKb = 0;
};
ResidentMemory readResidentMemory();

// Prints "name=value" lines that scripts/bench reads.
void report(const std::string& name, double value);

} // namespace quorw::bench
