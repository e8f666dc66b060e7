/*
 * Builds and appends the lines of the install log. installLogLine turns an entry, the user name
 * and the host name into one JSON object, passing every text field through jsonString and the time
 * through localTimeText. InstallLog::append rotates the file to its .1 name once it is past
 * kRotationBytes, then appends the new line. jsonString uses utf8SequenceLength to keep
 * well-formed UTF-8 as it is and escape everything else, so each line parses as JSON whatever
 * bytes a name holds.
 */
#include "install/InstallLog.h"

#include "install/PackageVersion.h"

#include <cstdio>
#include <ctime>

namespace quorw::install {

namespace {

// Length of a valid UTF-8 sequence starting at `text[i]`, or 0.
std::size_t utf8SequenceLength(std::string_view text, std::size_t i)
{
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    // Lead bytes 0xC2..0xDF start two-byte sequences, 0xE0..0xEF three and 0xF0..0xF4 four; 0xC0,
    // 0xC1 and 0xF5 upward leave length at 0 and are rejected.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    // A sequence cut short by the end of the text is invalid, so byte() below is never called past
    // text.size().
    if (length == 0 || i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
    // Overlong forms, surrogates and code points past U+10FFFF.
    if ((lead == 0xE0 && byte(i + 1) < 0xA0) || (lead == 0xED && byte(i + 1) > 0x9F)
        || (lead == 0xF0 && byte(i + 1) < 0x90) || (lead == 0xF4 && byte(i + 1) > 0x8F))
        return 0;
    return length;
}

// A JSON string; bytes that are not UTF-8 (a POSIX file name may hold any)
// become U+FFFD, so every line stays valid JSON.
std::string jsonString(std::string_view text)
{
    std::string out = "\"";
    // `i` moves one byte per pass, except after a valid multibyte sequence, which is copied whole
    // and skipped by its length.
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (const std::size_t length = utf8SequenceLength(text, i)) {
            out.append(text.substr(i, length));
            i += length;
            continue;
        } else {
            out += "\\ufffd";
        }
        ++i;
    }
    return out + "\"";
}

} // namespace

// The offset from UTC is found by reading the local calendar fields as if they were UTC and
// subtracting the real epoch seconds: 18:08:42 local against 16:08:42 UTC gives 7200 s, 120
// minutes, "+02:00".
std::string localTimeText(std::chrono::system_clock::time_point time)
{
    using namespace std::chrono;
    const std::time_t seconds = system_clock::to_time_t(time);
    const std::tm local = platform::localCalendarTime(seconds);
    // Days since 1970-01-01 of the local date, the base of the as-if-UTC seconds below.
    const sys_days localDay{year{local.tm_year + 1900} / (local.tm_mon + 1) / local.tm_mday};
    const std::int64_t localSeconds = std::int64_t{localDay.time_since_epoch().count()} * 86400
                                      + local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    const std::int64_t offsetMinutes = (localSeconds - static_cast<std::int64_t>(seconds)) / 60;
    // For times before the epoch the remainder is negative in C++, so the format below adds 1000
    // back.
    const auto milliseconds =
        duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count() % 1000;

    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                  local.tm_sec, static_cast<int>(milliseconds < 0 ? milliseconds + 1000 : milliseconds),
                  offsetMinutes < 0 ? '-' : '+', static_cast<int>(std::abs(offsetMinutes) / 60),
                  static_cast<int>(std::abs(offsetMinutes) % 60));
    return text;
}

// The field order is fixed; bytes and ms are bare numbers, and exit_code is a number or JSON null
// when the entry has none.
std::string installLogLine(const InstallLogEntry& entry, std::string_view user, std::string_view host)
{
    std::string line = "{";
    line += "\"time\":" + jsonString(localTimeText(entry.time));
    line += ",\"user\":" + jsonString(user);
    line += ",\"host\":" + jsonString(host);
    line += ",\"aplicatie\":" + jsonString(entry.key);
    line += ",\"data_ver\":" + jsonString(isoVersionTime(entry.versionTime));
    line += ",\"bytes\":" + std::to_string(entry.bytes);
    line += ",\"sha256\":" + jsonString(entry.sha256Hex);
    line += ",\"result\":" + jsonString(entry.result);
    line += ",\"reason\":" + jsonString(entry.reason);
    line += ",\"exit_code\":" + (entry.exitCode ? std::to_string(*entry.exitCode) : std::string("null"));
    line += ",\"ms\":" + std::to_string(entry.milliseconds);
    return line + "}";
}

// Both paths sit in the program directory; nothing is opened here.
InstallLog::InstallLog(const platform::Path& programDirectory)
    : path_(programDirectory / std::string(kInstallLogFileName)),
      rotatedPath_(programDirectory / std::string(kRotatedInstallLogFileName))
{
}

void InstallLog::append(const InstallLogEntry& entry) const
{
    // Size is checked before writing, so the log can pass kRotationBytes by its last line; a size
    // that cannot be had skips rotation.
    if (const auto size = platform::fileSize(path_); size && *size > kRotationBytes) {
        // A log that cannot be rotated (the old one held open) grows on
        // rather than lose this line.
        try {
            platform::replaceFileAtomically(path_, rotatedPath_);
        } catch (const platform::PlatformError&) {
        }
    }
    // User and host are read again for each line; the line break is added here, not by
    // installLogLine.
    const std::string line = installLogLine(entry, platform::userName(), platform::hostName()) + "\n";
    platform::appendToFile(path_, std::as_bytes(std::span(line.data(), line.size())));
}

} // namespace quorw::install
