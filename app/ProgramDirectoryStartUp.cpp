/*
 * Claims the program directory at start-up through a window install host that talks to the user
 * with real message boxes.
 */
#include "app/ProgramDirectoryStartUp.h"

#include "app/UiSeams.h"
#include "app/WindowInstallHost.h"

namespace quorw::app {

install::ProgramDirectoryClaim claimProgramDirectory()
{
    WindowInstallHost host(UiSeams::real(), {});
    return install::ProgramDirectoryClaim::take(host);
}

} // namespace quorw::app
