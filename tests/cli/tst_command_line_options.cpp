// What the command line makes of its arguments, and the one line it gives
// for each kind of wrong usage.

#include "app/CommandLineOptions.h"

#include <QTest>

#include <optional>
#include <string>
#include <vector>

using namespace quorw::app;

// Registering Command as a metatype is what lets it serve as a QTest data column and be read back
// with QFETCH.
Q_DECLARE_METATYPE(Command)

namespace {

// Converts Qt's argument list into the std::string_view span that parseCommandLine takes; the
// std::string copies in texts own the characters the views point at and live until the call
// returns.
CommandLineRequest parse(const QStringList& arguments)
{
    std::vector<std::string> texts;
    for (const QString& argument : arguments)
        texts.push_back(argument.toStdString());
    // The views are made only after texts is complete, because a push_back that reallocates would
    // leave earlier views dangling.
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    return parseCommandLine(views);
}

} // namespace

class CommandLineOptionsTest : public QObject {
    Q_OBJECT

private slots:
    // Each row lists the arguments and what the parse must yield; flags is a set of letters, and
    // versionTime is the normalised form, with a blank between date and time and exactly six
    // fraction digits.
    void readsWhatWasAskedFor_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Command>("command");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("versionTime"); // "" when none
        QTest::addColumn<QString>("flags");       // j(son) a(ll) d(ry-run) q(uiet)

