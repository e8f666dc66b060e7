#pragma once

#include "catalogue/CatalogueSettings.h"
#include "catalogue/PackageCheck.h"
#include "catalogue/PgConnection.h"
#include "catalogue/Timestamp.h"
#include "install/PackageSource.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quorw::catalogue {

struct PackageDownloadOptions {
    // Bytes per slice: what a cancel or a lost connection costs at most, and
    // how often the progress moves.
    std::uint32_t sliceBytes = 1u << 20;

    // Pauses before the reconnects after a lost connection, one try after
    // each, and no try once their sum has passed since the loss; a slice
    // that arrives starts the list again.
    std::vector<std::chrono::milliseconds> reconnectPauses = defaultReconnectPauses();

    // Runs inside the download's snapshot once every byte has arrived.
    std::shared_ptr<const PackageCheck> check;

    // About a minute in all.
    static std::vector<std::chrono::milliseconds> defaultReconnectPauses();
};

// One version's package streamed from the catalogue, on a connection of its
// own that only the thread calling deliver() opens and uses. Every slice is
// read inside one read-only repeatable-read snapshot, so a version changed or
// deleted meanwhile cannot mix into what the sink receives. A connection lost
// in the middle is re-established and the delivery goes on from the bytes
// already in the sink, as long as the version is still the same; otherwise
// the sink is restarted and the package read again from its first byte.
class PackageDownload final : public install::PackageSource {
public:
    PackageDownload(const CatalogueSettings& settings, QString key, Timestamp dataVer,
                    PackageDownloadOptions options = {});
    ~PackageDownload() override;

    void deliver(install::PackageSink& sink) override;
    std::uint64_t totalBytes() const noexcept override { return total_.load(); }
    std::uint64_t receivedBytes() const noexcept override { return received_.load(); }
    void cancel() noexcept override;
    std::string sha256Hex() const override;

    // The server process of the download's connection while deliver() has one
    // open, else 0 (for the install log, and for tests that end it).
    int backendPid() const noexcept { return backendPid_.load(); }

private:
    struct Progress;
    struct Failure;

    void deliverInOneSnapshot(install::PackageSink& sink, Progress& progress);
    void streamSlices(install::PackageSink& sink, Progress& progress, bool compressed);
    void fetchSlices(const std::string& fetch, install::PackageSink& sink, Progress& progress);
    PgResult run(const std::string& sql, const std::vector<std::optional<std::string>>& parameters,
                 ResultFormat format);
    void waitForResult();
    void pauseBeforeReconnect(std::chrono::milliseconds pause);
    void throwIfCancelled() const;
    void closeConnection() noexcept;
    std::string versionText() const;

    PgConnection connection_;
    std::string key_;
    std::string dataVerServerText_;
    std::string dataVerDisplay_;
    PackageDownloadOptions options_;

    std::atomic<std::uint64_t> total_{0};
    std::atomic<std::uint64_t> received_{0};
    std::atomic<bool> cancelled_{false};
    std::atomic<int> backendPid_{0};
    std::string sha256Hex_;

    std::mutex pauseMutex_;
    std::condition_variable pauseWake_;
};

} // namespace quorw::catalogue
