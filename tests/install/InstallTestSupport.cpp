#include "InstallTestSupport.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace quorw::install::test {

void FakeInstallHost::ShowMessage(const std::string& utf8Text)
{
    messages.push_back(utf8Text);
    if (onShowMessage)
        onShowMessage(utf8Text);
}

void FakeInstallHost::ProcessEvents()
{
    ++processEventsCalls;
    if (onProcessEvents)
        onProcessEvents();
}

bool FakeInstallHost::Terminated() const
{
    return terminateAfterEvents && processEventsCalls >= *terminateAfterEvents;
}

TempProgramDirectory::TempProgramDirectory() : previous_(fs::current_path())
{
    std::random_device random;
    for (int attempt = 0; path_.empty(); ++attempt) {
        fs::path candidate = fs::temp_directory_path() / ("quorw-install-" + std::to_string(random()));
        if (fs::create_directory(candidate))
            path_ = candidate;
        else if (attempt > 100)
            throw std::runtime_error("no temporary program directory");
    }
    fs::current_path(path_);
}

TempProgramDirectory::~TempProgramDirectory()
{
    std::error_code error;
    fs::current_path(previous_, error);
    // Tests make files and folders read-only; the cleanup must still get through.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, error);
    for (auto it = fs::recursive_directory_iterator(path_, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_symlink())
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
    fs::remove_all(path_, error);
}

std::set<std::string> TempProgramDirectory::Entries() const
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_))
        names.insert(entry.path().filename().string());
    return names;
}

std::vector<std::byte> Bytes(std::string_view text)
{
    std::vector<std::byte> bytes(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        bytes[i] = static_cast<std::byte>(text[i]);
    return bytes;
}

std::string ReadFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& file, std::string_view text)
{
    if (file.has_parent_path())
        fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

void MakeFiles(const fs::path& folder, const Files& files)
{
    fs::create_directories(folder);
    for (const auto& [name, content] : files)
        WriteFile(folder / name, content);
}

Files FilesIn(const fs::path& folder)
{
    Files files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).generic_string()] = ReadFile(entry.path());
    return files;
}

} // namespace quorw::install::test
