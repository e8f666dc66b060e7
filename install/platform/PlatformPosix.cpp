#include "Platform.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio> // renameat2
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace quorw::platform {

namespace {

[[noreturn]] void ThrowSystemError(const std::string& what, int error)
{
    throw PlatformError(what + ": " + std::strerror(error));
}

// Closes a descriptor on every way out.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // close() reports late write errors, so the caller checks it.
    int Close()
    {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

// Root may write anywhere, so the mode bits are what say "read-only".
bool IsReadOnly(const Path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return false;
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0;
}

void SyncDirectory(const Path& directory)
{
    FileDescriptor fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0)
        ThrowSystemError(directory.string(), errno);
    if (::fsync(fd.get()) != 0 && errno != EINVAL)
        ThrowSystemError(directory.string(), errno);
}

std::string UniqueSuffix()
{
    static std::atomic<unsigned> counter{0};
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return std::to_string(::getpid()) + "." + std::to_string(counter++) + "."
        + std::to_string(static_cast<unsigned long long>(ticks) % 1000000007ULL);
}

void WriteAll(int fd, std::span<const std::byte> bytes, const Path& path)
{
    const std::byte* next = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            ThrowSystemError(path.string(), errno);
        }
        if (written == 0)
            ThrowSystemError(path.string(), ENOSPC);
        next += written;
        left -= static_cast<std::size_t>(written);
    }
}

} // namespace

Path CurrentDirectory()
{
    std::error_code error;
    Path directory = std::filesystem::current_path(error);
    if (error)
        throw PlatformError("current directory: " + error.message());
    return directory;
}

bool FileExists(const Path& path) noexcept
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool DirectoryExists(const Path& path) noexcept
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsLinkToDirectory(const Path& path) noexcept
{
    struct stat link {};
    return ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && DirectoryExists(path);
}

bool SomethingStandsAt(const Path& path) noexcept
{
    struct stat link {};
    return ::lstat(path.c_str(), &link) == 0 || errno != ENOENT;
}

bool RemoveDirectoryLink(const Path& path) noexcept
{
    return IsLinkToDirectory(path) && ::unlink(path.c_str()) == 0;
}

void ReleaseCachedContents(const Path& path) noexcept
{
    // Non-blocking, so a FIFO at the path cannot hold the write up.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

bool MakeDirectory(const Path& path) noexcept
{
    return ::mkdir(path.c_str(), 0777) == 0;
}

bool RemoveFile(const Path& path) noexcept
{
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || S_ISDIR(link.st_mode))
        return false;
    return ::unlink(path.c_str()) == 0;
}

Path WriteTemporaryFile(const Path& directory, const std::string& namePrefix,
                        std::span<const std::byte> bytes)
{
    if (IsReadOnly(directory))
        ThrowSystemError(directory.string(), EACCES);

    Path path;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        path = directory / (namePrefix + UniqueSuffix());
        // 0666 and the umask give the new module the permissions of any new file.
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt > 100))
            ThrowSystemError(path.string(), errno);
    }
    FileDescriptor file(fd);
    try {
        WriteAll(file.get(), bytes, path);
        if (::fsync(file.get()) != 0)
            ThrowSystemError(path.string(), errno);
        if (file.Close() != 0)
            ThrowSystemError(path.string(), errno);
    } catch (...) {
        ::unlink(path.c_str());
        throw;
    }
    return path;
}

