/*
 * Runs the program's command-line mode. runCommandLine parses the arguments and either answers at
 * once (usage, help, version), hands back kOpenTheWindow, or runs a listing or an install run.
 * Failures that end a command travel as CommandFailed, which carries its exit code, up to
 * runCommandLine, where they are printed and returned. Installs first take the program directory
 * claim, then read the settings, plan from the catalogue on a short-lived connection, and install
 * the plan one package at a time. Each return after a command has run passes through finish, which
 * turns lost output into a failing exit code.
 */
#include "app/CommandLine.h"

#include "app/CatalogueListing.h"
#include "app/CommandLineOptions.h"
#include "app/ConsoleInstallHost.h"
#include "app/ConsoleOutput.h"
#include "app/ExitCodes.h"
#include "app/InstallOutcomeLine.h"
#include "app/ListingOutput.h"
#include "app/ParentConsole.h"
#include "app/SingleLineText.h"
#include "app/StopSignals.h"
#include "app/UpdateSelection.h"
#include "app/VersionInstaller.h"
#include "app/VersionTimeText.h"
#include "catalogue/CatalogueError.h"
#include "catalogue/UpdaterSettings.h"

#include "install/PackageTable.h"
#include "install/ProgramDirectoryClaim.h"

#include <QCoreApplication>

#include <optional>
#include <string>
#include <vector>

