/*
 * Decodes single cells of a binary-format result into a 64-bit integer or an owned byte vector.
 */
#include "catalogue/PgStatement.h"

namespace quorw::catalogue {

std::optional<std::int64_t> binaryInt64(const PgResult& result, int row, int column)
{
    if (result.isNullValue(row, column))
        return std::nullopt;
    const auto bytes = result.bytes(row, column);
    // Any other width means the column is not a bigint in binary form.
    if (bytes.size() != 8)
        throw CatalogueError("a bigint value is not 8 bytes long");
    // The bytes arrive most significant first. For example, 00 00 00 00 00 00 01 00 gives 256, and
    // eight FF bytes give -1 after the cast.
    std::uint64_t value = 0;
    for (const std::byte b : bytes)
        value = (value << 8) | std::to_integer<std::uint64_t>(b);
    return static_cast<std::int64_t>(value);
}

std::optional<std::vector<std::byte>> binaryBytes(const PgResult& result, int row, int column)
{
    if (result.isNullValue(row, column))
        return std::nullopt;
    const auto bytes = result.bytes(row, column);
    // The bytes are copied so the value outlives the PgResult.
    return std::vector<std::byte>(bytes.begin(), bytes.end());
}

} // namespace quorw::catalogue
