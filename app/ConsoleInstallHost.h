#pragma once

#include "app/ConsoleOutput.h"
#include "install/InstallHost.h"

#include <functional>
#include <string>
#include <vector>

namespace quorw::app {

// The install core's view of the command line: nothing modal. The messages
// the window would show are kept for the install's one line of output;
// progress goes to the console's progress line; the install stops when
// `stopRequested` says so.
class ConsoleInstallHost final : public install::InstallHost {
public:
    ConsoleInstallHost(ConsoleOutput& console, std::function<bool()> stopRequested);

    // The package that progress is shown for from now on.
    void beginPackage(std::string key);
    // The messages given since the last call, in order.
    std::vector<std::string> takeMessages();

    void ShowMessage(const std::string& utf8Text) override;
    // The core's waits pause by themselves; there are no events to handle.
    void ProcessMessages() override {}
    bool Terminated() const override;
    void progress(std::uint64_t received, std::uint64_t total) override;
    void stepDone(install::InstallStep step) override;

private:
    ConsoleOutput& console_;
    std::function<bool()> stopRequested_;
    std::string key_;
    std::vector<std::string> messages_;
};

} // namespace quorw::app
