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

catalogue::UpdaterSettings ReadSettings()
{
    try {
        return catalogue::UpdaterSettings::fromIniFile(catalogue::defaultSettingsFilePath());
    } catch (const catalogue::SettingsError& error) {
        throw CommandFailed(kExitCatalogueUnusable, error.what());
    }
}

// The catalogue's errors during a listing (lost, refused, no table `ver`)
// all mean the catalogue cannot serve as configured.
template <typename Read>
auto FromCatalogue(Read read)
{
    try {
        return read();
    } catch (const catalogue::CatalogueError& error) {
        throw CommandFailed(kExitCatalogueUnusable, "the catalogue: " + std::string(error.what()));
    }
}

int Finish(ConsoleOutput& console, int exitCode)
{
    if (!console.outputWritten()) {
        console.error("UpdateQUORw: the output could not be written completely");
        return exitCode == kExitDone ? kExitNotAllInstalled : exitCode;
    }
    return exitCode;
}

int RunListing(const CommandLineRequest& request, ConsoleOutput& console)
{
    const catalogue::UpdaterSettings settings = ReadSettings();
    catalogue::PgConnection connection;
    connection.setSettings(settings.catalogue);
    const QString key = QString::fromStdString(request.key);
    const std::vector<ListedVersion> rows = FromCatalogue([&] {
        connection.connect();
        return request.command == Command::List ? ReadLatestVersions(connection) : ReadHistory(connection, key);
    });
    const install::InstalledVersions installed = install::InstalledVersions::Load(platform::CurrentDirectory());
    std::vector<ListingLine> lines;
    for (const ListedVersion& row : rows)
        lines.push_back({row.key, row.versionTime(), InstalledVersionTime(installed, row.key)});
    console.write(request.json ? ListingJson(lines) : ListingText(lines));
    if (rows.empty() && request.command == Command::History)
        console.error("UpdateQUORw: the catalogue has no version of " + SingleLine(request.key));
    return Finish(console, kExitDone);
}

// Before anything of the folder changes: this process's own, and whatever a
// killed install left completed, as the window does at its start.
install::ProgramDirectoryClaim ClaimForInstalls(ConsoleOutput& console)
{
    ConsoleInstallHost host(console, nullptr);
    install::ProgramDirectoryClaim claim = install::ProgramDirectoryClaim::Take(host);
    for (const std::string& message : host.TakeMessages())
        console.error(SingleLine(message));
    for (const std::string& note : claim.notes())
        console.error("UpdateQUORw: " + SingleLine(note));
    if (!claim.held())
        throw CommandFailed(claim.exitCode(), {});
    return claim;
}

std::vector<PlannedInstall> PlanInstalls(const CommandLineRequest& request, catalogue::PgConnection& connection,
                                         ConsoleOutput& console)
{
    const platform::Path directory = platform::CurrentDirectory();
    const install::InstalledVersions installed = install::InstalledVersions::Load(directory);
    if (request.command == Command::Update) {
        const std::vector<ListedVersion> latest = FromCatalogue([&] { return ReadLatestVersions(connection); });
        return request.all ? EveryListedVersion(latest, installed) : OutdatedPackages(latest, installed, directory);
    }
    const QString key = QString::fromStdString(request.key);
    const std::vector<ListedVersion> history = FromCatalogue([&] { return ReadHistory(connection, key); });
    for (const ListedVersion& version : history) {
        if (!request.versionTime || version.versionTime() == *request.versionTime)
            return {{version, InstalledVersionTime(installed, key)}};
    }
    const std::string wanted = request.versionTime ? " " + IsoVersionTime(*request.versionTime) : std::string();
    console.line(SingleLine("refused " + request.key + wanted + ": the catalogue has no "
                            + (request.versionTime ? "such version" : "version of " + request.key)));
    return {};
}

