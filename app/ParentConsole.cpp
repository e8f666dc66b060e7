#include "app/ParentConsole.h"

#ifdef _WIN32
#include <windows.h>

#include <cstdio>
#endif

namespace quorw::app {

#ifdef _WIN32
// Not built on the development machine (it has no Qt for Windows): kept to
// these few documented calls.
void useParentConsole()
{
    const auto notRedirected = [](DWORD which) {
        const HANDLE handle = GetStdHandle(which);
        return handle == nullptr || handle == INVALID_HANDLE_VALUE || GetFileType(handle) == FILE_TYPE_UNKNOWN;
    };
    // A redirection (to a file, a pipe, the Task Scheduler's) is kept as it is.
    const bool outToConsole = notRedirected(STD_OUTPUT_HANDLE);
    const bool errToConsole = notRedirected(STD_ERROR_HANDLE);
    if (!outToConsole && !errToConsole)
        return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return; // started without a console (Explorer, a service): nothing to show on
    if (outToConsole)
        std::freopen("CONOUT$", "w", stdout);
    if (errToConsole)
        std::freopen("CONOUT$", "w", stderr);
}
#else
void useParentConsole() {}
#endif

} // namespace quorw::app
