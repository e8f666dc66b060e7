#include "install/platform/Platform.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio> // renameat2
#include <cstring>
#include <ctime>
#include <cstdlib>
#include <sstream>
#include <fcntl.h>
#include <fstream>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <pwd.h>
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

[[noreturn]] void throwSystemError(const std::string& what, int error)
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
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // close() reports late write errors, so the caller checks it.
    int close()
    {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

// Root may write anywhere, so the mode bits are what say "read-only".
bool isReadOnly(const Path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return false;
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0;
}

Status failure(const Path& path, int error)
{
    return Status::failed(path.string() + ": " + std::strerror(error));
}

// 16 hex digits: the process id, then a count that starts somewhere new in
// every process, so names rarely meet a file left by an earlier one.
std::string uniqueToken()
{
    static std::atomic<std::uint32_t> counter{static_cast<std::uint32_t>(
        std::chrono::steady_clock::now().time_since_epoch().count())};
    char text[17];
    std::snprintf(text, sizeof text, "%08x%08x", static_cast<unsigned>(::getpid()),
                  static_cast<unsigned>(counter++));
    return text;
}

void writeAll(int fd, std::span<const std::byte> bytes, const Path& path)
{
    const std::byte* next = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throwSystemError(path.string(), errno);
        }
        if (written == 0)
            throwSystemError(path.string(), ENOSPC);
        next += written;
        left -= static_cast<std::size_t>(written);
    }
}

} // namespace

Path currentDirectory()
{
    std::error_code error;
    Path directory = std::filesystem::current_path(error);
    if (error)
        throw PlatformError("current directory: " + error.message());
    return directory;
}

bool fileExists(const Path& path) noexcept
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool directoryExists(const Path& path) noexcept
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isLinkToDirectory(const Path& path) noexcept
{
    struct stat link {};
    return ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && directoryExists(path);
}

bool somethingStandsAt(const Path& path) noexcept
{
    struct stat link {};
    return ::lstat(path.c_str(), &link) == 0 || errno != ENOENT;
}

Status removeDirectoryLink(const Path& path) noexcept
{
    if (!isLinkToDirectory(path))
        return Status::failed(path.string() + ": not a link to a folder");
    if (::unlink(path.c_str()) != 0)
        return failure(path, errno);
    return Status::ok();
}

std::optional<std::uint64_t> fileSize(const Path& path) noexcept
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

void releaseCachedContents(const Path& path) noexcept
{
    // Non-blocking, so a FIFO at the path cannot hold the write up.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

Status makeDirectory(const Path& path) noexcept
{
    if (::mkdir(path.c_str(), 0777) != 0)
        return failure(path, errno);
    return Status::ok();
}

Status removeFile(const Path& path) noexcept
{
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0)
        return failure(path, errno);
    if (S_ISDIR(link.st_mode))
        return failure(path, EISDIR);
    if (::unlink(path.c_str()) != 0)
        return failure(path, errno);
    return Status::ok();
}

namespace {

// A large package's pages are sent to the disk while the rest still
// arrives, and leave the cache once they are there: the flush at the end then
// has little left to write, and the package does not push out what the
// machine has cached. Writes of a piece at most two pieces ahead of the disk,
// which is as fast as the disk allows and bounds what is left to flush.
class WriteBehind {
public:
    static constexpr off_t kPieceBytes = off_t{8} << 20;

    // After `end` bytes of the file have been written.
    void written(int fd, off_t end, const Path& path)
    {
#ifdef __linux__
        while (enabled_ && end - submittedTo_ >= kPieceBytes) {
            if (submittedTo_ > settledTo_) {
                // The piece before is on its way; once it is on the disk its
                // pages go. An error here would no longer reach the flush at
                // the end, so it stops the write now.
                if (::sync_file_range(fd, settledTo_, submittedTo_ - settledTo_,
                                      SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE
                                          | SYNC_FILE_RANGE_WAIT_AFTER)
                    != 0) {
                    unsupportedOr(errno, path);
                    return;
                }
                ::posix_fadvise(fd, settledTo_, submittedTo_ - settledTo_, POSIX_FADV_DONTNEED);
                settledTo_ = submittedTo_;
            }
            if (::sync_file_range(fd, submittedTo_, kPieceBytes, SYNC_FILE_RANGE_WRITE) != 0) {
                unsupportedOr(errno, path);
                return;
            }
            submittedTo_ += kPieceBytes;
        }
#else
        (void)fd;
        (void)end;
        (void)path;
#endif
    }

