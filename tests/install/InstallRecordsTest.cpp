// What the updater keeps in the program directory for itself: the install
// log, the installed versions, the journal of an install, and the names of
// its temporary files.
#include "install/InstallJournal.h"
#include "install/InstallLog.h"
#include "install/InstallMessages.h"
#include "install/InstallRecovery.h"
#include "install/InstalledVersions.h"
#include "install/MemoryPackageSource.h"
#include "install/PackageSource.h"
#include "install/PackageVersion.h"
#include "install/ProgramDirectoryClaim.h"
#include "install/TemporaryNames.h"
#include "tests/install/InstallTestSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace quorw::install {
namespace {

using namespace test;
using Messages = std::vector<std::string>;
using Fields = std::map<std::string, std::string>;

// A well-formed 64-digit lowercase hex digest, so the sha256 stored in the log, the journal and
// the version record can be compared by value.
const std::string kSha = std::string(32, 'a') + std::string(32, '0');

// The package arrives whole; its digest is known.
class DigestSource final : public PackageSource {
public:
    // Delivers all bytes in a single write and then reports them as received; sha can be set empty
    // to see what is stored when no digest is known.
    explicit DigestSource(std::string bytes, std::string sha = kSha) : bytes_(std::move(bytes)), sha_(std::move(sha)) {}
    void deliver(PackageSink& sink) override
    {
        sink.write(std::as_bytes(std::span(bytes_.data(), bytes_.size())));
        received_ = bytes_.size();
    }
    std::uint64_t totalBytes() const noexcept override { return bytes_.size(); }
    std::uint64_t receivedBytes() const noexcept override { return received_; }
    void cancel() noexcept override {}
    std::string sha256Hex() const override { return sha_; }

private:
    std::string bytes_;
    std::string sha_;
    std::uint64_t received_ = 0;
};

// deliver throws PackageRefused: the first text is what the user is shown, the second is the
// reason written to the log, as the log test checks.
class RefusingSource final : public PackageSource {
public:
    void deliver(PackageSink&) override
    {
        throw PackageRefused("Semnatura pachetului nu este valida!", "signature check: digest differs");
    }
    std::uint64_t totalBytes() const noexcept override { return 0; }
    std::uint64_t receivedBytes() const noexcept override { return 0; }
    void cancel() noexcept override {}
    std::string sha256Hex() const override { return {}; }
};

class InstallRecords : public ::testing::Test {
protected:
    TempProgramDirectory programDirectory;
    FakeInstallHost host;
    // in() names an entry of the program directory; log() is the install log there.
    fs::path in(const std::string& name) const { return programDirectory.path() / name; }
    fs::path log() const { return in(std::string(kInstallLogFileName)); }

