#pragma once

#include "install/PackageSource.h"

#include <atomic>
#include <cstddef>
#include <span>

namespace quorw::install {

// A package that is already in memory, delivered in slices like one that
// streams in, so the same install path serves both.
class MemoryPackageSource final : public PackageSource {
public:
    // `bytes` must outlive the source. `sha256Hex` is what sha256Hex() gives
    // (the caller's own digest, or empty).
    explicit MemoryPackageSource(std::span<const std::byte> bytes, std::string sha256Hex = {},
                                 std::size_t sliceBytes = kDefaultSliceBytes);

    void deliver(PackageSink& sink) override;
    std::uint64_t totalBytes() const noexcept override { return bytes_.size(); }
    std::uint64_t receivedBytes() const noexcept override { return received_; }
    void cancel() noexcept override { cancelled_ = true; }
    std::string sha256Hex() const override { return sha256Hex_; }

    static constexpr std::size_t kDefaultSliceBytes = std::size_t{1} << 20;

private:
    std::span<const std::byte> bytes_;
    std::string sha256Hex_;
    std::size_t sliceBytes_;
    std::atomic<std::uint64_t> received_{0};
    std::atomic<bool> cancelled_{false};
};

} // namespace quorw::install
