/*
 * Adapts the install core's host callbacks to the console. Messages are queued for the caller to
 * take after each package, and progress and step changes become the console's progress line.
 * Terminated defers to the stop function given at construction.
 */
#include "app/ConsoleInstallHost.h"

#include "app/SingleLineText.h"

#include <cstdio>
#include <utility>

namespace quorw::app {

namespace {

std::string megabytes(std::uint64_t bytes)
{
    char text[32];
    // Binary megabytes with one decimal: 1572864 bytes gives '1.5'.
    std::snprintf(text, sizeof text, "%.1f", double(bytes) / (1024.0 * 1024.0));
    return text;
}

} // namespace

ConsoleInstallHost::ConsoleInstallHost(ConsoleOutput& console, std::function<bool()> stopRequested)
    : console_(console), stopRequested_(std::move(stopRequested))
{
}

void ConsoleInstallHost::beginPackage(std::string key)
{
    key_ = singleLine(key);
    // Forced past the progress throttle, so the first line of every package shows.
    console_.progress(key_ + ": connecting", true);
}

std::vector<std::string> ConsoleInstallHost::takeMessages()
{
    return std::exchange(messages_, {});
}

void ConsoleInstallHost::ShowMessage(const std::string& utf8Text)
{
    messages_.push_back(utf8Text);
}

bool ConsoleInstallHost::Terminated() const
{
    // An empty stop function, as the claim passes, never stops.
    return stopRequested_ && stopRequested_();
}

void ConsoleInstallHost::progress(std::uint64_t received, std::uint64_t total)
{
    std::string text = key_ + ": " + megabytes(received);
    if (total > 0)
        text += " of " + megabytes(total) + " MB (" + std::to_string(received * 100 / total) + "%)";
    else
        text += " MB";
    console_.progress(text);
}

void ConsoleInstallHost::stepDone(install::InstallStep step)
{
    if (step == install::InstallStep::PackageStarted)
        console_.progress(key_ + ": the package runs; waiting for it to end", true);
    else if (step == install::InstallStep::PackageEnded)
        console_.clearProgress();
}

} // namespace quorw::app
