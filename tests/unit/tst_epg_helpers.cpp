/*
 * Tests the parsing and decoding helpers for guide data through data-driven rows: each row gives
 * its fields as strings, and text() turns them into the optional values that parseEpgTime,
 * parseEpgWindow and decodeEpgText take. initTestCase fixes the process time zone before any row
 * builds a local time, so every expected value and every parsed result share one zone. Expected
 * values are built with local(), so a match proves the helpers produce local wall-clock times
 * rather than UTC.
 */
#include "2_data/models/epg_helpers.h"

#include <QtTest>

#include <ctime>

// Guide times are local times: the tests run in a zone with an offset and summer time, so a
// UTC/local mix-up cannot pass unnoticed.
namespace {

// Stands in a string column for a field that is missing altogether, so one QString column can
// carry both missing and present-but-empty values.
const QString absentMark = QStringLiteral("<absent>");

// Only the mark becomes an empty OptText; every other string, the empty one included, is passed on
// as present, which is why the "empty" and "absent" rows can expect different handling.
OptText text(const QString &value)
{
    return value == absentMark ? OptText() : OptText(value);
}

// Builds a wall-clock time in the process zone; seconds default to zero because most rows are on
// the minute.
QDateTime local(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime);
}

} // namespace

class TestEpgHelpers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void parseEpgTime_data();
    void parseEpgTime();
    void parseEpgWindow_data();
    void parseEpgWindow();
    void decodeEpgText_data();
    void decodeEpgText();
};

void TestEpgHelpers::initTestCase()
{
    // This must run before any local() call so the zone is in force for every row; the comparison
    // then fails at once if the zone cannot be loaded, since Berlin in March is UTC+1, that is
    // 3600 seconds.
    qputenv("TZ", "Europe/Berlin");
    ::tzset();
    QCOMPARE(local(2024, 3, 7, 21, 5).offsetFromUtc(), 3600);
}

void TestEpgHelpers::parseEpgTime_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QDateTime>("expected"); // invalid: none

    // 2024-03-07 21:05:00 in Berlin (UTC+1) is 20:05:00 UTC, Unix 1709841900.
    const QDateTime evening = local(2024, 3, 7, 21, 5);
    QTest::newRow("10-digit seconds") << "1709841900" << evening;
    QTest::newRow("13-digit milliseconds, same instant") << "1709841900000" << evening;
    QTest::newRow("milliseconds keep the fraction") << "1709841900250" << evening.addMSecs(250);
    QTest::newRow("digits with blanks around") << "  1709841900 " << evening;
    // Unix 0 is 1970-01-01 00:00 UTC, which shows as 01:00 in Berlin, so a short number is still
    // read as seconds.
    QTest::newRow("short seconds") << "0" << QDateTime::fromSecsSinceEpoch(0, Qt::UTC).toLocalTime();
    // The fourteen digits are read as local YYYYMMDDhhmmss; were the +0000 honoured, the result
    // would be 22:05 local and the row would fail.
    QTest::newRow("14 digits, offset ignored") << "20240307210500 +0000" << evening;
    QTest::newRow("14 digits alone are a date-time") << "20240307210500" << evening;
    QTest::newRow("14 digits that are no date") << "99999999999999" << QDateTime();
    QTest::newRow("date and time with a blank") << "2024-03-07 21:05:00" << evening;
    QTest::newRow("ISO with T") << "2024-03-07T21:05:00" << evening;
    QTest::newRow("ISO with Z") << "2024-03-07T20:05:00Z" << evening;
    // 23:05 at +03:00 and 15:05 at -05:00 are both 20:05 UTC, the same instant as evening.
    QTest::newRow("blank form with offset") << "2024-03-07 23:05:00+03:00" << evening;
    QTest::newRow("offset after a blank") << "2024-03-07 15:05:00 -0500" << evening;
    QTest::newRow("summer time") << "2024-07-01 12:00:00" << local(2024, 7, 1, 12, 0);
    QTest::newRow("no seconds") << "2024-03-07 21:05" << evening;
    QTest::newRow("null") << "null" << QDateTime();
    QTest::newRow("blanks only") << "   " << QDateTime();
    QTest::newRow("empty") << "" << QDateTime();
    QTest::newRow("absent") << absentMark << QDateTime();
    QTest::newRow("garbage") << "tomorrow evening" << QDateTime();
    QTest::newRow("impossible date") << "2024-02-30 10:00:00" << QDateTime();
    QTest::newRow("negative number") << "-5" << QDateTime();
}