int RunInstalls(const CommandLineRequest& request, ConsoleOutput& console)
{
    if (request.command == Command::Install && !install::FindPackage(request.key)) {
        console.line(SingleLine("refused " + request.key + ": not a package this updater installs"));
        return Finish(console, kExitNotAllInstalled);
    }
    // A dry run reads and changes nothing, not even the lock file.
    std::optional<install::ProgramDirectoryClaim> claim;
    if (!request.dryRun)
        claim = ClaimForInstalls(console);

    const catalogue::UpdaterSettings settings = ReadSettings();
    std::vector<PlannedInstall> planned;
    {
        catalogue::PgConnection connection;
        connection.setSettings(settings.catalogue);
        FromCatalogue([&] { connection.connect(); });
        planned = PlanInstalls(request, connection, console);
    }
    if (planned.empty()) {
        if (request.command == Command::Install)
            return Finish(console, kExitNotAllInstalled);
        if (!request.quiet)
            console.line("nothing to update");
        return Finish(console, kExitDone);
    }
    if (request.dryRun) {
        for (const PlannedInstall& next : planned) {
            const std::string installed =
                next.installed ? "installed " + IsoVersionTime(*next.installed) : "installed version unknown";
            console.line(SingleLine("would install " + next.version.key.toStdString() + " "
                                    + IsoVersionTime(next.version.versionTime()) + " (" + installed + ")"));
        }
        return Finish(console, kExitDone);
    }

    const VersionInstaller installer(settings.catalogue, settings.publicKeys);
    // From here a stop waits for the package in hand; before, it ends the process.
    CatchStopSignals();
    ConsoleInstallHost host(console, StopRequested);
    int exitCode = kExitDone;
    std::size_t done = 0;
    for (const PlannedInstall& next : planned) {
        if (StopRequested())
            break;
        const std::string key = next.version.key.toStdString();
        host.BeginPackage(key);
        const install::InstallResult result =
            installer.install(next.version.key, next.version.dataVer, install::RunMode::SelectAll, host);
        const std::vector<std::string> messages = host.TakeMessages();
        console.clearProgress();
        const bool failure = IsFailure(result.status);
        if (failure)
            exitCode = kExitNotAllInstalled;
        if (failure || !request.quiet)
            console.line(InstallOutcomeLine(key, next.version.versionTime(), result, messages));
        ++done;
    }
    if (done < planned.size()) {
        exitCode = kExitNotAllInstalled;
        console.error("UpdateQUORw: stopped; " + std::to_string(planned.size() - done)
                      + " package(s) not installed");
    }
    return Finish(console, exitCode);
}

} // namespace

int RunCommandLine(int argc, char* argv[], const char* version)
{
    if (argc <= 1)
        return kOpenTheWindow;
    UseParentConsole();
    ConsoleOutput console(stdout, stderr, false);
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    CommandLineRequest request;
    try {
        request = ParseCommandLine(arguments);
    } catch (const UsageError& error) {
        console.error("UpdateQUORw: " + SingleLine(error.what()));
        console.error("Try 'UpdateQUORw --help'.");
        return kExitUsage;
    }
    switch (request.command) {
    case Command::Window:
        return kOpenTheWindow;
    case Command::Help:
        console.write(HelpText());
        return Finish(console, kExitDone);
    case Command::Version:
        console.line("UpdateQUORw " + std::string(version));
        return Finish(console, kExitDone);
    default:
        break;
    }

    // The executable's folder (where the settings are) comes from Qt; no
    // window and no display are needed.
    QCoreApplication application(argc, argv);
    ConsoleOutput commandConsole(stdout, stderr, !request.quiet && ConsoleOutput::IsTerminal(stderr));
    try {
        if (request.command == Command::List || request.command == Command::History)
            return RunListing(request, commandConsole);
        return RunInstalls(request, commandConsole);
    } catch (const CommandFailed& failed) {
        if (*failed.what())
            commandConsole.error("UpdateQUORw: " + SingleLine(failed.what()));
        return failed.exitCode();
    } catch (const platform::PlatformError& error) {
        commandConsole.error("UpdateQUORw: " + SingleLine(error.what()));
        return kExitNotAllInstalled;
    }
}

} // namespace quorw::app
