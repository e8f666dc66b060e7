#pragma once

#include <string>

namespace quorw::install {

// What the install core needs of the window it runs under: messages for the
// user and a way to keep the window alive while it waits.
class InstallHost {
public:
    virtual ~InstallHost() = default;

    // A modal box with one OK button; returns when the user has closed it.
    virtual void ShowMessage(const std::string& utf8Text) = 0;

    // Handles the events waiting for the GUI thread, then returns at once.
    virtual void ProcessEvents() = 0;

    // True once the application is closing: a package wait ends then.
    virtual bool Terminated() const = 0;

    // The window that owns the shell's own prompts (an elevation prompt, an
    // error box) for a started package: a window handle, or null for none.
    virtual void* OwnerWindow() const { return nullptr; }
};

} // namespace quorw::install
