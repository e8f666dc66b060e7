#include "ProgramDirectoryStartUp.h"
#include "Unit1.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// Requests answered on the console before any window exists or the catalogue
// is reached; nullopt: start the window. Other arguments are left to Qt.
std::optional<int> answerCommandLine(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            // UPDATEQUORW_VERSION is the project's version (release/CMakeLists.txt).
            const bool written = std::printf("UpdateQUORw %s\n", UPDATEQUORW_VERSION) > 0 && std::fflush(stdout) == 0;
            return written ? 0 : 1;
        }
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char* argv[])
{
    if (const auto exitCode = answerCommandLine(argc, argv))
        return *exitCode;
    QApplication application(argc, argv);
    const quorw::install::ProgramDirectoryClaim programDirectory = quorw::app::ClaimProgramDirectory();
    if (!programDirectory.held())
        return programDirectory.exitCode();
    TForm1 Form1;
    Form1.show();
    if (Form1.startFailed())
        return Form1.startExitCode();
    return application.exec();
}
