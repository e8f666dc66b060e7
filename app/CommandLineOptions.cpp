/*
 * Turns the program's arguments into a CommandLineRequest in two passes. readOptions checks each
 * argument against the table of known spellings and pairs value-taking options with their values.
 * parseCommandLine then maps the options onto the request and checks which modifiers go with which
 * command. --help and --version are looked for in the raw arguments first, so they win even beside
 * arguments that would be rejected; every rejection is a UsageError with a one-line reason.
 */
#include "app/CommandLineOptions.h"

#include "app/VersionTimeText.h"

#include <algorithm>
#include <vector>

namespace quorw::app {

namespace {

struct OptionSpelling {
    std::string_view name;
    bool takesValue;
};

// The accepted spellings; only --history and --install take a value.
constexpr OptionSpelling kOptions[] = {
    {"--help", false},  {"--version", false}, {"--list", false},  {"--history", true},
    {"--install", true}, {"--update", false},  {"--json", false},  {"--all", false},
    {"--dry-run", false}, {"--quiet", false},
};

const OptionSpelling* findOption(std::string_view name)
{
    const auto found = std::find_if(std::begin(kOptions), std::end(kOptions),
                                    [&](const OptionSpelling& option) { return option.name == name; });
    // Null for a name not in the table.
    return found == std::end(kOptions) ? nullptr : found;
}

std::string quoted(std::string_view text)
{
    return "'" + std::string(text) + "'";
}

struct GivenOption {
    std::string_view name;
    std::string_view value;
};

// Splits the arguments into options with their values ("--history KEY" and
// "--history=KEY" alike); anything else is wrong usage.
std::vector<GivenOption> readOptions(std::span<const std::string_view> arguments)
{
    std::vector<GivenOption> options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // Everything before the first '=' is the name, so '--history=A=B' gives the value 'A=B'.
        const std::size_t equals = argument.find('=');
        const std::string_view name = argument.substr(0, equals);
        // Only arguments starting with '--' are looked up, so '-h' is an unknown option and a bare
        // word is an unexpected argument.
        const OptionSpelling* option = argument.starts_with("--") ? findOption(name) : nullptr;
        if (!option) {
            if (argument.starts_with("-"))
                throw UsageError("unknown option " + quoted(argument));
            throw UsageError("unexpected argument " + quoted(argument));
        }
        if (!option->takesValue) {
            if (equals != std::string_view::npos)
                throw UsageError(std::string(name) + " takes no value");
            options.push_back({name, {}});
            continue;
        }
        std::string_view value;
        if (equals != std::string_view::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size() && !arguments[i + 1].starts_with("--")) {
            value = arguments[++i];
        }
        // Both '--install=' and a value-taking option at the very end of the arguments end here.
        if (value.empty())
            throw UsageError(std::string(name) + " needs a package key");
        options.push_back({name, value});
    }
    return options;
}

void setCommand(CommandLineRequest& request, Command command, std::string_view name)
{
    // Any second command is refused, including the same one repeated, since Window is the only 'no
    // command yet' state.
    if (request.command != Command::Window)
        throw UsageError("one command at a time: " + std::string(name) + " after another command");
    request.command = command;
}

// KEY or KEY@TIME; the key is everything before the last "@".
void readInstallTarget(CommandLineRequest& request, std::string_view value)
{
    // The last '@' splits the value, so 'A@B@2026-03-08 10:15:30' gives the key 'A@B'. With no
    // '@', substr takes the whole value as the key.
    const std::size_t at = value.rfind('@');
    request.key = std::string(value.substr(0, at));
    // Reached with an empty key only when the value starts with its only '@', so `at` is a real
    // position in the message.
    if (request.key.empty())
        throw UsageError("--install needs a package key before " + quoted(value.substr(at)));
    if (at == std::string_view::npos)
        return;
    const std::string_view time = value.substr(at + 1);
    // The time is stored in the request's canonical form, so planInstalls compares it directly
    // with ListedVersion::versionTime.
    request.versionTime = versionTimeFromUserText(time);
    if (!request.versionTime)
        throw UsageError("--install: " + quoted(time)
                         + " is not a version time (YYYY-MM-DD HH:MM:SS, a fraction of up to 6 digits optional)");
}

void requireCommand(bool given, std::string_view option, bool allowed, std::string_view commands)
{
    // Only a modifier that was given is checked. For example, '--list --dry-run' gives '--dry-run
    // goes with --install or --update'.
    if (given && !allowed)
        throw UsageError(std::string(option) + " goes with " + std::string(commands));
}

} // namespace

