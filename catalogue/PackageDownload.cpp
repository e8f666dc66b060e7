/*
 * Streams one package version from the catalogue into an install::PackageSink, with retries. Each
 * attempt, made by deliverInOneSnapshot, connects, opens a snapshot, reads the package size, and
 * fetches the package in slices through a cursor. Every slice is hashed as it is written, and the
 * optional check runs at the end. Progress survives a lost connection, so a later attempt can
 * resume after the bytes already delivered once the server confirms their hash. All statements go
 * through libpq's asynchronous calls and waitForResult, which polls cancel() every 100 ms.
 * cancel() also wakes a pause between attempts.
 */
#include "catalogue/PackageDownload.h"

#include "catalogue/CatalogueError.h"
#include "catalogue/CatalogueQueries.h"
#include "catalogue/Sha256.h"

#include <libpq-fe.h>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <poll.h>
#endif

#include <charconv>
#include <stdexcept>

namespace quorw::catalogue {

using namespace std::chrono_literals;

namespace {

// How long a wait for the server goes before it looks at cancel() again.
constexpr int kCancelCheckMs = 100;

// The poll result is ignored: the caller only needs the wait to end on data or on time-out, and
// then asks libpq itself.
void waitUntilReadable(int socket, int milliseconds)
{
#ifdef _WIN32
    WSAPOLLFD fd{};
    fd.fd = static_cast<SOCKET>(socket);
    fd.events = POLLRDNORM;
    WSAPoll(&fd, 1, milliseconds);
#else
    pollfd fd{socket, POLLIN, 0};
    ::poll(&fd, 1, milliseconds);
#endif
}

std::string trimmed(std::string text)
{
    // Only trailing newlines, carriage returns and spaces are removed, which strips the line end
    // from libpq messages.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::uint64_t unsignedNumber(std::string_view text)
{
    std::uint64_t value = 0;
    // The whole text must be a decimal number that fits in 64 bits. "-1", "12a" and an empty text
    // all throw.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        throw CatalogueError("catalogul a trimis un numar care nu se poate citi: " + std::string(text));
    return value;
}

std::int64_t bigEndian32(std::span<const std::byte> bytes)
{
    // Any length other than 4 gives -1, which never equals a slice position, because positions
    // start at 1.
    if (bytes.size() != 4)
        return -1;
    std::uint32_t v = 0;
    for (const std::byte b : bytes)
        v = (v << 8) | std::to_integer<std::uint32_t>(b);
    // Reading the value as signed makes a position of 2^31 or more negative, so it is also
    // rejected as out of order.
    return static_cast<std::int32_t>(v);
}

} // namespace

// A statement's failure, told apart once the statement has ended: a session
// that is gone, or about to be (an administrator or a shutdown ended it), is
// a ConnectionError, worth another connection; any other refusal of the
// server stands.
struct PackageDownload::Failure {
    std::string message;
    std::string sqlState;

    static Failure of(const PgResult& result)
    {
        // The error message is never empty: a result without a message falls back to the name of
        // its status.
        Failure failure{trimmed(PQresultErrorMessage(result.get())), {}};
        if (const char* state = PQresultErrorField(result.get(), PG_DIAG_SQLSTATE))
            failure.sqlState = state;
        if (failure.message.empty())
            failure.message = PQresStatus(PQresultStatus(result.get()));
        return failure;
    }

