#pragma once

#include <string>
#include <string_view>

namespace quorw::install {

// Adds `reason` to those gathered so far, "; " between two; "" adds nothing.
// Steps that fail on the side of an install keep going, and every failure's
// words reach the log together.
inline void addReason(std::string& reasons, std::string_view reason)
{
    if (reason.empty())
        return;
    if (!reasons.empty())
        reasons += "; ";
    reasons += reason;
}

} // namespace quorw::install
