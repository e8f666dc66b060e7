#include "app/ProgramDirectoryStartUp.h"

#include "app/UiSeams.h"
#include "app/WindowInstallHost.h"

namespace quorw::app {

install::ProgramDirectoryClaim ClaimProgramDirectory()
{
    WindowInstallHost host(UiSeams::real(), {});
    return install::ProgramDirectoryClaim::Take(host);
}

} // namespace quorw::app
