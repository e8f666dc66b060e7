#pragma once

#include "app/UiSeams.h"
#include "install/InstallHost.h"

#include <cstdint>
#include <functional>

namespace quorw::app {

// The install core's view of the window: its messages go through the window's
// message boxes, its waits keep the window's events flowing, the bytes that
// have arrived go to `progress`, and it stops a fetch or a wait for a package
// once the user has asked to close the window.
class WindowInstallHost final : public install::InstallHost {
public:
    using ProgressShown = std::function<void(std::uint64_t received, std::uint64_t total)>;

    WindowInstallHost(UiSeams seams, std::function<bool()> closeRequested, void* ownerWindow = nullptr,
                      ProgressShown progress = {});

    void ShowMessage(const std::string& utf8Text) override;
    void ProcessMessages() override;
    bool Terminated() const override;
    void* ownerWindow() const override { return ownerWindow_; }
    void progress(std::uint64_t received, std::uint64_t total) override;

private:
    UiSeams seams_;
    std::function<bool()> closeRequested_;
    void* ownerWindow_;
    ProgressShown progress_;
};

} // namespace quorw::app
