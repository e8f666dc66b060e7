/*
 * Implements the platform layer on Win32: file queries and changes, temporary files written then
 * committed or deleted, a whole-file lock, process checks and starting a package through the
 * shell. Failures are reported in one way: failureText joins the action, the quoted path in UTF-8
 * and the system's message. failure throws that text as a PlatformError, and failed returns it as
 * a Status. UniqueHandle owns the file and process handles opened here, so an exception between
 * opening and closing still closes them. Packages are started through the replaceable
 * shellExecuteCall pointer, which begins as the real ShellExecuteExW.
 */
#include "install/platform/Platform.h"
#include "install/platform/Win32ShellSeam.h"

#include <objbase.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cwchar>
#include <system_error>

namespace quorw::platform {

using win32::realShellExecute;
using win32::ShellExecuteCall;

namespace {

// Works in two passes: the first call sizes the output and the second fills it. Because the length
// is passed explicitly, no NUL is counted and the string holds exactly the converted bytes. A
// failed sizing gives an empty string, not an exception.
std::string utf8Text(std::wstring_view text)
{
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size,
                        nullptr, nullptr);
    return result;
}

std::string systemErrorText(DWORD code)
{
    wchar_t* buffer = nullptr;
    // FormatMessageW allocates the buffer itself, and LocalFree releases it. System messages end
    // in a line break, which the loop below strips so the text can sit mid-sentence.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length != 0 ? std::wstring(buffer, length) : std::wstring();
    if (buffer != nullptr)
        LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.pop_back();
    // A code with no message text is reported as "system error " followed by the decimal code.
    if (text.empty())
        return "system error " + std::to_string(code);
    return utf8Text(text);
}

std::string failureText(const char* what, const Path& path, DWORD code)
{
    return std::string(what) + " \"" + utf8Text(path.native()) + "\": " + systemErrorText(code);
}

PlatformError failure(const char* what, const Path& path, DWORD code)
{
    return PlatformError(failureText(what, path, code));
}

// The default argument reads GetLastError when failed is called. A caller must therefore call it
// straight after the failing Win32 call, before anything can reset the thread's last error.
Status failed(const char* what, const Path& path, DWORD code = GetLastError())
{
    return Status::failed(failureText(what, path, code));
}

Status okOr(BOOL result, const char* what, const Path& path)
{
    // A nonzero BOOL means success. On failure the last error is read here, with no other call in
    // between, because the Win32 call is the argument.
    return result ? Status::ok() : failed(what, path);
}

DWORD fileAttributes(const Path& path) noexcept
{
    return GetFileAttributesW(path.c_str());
}

class UniqueHandle {
public:
    explicit UniqueHandle(HANDLE handle) noexcept : handle_(handle) {}
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { close(); }

    HANDLE get() const noexcept { return handle_; }
    HANDLE release() noexcept
    {
        // release hands the handle to a new owner and empties this one, so the destructor closes
        // nothing.
        const HANDLE handle = handle_;
        handle_ = nullptr;
        return handle;
    }

    // False when the system reports an error on closing (a delayed write failed).
    bool close() noexcept
    {
        // Both nullptr and INVALID_HANDLE_VALUE mean "no handle". CreateFileW reports failure with
        // the latter, while OpenProcess and the shell use the former.
        if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE)
            return true;
        const bool closed = CloseHandle(handle_) != FALSE;
        handle_ = nullptr;
        return closed;
    }

private:
    HANDLE handle_;
};

// Writes every byte, a piece at a time: WriteFile takes a 32-bit count.
void writeAll(HANDLE handle, std::span<const std::byte> bytes, const Path& path)
{
    // Writes 16 MiB per call: a 40 MiB span goes out as 16, 16 and 8 MiB. Each count then fits in
    // a DWORD, whatever the span's size.
    constexpr std::size_t piece = std::size_t{16} << 20;
    for (std::size_t done = 0; done < bytes.size();) {
        const DWORD wanted = static_cast<DWORD>(std::min(piece, bytes.size() - done));
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data() + done, wanted, &written, nullptr))
            throw failure("Cannot write", path, GetLastError());
        // A call that succeeds but writes nothing would make the loop spin forever, so it is
        // reported as a write fault.
        if (written == 0)
            throw failure("Cannot write", path, ERROR_WRITE_FAULT);
        done += written;
    }
}

