#pragma once

#include <QStringList>

#include <ostream>

namespace quorw::catalogue {

// quorw-publish: keygen, publish, sign and verify from the command line.
// `arguments` starts with the program's name. Returns the exit status that
// the general help lists.
int runPublishTool(const QStringList& arguments, std::ostream& out, std::ostream& err);

} // namespace quorw::catalogue