    // Parses every log line into its flat JSON fields, in file order.
    std::vector<Fields> logLines() const
    {
        std::vector<Fields> lines;
        for (const std::string& line : readLines(log()))
            lines.push_back(parseFlatJson(line));
        return lines;
    }
};

// Four attempts: an installed Ledger, a refused Payroll, a Treasury blocked by a folder and an
// unknown key. The unknown key leaves no line, so three lines remain in this order.
TEST_F(InstallRecords, LogHasALineForEachAttemptWithItsReason)
{
    DigestSource ledger("MZ ledger");
    InstallPackage({"Ledger", "2017-03-08 10:15:30.120000"}, RunMode::SelectAll, ledger, host);
    RefusingSource refused;
    InstallPackage({"Payroll", "2017-04-01 00:00:00.000000"}, RunMode::SelectAll, refused, host);
    writeFile(in("Treasury.exe") / "inside.txt", "a folder in the way");
    DigestSource treasury("MZ treasury");
    InstallPackage({"Treasury", "2017-05-01 08:00:00.000000"}, RunMode::SelectAll, treasury, host);
    DigestSource unknown("MZ");
    InstallPackage({"NewModule2027", "2017-05-01 08:00:00.000000"}, RunMode::SelectAll, unknown, host);

    const std::vector<Fields> lines = logLines();
    ASSERT_EQ(lines.size(), 3u) << "one line per attempt at a known package";
    // Every line carries exactly these eleven fields, no more and no fewer, whatever its result.
    const std::set<std::string> names{"time", "user", "host", "aplicatie", "data_ver", "bytes",
                                      "sha256", "result", "reason", "exit_code", "ms"};
    for (const Fields& line : lines) {
        std::set<std::string> present;
        for (const auto& [name, value] : line)
            present.insert(name);
        EXPECT_EQ(present, names);
        // time is ISO 8601 with milliseconds and an offset, for example
        // 2017-03-08T10:15:30.120+02:00.
        EXPECT_TRUE(std::regex_match(line.at("time"),
                                     std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)")))
            << line.at("time");
        EXPECT_EQ(line.at("user"), platform::userName());
        EXPECT_EQ(line.at("host"), platform::hostName());
        // None of these attempts ran a package, so exit_code is the JSON null.
        EXPECT_EQ(line.at("exit_code"), "null");
        EXPECT_TRUE(std::regex_match(line.at("ms"), std::regex(R"(\d+)")));
    }
    EXPECT_FALSE(lines[0].at("user").empty());

    EXPECT_EQ(lines[0].at("aplicatie"), "Ledger");
    // data_ver is the version time with T in place of the space; bytes is 9, the length of "MZ
    // ledger".
    EXPECT_EQ(lines[0].at("data_ver"), "2017-03-08T10:15:30.120000");
    EXPECT_EQ(lines[0].at("result"), "installed");
    EXPECT_EQ(lines[0].at("bytes"), "9");
    EXPECT_EQ(lines[0].at("sha256"), kSha);
    EXPECT_EQ(lines[0].at("reason"), "");

    EXPECT_EQ(lines[1].at("aplicatie"), "Payroll");
    // A refused package logs its technical reason and an empty sha256, since RefusingSource gives
    // no digest.
    EXPECT_EQ(lines[1].at("result"), "refused");
    EXPECT_EQ(lines[1].at("reason"), "signature check: digest differs");
    EXPECT_EQ(lines[1].at("sha256"), "");

    EXPECT_EQ(lines[2].at("aplicatie"), "Treasury");
    EXPECT_EQ(lines[2].at("result"), "failed");
    // A failed write names the blocked file in its reason.
    EXPECT_NE(lines[2].at("reason").find("Treasury.exe"), std::string::npos) << lines[2].at("reason");
    // Only the refusal and the in-use message are shown: Ledger in SelectAll mode shows no
    // completion message, and the unknown key shows nothing.
    EXPECT_EQ(host.messages, (Messages{"Semnatura pachetului nu este valida!", std::string(kInUseMessage)}));
}

// Whatever the reason holds, installLogLine writes one line that parses back. Quotes, backslashes,
// tab, newline, NUL and bell round-trip exactly, valid UTF-8 passes through, and each invalid byte
// becomes one U+FFFD, so two bytes become two.
TEST(InstallLogLine, StaysOneLineOfValidJsonWhateverTheReasonHolds)
{
    InstallLogEntry entry;
    entry.key = "Ledger";
    entry.versionTime = "2017-03-08 10:15:30.000000";
    entry.result = "failed";
    entry.exitCode = 3;
    const std::pair<std::string, std::string> reasons[] = {
        {"quote \" backslash \\ tab \t new\nline", "quote \" backslash \\ tab \t new\nline"},
        {"Acces refuzat: \xC8\x99i \xC8\x9B", "Acces refuzat: \xC8\x99i \xC8\x9B"}, // UTF-8 passes as it is
        {"name \xFF\xFE bytes", "name \xEF\xBF\xBD\xEF\xBF\xBD bytes"},          // not UTF-8: U+FFFD
        {std::string("nul \0 bell \a", 12), std::string("nul \0 bell \a", 12)},
    };
    for (const auto& [reason, expected] : reasons) {
        entry.reason = reason;
        const std::string line = installLogLine(entry, "ana", "ws-01");
        // No raw newline may appear, since a newline would split the entry into two log lines.
        EXPECT_EQ(line.find('\n'), std::string::npos);
        const Fields fields = parseFlatJson(line);
        EXPECT_EQ(fields.at("reason"), expected);
        EXPECT_EQ(fields.at("exit_code"), "3");
    }
}

// The log is filled past kRotationBytes. The next append moves it over the older rotated
// generation, which is lost, and starts a fresh log. The second append then goes to that fresh log
// without rotating again.
TEST_F(InstallRecords, LogPastTenMegabytesIsRotatedOnce)
{
    const std::string oldLine = "{\"old\":1}\n";
    std::string full;
    // The loop stops only once the content is larger than kRotationBytes.
    while (full.size() <= InstallLog::kRotationBytes)
        full += oldLine;
    writeFile(in(std::string(kRotatedInstallLogFileName)), "the generation before");
    writeFile(log(), full);

    install("Ledger", RunMode::SelectAll, bytesOf("MZ"), host);
    install("Insight", RunMode::SelectAll, bytesOf("MZ"), host);

    EXPECT_EQ(readFile(in(std::string(kRotatedInstallLogFileName))), full);
    const std::vector<Fields> lines = logLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].at("aplicatie"), "Ledger");
    EXPECT_EQ(lines[1].at("aplicatie"), "Insight");
}

