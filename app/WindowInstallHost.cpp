#include "WindowInstallHost.h"

#include <QString>

namespace quorw::app {

WindowInstallHost::WindowInstallHost(UiSeams seams, std::function<bool()> closeRequested,
                                     void* ownerWindow)
    : seams_(seams), closeRequested_(std::move(closeRequested)), ownerWindow_(ownerWindow)
{
}

void WindowInstallHost::ShowMessage(const std::string& utf8Text)
{
    seams_.messages.showMessage(QString::fromStdString(utf8Text));
}

void WindowInstallHost::ProcessEvents()
{
    seams_.events.processMessages();
}

bool WindowInstallHost::Terminated() const
{
    return closeRequested_ && closeRequested_();
}

} // namespace quorw::app
