#include "install/InstallJournal.h"

#include "install/DurableFiles.h"
#include "install/PackageTable.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <sstream>
#include <vector>

namespace quorw::install {

namespace {

constexpr std::string_view kHeader = "UpdateQUORw journal 1";
constexpr std::string_view kEnd = "end";
constexpr std::size_t kLargestJournal = 64 * 1024;

constexpr std::array<std::pair<JournalStep, std::string_view>, 4> kSteps{{
    {JournalStep::RemoveFolder, "remove-folder"},
    {JournalStep::SetAside, "set-aside"},
    {JournalStep::Run, "run"},
    {JournalStep::CopyBack, "copy-back"},
}};

constexpr std::array<std::pair<AsideMode, std::string_view>, 4> kAsideModes{{
    {AsideMode::Unknown, "unknown"},
    {AsideMode::None, "none"},
    {AsideMode::Moved, "moved"},
    {AsideMode::Copied, "copied"},
}};

template <class Enum, std::size_t N>
std::string_view nameOf(const std::array<std::pair<Enum, std::string_view>, N>& names, Enum value)
{
    return std::ranges::find(names, value, &std::pair<Enum, std::string_view>::first)->second;
}

template <class Enum, std::size_t N>
Enum valueOf(const std::array<std::pair<Enum, std::string_view>, N>& names, std::string_view name,
             std::string_view field)
{
    const auto found = std::ranges::find(names, name, &std::pair<Enum, std::string_view>::second);
    if (found == names.end())
        throw JournalUnreadable("unknown " + std::string(field) + " \"" + std::string(name) + "\"");
    return found->first;
}

std::uint64_t number(std::string_view text, std::string_view field)
{
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        throw JournalUnreadable("bad " + std::string(field) + " \"" + std::string(text) + "\"");
    return value;
}

// The steps each install kind writes; anything else was not written by us.
bool stepFitsKind(JournalStep step, InstallKind kind)
{
    switch (kind) {
    case InstallKind::PlainReplacement:
        return false;
    case InstallKind::SelfExtracting:
        return step == JournalStep::Run;
    case InstallKind::SelfExtractingAfterFolderRemoval:
        return step == JournalStep::RemoveFolder || step == JournalStep::Run;
    case InstallKind::SelfExtractingWithReportCarryOver:
        return step != JournalStep::RemoveFolder;
    }
    return false;
}

// A backup folder is a name of the program directory itself, never a path
// that leads elsewhere.
bool isBackupNameOf(std::string_view name, std::string_view key)
{
    return name.size() > key.size() + 1 && name.starts_with(std::string(key) + "_")
        && name.find_first_of("/\\") == std::string_view::npos && name != "." && name != "..";
}

std::string format(const JournalRecord& record)
{
    for (const std::string* value : {&record.version.key, &record.version.time, &record.sha256Hex,
                                     &record.backupFolder})
        if (value->find_first_of("\r\n") != std::string::npos)
            throw platform::PlatformError("journal: a line break in \"" + *value + "\"");
    std::ostringstream text;
    text << kHeader << '\n'
         << "key=" << record.version.key << '\n'
         << "time=" << record.version.time << '\n'
         << "bytes=" << record.bytes << '\n'
         << "sha256=" << record.sha256Hex << '\n'
         << "step=" << nameOf(kSteps, record.step) << '\n'
         << "backup=" << record.backupFolder << '\n'
         << "aside=" << nameOf(kAsideModes, record.aside) << '\n';
    if (record.process)
        text << "process=" << record.process->id << ' ' << record.process->startTime << '\n';
    if (record.exitCode)
        text << "exit_code=" << *record.exitCode << '\n';
    text << kEnd << '\n';
    return text.str();
}

JournalRecord parse(std::string_view text)
{
    const std::optional<std::vector<std::string_view>> split = linesOf(text);
    if (!split)
        throw JournalUnreadable("the last line is incomplete");
    const std::vector<std::string_view>& lines = *split;
    if (lines.empty() || lines.front() != kHeader)
        throw JournalUnreadable("not a journal of this updater");
    if (lines.back() != kEnd)
        throw JournalUnreadable("the journal is incomplete");

    std::map<std::string_view, std::string_view> fields;
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::size_t equals = lines[i].find('=');
        if (equals == std::string_view::npos
            || !fields.emplace(lines[i].substr(0, equals), lines[i].substr(equals + 1)).second)
            throw JournalUnreadable("bad line \"" + std::string(lines[i]) + "\"");
    }
    const auto field = [&](std::string_view name) -> std::string_view {
        const auto found = fields.find(name);
        if (found == fields.end())
            throw JournalUnreadable("no " + std::string(name));
        return found->second;
    };

    JournalRecord record;
    record.version.key = field("key");
    record.version.time = field("time");
    record.bytes = number(field("bytes"), "bytes");
    record.sha256Hex = field("sha256");
    record.step = valueOf(kSteps, field("step"), "step");
    record.backupFolder = field("backup");
    record.aside = valueOf(kAsideModes, field("aside"), "aside");
    if (fields.contains("process")) {
        const std::string_view process = field("process");
        const std::size_t blank = process.find(' ');
        if (blank == std::string_view::npos)
            throw JournalUnreadable("bad process \"" + std::string(process) + "\"");
        record.process = platform::ProcessIdentity{number(process.substr(0, blank), "process"),
                                                   number(process.substr(blank + 1), "process")};
    }
    if (fields.contains("exit_code")) {
        const std::uint64_t code = number(field("exit_code"), "exit_code");
        if (code > UINT32_MAX)
            throw JournalUnreadable("bad exit_code");
        record.exitCode = static_cast<std::uint32_t>(code);
    }

    const PackageEntry* entry = FindPackage(record.version.key);
    if (!entry)
        throw JournalUnreadable("unknown package \"" + record.version.key + "\"");
    if (!stepFitsKind(record.step, entry->kind))
        throw JournalUnreadable("step " + std::string(field("step")) + " for " + record.version.key);
    if (!record.backupFolder.empty() && !isBackupNameOf(record.backupFolder, record.version.key))
        throw JournalUnreadable("bad backup folder \"" + record.backupFolder + "\"");
    return record;
}

std::string readJournalText(const platform::Path& file)
{
    std::optional<std::string> text;
    try {
        text = readSmallFile(file, kLargestJournal);
    } catch (const platform::PlatformError& error) {
        throw JournalUnreadable(error.what());
    }
    if (!text)
        throw JournalUnreadable("the journal is too large");
    return *std::move(text);
}

} // namespace

InstallJournal::InstallJournal(const platform::Path& programDirectory)
    : directory_(programDirectory), path_(programDirectory / std::string(kJournalFileName))
{
}

bool InstallJournal::exists() const noexcept
{
    return platform::somethingStandsAt(path_);
}

JournalRecord InstallJournal::read() const { return parse(readJournalText(path_)); }

void InstallJournal::write(const JournalRecord& record) const
{
    writeFileAtomically(path_, format(record));
}

void InstallJournal::clear() const
{
    platform::removeFile(path_).orThrow();
    platform::flushDirectory(directory_).orThrow();
}

} // namespace quorw::install
