/*
 * Parses a whitespace-separated list of id:BASE64 Ed25519 public keys into a ring searched by id.
 * parse stops at the first unusable entry with MalformedPublicKey, which records the kind of
 * problem. fromSetting turns that into a SettingsError naming the settings file. Duplicate ids are
 * rejected in add, so the check also covers rings built entry by entry from several sources.
 * publicKeyEntry writes the same form back.
 */
#include "catalogue/PublicKeyRing.h"

#include "catalogue/CatalogueError.h"

#include <algorithm>

namespace quorw::catalogue {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The final return covers a value outside the enum, which the switch does not list.
const char* describe(MalformedPublicKey::Problem problem)
{
    switch (problem) {
    case MalformedPublicKey::Problem::NotIdColonKey: return "is not of the form id:key";
    case MalformedPublicKey::Problem::EmptyId: return "has no id before ':'";
    case MalformedPublicKey::Problem::DuplicateId: return "appears twice";
    case MalformedPublicKey::Problem::NotBase64: return "is not standard base64";
    case MalformedPublicKey::Problem::WrongLength: return "is not 32 bytes";
    }
    return "is malformed";
}

} // namespace

MalformedPublicKey::MalformedPublicKey(Problem problem, std::string entry, std::size_t length)
    : std::invalid_argument("public key \"" + entry + "\" " + describe(problem)),
      problem_(problem), entry_(std::move(entry)), length_(length)
{
}

PublicKeyRing PublicKeyRing::parse(std::string_view text)
{
    PublicKeyRing ring;
    std::size_t at = 0;
    while (true) {
        // Runs of spaces, tabs and line breaks all separate entries, so one per line or several on
        // one line both parse.
        while (at < text.size() && isBlank(text[at]))
            ++at;
        // Blank or empty text ends here on the first pass and gives an empty ring.
        if (at == text.size())
            break;
        std::size_t end = at;
        while (end < text.size() && !isBlank(text[end]))
            ++end;
        const std::string_view entry = text.substr(at, end - at);
        at = end;

        const std::size_t colon = entry.find(':');
        if (colon == std::string_view::npos)
            throw MalformedPublicKey(MalformedPublicKey::Problem::NotIdColonKey, std::string(entry));
        if (colon == 0)
            throw MalformedPublicKey(MalformedPublicKey::Problem::EmptyId, std::string(entry));
        // The id ends at the first colon; everything after it is handed to fromBase64.
        const std::string id(entry.substr(0, colon));
        const auto bytes = fromBase64(entry.substr(colon + 1));
        if (!bytes)
            throw MalformedPublicKey(MalformedPublicKey::Problem::NotBase64, id);
        Ed25519PublicKey key{};
        if (bytes->size() != key.size())
            throw MalformedPublicKey(MalformedPublicKey::Problem::WrongLength, id, bytes->size());
        std::copy(bytes->begin(), bytes->end(), key.begin());
        // add throws DuplicateId for an id seen earlier in the same text.
        ring.add(id, key);
    }
    return ring;
}

PublicKeyRing PublicKeyRing::fromSetting(const QString& text, const QString& fileName)
{
    try {
        // Only MalformedPublicKey is translated; any other exception passes through unchanged.
        return parse(text.toStdString());
    } catch (const MalformedPublicKey& e) {
        using P = MalformedPublicKey::Problem;
        const QString entry = QString::fromStdString(e.entry());
        QString problem;
        switch (e.problem()) {
        case P::NotIdColonKey:
            problem = QStringLiteral("intrarea \"%1\" nu este de forma id:cheie").arg(entry);
            break;
        case P::EmptyId:
            problem = QStringLiteral("intrarea \"%1\" nu are un id inainte de \":\"").arg(entry);
            break;
        case P::DuplicateId:
            problem = QStringLiteral("cheia \"%1\" apare de doua ori").arg(entry);
            break;
        case P::NotBase64:
            problem = QStringLiteral("cheia \"%1\" nu este scrisa in base64").arg(entry);
            break;
        case P::WrongLength:
            // For WrongLength the message also carries the number of bytes decoded.
            problem = QStringLiteral("cheia \"%1\" are %2 octeti in loc de 32").arg(entry).arg(e.length());
            break;
        }
        throw SettingsError(
            QStringLiteral("Setarea PublicKeys din %1: %2").arg(fileName, problem).toStdString());
    }
}

void PublicKeyRing::add(std::string id, const Ed25519PublicKey& key)
{
    // Lookup is a linear scan, which suits the few keys a ring holds.
    if (find(id))
        throw MalformedPublicKey(MalformedPublicKey::Problem::DuplicateId, std::move(id));
    entries_.push_back({std::move(id), key});
}

const Ed25519PublicKey* PublicKeyRing::find(std::string_view id) const
{
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == id; });
    return it == entries_.end() ? nullptr : &it->key;
}

std::string publicKeyEntry(std::string_view id, const Ed25519PublicKey& key)
{
    return std::string(id) + ':' + toBase64(key);
}

} // namespace quorw::catalogue
