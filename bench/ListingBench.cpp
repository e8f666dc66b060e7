// Opens the latest-versions listing, then one key's history, on the bench
// catalogue as the window does: the listing query with its own texts, and the
// grid's model following it. Both on one new connection, like one psql run.
//
//     bench_listing                  the two timings
//     bench_listing --psql-script    the same statements as a psql script

#include "bench/BenchDatabases.h"
#include "bench/ProcessMeasures.h"
#include "catalogue/CatalogueQueries.h"
#include "catalogue/ListingModel.h"
#include "catalogue/PgConnection.h"
#include "catalogue/PgQuery.h"
#include "install/PackageTable.h"

#include <QCoreApplication>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

using namespace quorw;

double timedOpen(catalogue::PgQuery& listing, const catalogue::ListingModel& model, int expectedRows)
{
    const double start = bench::wallSeconds();
    listing.open();
    const double seconds = bench::wallSeconds() - start;
    if (model.rowCount() != expectedRows)
        throw std::runtime_error("the listing shows " + std::to_string(model.rowCount()) + " rows, not "
                                 + std::to_string(expectedRows));
    return seconds;
}

// The same two statements for psql: its own variable stands for the bound
// parameter, and \timing reports each round trip without the printing.
void printPsqlScript()
{
    const std::string key(bench::kHistoryKey);
    std::printf("\\set p_aplicatie '''%s'''\n\\o /dev/null\n\\timing on\n%s;\n%s;\n", key.c_str(),
                catalogue::kLatestVersionsSql.toStdString().c_str(),
                catalogue::kHistorySql.toStdString().c_str());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc == 2 && std::string(argv[1]) == "--psql-script") {
        printPsqlScript();
        return 0;
    }
    try {
        catalogue::PgConnection connection;
        connection.setSettings(bench::settingsFromEnvironment(bench::kCatalogueDatabase));
        connection.connect();
        catalogue::PgQuery listing(connection);
        const catalogue::ListingModel model(listing);

        listing.setSql(catalogue::kLatestVersionsSql);
        const int keys = static_cast<int>(install::packageTable().size());
        bench::report("latest_seconds", timedOpen(listing, model, keys));

        listing.setSql(catalogue::kHistorySql);
        listing.setParam(QStringLiteral("p_aplicatie"), QString::fromUtf8(bench::kHistoryKey.data(),
                                                                          bench::kHistoryKey.size()));
        bench::report("history_seconds", timedOpen(listing, model, bench::kCatalogueVersionsPerKey));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_listing: %s\n", error.what());
        return 1;
    }
    return 0;
}