// 16 hex digits: the process id, then a count that starts somewhere new in
// every process, so names rarely meet a file left by an earlier one.
std::wstring uniqueToken()
{
    // Seeded once per process from the tick count. fetch_add gives concurrent callers distinct
    // values, and the count wraps at 2^32.
    static std::atomic<std::uint32_t> counter{GetTickCount()};
    wchar_t text[20];
    // Example: process id 0x1a4 and count 5 give "000001a400000005". The 20-wide buffer holds the
    // 16 digits and the NUL.
    std::swprintf(text, std::size(text), L"%08lx%08lx", static_cast<unsigned long>(GetCurrentProcessId()),
                  static_cast<unsigned long>(counter.fetch_add(1)));
    return text;
}

// ShellExecuteExW may hand the file to a shell extension, which wants COM on
// the calling thread. The thread keeps its apartment until it ends; a thread
// already in another apartment (RPC_E_CHANGED_MODE) is left as it is.
void ensureComOnThisThread() noexcept
{
    // thread_local makes CoInitializeEx run only on a thread's first call. Its result is kept but
    // never checked or balanced by CoUninitialize.
    thread_local const HRESULT result =
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    (void)result;
}

std::uint64_t creationTime(HANDLE process) noexcept
{
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user))
        return 0;
    // Returns the creation time as one 64-bit count of 100-nanosecond intervals. The 0 returned
    // when it cannot be read is what processIsRunning treats as "unknown start time".
    return (std::uint64_t{created.dwHighDateTime} << 32) | created.dwLowDateTime;
}

// Wraps the process handle the shell returned. A null handle stands for a start whose process is
// unknown: waiting reports it ended, and exit code and identity are empty.
class Win32Process final : public Process {
public:
    explicit Win32Process(HANDLE handle) noexcept : handle_(handle) {}

    bool waitForEnd(std::chrono::milliseconds timeout) override
    {
        if (handle_.get() == nullptr)
            return true; // the shell started the file without giving its process
        // INFINITE is the largest DWORD, so capping one below it keeps a huge timeout from meaning
        // "wait forever". A negative timeout becomes 0, which is a poll.
        const auto limit = std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 0, INFINITE - 1);
        HANDLE handle = handle_.get();
        // With QS_ALLINPUT the wait also ends when input arrives for this thread. That result,
        // like a timeout, returns false, so the caller pumps its messages and waits again.
        const DWORD result =
            MsgWaitForMultipleObjects(1, &handle, FALSE, static_cast<DWORD>(limit), QS_ALLINPUT);
        // A handle that cannot be waited on would never signal: the wait ends.
        if (result == WAIT_OBJECT_0 || result == WAIT_FAILED) {
            ended_ = true;
            return true;
        }
        return false;
    }

    std::optional<std::uint32_t> exitCode() const override
    {
        DWORD code = 0;
        // Returns a code only after waitForEnd has seen the end. Before that, GetExitCodeProcess
        // would report STILL_ACTIVE as if it were a code.
        if (!ended_ || handle_.get() == nullptr || !GetExitCodeProcess(handle_.get(), &code))
            return std::nullopt;
        return static_cast<std::uint32_t>(code);
    }

    std::optional<ProcessIdentity> identity() const override
    {
        if (handle_.get() == nullptr)
            return std::nullopt;
        // The id paired with the creation time lets processIsRunning tell this process from a
        // later one that reuses the id.
        return ProcessIdentity{GetProcessId(handle_.get()), creationTime(handle_.get())};
    }

private:
    UniqueHandle handle_;
    bool ended_ = false;
};

// Created exclusively, then written, then committed (flushed and closed) or abandoned. The
// destructor deletes the file unless keep was called, so an abandoned write leaves nothing behind.
class Win32TemporaryFile final : public TemporaryFile {
public:
    Win32TemporaryFile(Path path, HANDLE handle) : path_(std::move(path)), handle_(handle) {}
    ~Win32TemporaryFile() override
    {
        // Closed first because the file was opened without delete sharing, and DeleteFileW fails
        // on such a file while it is still open.
        handle_.close();
        if (!keep_)
            DeleteFileW(path_.c_str());
    }
    Win32TemporaryFile(const Win32TemporaryFile&) = delete;
    Win32TemporaryFile& operator=(const Win32TemporaryFile&) = delete;

    const Path& path() const noexcept override { return path_; }

    void write(std::span<const std::byte> bytes) override
    {
        requireOpen();
        writeAll(handle_.get(), bytes, path_);
    }

