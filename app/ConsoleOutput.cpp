/*
 * Writes the command line's results and errors, and keeps a single rewritable progress line on
 * standard error. Every write and error first clears that line. A failed write to standard output
 * is remembered for the final exit code.
 */
#include "app/ConsoleOutput.h"

#include <string>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace quorw::app {

namespace {

constexpr std::chrono::milliseconds kProgressInterval{100};

} // namespace

ConsoleOutput::ConsoleOutput(std::FILE* out, std::FILE* err, bool showProgress)
    : out_(out), err_(err), showProgress_(showProgress)
{
}

bool ConsoleOutput::isTerminal(std::FILE* stream)
{
#ifdef _WIN32
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

void ConsoleOutput::write(std::string_view text)
{
    clearProgress();
    if (std::fwrite(text.data(), 1, text.size(), out_) != text.size() || std::fflush(out_) != 0)
        outputWritten_ = false;
}

void ConsoleOutput::line(std::string_view text)
{
    write(std::string(text) + "\n");
}

void ConsoleOutput::error(std::string_view text)
{
    clearProgress();
    const std::string withEnd = std::string(text) + "\n";
    std::fwrite(withEnd.data(), 1, withEnd.size(), err_);
    std::fflush(err_);
}

void ConsoleOutput::progress(std::string_view text, bool now)
{
    if (!showProgress_)
        return;
    const auto at = std::chrono::steady_clock::now();
    // Limited to one redraw per 100 ms unless `now` is set; a skipped text is dropped, not queued.
    if (!now && at - lastProgress_ < kProgressInterval)
        return;
    lastProgress_ = at;
    // Blanks over what is left of a longer line before, then back to its start.
    std::string shown = "\r" + std::string(text);
    if (text.size() < progressWidth_)
        shown += std::string(progressWidth_ - text.size(), ' ') + "\r" + std::string(text);
    // clearProgress later blanks this width. It stays 0 when progress is off, so clearing then
    // does nothing.
    progressWidth_ = text.size();
    std::fwrite(shown.data(), 1, shown.size(), err_);
    std::fflush(err_);
}

void ConsoleOutput::clearProgress()
{
    if (progressWidth_ == 0)
        return;
    const std::string blank = "\r" + std::string(progressWidth_, ' ') + "\r";
    std::fwrite(blank.data(), 1, blank.size(), err_);
    std::fflush(err_);
    progressWidth_ = 0;
}

} // namespace quorw::app
