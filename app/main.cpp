/*
 * Runs the command line first and opens the window only when asked to. Before the window is
 * created, it claims the program directory.
 */
#include "app/CommandLine.h"
#include "app/ProgramDirectoryStartUp.h"
#include "app/Unit1.h"

#include <QApplication>

// Any exit code other than kOpenTheWindow ends the program before a QApplication is created.
int main(int argc, char* argv[])
{
    // UPDATEQUORW_VERSION is the project's version (release/CMakeLists.txt).
    if (const int exitCode = quorw::app::runCommandLine(argc, argv, UPDATEQUORW_VERSION);
        exitCode != quorw::app::kOpenTheWindow)
        return exitCode;
    QApplication application(argc, argv);
    // The claim lives until main returns. When it is not held, the program exits with its code
    // before any window exists.
    const quorw::install::ProgramDirectoryClaim programDirectory = quorw::app::claimProgramDirectory();
    if (!programDirectory.held())
        return programDirectory.exitCode();
    TForm1 Form1;
    Form1.show();
    // A start failure is checked after show() and returns its own exit code instead of entering
    // the event loop.
    if (Form1.startFailed())
        return Form1.startExitCode();
    return application.exec();
}
