/*
 * Checks Timestamp against the text the server sends. fromServerText must keep that text verbatim,
 * read it into a local-time QDateTime when it can, and leave the value invalid when it cannot.
 * Equality goes by the kept text rather than by the instant. displayText formats through the
 * locale named in the class comment and drops the time at midnight.
 */
#include "catalogue/Timestamp.h"

#include <QTest>
#include <QTimeZone>

using namespace quorw::catalogue;

// Runs with LC_ALL=ro_RO.UTF-8: short date dd.MM.yyyy, long time HH:mm:ss t.
class TimestampTest : public QObject {
    Q_OBJECT

private slots:
    void readsServerText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("value"); // invalid: not a readable time

        // Rows with a zone expect UTC values; QDateTime equality compares instants, so a UTC
        // expectation matches the local-time result for the same moment.
        const auto local = [](int y, int mo, int d, int h, int mi, int s, int ms) {
            return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
        };
        const auto utc = [](int y, int mo, int d, int h, int mi, int s, int ms) {
            return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::utc());
        };
        QTest::newRow("whole seconds") << "2017-03-08 10:15:30" << local(2017, 3, 8, 10, 15, 30, 0);
        // QTime holds milliseconds, so the six-digit fraction .123456 is expected as 123 ms.
        QTest::newRow("microseconds") << "2017-03-08 10:15:30.123456" << local(2017, 3, 8, 10, 15, 30, 123);
        // A single digit is tenths: .7 becomes 700 ms.
        QTest::newRow("one digit fraction") << "2016-06-20 16:45:02.7" << local(2016, 6, 20, 16, 45, 2, 700);
        QTest::newRow("date only") << "2017-01-01" << local(2017, 1, 1, 0, 0, 0, 0);
        // +02 is two hours ahead of UTC, so 12:15:30.5 is 10:15:30.5 UTC.
        QTest::newRow("zone hours") << "2017-03-08 12:15:30.5+02" << utc(2017, 3, 8, 10, 15, 30, 500);
        // An offset of -05:30 adds five and a half hours: 15:45:30 becomes 21:15:30 UTC.
        QTest::newRow("zone minutes") << "2017-03-08 15:45:30-05:30" << utc(2017, 3, 8, 21, 15, 30, 0);
        // Midnight minus 1:44:24 is 22:15:36 on the previous day, here also the previous year.
        QTest::newRow("zone seconds") << "1890-01-01 00:00:00+01:44:24" << utc(1889, 12, 31, 22, 15, 36, 0);
        QTest::newRow("infinity") << "infinity" << QDateTime();
        QTest::newRow("before Christ") << "0044-03-15 12:00:00 BC" << QDateTime();
    }

    void readsServerText()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, value);
        const Timestamp t = Timestamp::fromServerText(text.toStdString());
        // The text is kept even when it cannot be read, as in the infinity and BC rows.
        QCOMPARE(t.serverText, text.toStdString()); // travels back unchanged
        QCOMPARE(t.value.isValid(), value.isValid());
        if (value.isValid()) {
            QCOMPARE(t.value, value);
            // Whatever zone the text carries, the value comes back in local time.
            QCOMPARE(t.value.timeSpec(), Qt::LocalTime);
        }
    }

    void equalityIsTheServerText()
    {
        // Same instant, written differently: only the server's own text finds the row again.
        QVERIFY(Timestamp::fromServerText("2017-03-08 10:15:30.5") == Timestamp::fromServerText("2017-03-08 10:15:30.5"));
        // Both read to 123 ms, yet as texts they differ, so they must not compare equal.
        QVERIFY(!(Timestamp::fromServerText("2017-03-08 10:15:30.123456")
                  == Timestamp::fromServerText("2017-03-08 10:15:30.123")));
        QVERIFY(Timestamp().isNull());
    }

    void displayText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");

        QTest::newRow("midnight shows the date alone") << "2017-01-01 00:00:00" << "01.01.2017";
        QTest::newRow("time without zone") << "2017-03-08 10:15:30.123456" << "08.03.2017 10:15:30";
        // Only whole seconds decide: half a second past midnight still shows the date alone, and
        // shown times carry no fraction.
        QTest::newRow("a fraction past midnight shows the date alone") << "2017-01-01 00:00:00.5" << "01.01.2017";
        QTest::newRow("one second past midnight") << "2017-01-01 00:00:01" << "01.01.2017 00:00:01";
        QTest::newRow("unreadable shown as sent") << "infinity" << "infinity";
    }

    void displayText()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(Timestamp::fromServerText(text.toStdString()).displayText(), shown);
    }
};

QTEST_GUILESS_MAIN(TimestampTest)
#include "tst_timestamp.moc"
