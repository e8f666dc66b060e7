#include "app/StopSignals.h"

#include <csignal>

namespace quorw::app {

namespace {

volatile std::sig_atomic_t stopRequested = 0;

extern "C" void RequestStop(int signalNumber)
{
    stopRequested = 1;
    std::signal(signalNumber, SIG_DFL);
}

} // namespace

void CatchStopSignals()
{
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
}

bool StopRequested() noexcept
{
    return stopRequested != 0;
}

} // namespace quorw::app