    void truncate() override
    {
        requireOpen();
        LARGE_INTEGER start{};
        // Moving to offset 0 and ending the file there empties it, and the next write starts at
        // the beginning.
        if (!SetFilePointerEx(handle_.get(), start, nullptr, FILE_BEGIN) || !SetEndOfFile(handle_.get()))
            throw failure("Cannot truncate", path_, GetLastError());
    }

    void commit() override
    {
        requireOpen();
        // Flushing before closing makes a failed write-back surface as an exception here instead
        // of being lost. After commit, write, truncate and commit all throw through requireOpen.
        if (!FlushFileBuffers(handle_.get()))
            throw failure("Cannot flush", path_, GetLastError());
        if (!handle_.close())
            throw failure("Cannot close", path_, GetLastError());
        closed_ = true;
    }

    void keep() noexcept override { keep_ = true; }

private:
    void requireOpen() const
    {
        if (closed_)
            throw PlatformError("Cannot write \"" + utf8Text(path_.native()) + "\": the file is already closed");
    }

    Path path_;
    UniqueHandle handle_;
    bool closed_ = false;
    bool keep_ = false;
};

class Win32InputFile final : public InputFile {
public:
    Win32InputFile(Path path, HANDLE handle) : path_(std::move(path)), handle_(handle) {}
    std::size_t read(std::span<std::byte> buffer) override
    {
        // Capped at 1 GiB per call so the count fits a DWORD. A read may return fewer bytes than
        // asked for, and returns 0 at the end of the file.
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1u << 30));
        DWORD got = 0;
        if (!ReadFile(handle_.get(), buffer.data(), wanted, &got, nullptr))
            throw failure("Cannot read", path_, GetLastError());
        return got;
    }

private:
    Path path_;
    UniqueHandle handle_;
};

class Win32FileLock final : public FileLock {
public:
    explicit Win32FileLock(HANDLE handle) : handle_(handle) {}

private:
    UniqueHandle handle_; // closing it lets the lock go
};

// startPackage calls through this pointer, and replaceShellExecute swaps it.
ShellExecuteCall shellExecuteCall = &realShellExecute;

} // namespace

Path currentDirectory()
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        // On success the result is the length without the NUL, which is less than the buffer. When
        // the buffer is too small, the result is the size needed including the NUL. Example: a
        // 300-character folder first returns 301 against the 260-wide buffer; the buffer grows to
        // 301, and the second call returns 300.
        const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length == 0)
            throw PlatformError("Cannot read the current directory: " + systemErrorText(GetLastError()));
        if (length < buffer.size()) {
            buffer.resize(length);
            return Path(buffer);
        }
        buffer.resize(length); // length includes the terminating NUL here
    }
}

bool fileExists(const Path& path) noexcept
{
    const DWORD attributes = fileAttributes(path);
    // INVALID_FILE_ATTRIBUTES covers both "not there" and "cannot be read", so both give false.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool directoryExists(const Path& path) noexcept
{
    const DWORD attributes = fileAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool isLinkToDirectory(const Path& path) noexcept
{
    // A directory symbolic link or junction carries both the reparse-point bit and the directory
    // bit. A link to a file has only the first, so it gives false.
    constexpr DWORD linkToDirectory = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY;
    const DWORD attributes = fileAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & linkToDirectory) == linkToDirectory;
}

bool somethingStandsAt(const Path& path) noexcept
{
    // The attributes of a link are its own, whether its target exists or not.
    if (fileAttributes(path) != INVALID_FILE_ATTRIBUTES)
        return true;
    // Only the two "not found" errors mean nothing is there. Any other error, such as access
    // denied, counts as something standing at the path.
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

Status removeDirectoryLink(const Path& path) noexcept
{
    // RemoveDirectoryW removes the link itself, not the folder it points to.
    return okOr(RemoveDirectoryW(path.c_str()), "Cannot remove", path);
}

std::optional<std::uint64_t> fileSize(const Path& path) noexcept
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)
        || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return std::nullopt;
    return (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

// Windows gives no per-file way to drop cached pages; its cache manager
// reuses them as it sees fit.
void releaseCachedContents(const Path&) noexcept {}

Status makeDirectory(const Path& path) noexcept
{
    return okOr(CreateDirectoryW(path.c_str(), nullptr), "Cannot create", path);
}

Status removeFile(const Path& path) noexcept
{
    return okOr(DeleteFileW(path.c_str()), "Cannot delete", path);
}

std::unique_ptr<TemporaryFile> TemporaryFile::create(const Path& directory, const std::string& namePrefix)
{
    const Path prefix = directory / pathFromUtf8(namePrefix);
    // Each try builds a new name from uniqueToken, and CREATE_NEW refuses an existing file, so two
    // callers never get the same file. A taken name is retried with a new one. The 102nd taken
    // name in a row, or any other error, throws.
    for (int attempt = 0;; ++attempt) {
        Path file(prefix.native() + uniqueToken() + L".tmp");
        const HANDLE created =
            CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (created != INVALID_HANDLE_VALUE)
            return std::make_unique<Win32TemporaryFile>(std::move(file), created);
        const DWORD error = GetLastError();
        if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt > 100)
            throw failure("Cannot create", file, error);
    }
}

std::unique_ptr<InputFile> InputFile::open(const Path& path)
{
    // FILE_SHARE_READ lets other readers open the file at the same time, but not writers.
    const HANDLE opened = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE)
        throw failure("Cannot open", path, GetLastError());
    return std::make_unique<Win32InputFile>(path, opened);
}