CommandLineRequest parseCommandLine(std::span<const std::string_view> arguments)
{
    CommandLineRequest request;
    // Checked on the raw arguments before any parsing, so '--help --bogus' still prints the help.
    if (std::ranges::find(arguments, std::string_view("--help")) != arguments.end()) {
        request.command = Command::Help;
        return request;
    }
    if (std::ranges::find(arguments, std::string_view("--version")) != arguments.end()) {
        request.command = Command::Version;
        return request;
    }
    for (const GivenOption& option : readOptions(arguments)) {
        if (option.name == "--list") {
            setCommand(request, Command::List, option.name);
        } else if (option.name == "--history") {
            setCommand(request, Command::History, option.name);
            request.key = std::string(option.value);
        } else if (option.name == "--install") {
            setCommand(request, Command::Install, option.name);
            readInstallTarget(request, option.value);
        } else if (option.name == "--update") {
            setCommand(request, Command::Update, option.name);
        } else if (option.name == "--json") {
            request.json = true;
        } else if (option.name == "--all") {
            request.all = true;
        } else if (option.name == "--dry-run") {
            request.dryRun = true;
        } else if (option.name == "--quiet") {
            request.quiet = true;
        }
    }
    const Command command = request.command;
    // Arguments that are only modifiers, such as '--json' alone, leave the command at Window and
    // are refused; no arguments at all means the window.
    if (command == Command::Window && !arguments.empty())
        throw UsageError("no command: give --list, --history, --install or --update");
    const bool listing = command == Command::List || command == Command::History;
    const bool installing = command == Command::Install || command == Command::Update;
    // The modifiers are checked in this order, so the first wrong one is the one reported.
    requireCommand(request.json, "--json", listing, "--list or --history");
    requireCommand(request.all, "--all", command == Command::Update, "--update");
    requireCommand(request.dryRun, "--dry-run", installing, "--install or --update");
    requireCommand(request.quiet, "--quiet", installing, "--install or --update");
    return request;
}

std::string helpText()
{
    // A literal text: its spellings and exit codes describe kOptions and the codes the command
    // line returns, and it does not follow either by itself.
    return R"(Usage: UpdateQUORw [COMMAND [OPTIONS]]

Without arguments UpdateQUORw opens its window. With a command it works in
the current directory, the suite's program directory, as the window does
(same settings beside the executable, catalogue, checks, lock and log), and
opens no window.

Commands:
  --list [--json]            the latest version of every package in the
                             catalogue, with the version installed here
  --history KEY [--json]     every version of one package, newest first
  --install KEY[@TIME]       install that version of KEY, the latest without
                             TIME; TIME as listed or typed:
                             2026-03-08T10:15:30.123456, 2026-03-08 10:15:30
  --update [--all]           install the latest version of every package
                             whose file is in this directory and whose
                             installed version is older or unknown; with
                             --all, of every listed package
  --help                     this text
  --version                  the release of UpdateQUORw

Options:
  --json      listings as a JSON array of objects {"aplicatie": KEY,
              "data_ver": TIME, "instalat": TIME or null}
  --dry-run   say what --install or --update would install; change nothing
  --quiet     --install and --update print only what failed or was refused,
              and no progress

Output:
  Listings: one line per version on standard output: KEY, TIME and the
  installed TIME ("-" when unknown); TIME is YYYY-MM-DDTHH:MM:SS.ffffff.
  Installs: one line per package on standard output, starting with
  "installed", "refused", "failed", "cancelled" or "skipped" (not a package
  this updater installs), then KEY, TIME and the reason; a dry run prints
  "would install" lines. Progress goes to standard error, only when it is a
  terminal. Errors that stop the whole command go to standard error.
  Ctrl+C (or SIGTERM) stops after the package in hand; a package not yet in
  place keeps its old module.

Exit codes:
  0  everything done, or nothing to do
  1  at least one package failed or was refused (also: the program
     directory could not be locked, or the output could not be written)
  2  wrong usage: unknown option, missing argument
  3  the catalogue cannot be reached as configured: unreachable, login
     refused, or UpdateQUORw.ini unusable
  4  another updater holds the program directory
)";
}

} // namespace quorw::app
