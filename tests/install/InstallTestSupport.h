#pragma once

#include "install/InstallHost.h"
#include "install/InstallPackage.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quorw::install::test {

namespace fs = std::filesystem;

// Records what the install core shows and how often it lets the window work.
class FakeInstallHost : public InstallHost {
public:
    void ShowMessage(const std::string& utf8Text) override;
    void ProcessMessages() override;
    bool Terminated() const override;

    std::vector<std::string> messages;
    int processMessagesCalls = 0;
    // Terminated() turns true once ProcessMessages() has run this often.
    std::optional<int> terminateAfterEvents;
    void* ownerWindow() const override { return owner; }
    void progress(std::uint64_t received, std::uint64_t total) override;
    void stepDone(InstallStep step) override;

    std::function<void()> onProcessMessages;
    std::function<void(const std::string&)> onShowMessage;
    std::function<void(std::uint64_t, std::uint64_t)> onProgress;
    std::vector<InstallStep> steps;
    void* owner = nullptr; // what ownerWindow() gives
};

// A fresh folder of its own, removed with everything in it when it goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// A fresh program directory that is the current directory while it lives.
class TempProgramDirectory {
public:
    TempProgramDirectory();
    ~TempProgramDirectory();
    TempProgramDirectory(const TempProgramDirectory&) = delete;
    TempProgramDirectory& operator=(const TempProgramDirectory&) = delete;

    const fs::path& path() const { return folder_.path(); }
    // The names directly inside the directory, less the updater's own
    // bookkeeping (install log, installed versions, lock), which the tests of
    // those read themselves. The journal and temporary files are listed.
    std::set<std::string> entries() const;
    // The dated backups of `key`'s package folder (<key>_<date>), by name.
    std::vector<std::string> backupFolders(const std::string& key) const;

private:
    fs::path previous_;
    TempFolder folder_; // removed after the current directory is back
};

std::vector<std::byte> bytesOf(std::string_view text);

// The timestamp every test version has unless it says otherwise.
inline constexpr std::string_view kTestVersionTime = "2017-03-08 10:15:30.000000";

// Installs `package`, already in memory, as the version of `key` at
// kTestVersionTime.
InstallResult install(std::string_view key, RunMode mode, std::span<const std::byte> package,
                      InstallHost& host);
std::string readFile(const fs::path& file);
void writeFile(const fs::path& file, std::string_view text);

// A program built for the tests, found beside the running test executable
// ("InstallRunner" is "InstallRunner.exe" on Windows).
fs::path helperProgram(std::string_view name);

// Waits until `condition` holds, up to `limit`; false when it never did.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(20));

// A flat JSON object of strings, numbers, true, false and null, each value as
// text (strings unescaped, null as "null"). Throws std::runtime_error for
// anything else, so a malformed line fails the test that reads it.
std::map<std::string, std::string> parseFlatJson(std::string_view text);

// The lines of a file, without their line breaks; none when it is missing.
std::vector<std::string> readLines(const fs::path& file);

// A stand-in for a self-extracting package. Started in the program directory
// it does `steps`, one a line (paths relative to the program directory or
// absolute, written with '/'; a text without quotes):
//   write <path> <text>   waitfor <path>   sleep <milliseconds>
//   record <path>         the working directory and the number of arguments
//   exit <code>
// Gives the bytes to install: a shell script on POSIX; on Windows the
// stand-in program, which reads the steps from a file written into
// `programDirectory` here: <key>.steps for the package of `key`, so packages
// of several keys can do different things, or else test-package.txt.
std::string standInPackage(const fs::path& programDirectory, const std::string& steps, std::string_view key = {});

// Names the Windows stand-in leaves in the program directory of its own
// accord (its steps, its record of how it was started); none on POSIX.
bool isStandInRecord(const std::string& name);

// A folder's files by path relative to it, with their contents.
using Files = std::map<std::string, std::string>;
void makeFiles(const fs::path& folder, const Files& files);
Files filesIn(const fs::path& folder);

} // namespace quorw::install::test
