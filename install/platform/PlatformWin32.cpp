#include "Platform.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cwchar>
#include <system_error>

namespace quorw::platform {

namespace {

std::string Utf8(std::wstring_view text)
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

std::string SystemErrorText(DWORD code)
{
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length != 0 ? std::wstring(buffer, length) : std::wstring();
    if (buffer != nullptr)
        LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.pop_back();
    if (text.empty())
        return "system error " + std::to_string(code);
    return Utf8(text);
}

PlatformError Failure(const char* what, const Path& path, DWORD code)
{
    return PlatformError(std::string(what) + " \"" + Utf8(path.native()) + "\": " + SystemErrorText(code));
}

DWORD Attributes(const Path& path) noexcept
{
    return GetFileAttributesW(path.c_str());
}

class UniqueHandle {
public:
    explicit UniqueHandle(HANDLE handle) noexcept : handle_(handle) {}
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { Close(); }

    HANDLE Get() const noexcept { return handle_; }

    // False when the system reports an error on closing (a delayed write failed).
    bool Close() noexcept
    {
        if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE)
            return true;
        const bool closed = CloseHandle(handle_) != FALSE;
        handle_ = nullptr;
        return closed;
    }

private:
    HANDLE handle_;
};

std::wstring UniqueSuffix()
{
    static std::atomic<std::uint32_t> counter{0};
    wchar_t text[40];
    std::swprintf(text, std::size(text), L"%08lx%04x.tmp", GetCurrentProcessId(),
                  static_cast<unsigned>(counter.fetch_add(1) & 0xFFFF));
    return text;
}

// ShellExecuteExW may hand the file to a shell extension, which wants COM on
// the calling thread. The thread keeps its apartment until it ends; a thread
// already in another apartment (RPC_E_CHANGED_MODE) is left as it is.
void EnsureComOnThisThread() noexcept
{
    thread_local const HRESULT result =
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    (void)result;
}

class Win32Process final : public Process {
public:
    explicit Win32Process(HANDLE handle) noexcept : handle_(handle) {}

    bool WaitForEnd(std::chrono::milliseconds timeout) override
    {
        if (handle_.Get() == nullptr)
            return true; // the shell started the file without giving its process
        const auto limit = std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 0, INFINITE - 1);
        HANDLE handle = handle_.Get();
        const DWORD result =
            MsgWaitForMultipleObjects(1, &handle, FALSE, static_cast<DWORD>(limit), QS_ALLINPUT);
        // A handle that cannot be waited on would never signal: the wait ends.
        return result == WAIT_OBJECT_0 || result == WAIT_FAILED;
    }

private:
    UniqueHandle handle_;
};

} // namespace

Path CurrentDirectory()
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length == 0)
            throw PlatformError("Cannot read the current directory: " + SystemErrorText(GetLastError()));
        if (length < buffer.size()) {
            buffer.resize(length);
            return Path(buffer);
        }
        buffer.resize(length); // length includes the terminating NUL here
    }
}

