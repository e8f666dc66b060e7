#pragma once

#include "InstallHost.h"
#include "UiSeams.h"

#include <functional>

namespace quorw::app {

// The install core's view of the window: its messages go through the window's
// message boxes, its waits keep the window's events flowing, and it stops
// waiting for a package once the user has asked to close the window.
class WindowInstallHost final : public install::InstallHost {
public:
    WindowInstallHost(UiSeams seams, std::function<bool()> closeRequested, void* ownerWindow = nullptr);

    void ShowMessage(const std::string& utf8Text) override;
    void ProcessEvents() override;
    bool Terminated() const override;
    void* OwnerWindow() const override { return ownerWindow_; }

private:
    UiSeams seams_;
    std::function<bool()> closeRequested_;
    void* ownerWindow_;
};

} // namespace quorw::app
