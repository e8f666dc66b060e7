#pragma once

#include "catalogue/CatalogueError.h"
#include "catalogue/PgConnection.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace quorw::catalogue {

// A bigint column of a binary result; nullopt for NULL.
std::optional<std::int64_t> binaryInt64(const PgResult& result, int row, int column);
// A bytea (or text) column of a binary result; nullopt for NULL.
std::optional<std::vector<std::byte>> binaryBytes(const PgResult& result, int row, int column);

} // namespace quorw::catalogue