void replaceFileAtomically(const Path& source, const Path& target)
{
    // Windows refuses to replace a read-only file; wine's MoveFileExW does
    // not, so the refusal is made here where both see it.
    const DWORD attributes = fileAttributes(target);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        throw failure("Cannot replace", target, ERROR_ACCESS_DENIED);
    // MOVEFILE_REPLACE_EXISTING overwrites the target in one step. MOVEFILE_WRITE_THROUGH returns
    // only once the move has been written through to disk.
    if (!MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw failure("Cannot replace", target, GetLastError());
}

// MoveFileExW with MOVEFILE_WRITE_THROUGH has written the entry already; NTFS
// keeps its directory entries in its own journal.
Status flushDirectory(const Path&) noexcept
{
    return Status::ok();
}

void appendToFile(const Path& file, std::span<const std::byte> bytes)
{
    // Asking for FILE_APPEND_DATA without GENERIC_WRITE makes every write land at the end of the
    // file. OPEN_ALWAYS creates the file when it is absent.
    UniqueHandle handle(CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (handle.get() == INVALID_HANDLE_VALUE)
        throw failure("Cannot open", file, GetLastError());
    writeAll(handle.get(), bytes, file);
    // Flushed and closed explicitly so a failed write-back throws. If an earlier step throws, the
    // UniqueHandle closes the file.
    if (!FlushFileBuffers(handle.get()))
        throw failure("Cannot flush", file, GetLastError());
    if (!handle.close())
        throw failure("Cannot close", file, GetLastError());
}

Status moveFileOrFolder(const Path& from, const Path& to) noexcept
{
    // MoveFileW with no flags fails when the target already exists.
    return okOr(MoveFileW(from.c_str(), to.c_str()), "Cannot move", from);
}

Status copyFileReplacing(const Path& from, const Path& to) noexcept
{
    // FALSE as the last argument lets the copy overwrite an existing target.
    return okOr(CopyFileW(from.c_str(), to.c_str(), FALSE), "Cannot copy", from);
}

Status deleteTree(const Path& folder)
{
    // The shell resolves a relative name against its own idea of the current
    // folder and wants backslashes, so it gets the full path.
    std::error_code error;
    Path full = std::filesystem::absolute(folder, error);
    if (error)
        throw PlatformError("Cannot remove \"" + utf8Text(folder.native()) + "\": " + error.message());
    // make_preferred turns forward slashes into backslashes.
    full.make_preferred();
    // The shell would show its own error box for a folder that is not there,
    // as on every first install of a report package.
    if (GetFileAttributesW(full.c_str()) == INVALID_FILE_ATTRIBUTES)
        return failed("Cannot remove", full);

    std::wstring list = full.native();
    list.push_back(L'\0'); // with the string's own NUL the list ends in two

    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = list.c_str();
    // FOF_SILENT hides the progress display, and FOF_NOCONFIRMATION answers yes to every prompt.
    operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION;
    // The shell returns codes of its own, not system error codes, so they are shown in hex instead
    // of going through systemErrorText. For example, a result of 124 reads "0x7C".
    if (const int result = SHFileOperationW(&operation); result != 0) {
        wchar_t code[16];
        std::swprintf(code, std::size(code), L"0x%X", static_cast<unsigned>(result));
        return Status::failed("Cannot remove \"" + utf8Text(full.native()) + "\": the shell's error "
                              + utf8Text(code));
    }
    return Status::ok();
}

std::string shortDateText()
{
    // With no buffer, the call returns the size needed including the terminating NUL.
    const int size = GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, nullptr, 0,
                                     nullptr);
    if (size <= 0)
        throw PlatformError("Cannot format today's date: " + systemErrorText(GetLastError()));
    std::wstring text(static_cast<std::size_t>(size), L'\0');
    const int written = GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr,
                                        text.data(), size, nullptr);
    if (written <= 0)
        throw PlatformError("Cannot format today's date: " + systemErrorText(GetLastError()));
    // The written count includes the NUL, which the resize drops.
    text.resize(static_cast<std::size_t>(written - 1));
    return utf8Text(text);
}