    [[noreturn]] void raise(pg_conn* conn) const
    {
        const std::string text = message.empty() ? trimmed(PQerrorMessage(conn)) : message;
        // SQLSTATE class 08 covers connection exceptions and 57P covers operator intervention.
        // These, or a connection that is no longer OK, make the failure worth a retry.
        if (PQstatus(conn) != CONNECTION_OK || sqlState.starts_with("08") || sqlState.starts_with("57P"))
            throw ConnectionError(text);
        throw QueryError(text, sqlState);
    }
};

// What has reached the sink, across reconnects.
struct PackageDownload::Progress {
    std::uint64_t delivered = 0;
    std::uint64_t expectedSize = 0;
    Sha256 hash;
    bool sliceArrived = false; // in the current attempt
    Sha256Digest digest{};
};

std::vector<std::chrono::milliseconds> PackageDownloadOptions::defaultReconnectPauses()
{
    // The pauses add up to 60.5 s, which is both the longest total wait and, through deliver, the
    // time limit on a run of failed attempts.
    return {500ms, 1s, 2s, 4s, 8s, 15s, 30s};
}

PackageDownload::PackageDownload(const CatalogueSettings& settings, QString key, Timestamp dataVer,
                                 PackageDownloadOptions options)
    : key_(key.toStdString()),
      dataVerServerText_(dataVer.serverText),
      dataVerDisplay_(dataVer.displayText().toStdString()),
      options_(std::move(options))
{
    connection_.setSettings(settings);
    // A slice size of 0 is raised to 1, so each fetch can make progress.
    if (options_.sliceBytes == 0)
        options_.sliceBytes = 1;
}

PackageDownload::~PackageDownload() = default;

std::string PackageDownload::versionText() const { return key_ + " din " + dataVerDisplay_; }

void PackageDownload::cancel() noexcept
{
    cancelled_ = true;
    {
        // Taking and releasing the mutex means a pause that has just checked cancelled_ is either
        // already waiting or will see the flag, so the notification cannot be lost.
        const std::lock_guard lock(pauseMutex_);
    }
    pauseWake_.notify_all();
}

std::string PackageDownload::sha256Hex() const { return sha256Hex_; }

void PackageDownload::throwIfCancelled() const
{
    if (cancelled_)
        throw install::DownloadCancelled();
}

void PackageDownload::closeConnection() noexcept
{
    connection_.disconnect();
    backendPid_ = 0;
}

void PackageDownload::deliver(install::PackageSink& sink)
{
    // Every exit from deliver, whether it succeeds or throws, closes the connection.
    struct CloseAtEnd {
        PackageDownload& download;
        ~CloseAtEnd() { download.closeConnection(); }
    } closeAtEnd{*this};

    total_ = 0;
    received_ = 0;
    sha256Hex_.clear();
    Progress progress;
    // The tries after a lost connection, and when they started: attempts
    // that each wait out a connect time-out must not stretch the schedule.
    std::size_t failedTries = 0;
    auto failingSince = std::chrono::steady_clock::now();
    std::chrono::milliseconds schedule{0};
    // With the default pauses the schedule is 60.5 s. Seven failed attempts in a row, or more than
    // 60.5 s since the first of them, end the download.
    for (const auto pause : options_.reconnectPauses)
        schedule += pause;
    for (;;) {
        throwIfCancelled();
        progress.sliceArrived = false;
        try {
            deliverInOneSnapshot(sink, progress);
            sha256Hex_ = Sha256::hex(progress.digest);
            return;
        } catch (const ConnectionError& lost) {
            closeConnection();
            throwIfCancelled();
            // An attempt that delivered at least one slice counts as progress, so the failure
            // count and the clock start over.
            if (progress.sliceArrived)
                failedTries = 0;
            if (failedTries == 0)
                failingSince = std::chrono::steady_clock::now();
            if (failedTries == options_.reconnectPauses.size()
                || std::chrono::steady_clock::now() - failingSince > schedule)
                throw install::DownloadFailed(
                    "Pachetul " + versionText() + " nu a putut fi descarcat din catalog: " + lost.what(),
                    lost.what());
            // failedTries indexes the pause before it is incremented, so the first retry waits 500
            // ms and the seventh waits 30 s.
            pauseBeforeReconnect(options_.reconnectPauses[failedTries++]);
        } catch (const SignatureError& error) {
            // A failed check becomes a refusal of the package rather than a download failure.
            throw install::PackageRefused("Pachetul " + versionText() + " nu are o semnatura valida!",
                                          error.what());
        } catch (const CatalogueError& error) {
            throw install::DownloadFailed(
                "Pachetul " + versionText() + " nu a putut fi descarcat din catalog: " + error.what(),
                error.what());
        }
    }
}

void PackageDownload::deliverInOneSnapshot(install::PackageSink& sink, Progress& progress)
{
    connection_.connect();
    backendPid_ = PQbackendPID(connection_.handle());

    const std::vector<std::optional<std::string>> version{key_, dataVerServerText_};
    // The snapshot statement runs first, so the size, the prefix and every slice are read from one
    // consistent view of the catalogue.
    run(kPackageSnapshotSql.toStdString(), {}, ResultFormat::Text);
    const PgResult size = run(kPackageSizeSql.toStdString(), version, ResultFormat::Text);
    if (size.rowCount() == 0)
        throw install::PackageRefused("Versiunea " + versionText() + " nu mai exista in catalog!",
                                      "versiunea nu mai este in tabela ver");
    // A NULL size and a size of 0 are both refused, with different reasons.
    const std::uint64_t total = size.isNullValue(0, 0) ? 0 : unsignedNumber(size.text(0, 0));
    if (total == 0)
        throw install::PackageRefused("Versiunea " + versionText() + " nu are pachet!",
                                      size.isNullValue(0, 0) ? "pachetul este NULL" : "pachetul are 0 octeti");
    // Column 1 is non-NULL only for a compressed package, which selects the other cursor.
    const bool compressed = !size.isNullValue(0, 1);
    const std::string dataVerText(size.text(0, 2));

    // After a reconnect: the bytes already delivered must be this version's,
    // or the package starts over.
    if (progress.delivered > 0) {
        bool same = total == progress.expectedSize;
        if (same) {
            const PgResult prefix = run(kPackagePrefixSql.toStdString(),
                                        {key_, dataVerServerText_, std::to_string(progress.delivered)},
                                        ResultFormat::Text);
            // The server's hash of the first delivered bytes, returned as bytea hex text, must
            // equal the hash taken on the client. Otherwise the sink is restarted and streaming
            // begins again from byte 1.
            same = prefix.rowCount() == 1
                   && prefix.text(0, 0) == "\\x" + Sha256::hex(progress.hash.digestSoFar());
        }
        if (!same) {
            sink.restart();
            progress.delivered = 0;
            progress.hash.reset();
            received_ = 0;
        }
    }
    progress.expectedSize = total;
    total_ = total;

    // After an interrupted attempt that had already received every byte, no cursor is opened and
    // only the check runs again.
    if (progress.delivered < total)
        streamSlices(sink, progress, compressed);
    if (progress.delivered != total)
        throw CatalogueError("catalogul a trimis " + std::to_string(progress.delivered) + " din "
                             + std::to_string(total) + " octeti");

    const Sha256Digest digest = progress.hash.digestSoFar();
    if (options_.check) {
        try {
            options_.check->check(connection_, ReceivedPackage{key_, dataVerText, total, digest});
        } catch (const CatalogueError& error) {
            // A check that failed because the connection dropped is turned into a ConnectionError,
            // so deliver retries instead of giving up.
            if (!connection_.connected())
                throw ConnectionError(error.what());
            throw;
        }
    }
    // The digest is stored only after the check passes, and deliver turns it into sha256Hex_.
    progress.digest = digest;
}

void PackageDownload::streamSlices(install::PackageSink& sink, Progress& progress, bool compressed)
{
    run((compressed ? kCompressedPackageSlicesCursorSql : kPackageSlicesCursorSql).toStdString(),
        {key_, dataVerServerText_, std::to_string(progress.delivered + 1), std::to_string(options_.sliceBytes)},
        ResultFormat::Text);
    const std::string fetch = kPackageFetchSql.toStdString();
    for (;;) {
        const std::uint64_t before = progress.delivered;
        fetchSlices(fetch, sink, progress);
        // Fetching stops once a fetch adds nothing or the expected size is reached. The length
        // check in deliverInOneSnapshot then decides between the two cases.
        if (progress.delivered == before || progress.delivered == progress.expectedSize)
            break;
    }
    // Frees what the server holds for the cursor (a decompressed package).
    run(kPackageCloseCursorSql.toStdString(), {}, ResultFormat::Text);
}

void PackageDownload::fetchSlices(const std::string& fetch, install::PackageSink& sink, Progress& progress)
{
    pg_conn* conn = connection_.handle();
    // Rows one at a time as they arrive: no more than a slice or two in memory.
    if (!PQsendQueryParams(conn, fetch.c_str(), 0, nullptr, nullptr, nullptr, nullptr,
                           static_cast<int>(ResultFormat::Binary))
        || !PQsetSingleRowMode(conn))
        throw ConnectionError(trimmed(PQerrorMessage(conn)));

    std::optional<Failure> failure;
    for (;;) {
        waitForResult();
        const PgResult row(PQgetResult(conn));
        if (row.isNull())
            break;
        const ExecStatusType status = PQresultStatus(row.get());
        // After a failure, the remaining results are drained but ignored, so libpq is ready for
        // the next statement. PGRES_TUPLES_OK is the empty end of a single-row stream.
        if (status == PGRES_TUPLES_OK || failure)
            continue;
        if (status != PGRES_SINGLE_TUPLE) {
            failure = Failure::of(row);
            continue;
        }

        const auto slice = row.bytes(0, 1);
        // Each row must start exactly at the next byte, must not be empty, and must not run past
        // the expected size. Any other row ends the connection and the download.
        if (bigEndian32(row.bytes(0, 0)) != static_cast<std::int64_t>(progress.delivered + 1) || slice.empty()
            || progress.delivered + slice.size() > progress.expectedSize) {
            closeConnection();
            throw CatalogueError("catalogul a trimis o felie in afara ordinii, la octetul "
                                 + std::to_string(progress.delivered));
        }
        // A cancel is honoured before the slice is written, so no byte reaches the sink after it.
        throwIfCancelled();
        sink.write(slice);
        progress.hash.add(slice);
        progress.delivered += slice.size();
        progress.sliceArrived = true;
        // received_ follows the bytes written, so after a resumed attempt it counts the earlier
        // bytes as well.
        received_ = progress.delivered;
    }
    if (failure)
        failure->raise(conn);
}

PgResult PackageDownload::run(const std::string& sql,
                              const std::vector<std::optional<std::string>>& parameters,
                              ResultFormat format)
{
    pg_conn* conn = connection_.handle();
    std::vector<const char*> values;
    for (const auto& p : parameters)
        values.push_back(p ? p->c_str() : nullptr);
    if (!PQsendQueryParams(conn, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                           nullptr, nullptr, static_cast<int>(format)))
        throw ConnectionError(trimmed(PQerrorMessage(conn)));

    // The first failure is the one to report; what follows it is its echo.
    PgResult outcome;
    std::optional<Failure> failure;
    for (;;) {
        waitForResult();
        PgResult result(PQgetResult(conn));
        if (result.isNull())
            break;
        if (failure)
            continue;
        const ExecStatusType status = PQresultStatus(result.get());
        if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK)
            outcome = std::move(result);
        else
            failure = Failure::of(result);
    }
    if (failure)
        failure->raise(conn);
    // A statement that produced no usable result is raised using the connection's own error
    // message.
    if (outcome.isNull())
        Failure{trimmed(PQerrorMessage(conn)), {}}.raise(conn);
    return outcome;
}

// Blocks until libpq has a result to hand over, looking at cancel() while it
// waits, so a stalled or dead link does not hold a cancel up.
void PackageDownload::waitForResult()
{
    pg_conn* conn = connection_.handle();
    while (PQisBusy(conn)) {
        throwIfCancelled();
        waitUntilReadable(PQsocket(conn), kCancelCheckMs);
        // A failed read leaves libpq's busy state to PQgetResult, which then returns the error
        // result or a null result.
        if (!PQconsumeInput(conn))
            return; // PQgetResult reports why
    }
}

void PackageDownload::pauseBeforeReconnect(std::chrono::milliseconds pause)
{
    std::unique_lock lock(pauseMutex_);
    // The wait ends early once cancel() sets the flag. The throw that follows stops deliver
    // instead of reconnecting.
    pauseWake_.wait_for(lock, pause, [this] { return cancelled_.load(); });
    throwIfCancelled();
}

} // namespace quorw::catalogue
