#pragma once

#include <chrono>
#include <cstdio>
#include <string_view>

namespace quorw::app {

// The command line's two streams: results on standard output, errors and
// progress on standard error. Progress is one line rewritten in place, shown
// only when standard error is a terminal, and cleared before anything else is
// written, so redirected output never holds it.
class ConsoleOutput {
public:
    ConsoleOutput(std::FILE* out, std::FILE* err, bool showProgress);

    // Whether `stream` is a terminal (a console on Windows).
    static bool isTerminal(std::FILE* stream);

    // Text as it is; a line end is added by line() and error().
    void write(std::string_view text);
    void line(std::string_view text);
    void error(std::string_view text);

    // Replaces the progress line; at most about ten times a second unless
    // `now` is set.
    void progress(std::string_view text, bool now = false);
    void clearProgress();

    // False once a write to standard output has failed (a full disk, a
    // closed pipe).
    bool outputWritten() const { return outputWritten_; }

private:
    std::FILE* out_;
    std::FILE* err_;
    bool showProgress_;
    std::size_t progressWidth_ = 0;
    std::chrono::steady_clock::time_point lastProgress_{};
    bool outputWritten_ = true;
};

} // namespace quorw::app