// The second Ledger install replaces the first record, keeping its empty digest as given, and the
// refused third leaves it as it was. Payroll's failed write adds nothing, so one entry remains.
TEST_F(InstallRecords, InstalledVersionIsRecordedOnlyForAnInstalledPackage)
{
    DigestSource first("MZ one");
    InstallPackage({"Ledger", "2017-03-08 10:15:30.000001"}, RunMode::SelectAll, first, host);
    DigestSource second("MZ two", "");
    InstallPackage({"Ledger", "2018-01-01 00:00:00.000000"}, RunMode::SelectAll, second, host);
    RefusingSource refused;
    InstallPackage({"Ledger", "2019-01-01 00:00:00.000000"}, RunMode::SelectAll, refused, host);
    writeFile(in("Payroll.exe") / "inside.txt", "a folder in the way");
    install("Payroll", RunMode::SelectAll, bytesOf("MZ"), host);

    const InstalledVersions installed = InstalledVersions::load(programDirectory.path());
    ASSERT_EQ(installed.all().size(), 1u);
    EXPECT_EQ(installed.find("Ledger")->version.time, "2018-01-01 00:00:00.000000");
    EXPECT_EQ(installed.find("Ledger")->sha256Hex, "");
    EXPECT_EQ(installed.find("Payroll"), nullptr);
}

// The box may stay open for as long as the user likes, or the process may be
// killed under it: by then the install must be on record.
TEST_F(InstallRecords, AreWrittenBeforeTheUserIsTold)
{
    // What ShowMessage sees at the moment it is called: the text, the number of log lines so far
    // and whether Ledger is already recorded as installed.
    struct Seen {
        std::string message;
        std::size_t logLines = 0;
        bool recorded = false;
    };
    std::vector<Seen> seen;
    host.onShowMessage = [&](const std::string& text) {
        const InstalledVersions installed = InstalledVersions::load(programDirectory.path());
        seen.push_back({text, readLines(log()).size(), installed.find("Ledger") != nullptr});
    };

    DigestSource installed("MZ one");
    InstallPackage({"Ledger", "2017-03-08 10:15:30.000001"}, RunMode::SingleRow, installed, host);
    RefusingSource refused;
    InstallPackage({"Ledger", "2019-01-01 00:00:00.000000"}, RunMode::SingleRow, refused, host);

    // Both attempts are logged before their message is shown, and the installed one is already in
    // InstalledVersions when its completion message appears.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].message, kCompletionMessage);
    EXPECT_EQ(seen[0].logLines, 1u);
    EXPECT_TRUE(seen[0].recorded);
    EXPECT_EQ(seen[1].message, "Semnatura pachetului nu este valida!");
    EXPECT_EQ(seen[1].logLines, 2u);
}