        // An empty argument list selects the window, not a usage error.
        QTest::newRow("nothing: the window") << QStringList{} << Command::Window << "" << "" << "";
        QTest::newRow("list") << QStringList{"--list"} << Command::List << "" << "" << "";
        // Modifiers are accepted before the command as well as after it.
        QTest::newRow("json before the command") << QStringList{"--json", "--list"} << Command::List << "" << "" << "j";
        QTest::newRow("history") << QStringList{"--history", "Ledger", "--json"} << Command::History << "Ledger" << ""
                                 << "j";
        // A key may be given as --history=KEY as well as a separate word.
        QTest::newRow("history=KEY") << QStringList{"--history=rpt_quor"} << Command::History << "rpt_quor" << ""
                                     << "";
        QTest::newRow("install the latest") << QStringList{"--install", "Ledger"} << Command::Install << "Ledger" << ""
                                            << "";
        QTest::newRow("install with a blank and six digits")
            << QStringList{"--install", "Ledger@2026-03-08 10:15:30.123456"} << Command::Install << "Ledger"
            << "2026-03-08 10:15:30.123456" << "";
        // A 'T' separator becomes a blank, and a missing fraction is padded to six zeros.
        QTest::newRow("install with T, no fraction")
            << QStringList{"--install=Ledger@2026-03-08T10:15:30"} << Command::Install << "Ledger"
            << "2026-03-08 10:15:30.000000" << "";
        // A short fraction is padded on the right: ".5" becomes ".500000", half a second, not five
        // microseconds.
        QTest::newRow("install with a short fraction")
            << QStringList{"--install", "Ledger@2026-03-08T10:15:30.5", "--dry-run"} << Command::Install << "Ledger"
            << "2026-03-08 10:15:30.500000" << "d";
        // 2024 is a leap year, so February 29 passes here; the refusal table checks the same day
        // in 2026.
        QTest::newRow("a leap day") << QStringList{"--install", "Ledger@2024-02-29 00:00:00"} << Command::Install
                                    << "Ledger" << "2024-02-29 00:00:00.000000" << "";
        // All three modifiers go with --update, in any order around it.
        QTest::newRow("update with every modifier")
            << QStringList{"--quiet", "--update", "--all", "--dry-run"} << Command::Update << "" << "" << "adq";
        // --help overrides an unknown option and another command, and the request then carries no
        // key and no flags.
        QTest::newRow("help wins") << QStringList{"--update", "--frob", "--help"} << Command::Help << "" << "" << "";
        QTest::newRow("version wins") << QStringList{"--list", "--version"} << Command::Version << "" << "" << "";
    }

    // Every field of the request is checked on every row, so a flag set by mistake fails as surely
    // as a missing one.
    void readsWhatWasAskedFor()
    {
        QFETCH(QStringList, arguments);
        QFETCH(Command, command);
        QFETCH(QString, key);
        QFETCH(QString, versionTime);
        QFETCH(QString, flags);

        const CommandLineRequest request = parse(arguments);
        QCOMPARE(request.command, command);
        QCOMPARE(QString::fromStdString(request.key), key);
        // An absent version time is compared as "", matching the empty column of rows that give
        // none.
        QCOMPARE(QString::fromStdString(request.versionTime.value_or("")), versionTime);
        // Each flag must be set exactly when its letter appears in the row's flags.
        QCOMPARE(request.json, flags.contains(u'j'));
        QCOMPARE(request.all, flags.contains(u'a'));
        QCOMPARE(request.dryRun, flags.contains(u'd'));
        QCOMPARE(request.quiet, flags.contains(u'q'));
    }

    // says is matched as a substring of the message, so some rows check only its ending, such as
    // "is not a version time".
    void refusesWrongUsageInOneLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("says");

        QTest::newRow("unknown option") << QStringList{"--frob"} << "unknown option '--frob'";
        // Single-dash options, -platform included, are refused as unknown rather than passed
        // through.
        QTest::newRow("single dash") << QStringList{"-platform", "offscreen"} << "unknown option '-platform'";
        QTest::newRow("a bare word") << QStringList{"Ledger"} << "unexpected argument 'Ledger'";
        QTest::newRow("a word after a command") << QStringList{"--list", "Ledger"} << "unexpected argument 'Ledger'";
        QTest::newRow("history without a key") << QStringList{"--history"} << "--history needs a package key";
        // A following option is not taken as the key.
        QTest::newRow("history followed by an option") << QStringList{"--history", "--json"}
                                                       << "--history needs a package key";
        // An empty value after '=' counts as no key.
        QTest::newRow("install without a key") << QStringList{"--install="} << "--install needs a package key";
        QTest::newRow("install of a time only") << QStringList{"--install", "@2026-03-08 10:15:30"}
                                                << "--install needs a package key before '@2026-03-08 10:15:30'";
        QTest::newRow("not a time") << QStringList{"--install", "Ledger@yesterday"} << "'yesterday' is not a version time";
        // 2026 is not a leap year, so this date does not exist.
        QTest::newRow("no such day") << QStringList{"--install", "Ledger@2026-02-29 10:00:00"}
                                     << "'2026-02-29 10:00:00' is not a version time";
        // Hours run 0 to 23, so 24:00:00 is refused.
        QTest::newRow("no such hour") << QStringList{"--install", "Ledger@2026-03-08 24:00:00"}
                                      << "is not a version time";
        // Six fraction digits are the most allowed; the seventh makes the text invalid.
        QTest::newRow("seven fraction digits") << QStringList{"--install", "Ledger@2026-03-08 10:15:30.1234567"}
                                               << "is not a version time";
        // Seconds are required; hours and minutes alone are refused.
        QTest::newRow("a time without seconds") << QStringList{"--install", "Ledger@2026-03-08 10:15"}
                                                << "is not a version time";
        QTest::newRow("two commands") << QStringList{"--list", "--update"} << "one command at a time";
        QTest::newRow("a modifier alone") << QStringList{"--json"} << "no command";
        QTest::newRow("all with list") << QStringList{"--list", "--all"} << "--all goes with --update";
        QTest::newRow("json with update") << QStringList{"--update", "--json"} << "--json goes with --list or --history";
        QTest::newRow("dry run with list") << QStringList{"--list", "--dry-run"}
                                           << "--dry-run goes with --install or --update";
        QTest::newRow("quiet with history") << QStringList{"--history", "Ledger", "--quiet"}
                                            << "--quiet goes with --install or --update";
        // A switch given a value with '=' is refused rather than the value being ignored.
        QTest::newRow("a value for a switch") << QStringList{"--list=yes"} << "--list takes no value";
    }

    // Passes only when parse throws UsageError; a parse that returns reaches QFAIL.
    void refusesWrongUsageInOneLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, says);
        try {
            parse(arguments);
            QFAIL("accepted");
        } catch (const UsageError& error) {
            const QString message = QString::fromUtf8(error.what());
            // On failure the actual message is printed, so the wording can be compared with the
            // row.
            QVERIFY2(message.contains(says), qPrintable(message));
            // A usage error must fit on one line.
            QVERIFY(!message.contains(u'\n'));
        }
    }
};

// The slots run without creating a QApplication object.
QTEST_APPLESS_MAIN(CommandLineOptionsTest)
#include "tst_command_line_options.moc"
