/*
 * Copies the text and blanks each control byte one for one, so its length never changes.
 */
#include "app/SingleLineText.h"

namespace quorw::app {

std::string singleLine(std::string_view text)
{
    std::string line(text);
    for (char& c : line) {
        // Read as unsigned, so UTF-8 bytes above 0x7f are kept rather than taken as negative.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            c = ' ';
    }
    return line;
}

} // namespace quorw::app