    void restart() { submittedTo_ = settledTo_ = 0; }

private:
    // A file system that cannot write a range ahead is written as any other.
    void unsupportedOr(int error, const Path& path)
    {
        if (error != EINVAL && error != ENOSYS && error != ESPIPE && error != EOPNOTSUPP)
            throwSystemError(path.string(), error);
        enabled_ = false;
    }

    bool enabled_ = true;
    off_t submittedTo_ = 0; // written to the disk up to here, or under way
    off_t settledTo_ = 0;   // on the disk and out of the cache up to here
};

class PosixTemporaryFile final : public TemporaryFile {
public:
    PosixTemporaryFile(Path path, int fd) : path_(std::move(path)), fd_(fd) {}
    ~PosixTemporaryFile() override
    {
        // Closed before the removal, which a share would otherwise turn
        // into a rename of the still open file.
        if (fd_.get() >= 0)
            fd_.close();
        if (!keep_)
            ::unlink(path_.c_str());
    }
    PosixTemporaryFile(const PosixTemporaryFile&) = delete;
    PosixTemporaryFile& operator=(const PosixTemporaryFile&) = delete;

    const Path& path() const noexcept override { return path_; }

    void write(std::span<const std::byte> bytes) override
    {
        requireOpen();
        writeAll(fd_.get(), bytes, path_);
        size_ += static_cast<off_t>(bytes.size());
        writeBehind_.written(fd_.get(), size_, path_);
    }

    void truncate() override
    {
        requireOpen();
        if (::ftruncate(fd_.get(), 0) != 0 || ::lseek(fd_.get(), 0, SEEK_SET) != 0)
            throwSystemError(path_.string(), errno);
        size_ = 0;
        writeBehind_.restart();
    }

    void commit() override
    {
        requireOpen();
        if (::fsync(fd_.get()) != 0)
            throwSystemError(path_.string(), errno);
        // close() reports late write errors (a share that went away).
        if (fd_.close() != 0)
            throwSystemError(path_.string(), errno);
    }

    void keep() noexcept override { keep_ = true; }

private:
    void requireOpen() const
    {
        if (fd_.get() < 0)
            throw PlatformError(path_.string() + ": the file is already closed");
    }

    Path path_;
    FileDescriptor fd_;
    bool keep_ = false;
    off_t size_ = 0;
    WriteBehind writeBehind_;
};

class PosixInputFile final : public InputFile {
public:
    PosixInputFile(Path path, int fd) : path_(std::move(path)), fd_(fd) {}
    std::size_t read(std::span<std::byte> buffer) override
    {
        for (;;) {
            const ssize_t got = ::read(fd_.get(), buffer.data(), buffer.size());
            if (got >= 0)
                return static_cast<std::size_t>(got);
            if (errno != EINTR)
                throwSystemError(path_.string(), errno);
        }
    }

private:
    Path path_;
    FileDescriptor fd_;
};

} // namespace

std::unique_ptr<TemporaryFile> TemporaryFile::create(const Path& directory, const std::string& namePrefix)
{
    if (isReadOnly(directory))
        throwSystemError(directory.string(), EACCES);
    for (int attempt = 0;; ++attempt) {
        Path path = directory / (namePrefix + uniqueToken() + ".tmp");
        // 0666 and the umask give the new module the permissions of any new file.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return std::make_unique<PosixTemporaryFile>(std::move(path), fd);
        if (errno != EEXIST || attempt > 100)
            throwSystemError(path.string(), errno);
    }
}

std::unique_ptr<InputFile> InputFile::open(const Path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throwSystemError(path.string(), errno);
    return std::make_unique<PosixInputFile>(path, fd);
}

