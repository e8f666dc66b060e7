#pragma once

// The operating-system calls the install core makes, one implementation per
// platform (PlatformPosix.cpp, PlatformWin32.cpp), chosen at build time.
// Paths are std::filesystem::path, so they are wide strings on Windows.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorw::platform {

using Path = std::filesystem::path;

// A file-system or process call that failed, with the system's own reason.
class PlatformError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The outcome of a call whose failure the caller may pass over: false, with
// the system's reason, when it failed.
class Status {
public:
    static Status ok() { return Status(true, {}); }
    static Status failed(std::string reason) { return Status(false, std::move(reason)); }

    explicit operator bool() const noexcept { return ok_; }
    const std::string& reason() const noexcept { return reason_; }
    // For a caller to whom the failure is not to be passed over.
    void orThrow() const
    {
        if (!ok_)
            throw PlatformError(reason_);
    }

private:
    Status(bool ok, std::string reason) : ok_(ok), reason_(std::move(reason)) {}
    bool ok_;
    std::string reason_;
};

// File names as UTF-8 text and back, the same on every platform.
std::string utf8(const Path& path);
Path pathFromUtf8(std::string_view text);

// The program directory: the process's current directory, read anew each call.
Path currentDirectory();

// --- files -----------------------------------------------------------------

bool fileExists(const Path& path) noexcept;      // a plain file, not a directory
bool directoryExists(const Path& path) noexcept; // a link to a directory counts
bool isLinkToDirectory(const Path& path) noexcept;
// Anything at all stands at `path`: a file, a folder, a link, a dangling one too.
bool somethingStandsAt(const Path& path) noexcept;
// The size of a plain file; nullopt when there is none or it cannot be read.
std::optional<std::uint64_t> fileSize(const Path& path) noexcept;

// Names of the plain files directly in `directory` (no folders, no links to
// folders). Throws PlatformError when the directory cannot be read.
std::vector<Path> fileNamesIn(const Path& directory);

// Removes a link to a directory (the linked directory's contents stay).
Status removeDirectoryLink(const Path& path) noexcept;
// Removes a plain file; never a folder.
Status removeFile(const Path& path) noexcept;

// A hint that `path` is about to be replaced: the system may drop its cached
// contents now and reuse that memory for the new file. The file is untouched.
void releaseCachedContents(const Path& path) noexcept;

// A new file of a unique name, written a piece at a time. Until commit() has
// succeeded and the caller has called keep(), the file is removed when the
// object goes, whatever way out is taken.
class TemporaryFile {
public:
    // Creates `directory` / (namePrefix + 16 hex digits + ".tmp"), which did
    // not exist before. Throws PlatformError with the system's reason.
    static std::unique_ptr<TemporaryFile> create(const Path& directory, const std::string& namePrefix);

    virtual ~TemporaryFile() = default;
    virtual const Path& path() const noexcept = 0;
    // Appends every byte, or throws PlatformError (disk full, share gone).
    virtual void write(std::span<const std::byte> bytes) = 0;
    // Drops everything written so far; the next write() starts at byte 0.
    virtual void truncate() = 0;
    // Flushes the contents to the disk and closes the file.
    virtual void commit() = 0;
    // The file has been renamed into its place: it is no longer removed.
    virtual void keep() noexcept = 0;
};

// A file read a piece at a time.
class InputFile {
public:
    // Throws PlatformError when the file cannot be opened.
    static std::unique_ptr<InputFile> open(const Path& path);
    virtual ~InputFile() = default;
    // Fills as much of `buffer` as the file still holds; 0 at its end.
    virtual std::size_t read(std::span<std::byte> buffer) = 0;
};

// Creates a new, uniquely named file in `directory` whose name starts with
// `namePrefix`, writes every byte, flushes it to the disk and closes it.
// Throws PlatformError when it cannot; it then leaves no file behind.
Path writeTemporaryFile(const Path& directory, const std::string& namePrefix,
                        std::span<const std::byte> bytes);

// Puts `source` in the place of `target` in one atomic step: `target` is never
// missing or partial. Throws PlatformError when `target` cannot be replaced
// (held by a running program, read-only, a directory, a read-only folder);
// `target` and `source` are then as they were. The directory entry is
// flushed to the disk before it returns.
void replaceFileAtomically(const Path& source, const Path& target);

// Writes the directory's entries (a rename, a removal) to the disk.
Status flushDirectory(const Path& directory) noexcept;

// Appends `bytes` to `file` (made when missing) and flushes it to the disk.
// Throws PlatformError with the system's reason.
void appendToFile(const Path& file, std::span<const std::byte> bytes);

// Makes one new folder; fails when something stands there.
Status makeDirectory(const Path& path) noexcept;

// Renames a file or folder within one volume, never over something that
// stands at `to`.
Status moveFileOrFolder(const Path& from, const Path& to) noexcept;

// Copies a file, replacing an existing destination.
Status copyFileReplacing(const Path& from, const Path& to) noexcept;

// Removes a folder with everything in it; fails when not all of it went
// (a missing folder fails too). Throws PlatformError when the removal itself
// broke down, which the caller reports.
Status deleteTree(const Path& folder);

// Today's local date in the user's short date format, as the user's regional
// settings give it; may contain path separators ("12/08/2026").
std::string shortDateText();

// The local calendar time of `when`.
std::tm localCalendarTime(std::time_t when);

// Who runs the updater and on which machine, for the install log; "" when
// the system will not say.
std::string userName();
std::string hostName();

// --- the program directory's lock -------------------------------------------

// An advisory lock on one file, held until the object goes (or the process
// ends, however it ends). It works across machines on a network share.
class FileLock {
public:
    virtual ~FileLock() = default;
};

// Takes the lock on `file` (made when missing). nullptr when another
// process, or another lock of this one, holds it; PlatformError when the
// file cannot be opened or locked for another reason.
std::unique_ptr<FileLock> tryLockFile(const Path& file);

// --- processes ---------------------------------------------------------------

// Tells one process from any other that has had or will have its id.
struct ProcessIdentity {
    std::uint64_t id = 0;
    std::uint64_t startTime = 0; // the system's own count; 0 when unknown
};

// True while the process of `identity` has not ended.
bool processIsRunning(const ProcessIdentity& identity) noexcept;

// A started process; closing it releases the handle, not the process.
class Process {
public:
    virtual ~Process() = default;
    // Blocks until the process has ended, input is waiting for the GUI thread
    // (where the platform can tell), or `timeout` passed. True once it ended.
    virtual bool waitForEnd(std::chrono::milliseconds timeout) = 0;
    // The exit code once it has ended; nullopt before, or when the system
    // gave no way to read it. A POSIX process ended by a signal gives 128 +
    // the signal's number, as a shell reports it.
    virtual std::optional<std::uint32_t> exitCode() const = 0;
    // nullopt when the system gave no handle on the process.
    virtual std::optional<ProcessIdentity> identity() const = 0;
};

// Starts `file` with no arguments through the platform's default way of
// opening it, in the current directory. nullptr when it could not be started,
// with the system's reason in `failureReason` when one is given.
// On POSIX the file is first made executable by its owner. `ownerWindow` (a
// window handle) owns the prompts the system shows while it starts the file.
std::unique_ptr<Process> startPackage(const Path& file, void* ownerWindow = nullptr,
                                      std::string* failureReason = nullptr);

} // namespace quorw::platform
