/*
 * Support code for the install tests: a FakeInstallHost that records shown messages, finished
 * steps and ProcessMessages calls and forwards them to optional hooks; TempFolder and
 * TempProgramDirectory, which make a uniquely named folder under the system temp directory and,
 * for the latter, make it the current directory until destruction; and helpers for files, helper
 * programs, polling and flat JSON. install() passes in-memory bytes through a MemoryPackageSource
 * to InstallPackage, and standInPackage builds the package bytes whose steps the tests drive
 * through signal files.
 */
#include "tests/install/InstallTestSupport.h"

#include "install/InstallLog.h"
#include "install/InstalledVersions.h"
#include "install/MemoryPackageSource.h"
#include "install/ProgramDirectoryClaim.h"

#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace quorw::install::test {

void FakeInstallHost::ShowMessage(const std::string& utf8Text)
{
    // The message is recorded before the hook runs, so a hook that inspects messages already sees
    // this one.
    messages.push_back(utf8Text);
    if (onShowMessage)
        onShowMessage(utf8Text);
}

void FakeInstallHost::ProcessMessages()
{
    // Counted before the hook runs, so the hook and Terminated() already see this call; with
    // terminateAfterEvents at 3, Terminated() turns true during the third call.
    ++processMessagesCalls;
    if (onProcessMessages)
        onProcessMessages();
}

void FakeInstallHost::progress(std::uint64_t received, std::uint64_t total)
{
    // Progress is only forwarded, never recorded; a test that checks it must set onProgress.
    if (onProgress)
        onProgress(received, total);
}

void FakeInstallHost::stepDone(InstallStep step)
{
    steps.push_back(step);
}

bool FakeInstallHost::Terminated() const
{
    // An unset limit means the host is never terminated.
    return terminateAfterEvents && processMessagesCalls >= *terminateAfterEvents;
}