// Any damage, from a cut tail or a missing end to a repeated key, a bad digest or a time without
// its fraction, makes load return no entries at all rather than part of the file; a missing file
// does the same.
TEST_F(InstallRecords, DamagedInstalledVersionsMeanUnknownAndAreWrittenAnew)
{
    const fs::path file = in(std::string(kInstalledVersionsFileName));
    // The well-formed file: a header with format 1, one tab-separated line of key, time with six
    // fraction digits and an empty digest, then end.
    const std::string good = "UpdateQUORw installed versions 1\nLedger\t2017-03-08 10:15:30.000000\t\nend\n";
    const std::pair<const char*, std::string> damaged[] = {
        {"cut short", good.substr(0, good.size() - 5)},
        {"no end", "UpdateQUORw installed versions 1\nLedger\t2017-03-08 10:15:30.000000\t\n"},
        {"another format", "UpdateQUORw installed versions 2\nend\n"},
        {"a time without its fraction", "UpdateQUORw installed versions 1\nLedger\t2017-03-08 10:15:30\t\nend\n"},
        {"a key twice", "UpdateQUORw installed versions 1\nLedger\t2017-03-08 10:15:30.000000\t\n"
                        "Ledger\t2018-03-08 10:15:30.000000\t\nend\n"},
        {"a digest that is no digest", "UpdateQUORw installed versions 1\nLedger\t2017-03-08 10:15:30.000000\txyz\nend\n"},
        {"garbage", std::string("\0\x01\xFF", 3)},
        {"empty", ""},
    };
    writeFile(file, good);
    ASSERT_NE(InstalledVersions::load(programDirectory.path()).find("Ledger"), nullptr);
    for (const auto& [name, content] : damaged) {
        SCOPED_TRACE(name);
        writeFile(file, content);
        EXPECT_TRUE(InstalledVersions::load(programDirectory.path()).all().empty());
    }
    fs::remove(file);
    EXPECT_TRUE(InstalledVersions::load(programDirectory.path()).all().empty());

    // Over a garbage file, the next install writes the record anew, and only Insight.exe is
    // listed, so no temporary file of the rewrite is left behind.
    writeFile(file, "garbage");
    install("Insight", RunMode::SelectAll, bytesOf("MZ"), host);
    ASSERT_NE(InstalledVersions::load(programDirectory.path()).find("Insight"), nullptr);
    EXPECT_EQ(programDirectory.entries(), std::set<std::string>{"Insight.exe"}) << "no temporary file left";
}

// Times without a fraction or with a short one are padded to six digits, so 30.5 becomes
// 30.500000; any other shape and the empty string come back unchanged.
TEST(CanonicalVersionTime, WritesTheFractionOutToSixDigits)
{
    const std::pair<const char*, const char*> cases[] = {
        {"2017-03-08 10:15:30", "2017-03-08 10:15:30.000000"},
        {"2017-03-08 10:15:30.5", "2017-03-08 10:15:30.500000"},
        {"2017-03-08 10:15:30.123456", "2017-03-08 10:15:30.123456"},
        {"2017-03-08 10:15:30+02", "2017-03-08 10:15:30+02"}, // another shape: as it came
        {"", ""},
    };
    for (const auto& [server, canonical] : cases)
        EXPECT_EQ(canonicalVersionTime(server), canonical) << server;
}

// --- the journal -----------------------------------------------------------------