std::tm localCalendarTime(std::time_t when)
{
    std::tm local{};
    // localtime_s fills the caller's tm, so no static buffer is shared between threads.
    localtime_s(&local, &when);
    return local;
}

std::string userName()
{
    wchar_t name[256 + 1];
    // size goes in as the buffer's capacity in characters and comes back as the name's length. On
    // failure the empty string is returned.
    DWORD size = static_cast<DWORD>(std::size(name));
    return GetUserNameW(name, &size) ? utf8Text(name) : std::string();
}

std::string hostName()
{
    wchar_t name[256 + 1];
    DWORD size = static_cast<DWORD>(std::size(name));
    // ComputerNameDnsHostname gives the host name alone, without a domain.
    return GetComputerNameExW(ComputerNameDnsHostname, name, &size) ? utf8Text(name) : std::string();
}

std::unique_ptr<FileLock> tryLockFile(const Path& file)
{
    // Every updater opens the file with full sharing; only the lock excludes.
    UniqueHandle handle(CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (handle.get() == INVALID_HANDLE_VALUE)
        throw failure("Cannot open", file, GetLastError());
    OVERLAPPED whole{};
    // Locking from offset 0 with length MAXDWORD:MAXDWORD covers every possible byte, so one lock
    // excludes the whole file. LOCKFILE_FAIL_IMMEDIATELY makes a held lock return at once instead
    // of waiting.
    if (!LockFileEx(handle.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                    &whole)) {
        const DWORD error = GetLastError();
        // Either error means another holder has the lock, which is reported as nullptr rather than
        // as a failure.
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)
            return nullptr;
        throw failure("Cannot lock", file, error);
    }
    // The handle moves into the lock object, and the lock lasts until that object is destroyed.
    return std::make_unique<Win32FileLock>(handle.release());
}

bool processIsRunning(const ProcessIdentity& identity) noexcept
{
    if (identity.id == 0)
        return false;
    // SYNCHRONIZE is needed for the zero-time wait below, and the limited query right for reading
    // the creation time.
    UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE,
                                     static_cast<DWORD>(identity.id)));
    if (process.get() == nullptr)
        return GetLastError() == ERROR_ACCESS_DENIED; // there, but not ours to look at
    // A startTime of 0 means the start time is unknown, so only the id is checked.
    if (identity.startTime != 0 && creationTime(process.get()) != identity.startTime)
        return false; // another process has the id now
    // A zero-time wait that times out means the process object is not signalled, that is, the
    // process has not ended.
    return WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

namespace win32 {

BOOL realShellExecute(SHELLEXECUTEINFOW* launch)
{
    return ShellExecuteExW(launch);
}

ShellExecuteCall replaceShellExecute(ShellExecuteCall call) noexcept
{
    const ShellExecuteCall previous = shellExecuteCall;
    shellExecuteCall = call;
    return previous;
}

} // namespace win32

std::unique_ptr<Process> startPackage(const Path& file, void* ownerWindow, std::string* failureReason)
{
    ensureComOnThisThread();

    // The shell's default verb, no arguments and no directory: the package
    // runs in the program directory, and one that needs elevation gets the
    // elevation prompt.
    SHELLEXECUTEINFOW launch{};
    launch.cbSize = sizeof launch;
    // SEE_MASK_NOCLOSEPROCESS asks for the process handle. The shell may still leave hProcess
    // null, which Win32Process accepts.
    launch.fMask = SEE_MASK_NOCLOSEPROCESS;
    launch.hwnd = static_cast<HWND>(ownerWindow);
    launch.lpFile = file.c_str();
    launch.nShow = SW_SHOWNORMAL;
    if (!shellExecuteCall(&launch)) {
        if (failureReason)
            *failureReason = failureText("Cannot start", file, GetLastError());
        return nullptr;
    }
    // Win32Process takes ownership of hProcess and closes it when destroyed.
    return std::make_unique<Win32Process>(launch.hProcess);
}

} // namespace quorw::platform
