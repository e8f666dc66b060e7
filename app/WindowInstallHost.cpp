/*
 * Forwards the install core's host calls to the UI seams and the two callbacks given at
 * construction.
 */
#include "app/WindowInstallHost.h"

#include <QString>

namespace quorw::app {

WindowInstallHost::WindowInstallHost(UiSeams seams, std::function<bool()> closeRequested,
                                     void* ownerWindow, ProgressShown progress)
    : seams_(seams),
      closeRequested_(std::move(closeRequested)),
      ownerWindow_(ownerWindow),
      progress_(std::move(progress))
{
}

void WindowInstallHost::ShowMessage(const std::string& utf8Text)
{
    // The core's text arrives as UTF-8 and is converted to QString for the message box.
    seams_.messages.ShowMessage(QString::fromStdString(utf8Text));
}

void WindowInstallHost::ProcessMessages()
{
    seams_.events.ProcessMessages();
}

bool WindowInstallHost::Terminated() const
{
    // An empty closeRequested callback means the host never reports termination.
    return closeRequested_ && closeRequested_();
}

void WindowInstallHost::progress(std::uint64_t received, std::uint64_t total)
{
    // Progress reports are dropped when no progress callback was given.
    if (progress_)
        progress_(received, total);
}

} // namespace quorw::app
