#pragma once

#include "install/InstallHost.h"

#include <string>

namespace quorw::install {

enum class RecoveryState {
    NothingToDo, // no journal
    Completed,   // the journal's install was completed and the journal removed
    Deferred,    // its package still runs; the journal stays for the next start
    Unreadable,  // the journal stays as it is, unread
    Failed,      // a step of the completion failed; the journal stays
};

struct RecoveryResult {
    RecoveryState state = RecoveryState::NothingToDo;
    std::string key;     // the package of the journal, when it could be read
    std::string message; // what the user was told; "" when nothing
    std::string reason;  // the system's words for what failed
};

// Completes the install that an updater of the current program directory
// left unfinished (closed, killed, power lost), from its journal: the report
// file is carried into the package folder if the package made one, otherwise
// the old folder is moved back; a folder removal is finished. A backup
// folder is removed only when the package is known to have ended with 0.
// The user is told in one message which package was recovered and how. Call
// only while holding the program directory's lock.
RecoveryResult recoverUnfinishedInstall(InstallHost& host);

} // namespace quorw::install
