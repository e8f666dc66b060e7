// Package runs, with small shell scripts standing in for the self-extracting
// packages.
#include "install/FolderSteps.h"
#include "install/InstallPackage.h"
#include "install/PackageRun.h"
#include "tests/install/InstallTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace quorw::install {
namespace {

using namespace test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Messages = std::vector<std::string>;

const std::string kCompletion(kCompletionMessage);
const std::string kStartFailed(kStartFailedMessage);
const std::string kInUse(kInUseMessage);
const std::string kReport(kCarriedReportFileName);

std::string script(const std::string& body)
{
    return "#!/bin/sh\n" + body + "\n";
}

std::chrono::duration<double> processCpuTime()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return std::chrono::duration<double>(seconds(usage.ru_utime) + seconds(usage.ru_stime));
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5s)
{
    const auto deadline = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

class PackageRun : public ::testing::Test {
protected:
    TempProgramDirectory programDirectory;
    FakeInstallHost host;

    fs::path in(const std::string& name) const { return programDirectory.path() / name; }
    // Written as ReplacePackageFile writes it: not executable.
    void writePackage(const std::string& key, const std::string& content)
    {
        writeFile(in(key + ".exe"), content);
    }
};

// The end is the process ending; its exit code means nothing, 259 included
// (which POSIX truncates to 3, so the Windows tests carry that case fully).
TEST_F(PackageRun, EndsWhenThePackageEndsWhateverItsExitCode)
{
    for (const int code : {0, 1, 255, 259}) {
        SCOPED_TRACE(code);
        host = FakeInstallHost{};
        writePackage("dll_quor", script("pwd > ran.txt; echo $# >> ran.txt; exit " + std::to_string(code)));

        EXPECT_EQ(RunPackageAndWait("dll_quor", host), RunOutcome::Ended);

        EXPECT_EQ(readFile(in("ran.txt")), programDirectory.path().string() + "\n0\n");
        EXPECT_GE(host.processMessagesCalls, 1);
        EXPECT_TRUE(host.messages.empty());
    }
}

// The wait blocks on the process between event passes instead of spinning.
TEST_F(PackageRun, WaitHandlesEventsWithoutSpinningACore)
{
    writePackage("dll_quor", script("sleep 1"));
    const auto cpuBefore = processCpuTime();
    const auto start = Clock::now();

    EXPECT_EQ(RunPackageAndWait("dll_quor", host), RunOutcome::Ended);

    const std::chrono::duration<double> wall = Clock::now() - start;
    const auto cpu = processCpuTime() - cpuBefore;
    EXPECT_GE(wall, 0.9s);
    EXPECT_LT(cpu, wall / 4);
    EXPECT_GE(host.processMessagesCalls, 10);
    EXPECT_LE(host.processMessagesCalls, 500);
}

TEST_F(PackageRun, PackageThatCannotStartShowsErrorOnce)
{
    const std::map<std::string, std::string> notPrograms{
        {"text without an interpreter line", "this is no program\n"},
        {"empty file", ""},
        {"missing interpreter", "#!/no/such/interpreter\n"},
    };
    for (const auto& [name, content] : notPrograms) {
        SCOPED_TRACE(name);
        host = FakeInstallHost{};
        writePackage("dll_quor", content);

        EXPECT_EQ(RunPackageAndWait("dll_quor", host), RunOutcome::FailedToStart);

        EXPECT_EQ(host.messages, Messages{kStartFailed});
        EXPECT_EQ(host.processMessagesCalls, 0);
    }
    host = FakeInstallHost{};
    EXPECT_EQ(RunPackageAndWait("rpt_pay", host), RunOutcome::FailedToStart); // no file at all
    EXPECT_EQ(host.messages, Messages{kStartFailed});
}

// Closing the window ends the wait, not the package, and the package is
// still reaped when it ends: no zombie stays behind.
TEST_F(PackageRun, CloseRequestEndsTheWaitWhileThePackageRunsOn)
{
    writePackage("dll_quor", script("echo $$ > pid.txt; sleep 1; echo done > done.txt"));
    host.terminateAfterEvents = 3;
    const auto start = Clock::now();

    EXPECT_EQ(RunPackageAndWait("dll_quor", host), RunOutcome::Interrupted);

    EXPECT_LT(Clock::now() - start, 700ms);
    EXPECT_EQ(host.processMessagesCalls, 3);
    EXPECT_FALSE(fs::exists(in("done.txt")));
    ASSERT_TRUE(waitFor([&] { return fs::exists(in("done.txt")); }));
    ASSERT_TRUE(waitFor([&] { return fs::exists(in("pid.txt")) && !readFile(in("pid.txt")).empty(); }));
    const std::string pid = readFile(in("pid.txt")).substr(0, readFile(in("pid.txt")).find('\n'));
    EXPECT_TRUE(waitFor([&] { return !fs::exists("/proc/" + pid); })) << "pid " << pid;
}

TEST_F(PackageRun, SecondRunDuringAWaitStartsNothing)
{
    writePackage("dll_quor", script("sleep 0.3"));
    writePackage("rpt_pay", script("echo ran > rpt_pay-ran.txt"));
    std::vector<RunOutcome> nested;
    host.onProcessMessages = [&] {
        if (nested.empty())
            nested.push_back(RunPackageAndWait("rpt_pay", host));
    };

    EXPECT_EQ(RunPackageAndWait("dll_quor", host), RunOutcome::Ended);

    EXPECT_EQ(nested, std::vector<RunOutcome>{RunOutcome::Busy});
    EXPECT_FALSE(fs::exists(in("rpt_pay-ran.txt")));
    EXPECT_TRUE(host.messages.empty());
    // Once the wait is over, the next run goes ahead.
    EXPECT_EQ(RunPackageAndWait("rpt_pay", host), RunOutcome::Ended);
    EXPECT_TRUE(fs::exists(in("rpt_pay-ran.txt")));
}

// --- whole installs of the self-extracting packages ------------------------

class SelfExtractingInstall : public PackageRun {};

TEST_F(SelfExtractingInstall, CompletionMessageComesOnlyAfterThePackageEnded)
{
    bool packageHadEnded = false;
    host.onShowMessage = [&](const std::string&) { packageHadEnded = fs::exists(in("done.txt")); };

    install("dll_quor", RunMode::SingleRow,
                   bytesOf(script("sleep 0.3; echo done > done.txt")), host);

    EXPECT_EQ(host.messages, Messages{kCompletion});
    EXPECT_TRUE(packageHadEnded);
}

TEST_F(SelfExtractingInstall, PackageThatCannotStartStillEndsWithTheCompletionMessage)
{
    install("dll_quor", RunMode::SingleRow, bytesOf("no program"), host);
    EXPECT_EQ(host.messages, (Messages{kStartFailed, kCompletion}));

    host.messages.clear();
    install("dll_quor", RunMode::SelectAll, bytesOf("no program"), host);
    EXPECT_EQ(host.messages, Messages{kStartFailed});
}

TEST_F(SelfExtractingInstall, FolderIsRemovedBeforeThePackageRuns)
{
    for (const std::string key : {"rpt_pay", "pay_fil"}) {
        SCOPED_TRACE(key);
        writeFile(in(key) / "Rv_Old.rav", "old");
        writeFile(in(key) / "sub" / "deeper.rav", "old");

        install(key, RunMode::SelectAll,
                       bytesOf(script("test -e " + key + " && echo seen > " + key + "-saw-old.txt\n"
                                    "mkdir " + key + " && echo new > " + key + "/Rv_New.rav")),
                       host);

        EXPECT_FALSE(fs::exists(in(key + "-saw-old.txt")));
        EXPECT_EQ(programDirectory.entries().count(key), 1u);
        EXPECT_EQ(readFile(in(key) / "Rv_New.rav"), "new\n");
        EXPECT_FALSE(fs::exists(in(key) / "Rv_Old.rav"));
        EXPECT_TRUE(host.messages.empty());
    }
}

TEST_F(SelfExtractingInstall, ReportFileIsCarriedOverTheRun)
{
    writeFile(in("rpt_quor") / kReport, "customer's billing");
    writeFile(in("rpt_quor") / "Rv_Old.rav", "old");

    install("rpt_quor", RunMode::SingleRow,
                   bytesOf(script("mkdir rpt_quor && echo package > rpt_quor/" + kReport
                                + " && echo new > rpt_quor/Rv_New.rav")),
                   host);

    EXPECT_EQ(host.messages, Messages{kCompletion});
    EXPECT_EQ(programDirectory.entries(), (std::set<std::string>{"rpt_quor", "rpt_quor.exe"}));
    EXPECT_EQ(readFile(in("rpt_quor") / kReport), "customer's billing");
    EXPECT_EQ(readFile(in("rpt_quor") / "Rv_New.rav"), "new\n");
    EXPECT_FALSE(fs::exists(in("rpt_quor") / "Rv_Old.rav"));
}

TEST_F(SelfExtractingInstall, ReportFolderComesBackWhenThePackageCannotStart)
{
    writeFile(in("rpt_quor") / kReport, "customer's billing");
    writeFile(in("rpt_quor") / "Rv_Old.rav", "old");

    install("rpt_quor", RunMode::SingleRow, bytesOf("no program"), host);

    EXPECT_EQ(host.messages, (Messages{kStartFailed, kCompletion}));
    EXPECT_EQ(programDirectory.entries(), (std::set<std::string>{"rpt_quor", "rpt_quor.exe"}));
    EXPECT_EQ(readFile(in("rpt_quor") / kReport), "customer's billing");
    EXPECT_EQ(readFile(in("rpt_quor") / "Rv_Old.rav"), "old");
}

// A Download pressed during a package's wait must not overwrite that package
// or move its folders; it is refused like any install that cannot go ahead.
TEST_F(SelfExtractingInstall, InstallFromTheEventsOfAWaitIsRefused)
{
    writeFile(in("rpt_quor") / kReport, "customer's billing");
    bool nestedDone = false;
    // Events are handled while the package file is written too; the case is
    // the wait for the package.
    host.onProcessMessages = [&] {
        if (nestedDone || !packageRunInProgress())
            return;
        nestedDone = true;
        install("rpt_quor", RunMode::SingleRow, bytesOf(script("echo nested > nested.txt")), host);
        install("Ledger", RunMode::SelectAll, bytesOf("MZ new"), host);
    };

    install("rpt_quor", RunMode::SingleRow,
                   bytesOf(script("sleep 0.3; mkdir rpt_quor; echo package > rpt_quor/" + kReport)),
                   host);

    EXPECT_TRUE(nestedDone);
    EXPECT_EQ(host.messages, (Messages{kInUse, kCompletion}));
    EXPECT_FALSE(fs::exists(in("nested.txt")));
    EXPECT_EQ(readFile(in("Ledger.exe")), "MZ new"); // plain modules are not held back
    EXPECT_EQ(readFile(in("rpt_quor") / kReport), "customer's billing");
    EXPECT_EQ(programDirectory.entries(),
              (std::set<std::string>{"Ledger.exe", "rpt_quor", "rpt_quor.exe"}));
}

} // namespace
} // namespace quorw::install
