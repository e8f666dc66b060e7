// A package that arrives a slice at a time: what the temporary file, the old
// module and the host see while it comes, and when the source or the host
// stops it.
#include "install/MemoryPackageSource.h"
#include "install/PackageFileReplacement.h"
#include "install/TemporaryNames.h"
#include "install/platform/Platform.h"
#include "tests/install/InstallTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace quorw::install {
namespace {

using namespace test;
using namespace std::chrono_literals;

// Delivers `slices` with a pause before each, and does what a test asks
// before a given slice: restart the delivery, or throw.
class ScriptedSource final : public PackageSource {
public:
    // The total is summed once here, so totalBytes is known before any delivery, as progress
    // reports need it from the first slice.
    explicit ScriptedSource(std::vector<std::string> slices, std::chrono::milliseconds pause = 0ms)
        : slices_(std::move(slices)), pause_(pause)
    {
        for (const std::string& slice : slices_)
            total_ += slice.size();
    }

    // Called with the slice index and the sink just before that slice is written, so a test can
    // look at the disk, write stale bytes and restart, or throw from inside the delivery.
    std::function<void(std::size_t slice, PackageSink& sink)> beforeSlice;

    // Each call counts up deliveries and starts the received count from zero, so a test can tell
    // whether the source was asked at all.
    void deliver(PackageSink& sink) override
    {
        ++deliveries;
        received_ = 0;
        for (std::size_t i = 0; i < slices_.size(); ++i) {
            std::this_thread::sleep_for(pause_);
            // The pause comes before this check, so a cancel made during a pause stops the
            // delivery before the next slice is written, never in the middle of one.
            if (cancelled_)
                throw DownloadCancelled();
            if (beforeSlice)
                beforeSlice(i, sink);
            sink.write(std::as_bytes(std::span(slices_[i].data(), slices_[i].size())));
            // Only scripted slices are counted, after the sink took them; bytes a hook writes
            // itself are not, and a throw leaves the count at the slices before it.
            received_ += slices_[i].size();
        }
    }
    std::uint64_t totalBytes() const noexcept override { return total_; }
    std::uint64_t receivedBytes() const noexcept override { return received_; }
    void cancel() noexcept override { cancelled_ = true; }
    // An empty digest; none of these cases checks a hash.
    std::string sha256Hex() const override { return {}; }

    int deliveries = 0;

private:
    std::vector<std::string> slices_;
    std::chrono::milliseconds pause_;
    std::uint64_t total_ = 0;
    std::atomic<std::uint64_t> received_{0};
    std::atomic<bool> cancelled_{false};
};

// Slice i is filled with the letter 'a' + i % 26, so neighbouring slices differ and a lost or
// repeated slice changes the file; slice 27, for example, is all 'b'.
std::vector<std::string> makeSlices(std::size_t count, std::size_t size)
{
    std::vector<std::string> slices;
    for (std::size_t i = 0; i < count; ++i)
        slices.push_back(std::string(size, static_cast<char>('a' + i % 26)));
    return slices;
}

std::string joined(const std::vector<std::string>& slices)
{
    std::string all;
    for (const std::string& slice : slices)
        all += slice;
    return all;
}

class StreamedReplacement : public ::testing::Test {
protected:
    TempProgramDirectory programDirectory;
    FakeInstallHost host;
    fs::path target() const { return programDirectory.path() / "Ledger.exe"; }

