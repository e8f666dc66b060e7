#pragma once

#include "install/PackageVersion.h"
#include "install/platform/Platform.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quorw::install {

inline constexpr std::string_view kJournalFileName = "UpdateQUORw.journal";

// The step of a self-extracting install that was under way; each is written
// before it begins.
enum class JournalStep {
    RemoveFolder, // removing the package folder (rpt_pay, pay_fil)
    SetAside,     // moving the package folder to its backup name (rpt_quor)
    Run,          // the package is being started or runs
    CopyBack,     // the package has ended; the report goes back, the backup goes
};

// What the set-aside did with the package folder of rpt_quor.
enum class AsideMode {
    Unknown, // not known yet (written before the move)
    None,    // there was no package folder: nothing was set aside
    Moved,   // the folder lives at the backup name
    Copied,  // the folder stayed; its report file was copied to the backup folder
};

struct JournalRecord {
    PackageVersion version;
    std::uint64_t bytes = 0;
    std::string sha256Hex;
    JournalStep step = JournalStep::Run;
    std::string backupFolder; // a name in the program directory; empty when none
    AsideMode aside = AsideMode::Unknown;
    std::optional<platform::ProcessIdentity> process; // the package, once started
    std::optional<std::uint32_t> exitCode;            // CopyBack: the package's
};

// The journal says something no install of this updater writes, or cannot be
// read at all; what() says which.
class JournalUnreadable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The journal of the one install that moves folders of the program directory,
// a small file there: written, flushed and renamed into place before each
// step, removed when the install is complete.
class InstallJournal {
public:
    explicit InstallJournal(const platform::Path& programDirectory);

    const platform::Path& path() const noexcept { return path_; }
    bool exists() const noexcept;

    // Throws JournalUnreadable.
    JournalRecord read() const;
    // Throws platform::PlatformError; the journal is then as it was.
    void write(const JournalRecord& record) const;
    // Throws platform::PlatformError.
    void clear() const;

private:
    platform::Path directory_;
    platform::Path path_;
};

} // namespace quorw::install
