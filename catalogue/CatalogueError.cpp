/*
 * Throws std::invalid_argument naming a field or a parameter that the query lacks; any part but
 * Field is worded as a parameter.
 */
#include "catalogue/CatalogueError.h"

namespace quorw::catalogue {

void throwNotInQuery(QueryPart part, const QString& name)
{
    const char* const what = part == QueryPart::Field ? "Campul " : "Parametrul ";
    throw std::invalid_argument(what + name.toStdString() + " nu exista in interogare.");
}

} // namespace quorw::catalogue