namespace quorw::app {

namespace {

// A command that cannot go on; `exitCode` is what the process ends with,
// what() the line on standard error.
class CommandFailed : public std::runtime_error {
public:
    CommandFailed(int exitCode, const std::string& message) : std::runtime_error(message), exitCode_(exitCode) {}
    int exitCode() const noexcept { return exitCode_; }

private:
    int exitCode_;
};

catalogue::UpdaterSettings readSettings()
{
    try {
        return catalogue::UpdaterSettings::fromIniFile(catalogue::defaultSettingsFilePath());
    } catch (const catalogue::SettingsError& error) {
        // An unreadable settings file ends the command the same way as an unreachable catalogue,
        // with kExitCatalogueUnusable.
        throw CommandFailed(kExitCatalogueUnusable, error.what());
    }
}

// The catalogue's errors during a listing (lost, refused, no table `ver`)
// all mean the catalogue cannot serve as configured.
template <typename Read>
auto fromCatalogue(Read read)
{
    try {
        // Returns whatever `read` returns, so one wrapper serves both connecting (void) and
        // reading rows.
        return read();
    } catch (const catalogue::CatalogueError& error) {
        throw CommandFailed(kExitCatalogueUnusable, "the catalogue: " + std::string(error.what()));
    }
}

int finish(ConsoleOutput& console, int exitCode)
{
    if (!console.outputWritten()) {
        console.error("UpdateQUORw: the output could not be written completely");
        // Only a clean result is changed: kExitDone becomes kExitNotAllInstalled, and any failing
        // code already chosen is kept.
        return exitCode == kExitDone ? kExitNotAllInstalled : exitCode;
    }
    return exitCode;
}

int runListing(const CommandLineRequest& request, ConsoleOutput& console)
{
    const catalogue::UpdaterSettings settings = readSettings();
    catalogue::PgConnection connection;
    connection.setSettings(settings.catalogue);
    const QString key = QString::fromStdString(request.key);
    const std::vector<ListedVersion> rows = fromCatalogue([&] {
        // Connecting happens inside the wrapper, so a failure to connect is reported and coded
        // like a failure to read.
        connection.connect();
        return request.command == Command::List ? readLatestVersions(connection) : readHistory(connection, key);
    });
    const install::InstalledVersions installed = install::InstalledVersions::load(platform::currentDirectory());
    std::vector<ListingLine> lines;
    for (const ListedVersion& row : rows)
        lines.push_back({row.key, row.versionTime(), installedVersionTime(installed, row.key)});
    console.write(request.json ? listingJson(lines) : listingText(lines));
    // An empty history still ends with kExitDone; only a note on standard error says the catalogue
    // has no version of the key.
    if (rows.empty() && request.command == Command::History)
        console.error("UpdateQUORw: the catalogue has no version of " + singleLine(request.key));
    return finish(console, kExitDone);
}

// Before anything of the folder changes: this process's own, and whatever a
// killed install left completed, as the window does at its start.
install::ProgramDirectoryClaim claimForInstalls(ConsoleOutput& console)
{
    // No stop function is given, so taking the claim cannot be interrupted and Terminated() stays
    // false.
    ConsoleInstallHost host(console, nullptr);
    install::ProgramDirectoryClaim claim = install::ProgramDirectoryClaim::take(host);
    for (const std::string& message : host.takeMessages())
        console.error(singleLine(message));
    for (const std::string& note : claim.notes())
        console.error("UpdateQUORw: " + singleLine(note));
    // The message is empty because the claim's notes were already printed. runCommandLine then
    // prints no further line and returns the claim's own exit code.
    if (!claim.held())
        throw CommandFailed(claim.exitCode(), {});
    return claim;
}

std::vector<PlannedInstall> planInstalls(const CommandLineRequest& request, catalogue::PgConnection& connection,
                                         ConsoleOutput& console)
{
    const platform::Path directory = platform::currentDirectory();
    const install::InstalledVersions installed = install::InstalledVersions::load(directory);
    if (request.command == Command::Update) {
        const std::vector<ListedVersion> latest = fromCatalogue([&] { return readLatestVersions(connection); });
        // Without --all, outdatedPackages chooses from what is in the directory; with --all, every
        // listed version is planned.
        return request.all ? everyListedVersion(latest, installed) : outdatedPackages(latest, installed, directory);
    }
    const QString key = QString::fromStdString(request.key);
    const std::vector<ListedVersion> history = fromCatalogue([&] { return readHistory(connection, key); });
    for (const ListedVersion& version : history) {
        // Without a time, the first row of the history is taken. With a time, the row whose
        // canonical time equals it is taken; for example, a typed '2026-03-08 10:15:30' matches
        // the listed '2026-03-08 10:15:30.000000'.
        if (!request.versionTime || version.versionTime() == *request.versionTime)
            return {{version, installedVersionTime(installed, key)}};
    }
    const std::string wanted = request.versionTime ? " " + isoVersionTime(*request.versionTime) : std::string();
    // A refusal is a result line on standard output, like an install's outcome. runInstalls then
    // ends with kExitNotAllInstalled.
    console.line(singleLine("refused " + request.key + wanted + ": the catalogue has no "
                            + (request.versionTime ? "such version" : "version of " + request.key)));
    return {};
}

int runInstalls(const CommandLineRequest& request, ConsoleOutput& console)
{
    // An unknown key is refused before the claim, so a refusal takes no lock.
    if (request.command == Command::Install && !install::FindPackage(request.key)) {
        console.line(singleLine("refused " + request.key + ": not a package this updater installs"));
        return finish(console, kExitNotAllInstalled);
    }
    // A dry run reads and changes nothing, not even the lock file.
    std::optional<install::ProgramDirectoryClaim> claim;
    if (!request.dryRun)
        claim = claimForInstalls(console);

    const catalogue::UpdaterSettings settings = readSettings();
    std::vector<PlannedInstall> planned;
    {
        // This block ends before the first install; the installer is given the catalogue settings
        // of its own.
        catalogue::PgConnection connection;
        connection.setSettings(settings.catalogue);
        fromCatalogue([&] { connection.connect(); });
        planned = planInstalls(request, connection, console);
    }
    if (planned.empty()) {
        // For --install an empty plan means planInstalls has already printed the refusal.
        if (request.command == Command::Install)
            return finish(console, kExitNotAllInstalled);
        if (!request.quiet)
            console.line("nothing to update");
        return finish(console, kExitDone);
    }
    if (request.dryRun) {
        for (const PlannedInstall& next : planned) {
            // For example: 'would install KEY 2026-03-08T10:15:30.000000 (installed version
            // unknown)'.
            const std::string installed =
                next.installed ? "installed " + isoVersionTime(*next.installed) : "installed version unknown";
            console.line(singleLine("would install " + next.version.key.toStdString() + " "
                                    + isoVersionTime(next.version.versionTime()) + " (" + installed + ")"));
        }
        return finish(console, kExitDone);
    }

    const VersionInstaller installer(settings.catalogue, settings.publicKeys);
    // From here a stop waits for the package in hand; before, it ends the process.
    catchStopSignals();
    ConsoleInstallHost host(console, stopRequested);
    int exitCode = kExitDone;
    std::size_t done = 0;
    for (const PlannedInstall& next : planned) {
        // A stop is honoured between packages here; within a package, the core asks the host's
        // Terminated.
        if (stopRequested())
            break;
        const std::string key = next.version.key.toStdString();
        host.beginPackage(key);
        const install::InstallResult result =
            installer.install(next.version.key, next.version.dataVer, install::RunMode::SelectAll, host);
        // Taken after every package, so each outcome line carries only that package's messages.
        const std::vector<std::string> messages = host.takeMessages();
        console.clearProgress();
        const bool failure = isFailure(result.status);
        if (failure)
            exitCode = kExitNotAllInstalled;
        // --quiet hides only successes; every failure still gets its line.
        if (failure || !request.quiet)
            console.line(installOutcomeLine(key, next.version.versionTime(), result, messages));
        ++done;
    }
    // Fewer done than planned happens only after a stop. For example, 5 planned and a stop after 2
    // prints '3 package(s) not installed'.
    if (done < planned.size()) {
        exitCode = kExitNotAllInstalled;
        console.error("UpdateQUORw: stopped; " + std::to_string(planned.size() - done)
                      + " package(s) not installed");
    }
    return finish(console, exitCode);
}

} // namespace

int runCommandLine(int argc, char* argv[], const char* version)
{
    // A start with no arguments opens the window before any console is touched.
    if (argc <= 1)
        return kOpenTheWindow;
    useParentConsole();
    // This first console shows no progress, since usage errors, help and version need none.
    ConsoleOutput console(stdout, stderr, false);
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    CommandLineRequest request;
    try {
        request = parseCommandLine(arguments);
    } catch (const UsageError& error) {
        console.error("UpdateQUORw: " + singleLine(error.what()));
        console.error("Try 'UpdateQUORw --help'.");
        return kExitUsage;
    }
    switch (request.command) {
    case Command::Window:
        return kOpenTheWindow;
    case Command::Help:
        console.write(helpText());
        return finish(console, kExitDone);
    case Command::Version:
        console.line("UpdateQUORw " + std::string(version));
        return finish(console, kExitDone);
    default:
        break;
    }

    // The executable's folder (where the settings are) comes from Qt; no
    // window and no display are needed.
    QCoreApplication application(argc, argv);
    // Progress is shown only when standard error is a terminal, and never with --quiet.
    ConsoleOutput commandConsole(stdout, stderr, !request.quiet && ConsoleOutput::isTerminal(stderr));
    try {
        if (request.command == Command::List || request.command == Command::History)
            return runListing(request, commandConsole);
        return runInstalls(request, commandConsole);
    } catch (const CommandFailed& failed) {
        // An empty message means the reason was already printed.
        if (*failed.what())
            commandConsole.error("UpdateQUORw: " + singleLine(failed.what()));
        return failed.exitCode();
    } catch (const platform::PlatformError& error) {
        commandConsole.error("UpdateQUORw: " + singleLine(error.what()));
        // A failing platform call ends the command with the code for an incomplete install.
        return kExitNotAllInstalled;
    }
}

} // namespace quorw::app
