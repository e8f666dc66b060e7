#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace quorw::install {

// Where a package's bytes go as they arrive: the temporary file beside the
// target. Both calls come from the thread that runs PackageSource::deliver().
class PackageSink {
public:
    virtual ~PackageSink() = default;

    // Appends `bytes`. Throws platform::PlatformError with the system's reason.
    virtual void write(std::span<const std::byte> bytes) = 0;

    // Drops everything written so far: the package is delivered again from
    // its first byte (the version changed while a lost connection was being
    // re-established).
    virtual void restart() = 0;
};

// One version's package as it comes from the catalogue, a slice at a time.
class PackageSource {
public:
    virtual ~PackageSource() = default;

    // Puts every byte of the package into `sink`, in order, then checks what
    // arrived (size, signature) before returning: a package that returns
    // normally may be installed. Called once per install, on a worker thread.
    // Throws PackageRefused, DownloadFailed or DownloadCancelled; an error of
    // the sink passes through unchanged.
    virtual void deliver(PackageSink& sink) = 0;

    // Bytes of the whole package (0 until known) and bytes delivered so far.
    // Safe to call from any thread while deliver() runs.
    virtual std::uint64_t totalBytes() const noexcept = 0;
    virtual std::uint64_t receivedBytes() const noexcept = 0;

    // Asks a running deliver() to stop after the slice in hand; it then throws
    // DownloadCancelled. Safe to call from any thread, also before deliver().
    virtual void cancel() noexcept = 0;

    // Lower-case hex SHA-256 of the bytes deliver() put into the sink, once it
    // has returned normally; empty when the source does not know it.
    virtual std::string sha256Hex() const = 0;
};

// The package was not installed for a reason the user is told in
// `userMessage()` (Romanian, shown as it stands); what() is the reason for
// the install log (the catalogue's or the check's own words).
class PackageNotDelivered : public std::runtime_error {
public:
    PackageNotDelivered(std::string userMessage, const std::string& reason)
        : std::runtime_error(reason), userMessage_(std::move(userMessage))
    {
    }
    const std::string& userMessage() const noexcept { return userMessage_; }

private:
    std::string userMessage_;
};

// Nothing of this version may be installed: it has no package (NULL, empty,
// or the row is gone) or its signature does not hold. Logged as "refused".
class PackageRefused : public PackageNotDelivered {
public:
    using PackageNotDelivered::PackageNotDelivered;
};

// The catalogue could not deliver the package, after reconnecting as far as
// the source tries. Logged as "failed".
class DownloadFailed : public PackageNotDelivered {
public:
    using PackageNotDelivered::PackageNotDelivered;
};

// cancel() stopped the delivery; nothing is shown for it.
class DownloadCancelled : public std::runtime_error {
public:
    DownloadCancelled() : std::runtime_error("download cancelled") {}
};

} // namespace quorw::install