void replaceFileAtomically(const Path& source, const Path& target)
{
    const Path directory = target.parent_path();
    struct stat info {};
    if (::lstat(target.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            throwSystemError(target.string(), EISDIR);
        // rename() would replace a read-only file without a word.
        if (isReadOnly(target))
            throwSystemError(target.string(), EACCES);
    }
    if (isReadOnly(directory))
        throwSystemError(directory.string(), EACCES);
    if (::rename(source.c_str(), target.c_str()) != 0)
        throwSystemError(target.string(), errno);
    // The rename is only durable once the directory entry is on disk too. The
    // new module is in place by now either way, so a failed flush is no
    // failed update.
    (void)flushDirectory(directory);
}

Status flushDirectory(const Path& directory) noexcept
{
    FileDescriptor fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0)
        return failure(directory, errno);
    if (::fsync(fd.get()) != 0 && errno != EINVAL)
        return failure(directory, errno);
    return Status::ok();
}

void appendToFile(const Path& file, std::span<const std::byte> bytes)
{
    FileDescriptor fd(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
    if (fd.get() < 0)
        throwSystemError(file.string(), errno);
    writeAll(fd.get(), bytes, file);
    if (::fsync(fd.get()) != 0)
        throwSystemError(file.string(), errno);
    if (fd.close() != 0)
        throwSystemError(file.string(), errno);
}

Status moveFileOrFolder(const Path& from, const Path& to) noexcept
{
    // Like MoveFileW, never replace what stands at `to`: that may be the only
    // copy of a customer's folder.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return Status::ok();
    if (errno != EINVAL && errno != ENOSYS)
        return failure(from, errno);
    struct stat info {};
    if (::lstat(to.c_str(), &info) == 0)
        return failure(to, EEXIST);
    if (errno != ENOENT)
        return failure(to, errno);
    if (::rename(from.c_str(), to.c_str()) != 0)
        return failure(from, errno);
    return Status::ok();
}

Status copyFileReplacing(const Path& from, const Path& to) noexcept
{
    std::error_code error;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
    if (error)
        return Status::failed(from.string() + " -> " + to.string() + ": " + error.message());
    return Status::ok();
}

Status deleteTree(const Path& folder)
{
    struct stat link {};
    if (::lstat(folder.c_str(), &link) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return failure(folder, errno);
        throwSystemError(folder.string(), errno);
    }
    if (S_ISLNK(link.st_mode))
        return removeDirectoryLink(folder);
    if (!S_ISDIR(link.st_mode))
        return failure(folder, ENOTDIR);
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    if (error)
        throw PlatformError(folder.string() + ": " + error.message());
    return Status::ok();
}

std::string shortDateText()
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

std::tm localCalendarTime(std::time_t when)
{
    std::tm local {};
    ::localtime_r(&when, &local);
    return local;
}

std::string userName()
{
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return found->pw_name;
    const char* fromEnvironment = std::getenv("USER");
    return fromEnvironment != nullptr ? fromEnvironment : "";
}

std::string hostName()
{
    char name[256] {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

// --- the program directory's lock -------------------------------------------

namespace {

class PosixFileLock final : public FileLock {
public:
    explicit PosixFileLock(int fd) : fd_(fd) {}

private:
    FileDescriptor fd_; // closing it lets the lock go
};

} // namespace

std::unique_ptr<FileLock> tryLockFile(const Path& file)
{
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0)
        ::fchmod(fd, 0666); // every user of a shared program directory must lock it too
    else if (errno == EEXIST)
        fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        throwSystemError(file.string(), errno);
    FileDescriptor descriptor(fd);

    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    // Locks of the open file, not of the process: a second lock in this
    // process is refused too, and no other descriptor's close lets it go.
    int result = -1;
#ifdef F_OFD_SETLK
    result = ::fcntl(fd, F_OFD_SETLK, &whole);
    if (result != 0 && errno == EINVAL)
#endif
        result = ::fcntl(fd, F_SETLK, &whole);
    if (result != 0) {
        if (errno == EACCES || errno == EAGAIN)
            return nullptr;
        throwSystemError(file.string(), errno);
    }
    return std::make_unique<PosixFileLock>(descriptor.release());
}

// --- processes ---------------------------------------------------------------

namespace {

// Field 22 of /proc/<pid>/stat, the start time in clock ticks since boot;
// nullopt when the process is gone or has ended (a zombie is ended).
std::optional<std::uint64_t> processStartTime(std::uint64_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return std::nullopt;
    // The command name in parentheses may hold blanks and parentheses itself.
    const std::size_t afterName = line.rfind(')');
    if (afterName == std::string::npos)
        return std::nullopt;
    std::istringstream fields(line.substr(afterName + 1));
    std::string state;
    fields >> state;
    if (state == "Z" || state == "X")
        return std::nullopt;
    std::string skipped;
    for (int field = 4; field < 22; ++field)
        fields >> skipped;
    std::uint64_t startTime = 0;
    if (!(fields >> startTime))
        return std::nullopt;
    return startTime;
}

bool haveProcessFileSystem()
{
    struct stat info {};
    return ::stat("/proc/self/stat", &info) == 0;
}

int openProcessDescriptor(pid_t pid)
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
    PosixProcess(pid_t pid, int pidfd) : pid_(pid), pidfd_(pidfd)
    {
        identity_.id = static_cast<std::uint64_t>(pid);
        identity_.startTime = processStartTime(identity_.id).value_or(0);
    }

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

    bool waitForEnd(std::chrono::milliseconds timeout) override
    {
        if (ended_)
            return true;
        if (pidfd_ >= 0)
            return waitOnDescriptor(timeout);
        return waitByPolling(timeout);
    }

    std::optional<std::uint32_t> exitCode() const override
    {
        if (!ended_ || !status_)
            return std::nullopt;
        if (WIFEXITED(*status_))
            return static_cast<std::uint32_t>(WEXITSTATUS(*status_));
        if (WIFSIGNALED(*status_))
            return static_cast<std::uint32_t>(128 + WTERMSIG(*status_));
        return std::nullopt;
    }

    std::optional<ProcessIdentity> identity() const override { return identity_; }

private:
    bool waitOnDescriptor(std::chrono::milliseconds timeout)
    {
        pollfd ready {pidfd_, POLLIN, 0};
        const int result = ::poll(&ready, 1, static_cast<int>(timeout.count()));
        if (result <= 0)
            return false;
        return reap(0);
    }

    // Kernels without pidfd: ask now and then, sleeping in between.
    bool waitByPolling(std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (reap(WNOHANG))
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    bool reap(int options)
    {
        int status = 0;
        pid_t result;
        do {
            result = ::waitpid(pid_, &status, options);
        } while (result < 0 && errno == EINTR);
        if (result == pid_) {
            ended_ = true;
            status_ = status;
        }
        // ECHILD: reaped elsewhere (SIGCHLD ignored), so it has ended too,
        // with an exit code nobody can read any more.
        if (result < 0 && errno == ECHILD)
            ended_ = true;
        return ended_;
    }

    pid_t pid_;
    int pidfd_;
    ProcessIdentity identity_;
    bool ended_ = false;
    std::optional<int> status_;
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

bool processIsRunning(const ProcessIdentity& identity) noexcept
{
    if (identity.id == 0)
        return false;
    if (haveProcessFileSystem()) {
        const auto startTime = processStartTime(identity.id);
        return startTime && (identity.startTime == 0 || *startTime == identity.startTime);
    }
    return ::kill(static_cast<pid_t>(identity.id), 0) == 0 || errno == EPERM;
}

std::unique_ptr<Process> startPackage(const Path& file, void* /*ownerWindow*/, std::string* failureReason)
{
    const auto fail = [&](int error) -> std::unique_ptr<Process> {
        if (failureReason)
            *failureReason = file.string() + ": " + std::strerror(error);
        return nullptr;
    };
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        return fail(errno);
    if (!S_ISREG(info.st_mode))
        return fail(EACCES);
    ::chmod(file.c_str(), info.st_mode | S_IXUSR);

    std::string command = file.string();
    char* arguments[] = {command.data(), nullptr};
    const SpawnAttributes attributes;
    pid_t pid = 0;
    // posix_spawn reports a failed exec (ENOEXEC, EACCES) as its own result.
    if (const int error = ::posix_spawn(&pid, command.c_str(), nullptr, attributes.get(), arguments, environ))
        return fail(error);
    return std::make_unique<PosixProcess>(pid, openProcessDescriptor(pid));
}

} // namespace quorw::platform
