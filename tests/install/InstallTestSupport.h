#pragma once

#include "InstallHost.h"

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
    void ProcessEvents() override;
    bool Terminated() const override;

    std::vector<std::string> messages;
    int processEventsCalls = 0;
    // Terminated() turns true once ProcessEvents() has run this often.
    std::optional<int> terminateAfterEvents;
    std::function<void()> onProcessEvents;
    std::function<void(const std::string&)> onShowMessage;
};

// A fresh program directory that is the current directory while it lives.
class TempProgramDirectory {
public:
    TempProgramDirectory();
    ~TempProgramDirectory();
    TempProgramDirectory(const TempProgramDirectory&) = delete;
    TempProgramDirectory& operator=(const TempProgramDirectory&) = delete;

    const fs::path& path() const { return path_; }
    // The names directly inside the directory.
    std::set<std::string> Entries() const;

private:
    fs::path previous_;
    fs::path path_;
};

std::vector<std::byte> Bytes(std::string_view text);
std::string ReadFile(const fs::path& file);
void WriteFile(const fs::path& file, std::string_view text);

// A folder's files by path relative to it, with their contents.
using Files = std::map<std::string, std::string>;
void MakeFiles(const fs::path& folder, const Files& files);
Files FilesIn(const fs::path& folder);

} // namespace quorw::install::test
