#include "ProgramDirectoryStartUp.h"

#include "UiSeams.h"
#include "WindowInstallHost.h"

namespace quorw::app {

install::ProgramDirectoryClaim ClaimProgramDirectory()
{
    WindowInstallHost host(UiSeams::real(), {});
    return install::ProgramDirectoryClaim::Take(host);
}

} // namespace quorw::app
