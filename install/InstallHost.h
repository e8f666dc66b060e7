#pragma once

#include <cstdint>
#include <string>

namespace quorw::install {

// The points of an install that move or write something of the program
// directory, in the order they come.
enum class InstallStep {
    PackageFileWritten, // the package file is in place of the old one
    FolderRemoved,      // the package folder is gone (rpt_pay, pay_fil)
    FolderSetAside,     // the package folder now has its dated backup name
    PackageStarted,
    PackageEnded,
    ReportCopyWritten,  // the report's copy is on disk beside its place, not yet renamed
    ReportCarriedOver,
};

// What the install core needs of the window (or command line) it runs under:
// messages for the user and a way to keep the window alive while it waits.
class InstallHost {
public:
    virtual ~InstallHost() = default;

    // A modal box with one OK button; returns when the user has closed it.
    virtual void ShowMessage(const std::string& utf8Text) = 0;

    // Handles the events waiting for the GUI thread, then returns at once.
    virtual void ProcessMessages() = 0;

    // True once the application is closing: a package wait ends then, and a
    // delivery stops after the slice in hand.
    virtual bool Terminated() const = 0;

    // The window that owns the shell's own prompts (an elevation prompt, an
    // error box) for a started package: a window handle, or null for none.
    virtual void* ownerWindow() const { return nullptr; }

    // Bytes of the package received so far, of `total` (0 while unknown).
    // Called on the GUI thread, at most about ten times a second.
    virtual void progress(std::uint64_t /*received*/, std::uint64_t /*total*/) {}

    // The install has just done `step`.
    virtual void stepDone(InstallStep /*step*/) {}
};

} // namespace quorw::install