TEST_F(InstallRecords, JournalThatCannotBeReadIsReportedAndLeftAlone)
{
    // Each journal is refused by recovery for its own reason. Recovery must show one message built
    // from that reason, keep the journal byte for byte and leave rpt_quor's files as they were.
    const std::string header = "UpdateQUORw journal 1\n";
    const std::string fields = "time=2017-03-08 10:15:30.000000\nbytes=10\nsha256=\n";
    const std::pair<const char*, std::string> journals[] = {
        {"garbage", "\x01\x02 not a journal"},
        {"cut short", header + "key=rpt_quor\n" + fields + "step=run\nbackup=\naside=none\n"},
        {"a package no table knows", header + "key=rpt_other\n" + fields + "step=run\nbackup=\naside=none\nend\n"},
        {"a plain package", header + "key=Ledger\n" + fields + "step=run\nbackup=\naside=none\nend\n"},
        {"a step its kind never takes", header + "key=dll_quor\n" + fields + "step=set-aside\nbackup=\naside=none\nend\n"},
        {"a backup outside the directory",
         header + "key=rpt_quor\n" + fields + "step=run\nbackup=rpt_quor_1/../../elsewhere\naside=moved\nend\n"},
        {"a backup of another package", header + "key=rpt_quor\n" + fields + "step=run\nbackup=Ledger_1\naside=moved\nend\n"},
    };
    // A customer file in the report folder, which recovery acting on a bad journal could move.
    makeFiles(in("rpt_quor"), {{"Rv_Customer_Billing.rav", "customer's"}});
    for (const auto& [name, content] : journals) {
        SCOPED_TRACE(name);
        host.messages.clear();
        const fs::path journal = in(std::string(kJournalFileName));
        writeFile(journal, content);

        const RecoveryResult result = recoverUnfinishedInstall(host);

        EXPECT_EQ(result.state, RecoveryState::Unreadable);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages.front(), journalUnreadableMessage(result.reason));
        EXPECT_EQ(readFile(journal), content);
        EXPECT_EQ(filesIn(in("rpt_quor")), (Files{{"Rv_Customer_Billing.rav", "customer's"}}));
    }
}

// A journal naming rpt_quor at the Run step blocks rpt_quor, dll_quor and rpt_pay. Each is told
// that the rpt_quor install is pending, nothing is written and the journal stays byte for byte,
// while Ledger still installs normally.
TEST_F(InstallRecords, JournalOfAnUnfinishedInstallHoldsBackTheFolderStepsOnly)
{
    JournalRecord record;
    record.version = {"rpt_quor", std::string(kTestVersionTime)};
    record.step = JournalStep::Run;
    record.backupFolder = "rpt_quor_08.03.2017";
    record.aside = AsideMode::Moved;
    InstallJournal(programDirectory.path()).write(record);
    const std::string journal = readFile(in(std::string(kJournalFileName)));

    for (const char* key : {"rpt_quor", "dll_quor", "rpt_pay"}) {
        SCOPED_TRACE(key);
        host.messages.clear();
        const InstallResult result = install(key, RunMode::SingleRow, bytesOf("MZ new"), host);
        EXPECT_EQ(result.status, InstallStatus::Failed);
        EXPECT_EQ(host.messages, Messages{unfinishedInstallPendingMessage("rpt_quor")});
        EXPECT_FALSE(fs::exists(in(std::string(key) + ".exe"))) << "nothing fetched or written";
    }
    EXPECT_EQ(readFile(in(std::string(kJournalFileName))), journal);

    host.messages.clear();
    EXPECT_EQ(install("Ledger", RunMode::SingleRow, bytesOf("MZ new"), host).status, InstallStatus::Installed);
    EXPECT_EQ(host.messages, Messages{std::string(kCompletionMessage)});
}

