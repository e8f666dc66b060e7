#pragma once

// The operating-system calls the install core makes, one implementation per
// platform (PlatformPosix.cpp, PlatformWin32.cpp), chosen at build time.
// Paths are std::filesystem::path, so they are wide strings on Windows.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

namespace quorw::platform {

using Path = std::filesystem::path;

// A file-system or process call that failed, with the system's own reason.
class PlatformError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The program directory: the process's current directory, read anew each call.
Path CurrentDirectory();

// --- files -----------------------------------------------------------------

bool FileExists(const Path& path) noexcept;      // a plain file, not a directory
bool DirectoryExists(const Path& path) noexcept; // a link to a directory counts
bool IsLinkToDirectory(const Path& path) noexcept;
// Anything at all stands at `path`: a file, a folder, a link, a dangling one too.
bool SomethingStandsAt(const Path& path) noexcept;

// Removes a link to a directory (the linked directory's contents stay).
bool RemoveDirectoryLink(const Path& path) noexcept;
bool RemoveFile(const Path& path) noexcept;

// A hint that `path` is about to be replaced: the system may drop its cached
// contents now and reuse that memory for the new file. The file is untouched.
void ReleaseCachedContents(const Path& path) noexcept;

// Creates a new, uniquely named file in `directory` whose name starts with
// `namePrefix`, writes every byte, flushes it to the disk and closes it.
// Throws PlatformError when it cannot; it then leaves no file behind.
Path WriteTemporaryFile(const Path& directory, const std::string& namePrefix,
                        std::span<const std::byte> bytes);

// Puts `source` in the place of `target` in one atomic step: `target` is never
// missing or partial. Throws PlatformError when `target` cannot be replaced
// (held by a running program, read-only, a directory, a read-only folder);
// `target` and `source` are then as they were.
void ReplaceFileAtomically(const Path& source, const Path& target);

// Makes one new folder; false when it failed or something stands there.
bool MakeDirectory(const Path& path) noexcept;

// Renames a file or folder within one volume; false when it failed.
bool MoveFileOrFolder(const Path& from, const Path& to) noexcept;

// Copies a file, replacing an existing destination; false when it failed.
bool CopyFileReplacing(const Path& from, const Path& to) noexcept;

// Removes a folder with everything in it; false when not all of it went
// (a missing folder is false too). Throws PlatformError when the removal
// itself broke down, which the caller reports.
bool DeleteTree(const Path& folder);

// Today's local date in the user's short date format, as the user's regional
// settings give it; may contain path separators ("12/08/2026").
std::string ShortDateText();

// --- processes ---------------------------------------------------------------

// A started process; closing it releases the handle, not the process.
class Process {
public:
    virtual ~Process() = default;
    // Blocks until the process has ended, input is waiting for the GUI thread
    // (where the platform can tell), or `timeout` passed. True once it ended.
    virtual bool WaitForEnd(std::chrono::milliseconds timeout) = 0;
};

// Starts `file` with no arguments through the platform's default way of
// opening it, in the current directory. nullptr when it could not be started.
// On POSIX the file is first made executable by its owner. `ownerWindow` (a
// window handle) owns the prompts the system shows while it starts the file.
std::unique_ptr<Process> StartPackage(const Path& file, void* ownerWindow = nullptr);

} // namespace quorw::platform