void TestEpgHelpers::parseEpgTime()
{
    QFETCH(QString, input);
    QFETCH(QDateTime, expected);
    const std::optional<QDateTime> result = ::parseEpgTime(text(input));
    if (!expected.isValid()) {
        // On failure the message shows the value that was wrongly parsed.
        QVERIFY2(!result, qPrintable(result ? result->toString(Qt::ISODateWithMs) : QString()));
        return;
    }
    QVERIFY(result);
    QCOMPARE(*result, expected);
    // QDateTime equality compares instants only, so this check is what catches a correct instant
    // returned in UTC.
    QCOMPARE(result->timeSpec(), Qt::LocalTime);
}

void TestEpgHelpers::parseEpgWindow_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("startTimestamp");
    QTest::addColumn<QString>("stopTimestamp");
    QTest::addColumn<QDateTime>("expectedStart"); // invalid: no window
    QTest::addColumn<QDateTime>("expectedEnd");

    const QDateTime nine = local(2024, 3, 7, 21, 0);
    const QDateTime ten = local(2024, 3, 7, 22, 0);
    const QString nineTs = QString::number(nine.toSecsSinceEpoch());
    const QString tenTs = QString::number(ten.toSecsSinceEpoch());
    const QString eleven = QStringLiteral("2024-03-07 23:00:00");

    // The texts say 23:00, yet the window must come from the two timestamps.
    QTest::newRow("timestamps win over texts") << eleven << eleven << nineTs << tenTs << nine << ten;
    QTest::newRow("reversed timestamps are swapped") << absentMark << absentMark << tenTs << nineTs << nine << ten;
    QTest::newRow("unparsable start timestamp falls back to the start text")
        << absentMark << "2024-03-07 21:00:00" << "n/a" << tenTs << nine << ten;
    QTest::newRow("absent stop timestamp falls back to the end text")
        << "2024-03-07 22:00:00" << absentMark << nineTs << absentMark << nine << ten;
    // A valid start is not enough: with neither a stop timestamp nor an end text there is no
    // window.
    QTest::newRow("no end at all") << absentMark << "2024-03-07 21:00:00" << nineTs << "null" << QDateTime()
                                   << QDateTime();
    QTest::newRow("no start at all") << eleven << "" << absentMark << tenTs << QDateTime() << QDateTime();
}

void TestEpgHelpers::parseEpgWindow()
{
    QFETCH(QString, end);
    QFETCH(QString, start);
    QFETCH(QString, startTimestamp);
    QFETCH(QString, stopTimestamp);
    QFETCH(QDateTime, expectedStart);
    QFETCH(QDateTime, expectedEnd);
    const auto window = ::parseEpgWindow(text(end), text(start), text(startTimestamp), text(stopTimestamp));
    if (!expectedStart.isValid()) {
        QVERIFY(!window);
        return;
    }
    QVERIFY(window);
    QCOMPARE(window->start, expectedStart);
    QCOMPARE(window->end, expectedEnd);
}

void TestEpgHelpers::decodeEpgText_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    QTest::newRow("Base64 of UTF-8") << QString::fromLatin1(QString::fromUtf8("Café – Nachrichten").toUtf8().toBase64())
                                     << QString::fromUtf8("Café – Nachrichten");
    QTest::newRow("plain title with blanks") << "Evening News" << "Evening News";
    // Four characters form valid Base64, but the decoded bytes are not UTF-8, so the word must be
    // kept as it is.
    QTest::newRow("plain word that is valid Base64 of invalid UTF-8") << "News" << "News";
    // Five characters can never be Base64, whose length is a multiple of four.
    QTest::newRow("plain word of a length Base64 cannot have") << "Movie" << "Movie";
    // When decoded bytes fail as UTF-8, the input comes back unchanged, still in its Base64 form.
    QTest::newRow("Base64 of invalid UTF-8") << QString::fromLatin1(QByteArray("\xff\xfe\x41").toBase64())
                                             << QString::fromLatin1(QByteArray("\xff\xfe\x41").toBase64());
    QTest::newRow("non-ASCII plain text") << QString::fromUtf8("Überblick") << QString::fromUtf8("Überblick");
    QTest::newRow("empty") << "" << "";
    // A missing field decodes to an empty title rather than to no value.
    QTest::newRow("absent") << absentMark << "";
}

void TestEpgHelpers::decodeEpgText()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(::decodeEpgText(text(input)), expected);
}

QTEST_GUILESS_MAIN(TestEpgHelpers)
#include "tst_epg_helpers.moc"
