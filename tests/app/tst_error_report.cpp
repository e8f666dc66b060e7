// The generic error report: the box text's full stop, and a failing handler
// that leaves no hourglass behind and the window usable.

#include "app/ErrorReport.h"
#include "tests/app/CatalogueWindow.h"

#include <QCheckBox>
#include <QLabel>
#include <QTest>

#include <stdexcept>

using namespace quorw;
using quorw::app::ScreenCursor;

// Checks the two sides of the generic error report: how a message is finished before it is shown,
// and what a handler run through the form's guard leaves behind when it throws.
class ErrorReportTest : public QObject {
    Q_OBJECT

private slots:
    // The rows pin the rule by the last character: one at or below '.' in code order (blank, line
    // break, '!', ')', '.') leaves the text as it is, while a letter, digit, '?' or non-ASCII
    // letter above it gets a full stop, and empty text stays empty.
    void fullStop_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain text") << "abc" << "abc.";
        QTest::newRow("ends with a full stop") << "abc." << "abc.";
        QTest::newRow("exclamation mark") << "abc!" << "abc!";
        QTest::newRow("closing parenthesis") << "abc)" << "abc)";
        QTest::newRow("question mark is above '.'") << "abc?" << "abc?.";
        QTest::newRow("digit") << "port 5432" << "port 5432.";
        QTest::newRow("blank") << "abc " << "abc ";
        QTest::newRow("line break") << "failed\n" << "failed\n";
        QTest::newRow("letter beyond ASCII") << QString::fromUtf8("eroare ș") << QString::fromUtf8("eroare ș.");
        QTest::newRow("empty") << "" << "";
    }
    void fullStop()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(app::errorReportText(message), shown);
    }

    void failingHandlerRestoresCursorAndReportsOnce_data()
    {
        QTest::addColumn<bool>("standardError");
        QTest::addColumn<QString>("shown");
        // A std::exception is reported by its what() text, finished like any other message.
        QTest::newRow("std::exception") << true << "conexiune pierduta.";
        QTest::newRow("anything else") << false << app::ErrorReport::unknownErrorText() + ".";
    }
    void failingHandlerRestoresCursorAndReportsOnce()
    {
        QFETCH(bool, standardError);
        QFETCH(QString, shown);
        test::SeamRecorder seams;
        // The settings source throws if it is ever consulted; the test expects exactly one error,
        // so a report of it would fail the comparison below.
        TForm1 form(app::UiSeams{seams, seams, seams},
                    []() -> catalogue::CatalogueSettings { throw std::logic_error("not shown"); });

        bool ran = form.guarded([&] {
            // The handler sets the hourglass before throwing, so the guard must be the one that
            // puts the default cursor back.
            seams.setCursor(ScreenCursor::HourGlass);
            if (standardError)
                throw std::runtime_error("conexiune pierduta");
            // A non-std::exception value takes the catch-all path, reported with the unknown-error
            // text.
            throw 42;
        });
        QVERIFY(!ran);
        QCOMPARE(seams.errors, QStringList{shown});
        QVERIFY(seams.messages.isEmpty());
        QCOMPARE(seams.shownCursor, ScreenCursor::Default);

        // The window's next handler runs as if nothing had happened.
        QVERIFY(form.Image2->isHidden());
        // Clicking the check box shows Image2, proving the window still dispatches handlers, and
        // the error list stays at one entry.
        form.CheckBox1->click();
        QVERIFY(!form.Image2->isHidden());
        QCOMPARE(seams.errors.size(), 1);
    }
};

QTEST_MAIN(ErrorReportTest)
#include "tst_error_report.moc"