void ReplaceFileAtomically(const Path& source, const Path& target)
{
    const Path directory = target.parent_path();
    struct stat info {};
    if (::lstat(target.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            ThrowSystemError(target.string(), EISDIR);
        // rename() would replace a read-only file without a word.
        if (IsReadOnly(target))
            ThrowSystemError(target.string(), EACCES);
    }
    if (IsReadOnly(directory))
        ThrowSystemError(directory.string(), EACCES);
    if (::rename(source.c_str(), target.c_str()) != 0)
        ThrowSystemError(target.string(), errno);
    // The rename is only durable once the directory entry is on disk too. The
    // new module is in place by now either way, so a failed flush is no
    // failed update.
    try {
        SyncDirectory(directory);
    } catch (const PlatformError&) {
    }
}

bool MoveFileOrFolder(const Path& from, const Path& to) noexcept
{
    // Like MoveFileW, never replace what stands at `to`: that may be the only
    // copy of a customer's folder.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    struct stat info {};
    if (::lstat(to.c_str(), &info) == 0 || errno != ENOENT)
        return false;
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool CopyFileReplacing(const Path& from, const Path& to) noexcept
{
    std::error_code error;
    return std::filesystem::copy_file(
               from, to, std::filesystem::copy_options::overwrite_existing, error)
        && !error;
}

bool DeleteTree(const Path& folder)
{
    struct stat link {};
    if (::lstat(folder.c_str(), &link) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return false;
        ThrowSystemError(folder.string(), errno);
    }
    if (S_ISLNK(link.st_mode))
        return RemoveDirectoryLink(folder);
    if (!S_ISDIR(link.st_mode))
        return false;
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    if (error)
        throw PlatformError(folder.string() + ": " + error.message());
    return true;
}

std::string ShortDateText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);

    // The user's LC_TIME, without touching the process's global locale.
    locale_t userLocale = ::newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
    if (userLocale == static_cast<locale_t>(0))
        userLocale = ::newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
    const char* format = ::nl_langinfo_l(D_FMT, userLocale);
    char text[64] {};
    const std::size_t length = ::strftime_l(text, sizeof text, format, &local, userLocale);
    ::freelocale(userLocale);
    return std::string(text, length);
}

// --- processes ---------------------------------------------------------------

namespace {

int OpenProcessDescriptor(pid_t pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

class PosixProcess final : public Process {
public:
    PosixProcess(pid_t pid, int pidfd) : pid_(pid), pidfd_(pidfd) {}

    ~PosixProcess() override
    {
        if (pidfd_ >= 0)
            ::close(pidfd_);
        // Nobody waits any longer, but the ended package must not stay a zombie.
        if (!ended_) {
            std::thread([pid = pid_] {
                while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
                }
            }).detach();
        }
    }

    PosixProcess(const PosixProcess&) = delete;
    PosixProcess& operator=(const PosixProcess&) = delete;

    bool WaitForEnd(std::chrono::milliseconds timeout) override
    {
        if (ended_)
            return true;
        if (pidfd_ >= 0)
            return WaitOnDescriptor(timeout);
        return WaitByPolling(timeout);
    }

private:
    bool WaitOnDescriptor(std::chrono::milliseconds timeout)
    {
        pollfd ready {pidfd_, POLLIN, 0};
        const int result = ::poll(&ready, 1, static_cast<int>(timeout.count()));
        if (result <= 0)
            return false;
        return Reap(0);
    }

    // Kernels without pidfd: ask now and then, sleeping in between.
    bool WaitByPolling(std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (Reap(WNOHANG))
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    bool Reap(int options)
    {
        int status = 0;
        pid_t result;
        do {
            result = ::waitpid(pid_, &status, options);
        } while (result < 0 && errno == EINTR);
        // ECHILD: reaped elsewhere (SIGCHLD ignored), so it has ended too.
        if (result == pid_ || (result < 0 && errno == ECHILD))
            ended_ = true;
        return ended_;
    }

    pid_t pid_;
    int pidfd_;
    bool ended_ = false;
};

// The package starts with the default signal handling and an empty mask,
// whatever the updater itself has set up.
class SpawnAttributes {
public:
    SpawnAttributes()
    {
        ::posix_spawnattr_init(&attributes_);
        sigset_t all;
        sigset_t none;
        ::sigfillset(&all);
        ::sigemptyset(&none);
        ::posix_spawnattr_setsigdefault(&attributes_, &all);
        ::posix_spawnattr_setsigmask(&attributes_, &none);
        ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    const posix_spawnattr_t* get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

} // namespace

std::unique_ptr<Process> StartPackage(const Path& file, void* /*ownerWindow*/)
{
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return nullptr;
    ::chmod(file.c_str(), info.st_mode | S_IXUSR);

    std::string command = file.string();
    char* arguments[] = {command.data(), nullptr};
    const SpawnAttributes attributes;
    pid_t pid = 0;
    // posix_spawn reports a failed exec (ENOEXEC, EACCES) as its own result.
    if (::posix_spawn(&pid, command.c_str(), nullptr, attributes.get(), arguments, environ) != 0)
        return nullptr;
    return std::make_unique<PosixProcess>(pid, OpenProcessDescriptor(pid));
}

} // namespace quorw::platform
