/*
 * Normalizes server timestamps to six fraction digits and turns them into ISO 8601 text.
 */
#include "install/PackageVersion.h"

#include <algorithm>
#include <regex>

namespace quorw::install {

std::string canonicalVersionTime(std::string_view serverText)
{
    static const std::regex shape(R"((\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)(?:\.(\d{1,6}))?)");
    const std::string text(serverText);
    std::smatch parts;
    if (!std::regex_match(text, parts, shape))
        return text;
    std::string fraction = parts[2].str();
    // Pads on the right: "5" becomes "500000", and a missing fraction becomes "000000". Seven
    // digits fail the match, and the text comes back unchanged.
    fraction.resize(6, '0');
    return parts[1].str() + "." + fraction;
}

std::string isoVersionTime(std::string_view versionTime)
{
    std::string text(versionTime);
    if (text.size() > 10 && text[10] == ' ')
        text[10] = 'T';
    return text;
}

} // namespace quorw::install