namespace {

fs::path makeFreshFolder()
{
    std::random_device random;
    // create_directory returns false when the random name already exists, so another name is
    // tried; after the 102nd clash (attempts 0 to 101) the helper throws rather than looping for
    // ever.
    for (int attempt = 0;; ++attempt) {
        fs::path candidate = fs::temp_directory_path() / ("quorw-install-" + std::to_string(random()));
        if (fs::create_directory(candidate))
            return candidate;
        if (attempt > 100)
            throw std::runtime_error("no temporary folder");
    }
}

void removeFolder(const fs::path& path)
{
    // Every call here takes this error_code, so cleanup never throws from a destructor; a failure
    // is ignored and whatever could not be removed stays behind.
    std::error_code error;
    // Tests make files and folders read-only; the cleanup must still get through.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, error);
    // Iteration stops at the first error; the entries already made writable are still removed by
    // remove_all below.
    for (auto it = fs::recursive_directory_iterator(path, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        // fs::permissions follows links, so skipping symlinks keeps cleanup from changing files
        // outside the folder.
        if (!it->is_symlink())
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
    fs::remove_all(path, error);
}

} // namespace

TempFolder::TempFolder() : path_(makeFreshFolder()) {}

TempFolder::~TempFolder()
{
    removeFolder(path_);
}

TempProgramDirectory::TempProgramDirectory() : previous_(fs::current_path())
{
    // previous_ is declared before folder_, so it holds the old current directory before the fresh
    // folder exists and becomes current.
    fs::current_path(folder_.path());
}

TempProgramDirectory::~TempProgramDirectory()
{
    std::error_code error;
    // The error_code form keeps the destructor from throwing when the old directory has gone.
    fs::current_path(previous_, error);
}

std::set<std::string> TempProgramDirectory::entries() const
{
    std::set<std::string> names;
    // Only file names are compared, and the listing is not recursive, so a file with one of these
    // names inside a subfolder is not affected.
    const std::set<std::string> bookkeeping{
        std::string(kInstallLogFileName), std::string(kRotatedInstallLogFileName),
        std::string(kInstalledVersionsFileName), std::string(kLockFileName)};
    for (const auto& entry : fs::directory_iterator(path()))
        if (!bookkeeping.contains(entry.path().filename().string()))
            names.insert(entry.path().filename().string());
    return names;
}

std::vector<std::string> TempProgramDirectory::backupFolders(const std::string& key) const
{
    std::vector<std::string> found;
    // entries() is sorted, so the backups come out in name order; for key "rpt_quor" a folder
    // "rpt_quor_x" matches but "rpt_quor" itself does not.
    for (const std::string& name : entries())
        if (name.starts_with(key + "_"))
            found.push_back(name);
    return found;
}

std::vector<std::byte> bytesOf(std::string_view text)
{
    std::vector<std::byte> bytes(text.size());
    // Each char becomes one byte as it is; no encoding is applied.
    for (std::size_t i = 0; i < text.size(); ++i)
        bytes[i] = static_cast<std::byte>(text[i]);
    return bytes;
}

InstallResult install(std::string_view key, RunMode mode, std::span<const std::byte> package,
                      InstallHost& host)
{
    // The source reads from `package` without copying it here; the bytes must stay alive until
    // InstallPackage returns.
    MemoryPackageSource source(package);
    return InstallPackage({std::string(key), std::string(kTestVersionTime)}, mode, source, host);
}

std::string readFile(const fs::path& file)
{
    // Binary mode, so CRLF line ends come back unchanged.
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& file, std::string_view text)
{
    // Missing parent folders are made first, so a path like "a/b/c.txt" works in an empty folder.
    if (file.has_parent_path())
        fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // A file that failed to open leaves the stream failed as well, so this one check covers both
    // the open and the write; an empty text still creates or truncates the file.
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

fs::path helperProgram(std::string_view name)
{
#ifdef _WIN32
    // 32768 wide characters is the longest path Windows allows; the buffer is then cut to the
    // length the call reports.
    std::wstring self(32768, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    return fs::path(self).parent_path() / (std::string(name) + ".exe");
#else
    return fs::read_symlink("/proc/self/exe").parent_path() / std::string(name);
#endif
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is checked before the deadline, so one that holds at once returns true without
    // sleeping; polling every 10 ms, the default 20 seconds makes about 2000 checks.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::map<std::string, std::string> parseFlatJson(std::string_view text)
{
    std::size_t at = 0;
    // Every error reports the position reached and the whole text, so a failing test shows where
    // parsing stopped.
    const auto fail = [&](const std::string& what) {
        throw std::runtime_error("not a flat JSON object (" + what + " at " + std::to_string(at) + "): "
                                 + std::string(text));
    };
    const auto expect = [&](char c) {
        if (at >= text.size() || text[at] != c)
            fail(std::string("expected '") + c + "'");
        ++at;
    };
    const auto string = [&] {
        expect('"');
        std::string value;
        while (at < text.size() && text[at] != '"') {
            char c = text[at++];
            if (static_cast<unsigned char>(c) < 0x20)
                fail("control character");
            if (c == '\\') {
                if (at >= text.size())
                    fail("escape");
                const char e = text[at++];
                switch (e) {
                case '"': case '\\': case '/': value += e; break;
                case 'n': value += '\n'; break;
                case 'r': value += '\r'; break;
                case 't': value += '\t'; break;
                case 'b': value += '\b'; break;
                case 'f': value += '\f'; break;
                case 'u': {
                    if (at + 4 > text.size())
                        fail("\\u");
                    const unsigned code = std::stoul(std::string(text.substr(at, 4)), nullptr, 16);
                    at += 4;
                    if (code < 0x80) {
                        value += static_cast<char>(code);
                    } else if (code < 0x800) {
                        value += static_cast<char>(0xC0 | (code >> 6));
                        value += static_cast<char>(0x80 | (code & 0x3F));
                    } else {
                        value += static_cast<char>(0xE0 | (code >> 12));
                        value += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                        value += static_cast<char>(0x80 | (code & 0x3F));
                    }
                    break;
                }
                default: fail("escape");
                }
            } else {
                value += c;
            }
        }
        expect('"');
        return value;
    };
    std::map<std::string, std::string> object;
    expect('{');
    // No whitespace is skipped anywhere; {"a": 1} fails because " 1" does not match the literal
    // pattern, and an empty object {} gives an empty map.
    while (at < text.size() && text[at] != '}') {
        // The comma is required only before the second and later members, so {"a":1,} fails when
        // the name after the comma is missing.
        if (!object.empty())
            expect(',');
        std::string name = string();
        expect(':');
        std::string value;
        if (at < text.size() && text[at] == '"') {
            value = string();
        } else {
            // An unquoted value runs up to the next comma or closing brace and must be null, true,
            // false or a decimal number without exponent.
            const std::size_t end = text.find_first_of(",}", at);
            if (end == std::string_view::npos)
                fail("value");
            value = std::string(text.substr(at, end - at));
            static const std::regex literal(R"(null|true|false|-?\d+(\.\d+)?)");
            if (!std::regex_match(value, literal))
                fail("value");
            at = end;
        }
        if (!object.emplace(std::move(name), std::move(value)).second)
            fail("duplicate name");
    }
    expect('}');
    if (at != text.size())
        fail("trailing text");
    return object;
}

bool isStandInRecord(const std::string& name)
{
#ifdef _WIN32
    return name == "test-package.txt" || name == "test-package-ran.txt" || name.ends_with(".steps");
#else
    (void)name;
    return false;
#endif
}

std::string standInPackage(const fs::path& programDirectory, const std::string& steps, std::string_view key)
{
#ifdef _WIN32
    // On Windows the package bytes are the helper program itself, which reads its steps from this
    // file in the program directory at run time.
    writeFile(programDirectory / (key.empty() ? std::string("test-package.txt") : std::string(key) + ".steps"), steps);
    return readFile(helperProgram("TestPackage"));
#else
    (void)programDirectory;
    (void)key;
    const auto quoted = [](const std::string& word) { return "'" + word + "'"; };
    std::string script = "#!/bin/sh\n";
    std::istringstream lines(steps);
    // Each line gives a verb, then one word; unknown verbs are skipped, and each value is put in
    // single quotes so the shell expands nothing in it.
    for (std::string line; std::getline(lines, line);) {
        std::istringstream step(line);
        std::string verb, word;
        step >> verb >> word;
        if (verb == "write") {
            std::string text;
            // For write, the rest of the line after the path, less leading spaces, is the text.
            std::getline(step >> std::ws, text);
            script += "mkdir -p \"$(dirname " + quoted(word) + ")\" && printf '%s' " + quoted(text) + " > "
                    + quoted(word) + "\n";
        } else if (verb == "waitfor") {
            // A minute at most, so a failed test leaves no package behind.
            script += "i=0; while [ ! -e " + quoted(word) + " ] && [ $i -lt 3000 ]; do sleep 0.02; i=$((i+1)); done\n";
        } else if (verb == "sleep") {
            // Milliseconds become seconds through to_string, so "250" gives "sleep 0.250000".
            script += "sleep " + std::to_string(std::stod(word) / 1000) + "\n";
        } else if (verb == "record") {
            // The record file gets two lines: the working directory, then the argument count.
            script += "printf '%s\\n%s\\n' \"$(pwd)\" \"$#\" > " + quoted(word) + "\n";
        } else if (verb == "exit") {
            script += "exit " + word + "\n";
        }
    }
    return script;
#endif
}

std::vector<std::string> readLines(const fs::path& file)
{
    std::vector<std::string> lines;
    // A missing file leaves the stream failed, so the loop does not run and the result is empty;
    // binary mode keeps any '\r' at line ends.
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

void makeFiles(const fs::path& folder, const Files& files)
{
    // The folder is made even for an empty Files, and names with '/' make subfolders through
    // writeFile.
    fs::create_directories(folder);
    for (const auto& [name, content] : files)
        writeFile(folder / name, content);
}

Files filesIn(const fs::path& folder)
{
    Files files;
    // Only regular files are listed, with '/' separators whatever the platform, so an empty
    // subfolder leaves no trace and the result compares directly with what makeFiles was given.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).generic_string()] = readFile(entry.path());
    return files;
}

} // namespace quorw::install::test
