#pragma once

#include "InstallHost.h"

#include <cstddef>
#include <span>
#include <string_view>

namespace quorw::install {

enum class RunMode { SingleRow, SelectAll };

inline constexpr std::string_view kCompletionMessage = "Download efectuat!";
inline constexpr std::string_view kInUseMessage =
    "Nu se poate face update. Aplicatia este utilizata de un alt utilizator! "
    "Trebuie ca toti utilizatorii sa iasa din aceasta aplicatie, apoi se reia "
    "procesul de update!";

// Installs one fetched package into the program directory by the steps of its
// install kind. A key the package table does not know does nothing. A step
// that fails shows the in-use message and returns normally; in a single-row
// run a package whose entry asks for it ends with the completion message.
void InstallPackage(std::string_view key, RunMode mode,
                    std::span<const std::byte> package, InstallHost& host);

} // namespace quorw::install
