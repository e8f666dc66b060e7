/*
 * Windows helpers for the install tests. FileHeldByAnotherProcess starts the FileHolder helper
 * with two uniquely named events and waits until it signals that it holds the file, or until it
 * ends. ShellDialogCloser runs a thread that scans the top-level windows every 50 ms, posts OK to
 * the dialog boxes of this process and counts each box once; expectShellBoxes polls that count for
 * up to two seconds. ShellStartRecorder swaps the shell-execute seam for a function that records
 * each launch's owner window in file-level state and then calls the previous function, and it
 * swaps that function back on destruction.
 */
#include "tests/install/windows/WindowsTestSupport.h"

#include "install/platform/Win32ShellSeam.h"
#include "tests/install/InstallTestSupport.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace quorw::install::test::windows {

namespace {

std::wstring uniqueEventName(const wchar_t* stem)
{
    static std::atomic<unsigned> counter{0};
    return std::wstring(L"Local\\") + stem + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(counter.fetch_add(1));
}

// The EnumWindows callback always returns TRUE, so every top-level window is visited.
BOOL CALLBACK answerDialogOfThisProcess(HWND window, LPARAM closer)
{
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    // Sixteen characters hold the class name being compared, which is all the comparison needs.
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (owner == GetCurrentProcessId() && std::wstring(className) == L"#32770")
        reinterpret_cast<ShellDialogCloser*>(closer)->answer(window);
    return TRUE;
}

// State shared by recordShellStart and ShellStartRecorder. Because replacedCall holds a single
// previous call, only one recorder should be alive at a time.
std::mutex recordedMutex;
std::vector<void*> recordedOwners;
platform::win32::ShellExecuteCall replacedCall = nullptr;

BOOL recordShellStart(SHELLEXECUTEINFOW* launch)
{
    {
        const std::lock_guard lock(recordedMutex);
        recordedOwners.push_back(launch->hwnd);
    }
    return replacedCall(launch);
}

} // namespace

FileHeldByAnotherProcess::FileHeldByAnotherProcess(const fs::path& file)
{
    const std::wstring readyName = uniqueEventName(L"quorw-holder-ready");
    const std::wstring releaseName = uniqueEventName(L"quorw-holder-release");
    ready_ = CreateEventW(nullptr, TRUE, FALSE, readyName.c_str());
    release_ = CreateEventW(nullptr, TRUE, FALSE, releaseName.c_str());

    std::wstring commandLine = L"\"" + helperProgram("FileHolder").native() + L"\" \""
                               + fs::absolute(file).native() + L"\" " + readyName + L" " + releaseName;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started))
        return;
    CloseHandle(started.hThread);
    process_ = started.hProcess;

    HANDLE waits[] = {ready_, process_};
    // Wakes when the holder signals ready, or when it exits first (for example with code 2 because
    // it could not open the file). Only the ready event, index 0, counts as holding.
    holding_ = WaitForMultipleObjects(2, waits, FALSE, 30000) == WAIT_OBJECT_0;
}

FileHeldByAnotherProcess::~FileHeldByAnotherProcess()
{
    // Lets the holder close the file and exit; the holder also lets go by itself after a minute.
    if (release_ != nullptr)
        SetEvent(release_);
    if (process_ != nullptr) {
        // Waits so that the file is really closed before the test reads or removes it.
        WaitForSingleObject(process_, 30000);
        CloseHandle(process_);
    }
    if (ready_ != nullptr)
        CloseHandle(ready_);
    if (release_ != nullptr)
        CloseHandle(release_);
}

ShellDialogCloser::ShellDialogCloser()
    : thread_([this] {
          // stop_ is atomic because the destructor sets it from another thread, after which join
          // waits for the current pass to finish.
          while (!stop_) {
              EnumWindows(answerDialogOfThisProcess, reinterpret_cast<LPARAM>(this));
              Sleep(50);
          }
      })
{
}

ShellDialogCloser::~ShellDialogCloser()
{
    stop_ = true;
    thread_.join();
}

void ShellDialogCloser::answer(void* dialog)
{
    {
        const std::lock_guard lock(mutex_);
        // A box stays open until it handles the posted message, so later scans find it again; the
        // set makes sure it is counted only once.
        answered_.insert(dialog);
    }
    PostMessageW(static_cast<HWND>(dialog), WM_COMMAND, IDOK, 0);
}

int ShellDialogCloser::answered() const
{
    const std::lock_guard lock(mutex_);
    return static_cast<int>(answered_.size());
}

bool runningUnderWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    // Only wine's ntdll exports this name.
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

void expectShellBoxes(const ShellDialogCloser& closer, int failedCalls)
{
    // Boxes appear asynchronously, so the count is polled for up to two seconds before it is
    // checked.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (closer.answered() < failedCalls && std::chrono::steady_clock::now() < deadline)
        Sleep(20);
    if (runningUnderWine())
        EXPECT_LE(closer.answered(), failedCalls);
    else
        EXPECT_EQ(closer.answered(), failedCalls);
}

ShellStartRecorder::ShellStartRecorder()
{
    {
        const std::lock_guard lock(recordedMutex);
        recordedOwners.clear();
    }
    // Clears the owners recorded before this recorder, so owners() covers only the starts made
    // while it lives.
    replacedCall = platform::win32::replaceShellExecute(&recordShellStart);
}

ShellStartRecorder::~ShellStartRecorder()
{
    platform::win32::replaceShellExecute(replacedCall);
}

std::vector<void*> ShellStartRecorder::owners() const
{
    const std::lock_guard lock(recordedMutex);
    return recordedOwners;
}

} // namespace quorw::install::test::windows
