// The user closes the updater's window while it fetches a package: the real
// program, started in a program directory on an X display, its Download
// button clicked, then asked to close as a window manager asks when the
// window's close button is clicked. Measures the time from that request until
// this process, its parent, sees it end; then checks that the old module is
// as it was and that no temporary file is left.
//
//     bench_window_close PROGRAM_DIRECTORY KEY MEGABYTES
//
// PROGRAM_DIRECTORY holds UpdateQUORw, its settings and KEY's old module;
// the window's listing must open on KEY's row. The close is asked for once
// the temporary file of KEY holds MEGABYTES. Clicks with xdotool.

#include "bench/ProcessMeasures.h"
#include "install/TemporaryNames.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace quorw;
namespace fs = std::filesystem;

constexpr std::string_view kWindowTitle = "Update QUORw"; // the caption goes on with the release
// The middle of the Download button, in the window's own coordinates.
constexpr int kDownloadX = 351 + 123 / 2;
constexpr int kDownloadY = 634 + 25 / 2;
constexpr double kStartSeconds = 30;
constexpr double kFetchSeconds = 60;
constexpr double kExitSeconds = 30;

struct CloseDisplay {
    void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayHandle = std::unique_ptr<Display, CloseDisplay>;

std::string readWhole(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Child {
public:
    Child(const fs::path& directory, std::vector<std::string> arguments)
    {
        std::vector<char*> argv;
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ < 0)
            throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
        if (pid_ == 0) {
            if (chdir(directory.c_str()) == 0)
                execvp(argv[0], argv.data());
            std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(errno));
            _exit(127);
        }
    }
    ~Child()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The exit status once the child has ended, else nothing (and it runs on).
    std::optional<int> ended(bool block)
    {
        int status = 0;
        const pid_t done = waitpid(pid_, &status, block ? 0 : WNOHANG);
        if (done != pid_)
            return std::nullopt;
        pid_ = -1;
        return status;
    }

    // Waits at most `seconds`; kills it after that.
    int waitAtMost(double seconds)
    {
        const double until = bench::wallSeconds() + seconds;
        while (bench::wallSeconds() < until) {
            if (const auto status = ended(false))
                return *status;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        throw std::runtime_error("the process did not end within " + std::to_string(int(seconds)) + " s");
    }

private:
    pid_t pid_ = -1;
};

std::string describe(int status)
{
    if (WIFEXITED(status))
        return "exit code " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return std::string("signal ") + strsignal(WTERMSIG(status));
    return "status " + std::to_string(status);
}

// WM_NAME as the program set it, whatever its encoding: the title is ASCII.
bool titled(Display* display, Window window)
{
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XA_WM_NAME, 0, 64, False, AnyPropertyType, &type, &format, &items,
                           &after, &data)
            != Success
        || !data)
        return false;
    const bool match = format == 8 && std::string(reinterpret_cast<char*>(data), items).starts_with(kWindowTitle);
    XFree(data);
    return match;
}

std::optional<Window> findMappedWindow(Display* display)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return std::nullopt;
    std::optional<Window> found;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes{};
        if (titled(display, children[i]) && XGetWindowAttributes(display, children[i], &attributes)
            && attributes.map_state == IsViewable)
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

void clickDownload(Window window)
{
    Child xdotool(fs::current_path(), {"xdotool", "mousemove", "--window", std::to_string(window),
                                       std::to_string(kDownloadX), std::to_string(kDownloadY), "click", "1"});
    const int status = xdotool.waitAtMost(10);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("xdotool failed: " + describe(status));
}

// What a window manager sends when the user clicks the window's close button.
void requestClose(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    if (!XSendEvent(display, window, False, NoEventMask, &event))
        throw std::runtime_error("the close request could not be sent");
    XFlush(display);
}

std::vector<fs::path> temporaryFiles(const fs::path& directory)
{
    std::vector<fs::path> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory))
        if (install::isTemporaryName(entry.path().filename().string()))
            found.push_back(entry.path());
    return found;
}

// The size of the temporary file of `fileName` being written, 0 while there is none.
std::uintmax_t bytesBeingWritten(const fs::path& directory, const std::string& fileName)
{
    const std::string prefix = install::temporaryNamePrefix(fileName);
    for (const fs::path& file : temporaryFiles(directory))
        if (file.filename().string().starts_with(prefix)) {
            std::error_code error;
            const auto size = fs::file_size(file, error);
            return error ? 0 : size;
        }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_window_close PROGRAM_DIRECTORY KEY MEGABYTES\n");
        return 2;
    }
    try {
        const fs::path directory = fs::absolute(argv[1]);
        const std::string fileName = std::string(argv[2]) + ".exe";
        const std::uintmax_t closeAt = std::stoull(argv[3]) << 20;
        const std::string oldModule = readWhole(directory / fileName);
        if (!temporaryFiles(directory).empty())
            throw std::runtime_error("a temporary file is there before the start");

        const DisplayHandle display(XOpenDisplay(nullptr));
        if (!display)
            throw std::runtime_error("no X display");
        Child updater(directory, {"./UpdateQUORw"});

        std::optional<Window> window;
        for (const double until = bench::wallSeconds() + kStartSeconds; !window;) {
            if (const auto status = updater.ended(false))
                throw std::runtime_error("UpdateQUORw ended before its window showed: " + describe(*status));
            if (bench::wallSeconds() > until)
                throw std::runtime_error("no window within " + std::to_string(int(kStartSeconds)) + " s");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            window = findMappedWindow(display.get());
        }
        // The listing is open once the window shows; give the first paint a moment.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        clickDownload(*window);

        std::uintmax_t written = 0;
        for (const double until = bench::wallSeconds() + kFetchSeconds; written < closeAt;) {
            if (const auto status = updater.ended(false))
                throw std::runtime_error("UpdateQUORw ended during the fetch: " + describe(*status));
            if (bench::wallSeconds() > until)
                throw std::runtime_error("the fetch did not reach " + std::string(argv[3]) + " MB within "
                                         + std::to_string(int(kFetchSeconds)) + " s");
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            written = bytesBeingWritten(directory, fileName);
        }

        const double requestedAt = bench::wallSeconds();
        requestClose(display.get(), *window);
        const int status = updater.waitAtMost(kExitSeconds);
        const double endedAt = bench::wallSeconds();

        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            throw std::runtime_error("UpdateQUORw ended with " + describe(status));
        if (readWhole(directory / fileName) != oldModule)
            throw std::runtime_error("the old " + fileName + " was changed");
        if (const auto left = temporaryFiles(directory); !left.empty())
            throw std::runtime_error("a temporary file was left: " + left.front().filename().string());

        bench::report("close_to_exit_ms", (endedAt - requestedAt) * 1000.0);
        bench::report("megabytes_at_close", double(written) / (1 << 20));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_window_close: %s\n", error.what());
        return 1;
    }
    return 0;
}
