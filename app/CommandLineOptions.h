#pragma once

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quorw::app {

enum class Command { Window, Help, Version, List, History, Install, Update };

// What the administrator asked for on the command line.
struct CommandLineRequest {
    Command command = Command::Window;
    std::string key;                        // --history KEY, --install KEY
    std::optional<std::string> versionTime; // --install KEY@TIME, "YYYY-MM-DD HH:MM:SS.ffffff"
    bool json = false;                      // --list, --history
    bool all = false;                       // --update
    bool dryRun = false;                    // --install, --update
    bool quiet = false;                     // --install, --update
};

// Wrong usage; what() is one line that says what is wrong.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The arguments after the program's name. No argument asks for the window;
// --help and --version win over everything else. Throws UsageError.
CommandLineRequest parseCommandLine(std::span<const std::string_view> arguments);

// What --help prints: every command, the output and the exit codes.
std::string helpText();

} // namespace quorw::app
