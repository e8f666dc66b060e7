/*
 * Keeps the per-directory record of installed versions as a header line, one tab-separated line
 * per package and an "end" line. load() accepts the file only as a whole, so any bad line or a
 * repeated key leaves every package unknown. set() replaces or appends by key, save() rewrites the
 * whole file, and recordInstalledVersion chains all three.
 */
#include "install/InstalledVersions.h"

#include "install/DurableFiles.h"

#include <algorithm>
#include <regex>

namespace quorw::install {

namespace {

constexpr std::string_view kHeader = "UpdateQUORw installed versions 1";
constexpr std::string_view kEnd = "end";
// The size limit handed to readSmallFile: 1 << 20 = 1,048,576 bytes.
constexpr std::size_t kLargestFile = 1 << 20;

platform::Path fileIn(const platform::Path& programDirectory)
{
    return programDirectory / std::string(kInstalledVersionsFileName);
}

// One line: key, time, digest, separated by tabs.
std::optional<InstalledVersion> parseLine(std::string_view line)
{
    // The key is printable ASCII without blanks or tabs, the time has exactly six fraction digits,
    // and the digest is empty or 64 lower-case hex digits, so "Ledger\t2017-03-08
    // 10:15:30.000000\t" is accepted.
    static const std::regex shape(
        R"(([!-~]+)\t(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{6})\t((?:[0-9a-f]{64})?))");
    std::match_results<std::string_view::const_iterator> parts;
    if (!std::regex_match(line.begin(), line.end(), parts, shape))
        return std::nullopt;
    return InstalledVersion{{parts[1].str(), parts[2].str()}, parts[3].str()};
}

} // namespace

InstalledVersions InstalledVersions::load(const platform::Path& programDirectory)
{
    InstalledVersions loaded;
    std::optional<std::string> text;
    try {
        text = readSmallFile(fileIn(programDirectory), kLargestFile);
    } catch (const platform::PlatformError&) {
    }
    if (!text)
        return loaded;
    const std::optional<std::vector<std::string_view>> split = linesOf(*text);
    if (!split)
        return {};
    const std::vector<std::string_view>& lines = *split;
    // Only the lines between header and "end" are entries; those two lines alone make a valid,
    // empty file.
    if (lines.size() < 2 || lines.front() != kHeader || lines.back() != kEnd)
        return {};
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        std::optional<InstalledVersion> installed = parseLine(lines[i]);
        // A repeated key marks the file as damaged rather than picking one of its lines.
        if (!installed || loaded.find(installed->version.key))
            return {};
        loaded.versions_.push_back(std::move(*installed));
    }
    return loaded;
}

const InstalledVersion* InstalledVersions::find(std::string_view key) const
{
    const auto found = std::ranges::find(versions_, key, [](const InstalledVersion& v) {
        return std::string_view(v.version.key);
    });
    return found == versions_.end() ? nullptr : &*found;
}

void InstalledVersions::set(InstalledVersion installed)
{
    const auto found = std::ranges::find(versions_, installed.version.key, [](const InstalledVersion& v) {
        return v.version.key;
    });
    if (found != versions_.end())
        *found = std::move(installed);
    else
        versions_.push_back(std::move(installed));
}

void InstalledVersions::save(const platform::Path& programDirectory) const
{
    std::string text = std::string(kHeader) + "\n";
    for (const InstalledVersion& installed : versions_) {
        const std::string line =
            installed.version.key + "\t" + installed.version.time + "\t" + installed.sha256Hex;
        // Each line is checked against the reader's own pattern before anything is written, so a
        // key with a blank or a time without six fraction digits throws here and the file stays as
        // it was.
        if (!parseLine(line))
            throw platform::PlatformError("installed versions: cannot record \"" + line + "\"");
        text += line + "\n";
    }
    text += std::string(kEnd) + "\n";
    writeFileAtomically(fileIn(programDirectory), text);
}

void recordInstalledVersion(const platform::Path& programDirectory, InstalledVersion installed)
{
    // A damaged or unreadable file loads empty, so saving afterwards leaves only this entry.
    InstalledVersions versions = InstalledVersions::load(programDirectory);
    versions.set(std::move(installed));
    versions.save(programDirectory);
}

} // namespace quorw::install