bool FileExists(const Path& path) noexcept
{
    const DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool DirectoryExists(const Path& path) noexcept
{
    const DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsLinkToDirectory(const Path& path) noexcept
{
    constexpr DWORD linkToDirectory = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY;
    const DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & linkToDirectory) == linkToDirectory;
}

bool SomethingStandsAt(const Path& path) noexcept
{
    // The attributes of a link are its own, whether its target exists or not.
    if (Attributes(path) != INVALID_FILE_ATTRIBUTES)
        return true;
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

bool RemoveDirectoryLink(const Path& path) noexcept
{
    return RemoveDirectoryW(path.c_str()) != FALSE;
}

// Windows gives no per-file way to drop cached pages; its cache manager
// reuses them as it sees fit.
void ReleaseCachedContents(const Path&) noexcept {}

bool MakeDirectory(const Path& path) noexcept
{
    return CreateDirectoryW(path.c_str(), nullptr) != FALSE;
}

bool RemoveFile(const Path& path) noexcept
{
    return DeleteFileW(path.c_str()) != FALSE;
}

Path WriteTemporaryFile(const Path& directory, const std::string& namePrefix,
                        std::span<const std::byte> bytes)
{
    const Path prefix = directory / Path(namePrefix);
    Path file;
    HANDLE created = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && created == INVALID_HANDLE_VALUE; ++attempt) {
        file = Path(prefix.native() + UniqueSuffix());
        created = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
        if (created == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
                throw Failure("Cannot create", file, error);
        }
    }
    if (created == INVALID_HANDLE_VALUE)
        throw Failure("Cannot create", file, ERROR_FILE_EXISTS);

    UniqueHandle handle(created);
    const auto fail = [&](const char* what, DWORD error) {
        handle.Close();
        DeleteFileW(file.c_str());
        return Failure(what, file, error);
    };

    constexpr std::size_t chunk = 16u << 20;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD wanted = static_cast<DWORD>(std::min(chunk, bytes.size() - done));
        DWORD written = 0;
        if (!WriteFile(handle.Get(), bytes.data() + done, wanted, &written, nullptr))
            throw fail("Cannot write", GetLastError());
        if (written == 0)
            throw fail("Cannot write", ERROR_WRITE_FAULT);
        done += written;
    }
    if (!FlushFileBuffers(handle.Get()))
        throw fail("Cannot flush", GetLastError());
    if (!handle.Close()) {
        const DWORD error = GetLastError();
        DeleteFileW(file.c_str());
        throw Failure("Cannot close", file, error);
    }
    return file;
}

void ReplaceFileAtomically(const Path& source, const Path& target)
{
    // Windows refuses to replace a read-only file; wine's MoveFileExW does
    // not, so the refusal is made here where both see it.
    const DWORD attributes = Attributes(target);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        throw Failure("Cannot replace", target, ERROR_ACCESS_DENIED);
    if (!MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw Failure("Cannot replace", target, GetLastError());
}

bool MoveFileOrFolder(const Path& from, const Path& to) noexcept
{
    return MoveFileW(from.c_str(), to.c_str()) != FALSE;
}

bool CopyFileReplacing(const Path& from, const Path& to) noexcept
{
    return CopyFileW(from.c_str(), to.c_str(), FALSE) != FALSE;
}

bool DeleteTree(const Path& folder)
{
    // The shell resolves a relative name against its own idea of the current
    // folder and wants backslashes, so it gets the full path.
    std::error_code error;
    Path full = std::filesystem::absolute(folder, error);
    if (error)
        throw PlatformError("Cannot remove \"" + Utf8(folder.native()) + "\": " + error.message());
    full.make_preferred();
    // The shell would show its own error box for a folder that is not there,
    // as on every first install of a report package.
    if (GetFileAttributesW(full.c_str()) == INVALID_FILE_ATTRIBUTES)
        return false;

    std::wstring list = full.native();
    list.push_back(L'\0'); // with the string's own NUL the list ends in two

    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = list.c_str();
    operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION;
    return SHFileOperationW(&operation) == 0;
}

std::string ShortDateText()
{
    const int size = GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, nullptr, 0,
                                     nullptr);
    if (size <= 0)
        throw PlatformError("Cannot format today's date: " + SystemErrorText(GetLastError()));
    std::wstring text(static_cast<std::size_t>(size), L'\0');
    const int written = GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr,
                                        text.data(), size, nullptr);
    if (written <= 0)
        throw PlatformError("Cannot format today's date: " + SystemErrorText(GetLastError()));
    text.resize(static_cast<std::size_t>(written - 1));
    return Utf8(text);
}

std::unique_ptr<Process> StartPackage(const Path& file, void* ownerWindow)
{
    EnsureComOnThisThread();

    // The shell's default verb, no arguments and no directory: the package
    // runs in the program directory, and one that needs elevation gets the
    // elevation prompt.
    SHELLEXECUTEINFOW launch{};
    launch.cbSize = sizeof launch;
    launch.fMask = SEE_MASK_NOCLOSEPROCESS;
    launch.hwnd = static_cast<HWND>(ownerWindow);
    launch.lpFile = file.c_str();
    launch.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&launch))
        return nullptr;
    return std::make_unique<Win32Process>(launch.hProcess);
}

} // namespace quorw::platform
