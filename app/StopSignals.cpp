/*
 * SIGINT and SIGTERM set a flag that stopRequested() reads; catchStopSignals() must run first.
 */
#include "app/StopSignals.h"

#include <csignal>

namespace quorw::app {

namespace {

volatile std::sig_atomic_t stopSignalled = 0;

extern "C" void requestStop(int signalNumber)
{
    stopSignalled = 1;
    // Restoring the default action lets the next signal end the process at once.
    std::signal(signalNumber, SIG_DFL);
}

} // namespace

void catchStopSignals()
{
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
}

bool stopRequested() noexcept
{
    return stopSignalled != 0;
}

} // namespace quorw::app
