#pragma once

#include "install/InstallHost.h"

#include <functional>

namespace quorw::install {

// Runs `work` on a thread of its own and handles the window's events every
// few milliseconds until it is done, so a long write does not freeze the
// window; `afterEvents` runs on the calling thread each time the events have
// been handled. Returns when `work` has returned; rethrows what it threw.
void runWhileHandlingEvents(InstallHost& host, const std::function<void()>& work,
                            const std::function<void()>& afterEvents);

} // namespace quorw::install