    // Bytes of our temporary file in the program directory; 0 when there is none.
    std::uintmax_t temporaryBytes() const
    {
        // Returns the size of the first entry that isTemporaryName accepts; the target and any
        // other file are passed over.
        for (const auto& entry : fs::directory_iterator(programDirectory.path()))
            if (isTemporaryName(entry.path().filename().string()))
                return entry.file_size();
        return 0;
    }
};

// The bytes go to the disk as they come, and the host hears of them at most
// about ten times a second, ending with the whole package.
TEST_F(StreamedReplacement, WritesEachSliceAsItComesAndReportsProgressCalmly)
{
    // 40 slices of 4096 bytes with a 15 ms pause before each take at least 600 ms, long enough for
    // several 100 ms progress intervals.
    const std::vector<std::string> slices = makeSlices(40, 4096);
    ScriptedSource source(slices, 15ms);
    std::vector<std::uintmax_t> onDiskBeforeSlice;
    source.beforeSlice = [&](std::size_t, PackageSink&) { onDiskBeforeSlice.push_back(temporaryBytes()); };
    std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
    host.onProgress = [&](std::uint64_t received, std::uint64_t total) { reports.emplace_back(received, total); };
    writeFile(target(), "MZ old");

    const auto start = std::chrono::steady_clock::now();
    ReplacePackageFile("\\Ledger.exe", source, host);
    const auto elapsed = std::chrono::steady_clock::now() - start;

    EXPECT_EQ(readFile(target()), joined(slices));
    EXPECT_EQ(programDirectory.entries(), std::set<std::string>{"Ledger.exe"});
    // Before slice i exactly i * 4096 bytes must be on disk, so each slice reaches the file before
    // the next arrives; before slice 3, for example, that is 12288.
    for (std::size_t i = 0; i < onDiskBeforeSlice.size(); ++i)
        EXPECT_EQ(onDiskBeforeSlice[i], i * 4096) << "slice " << i;
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports.back(), std::make_pair(source.totalBytes(), source.totalBytes()));
    // Received bytes never go back between reports, and every report carries the same total.
    for (std::size_t i = 1; i < reports.size(); ++i) {
        EXPECT_LE(reports[i - 1].first, reports[i].first);
        EXPECT_EQ(reports[i].second, source.totalBytes());
    }
    // A first and a last report, and one per 100 ms in between.
    EXPECT_LE(reports.size(), 2 + static_cast<std::size_t>(elapsed / 100ms) + 1);
}

TEST_F(StreamedReplacement, CloseDuringTheDeliveryStopsItAndKeepsTheOldModule)
{
    ScriptedSource source(makeSlices(200, 1024), 10ms);
    // The fake host asks to close after three event passes; 200 slices at 10 ms would take about
    // two seconds, so stopping well short of half shows the close cancelled the source.
    host.terminateAfterEvents = 3;
    writeFile(target(), "MZ old");

    EXPECT_THROW(ReplacePackageFile("\\Ledger.exe", source, host), DownloadCancelled);

    EXPECT_LT(source.receivedBytes(), source.totalBytes() / 2) << "it went on after the close";
    EXPECT_EQ(readFile(target()), "MZ old");
    EXPECT_EQ(programDirectory.entries(), std::set<std::string>{"Ledger.exe"});
}

// A source that lost its connection and found the version changed starts
// the package over: what came before must not stay in the file.
TEST_F(StreamedReplacement, RestartDropsWhatWasWrittenBefore)
{
    ScriptedSource source({"new ", "build"});
    // Thirty stale bytes are written and then dropped by the restart before the first real slice;
    // only "new build" may remain.
    source.beforeSlice = [](std::size_t slice, PackageSink& sink) {
        if (slice == 0) {
            sink.write(std::as_bytes(std::span("stale bytes of the old version", 30)));
            sink.restart();
        }
    };

    ReplacePackageFile("\\Ledger.exe", source, host);

    EXPECT_EQ(readFile(target()), "new build");
}

// A package of many megabytes goes to the disk while it arrives: a restart
// late in it must still leave only the new bytes, all of them.
TEST_F(StreamedReplacement, RestartLateInALargePackageLeavesExactlyTheNewBytes)
{
    // 26 MiB of new bytes follow 21 stale slices, each one byte short of 1 MiB, so the stale part
    // is not a whole number of slices and any leftover shows as wrong bytes; EXPECT_TRUE keeps a
    // failure from printing megabytes.
    const std::vector<std::string> slices = makeSlices(26, 1 << 20);
    ScriptedSource source(slices);
    source.beforeSlice = [&](std::size_t slice, PackageSink& sink) {
        if (slice == 0) {
            for (const std::string& stale : makeSlices(21, 1 << 20))
                sink.write(std::as_bytes(std::span(stale.data(), stale.size() - 1)));
            sink.restart();
        }
    };

    ReplacePackageFile("\\Ledger.exe", source, host);

    EXPECT_TRUE(readFile(target()) == joined(slices)) << "the installed file differs from the package";
    EXPECT_EQ(programDirectory.entries(), std::set<std::string>{"Ledger.exe"});
}

