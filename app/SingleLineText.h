#pragma once

#include <string>
#include <string_view>

namespace quorw::app {

// `text` with every control character (line ends, tabs, escapes) turned into
// a blank, so that one line of output stays one line and cannot move the
// terminal's cursor, whatever a catalogue key or a server's message holds.
std::string singleLine(std::string_view text);

} // namespace quorw::app