// Every field survives a write and read, including a byte count and a start time past 32 bits and
// the largest 32-bit exit code; clear() then removes the file, so the directory is empty again.
TEST(InstallJournal, ReadsWhatItWrote)
{
    TempProgramDirectory programDirectory;
    const InstallJournal journal(programDirectory.path());
    JournalRecord record;
    record.version = {"rpt_quor", "2017-03-08 10:15:30.123456"};
    record.bytes = 123456789012;
    record.sha256Hex = kSha;
    record.step = JournalStep::CopyBack;
    record.backupFolder = "rpt_quor_08.03.2017_2";
    record.aside = AsideMode::Copied;
    record.process = platform::ProcessIdentity{4321, 98765432109876};
    record.exitCode = 4294967295u;

    journal.write(record);
    const JournalRecord read = journal.read();
    journal.clear();

    EXPECT_EQ(read.version.key, record.version.key);
    EXPECT_EQ(read.version.time, record.version.time);
    EXPECT_EQ(read.bytes, record.bytes);
    EXPECT_EQ(read.sha256Hex, record.sha256Hex);
    EXPECT_EQ(read.step, record.step);
    EXPECT_EQ(read.backupFolder, record.backupFolder);
    EXPECT_EQ(read.aside, record.aside);
    ASSERT_TRUE(read.process.has_value());
    EXPECT_EQ(read.process->id, 4321u);
    EXPECT_EQ(read.process->startTime, 98765432109876u);
    EXPECT_EQ(read.exitCode, record.exitCode);
    EXPECT_TRUE(programDirectory.entries().empty());
}

// --- temporary files ----------------------------------------------------------------

TEST(TemporaryNames, AreOnlyThoseOfOurOwnMaking)
{
    // temporaryNamePrefix gives a dot, the file name and ".~UpdateQUORw-". A name counts as ours
    // only with exactly 16 lowercase hex digits and ".tmp" after it, and the foreign list checks
    // each way it can fall short.
    const std::string ours = temporaryNamePrefix("Ledger.exe") + "00001a2b0000003c.tmp";
    EXPECT_EQ(ours, ".Ledger.exe.~UpdateQUORw-00001a2b0000003c.tmp");
    EXPECT_TRUE(isTemporaryName(ours));
    for (const char* foreign : {
             "Ledger.exe",
             ".Ledger.exe.~UpdateQUORw-00001a2b0000003.tmp",   // a digit short
             ".Ledger.exe.~UpdateQUORw-00001a2b0000003cc.tmp", // a digit more
             ".Ledger.exe.~UpdateQUORw-00001A2B0000003C.tmp",  // not as we write them
             ".Ledger.exe.~UpdateQUORw-00001a2b0000003c.tmp.bak",
             "Ledger.exe.~UpdateQUORw-00001a2b0000003c.tmp",   // no leading dot
             "..~UpdateQUORw-00001a2b0000003c.tmp",            // no stem
             ".Ledger.exe.00001a2b0000003c.tmp",
             ".Ledger.exe.~Other-00001a2b0000003c.tmp",
         })
        EXPECT_FALSE(isTemporaryName(foreign)) << foreign;
}

// Claiming the directory deletes only regular files with our temporary names, here the package and
// journal halves. Near-miss names, other files and a directory bearing our name all stay, and
// nothing is noted or shown.
TEST_F(InstallRecords, StartRemovesOurStaleTemporaryFilesAndNothingElse)
{
    const std::string ours = ".Ledger.exe.~UpdateQUORw-0000abcd00000001.tmp";
    const std::string oursToo = ".UpdateQUORw.journal.~UpdateQUORw-0000abcd00000002.tmp";
    const std::set<std::string> foreign{".Ledger.exe.~UpdateQUORw-0000abcd0000001.tmp",
                                        ".Ledger.exe.12345.tmp", "Ledger.exe", "notes.tmp"};
    writeFile(in(ours), "half a package");
    writeFile(in(oursToo), "half a journal");
    for (const std::string& name : foreign)
        writeFile(in(name), "someone else's");
    fs::create_directory(in(".Payroll.exe.~UpdateQUORw-0000abcd00000003.tmp")); // a folder, not a file

    const ProgramDirectoryClaim claim = ProgramDirectoryClaim::take(host);

    ASSERT_TRUE(claim.held());
    std::set<std::string> expected = foreign;
    expected.insert(".Payroll.exe.~UpdateQUORw-0000abcd00000003.tmp");
    EXPECT_EQ(programDirectory.entries(), expected);
    EXPECT_TRUE(claim.notes().empty());
    EXPECT_TRUE(host.messages.empty());
}

} // namespace
} // namespace quorw::install
