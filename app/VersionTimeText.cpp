/*
 * Accepts a version time typed in loose form, rejects any date or time that cannot exist, and
 * returns the install core's canonical text.
 */
#include "app/VersionTimeText.h"

#include "install/PackageVersion.h"

#include <chrono>
#include <regex>

namespace quorw::app {

std::optional<std::string> versionTimeFromUserText(std::string_view text)
{
    // regex_match must cover the whole input, so trailing text or a seven-digit fraction fails.
    static const std::regex shape(R"((\d{4})-(\d\d)-(\d\d)[ T](\d\d):(\d\d):(\d\d)(?:\.\d{1,6})?)");
    std::string input(text);
    std::smatch parts;
    if (!std::regex_match(input, parts, shape))
        return std::nullopt;
    const auto number = [&](int index) { return std::stoi(parts[index].str()); };
    const std::chrono::year_month_day date{std::chrono::year(number(1)),
                                           std::chrono::month(unsigned(number(2))),
                                           std::chrono::day(unsigned(number(3)))};
    // date.ok() covers month lengths and leap years: 2024-02-29 passes and 2025-02-29 fails. Hours
    // above 23 and minutes or seconds above 59 also fail.
    if (!date.ok() || number(4) > 23 || number(5) > 59 || number(6) > 59)
        return std::nullopt;
    // Index 10 is always the blank or "T" after the four-digit year and the month and day, as the
    // match guarantees. It is made a blank before the text is canonicalized.
    input[10] = ' ';
    return install::canonicalVersionTime(input);
}

} // namespace quorw::app