TEST_F(StreamedReplacement, EveryErrorOfTheSourceLeavesTheOldModuleAndNoTemporaryFile)
{
    struct Case {
        const char* name;
        std::function<void()> fail;
        InstallStatus status;
        std::vector<std::string> messages;
        const char* reason;
    };
    // Each case throws before slice 2, with 2000 bytes already written, and gives the status, user
    // messages and reason InstallPackage must return; a cancel tells the user nothing, and the
    // sink's own PlatformError is shown as the in-use message.
    const std::vector<Case> cases = {
        {"refused", [] { throw PackageRefused("Versiunea nu are pachet!", "no package in the row"); },
         InstallStatus::Refused, {"Versiunea nu are pachet!"}, "no package in the row"},
        {"download failed", [] { throw DownloadFailed("Catalogul nu raspunde.", "server closed the connection"); },
         InstallStatus::Failed, {"Catalogul nu raspunde."}, "server closed the connection"},
        {"cancelled", [] { throw DownloadCancelled(); }, InstallStatus::Cancelled, {}, "download cancelled"},
        {"the sink's own error", [] { throw platform::PlatformError("Ledger.exe: No space left on device"); },
         InstallStatus::Failed, {std::string(kInUseMessage)}, "Ledger.exe: No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh host, so one case's messages do not carry into the next.
        host = FakeInstallHost{};
        writeFile(target(), "MZ old");
        ScriptedSource source(makeSlices(4, 1000));
        source.beforeSlice = [&](std::size_t slice, PackageSink&) {
            if (slice == 2)
                c.fail();
        };

        const InstallResult result =
            InstallPackage({"Ledger", std::string(kTestVersionTime)}, RunMode::SingleRow, source, host);

        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.reason, c.reason);
        EXPECT_EQ(host.messages, c.messages);
        EXPECT_EQ(readFile(target()), "MZ old");
        EXPECT_EQ(programDirectory.entries(), std::set<std::string>{"Ledger.exe"});
    }
}

TEST_F(StreamedReplacement, UnknownKeyIsNeverFetched)
{
    ScriptedSource source(makeSlices(2, 10));

    const InstallResult result =
        InstallPackage({"NewModule2027", std::string(kTestVersionTime)}, RunMode::SingleRow, source, host);

    // A key missing from the table is refused before the source is asked: no delivery happens and
    // nothing is created in the program directory.
    EXPECT_EQ(result.status, InstallStatus::NotInPackageTable);
    EXPECT_EQ(source.deliveries, 0);
    EXPECT_TRUE(fs::is_empty(programDirectory.path()));
}

TEST(MemoryPackageSource, DeliversEveryByteInSlicesOfTheGivenSize)
{
    const std::string text(10, 'x');
    // 10 bytes in slices of at most 4 come out as 4, 4 and 2; the given digest "ab" is handed back
    // unchanged.
    MemoryPackageSource source(std::as_bytes(std::span(text.data(), text.size())), "ab", 4);
    struct Recorder final : PackageSink {
        std::vector<std::size_t> sizes;
        void write(std::span<const std::byte> bytes) override { sizes.push_back(bytes.size()); }
        void restart() override {}
    } sink;

    source.deliver(sink);

    EXPECT_EQ(sink.sizes, (std::vector<std::size_t>{4, 4, 2}));
    EXPECT_EQ(source.receivedBytes(), 10u);
    EXPECT_EQ(source.sha256Hex(), "ab");
}

} // namespace
} // namespace quorw::install
