// CPU time the updater spends while a started package runs for a few seconds.
// "ours" waits through RunPackageAndWait; "busy", the reference, handles
// events and polls the process again and again without pause.
//
//     bench_package_wait ours|busy PROGRAM_DIRECTORY [SECONDS]

#include "bench/ProcessMeasures.h"
#include "install/InstallHost.h"
#include "install/PackageRun.h"
#include "install/platform/Platform.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

using namespace quorw;

// main writes the script as this key plus ".exe" in the working directory, and RunPackageAndWait
// is given only the key.
constexpr const char* kPackageKey = "bench_wait";

// Any message counts as a failure and throws out of the run; ProcessMessages runs one pass of Qt's
// event queue, so both modes pay for the same event handling.
class EventLoopHost final : public install::InstallHost {
public:
    void ShowMessage(const std::string& utf8Text) override
    {
        throw std::runtime_error("the run showed: " + utf8Text);
    }
    void ProcessMessages() override { QCoreApplication::processEvents(); }
    bool Terminated() const override { return false; }
};

void writePackage(const std::filesystem::path& file, const std::string& seconds)
{
    std::ofstream script(file);
    // The package is a shell script that only sleeps for the given number of seconds.
    script << "#!/bin/sh\nsleep " << seconds << "\n";
    // The flush shows whether the text reached the file; the stream closes when the function
    // returns.
    if (!script.flush())
        throw std::runtime_error("cannot write " + file.string());
}

void waitBusily(const std::filesystem::path& file, install::InstallHost& host)
{
    const auto process = platform::startPackage(file);
    if (!process)
        throw std::runtime_error("cannot start " + file.string());
    // With a zero wait each check returns at once, so this loop spins without pause, handling
    // events on every pass; that spinning is the reference cost.
    do
        host.ProcessMessages();
    while (!process->waitForEnd(std::chrono::milliseconds(0)));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // With fewer than two arguments the mode is empty, which falls through to the usage message.
    const std::string mode = argc >= 3 ? argv[1] : "";
    if (mode != "ours" && mode != "busy") {
        std::fprintf(stderr, "usage: bench_package_wait ours|busy PROGRAM_DIRECTORY [SECONDS]\n");
        return 2;
    }
    try {
        // Changing into the program directory lets the full path and the bare key name the same
        // file.
        std::filesystem::current_path(argv[2]);
        const std::filesystem::path file = std::filesystem::current_path() / (std::string(kPackageKey) + ".exe");
        const std::string seconds = argc >= 4 ? argv[3] : "5";
        writePackage(file, seconds);
        EventLoopHost host;

        // Both clocks start after the script is written, so only the wait is measured.
        const double cpuStart = bench::cpuSeconds();
        const double wallStart = bench::wallSeconds();
        if (mode == "ours") {
            if (install::RunPackageAndWait(kPackageKey, host) != install::RunOutcome::Ended)
                throw std::runtime_error("the wait ended before the package");
        } else {
            waitBusily(file, host);
        }
        const double wall = bench::wallSeconds() - wallStart;
        const double cpu = bench::cpuSeconds() - cpuStart;
        // A wait shorter than the sleep means it did not wait for the package; stod throws on a
        // non-number, which the catch below reports.
        if (wall < std::stod(seconds))
            throw std::runtime_error("the wait ended after " + std::to_string(wall) + " s");

        bench::report("wall_seconds", wall);
        // For example, 0.05 s of CPU over 5 s of wall time reports 1.0.
        bench::report("cpu_percent", 100.0 * cpu / wall);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_package_wait: %s\n", error.what());
        return 1;
    }
    return 0;
}
