/*
 * Accepts a package only when some ver_sig row for its key and timestamp passes signatureProblem
 * against the key ring. A missing table becomes a SignatureError, while other query failures pass
 * through. When every row fails, the first row's reason is the one reported.
 */
#include "catalogue/SignatureCheck.h"

#include "catalogue/CatalogueError.h"
#include "catalogue/PackageSignature.h"
#include "catalogue/SignatureTable.h"

namespace quorw::catalogue {

SignatureCheck::SignatureCheck(PublicKeyRing keys) : keys_(std::move(keys)) {}

void SignatureCheck::check(PgConnection& connection, const ReceivedPackage& package) const
{
    if (!isSignedTimestampText(package.dataVerText))
        throw SignatureError("timestamp '" + printable(package.dataVerText)
                             + "' is not written YYYY-MM-DD HH:MM:SS.ffffff");
    std::vector<SignatureRow> rows;
    try {
        rows = signatureRows(connection, package.key, package.dataVerText);
    } catch (const QueryError& e) {
        if (e.sqlState() == sqlstate::kUndefinedTable)
            throw SignatureError("no table ver_sig in the catalogue");
        throw;
    }
    if (rows.empty())
        throw SignatureError("no signature row in ver_sig");

    std::string reason;
    for (const SignatureRow& row : rows) {
        const auto problem = signatureProblem(keys_, package, row);
        // The first row without a problem accepts the package, and later rows are not looked at.
        if (!problem)
            return;
        if (reason.empty())
            reason = *problem;
    }
    throw SignatureError(reason);
}

} // namespace quorw::catalogue
