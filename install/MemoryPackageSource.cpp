/*
 * Hands a borrowed byte span to a sink in slices of at most sliceBytes_, checking for a cancel
 * before each one: 2,500,000 bytes at 1 MiB go as 1,048,576, 1,048,576 and 402,848.
 */
#include "install/MemoryPackageSource.h"

#include <algorithm>

namespace quorw::install {

MemoryPackageSource::MemoryPackageSource(std::span<const std::byte> bytes, std::string sha256Hex,
                                         std::size_t sliceBytes)
    : bytes_(bytes), sha256Hex_(std::move(sha256Hex)), sliceBytes_(std::max<std::size_t>(sliceBytes, 1))
{
}

void MemoryPackageSource::deliver(PackageSink& sink)
{
    received_ = 0;
    for (std::size_t done = 0; done < bytes_.size();) {
        if (cancelled_)
            throw DownloadCancelled();
        const std::span<const std::byte> slice =
            bytes_.subspan(done, std::min(sliceBytes_, bytes_.size() - done));
        sink.write(slice);
        done += slice.size();
        received_ = done;
    }
}

} // namespace quorw::install
