/*
 * Starts a program as a child process and follows it until it exits or is killed, with one
 * implementation for Windows and one for POSIX behind the same class. Windows builds a quoted
 * command line and keeps the process handle; POSIX uses posix_spawn with the current environment
 * and polls waitpid. exitCode_ records the result the first time it is seen, after which
 * waitForExit returns it at once and kill and the destructor do nothing. A child still running at
 * destruction is killed and waited for. runToEnd waits up to a limit, then kills and reports -1.
 */
#include "tests/install/ChildProcess.h"

#include <stdexcept>
#include <thread>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
// The current environment is passed on to the child through posix_spawn.
extern char** environ;
#endif

namespace quorw::install::test {

#ifdef _WIN32

namespace {

std::wstring quoted(const std::wstring& argument)
{
    // The test's arguments hold no quotes or trailing backslashes.
    return L"\"" + argument + L"\"";
}

} // namespace

ChildProcess::ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments)
{
    // The program is the first word of the command line; each argument is widened to UTF-16
    // through filesystem::path.
    std::wstring commandLine = quoted(program.native());
    for (const std::string& argument : arguments)
        commandLine += L" " + quoted(std::filesystem::path(argument).native());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // CreateProcessW may write into its command-line buffer, so it gets the string's mutable data;
    // handles are not inherited.
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started))
        throw std::runtime_error("cannot start " + program.string());
    // Only the process handle is needed, so the thread handle is closed at once.
    CloseHandle(started.hThread);
    process_ = started.hProcess;
}

ChildProcess::~ChildProcess()
{
    // kill also waits, so the handle is closed only after the child has ended or the wait has
    // timed out.
    if (!exitCode_)
        kill();
    CloseHandle(process_);
}

void ChildProcess::kill()
{
    if (exitCode_)
        return;
    // 137 is 128 plus SIGKILL's number 9, the same code the POSIX branch reports for a killed
    // child.
    TerminateProcess(process_, 137);
    // Waiting lets exitCode_ be recorded, so later calls do not kill again.
    waitForExit(std::chrono::seconds(30));
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds limit)
{
    if (exitCode_)
        return exitCode_;
    if (WaitForSingleObject(process_, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    exitCode_ = static_cast<int>(code);
    return exitCode_;
}

#else

ChildProcess::ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments)
{
    // argv[0] is the program path; argv points into words, which must outlive the posix_spawn
    // call, and ends with the null pointer it requires.
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // posix_spawn returns an error number, not -1, so any nonzero result means the start failed.
    if (::posix_spawn(&pid_, words.front().c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + program.string());
}

ChildProcess::~ChildProcess()
{
    if (!exitCode_)
        kill();
}

void ChildProcess::kill()
{
    if (exitCode_)
        return;
    ::kill(pid_, SIGKILL);
    waitForExit(std::chrono::seconds(30));
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds limit)
{
    if (exitCode_)
        return exitCode_;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        // WNOHANG makes this a poll; a successful waitpid reaps the child, which is why its code
        // must be kept in exitCode_.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // A child ended by a signal reports 128 plus the signal number, so SIGKILL (9) gives
            // 137.
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return exitCode_;
        }
        // The child is polled once before the deadline is checked, so a limit of zero still
        // catches a child that has already ended.
        if (std::chrono::steady_clock::now() > deadline)
            return std::nullopt;
        // Polls every 5 ms until the child ends or the deadline passes.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

#endif

int runToEnd(const std::filesystem::path& program, const std::vector<std::string>& arguments,
             std::chrono::milliseconds limit)
{
    ChildProcess child(program, arguments);
    if (const std::optional<int> code = child.waitForExit(limit))
        return *code;
    child.kill();
    return -1;
}

} // namespace quorw::install::test
