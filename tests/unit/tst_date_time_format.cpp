/*
 * Tests DateTimeFormatService end to end: time and date patterns, time ranges with day-overflow
 * suffixes, the fixed table of 35 zones, manual and automatic zone choice, and country lookup
 * through the demo panel. Settings are written either through Settings' setters or as raw JSON
 * straight into the "settings" container. The service is then expected to reread them and the
 * device zone at every call, falling back to defaults for any stored value it does not recognise.
 * DeviceZone swaps the process TZ for one scope, so each test fixes the device offset it relies
 * on. The English (United States) default locale and the single demo panel are set up once in
 * initTestCase.
 */
#include "common/demo_panel_process.h"
#include "common/test_env.h"
#include "2_data/store/key_value_store.h"
#include "2_data/store/settings.h"
#include "4_services/date_time_format_service.h"

#include <QElapsedTimer>
#include <QJsonValue>
#include <QLocale>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTimeZone>
#include <QtTest>

#include <ctime>

using Service = DateTimeFormatService;
using S = Settings;

namespace {

// The device zone for one scope: TZ is set for the process and put back however the test ends.
class DeviceZone
{
public:
    // Records whether TZ was set and its old value before overwriting it, so the destructor can
    // tell an unset TZ from an empty one.
    explicit DeviceZone(const char *tz)
        : m_had(qEnvironmentVariableIsSet("TZ"))
        , m_old(qgetenv("TZ"))
    {
        qputenv("TZ", tz);
        // The C library caches the zone, so tzset must follow every change for local-time
        // conversions to see it.
        tzset();
    }
    ~DeviceZone()
    {
        // Restores the earlier state exactly, unsetting TZ if it was absent, and calls tzset again
        // so later code does not keep the test zone.
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool m_had;
    QByteArray m_old;
};

// Instants built in UTC mean the same moment whatever TZ is at the time.
QDateTime utc(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC);
}

// Writes straight into the "settings" container, bypassing Settings' typed setters, so tests can
// plant values those setters would never write, such as numbers, booleans or wrong-case texts.
// waitFor makes sure the write has finished before the service reads it.
void storeRaw(const QString &key, const QJsonValue &value)
{
    QCoro::waitFor(KeyValueStore::container(QStringLiteral("settings"))->write(key, value));
}

// Switches to manual mode and stores the zone id through Settings' setters.
void manual(const QString &id)
{
    Settings::instance()->setTimezoneMode(S::TimezoneMode::Manual);
    Settings::instance()->setTimezoneId(id);
}

} // namespace

class TestDateTimeFormat : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void offsetLabel_data();
    void offsetLabel();
    void tableAndCountries();
    void times_data();
    void times();
    void dates_data();
    void dates();
    void ranges_data();
    void ranges();
    void manualZones_data();
    void manualZones();
    void summerTime_data();
    void summerTime();
    void rangesOverSummerTimeChanges();
    void autoFollowsDevice_data();
    void autoFollowsDevice();
    void unrecognisedStoredValuesReadAsDefaults();
    void changesShowAtTheNextCall();
    void qmlSingleton();
    void countryDetection_data();
    void countryDetection();
    void countryDetectionTimesOut();

private:
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<DemoPanelProcess> m_panel;
};

void TestDateTimeFormat::initTestCase()
{
    // The application's declared locale: month names and the AM/PM marker.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Started without arguments and kept for the whole case; only the country detection tests send
    // it requests.
    m_panel = std::make_unique<DemoPanelProcess>();
    QVERIFY(m_panel->isRunning());
}

void TestDateTimeFormat::init()
{
    m_env = std::make_unique<TestEnvironment>();
    openAllContainers();
}

void TestDateTimeFormat::cleanup()
{
    m_env.reset();
}

void TestDateTimeFormat::offsetLabel_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("label");
    // The label is a sign, two-digit hours and two-digit minutes of the offset: 330 is 5 h 30 min,
    // giving "+05:30". At -30 the minus is kept even though the hours are zero.
    QTest::newRow("zero") << 0 << "UTC+00:00";
    QTest::newRow("half hour east") << 330 << "UTC+05:30";
    QTest::newRow("tehran") << 210 << "UTC+03:30";
    QTest::newRow("west") << -300 << "UTC-05:00";
    QTest::newRow("sao paulo") << -180 << "UTC-03:00";
    QTest::newRow("under an hour west") << -30 << "UTC-00:30";
    QTest::newRow("quarter hours") << 345 << "UTC+05:45";
    QTest::newRow("two digit hours") << 720 << "UTC+12:00";
}

void TestDateTimeFormat::offsetLabel()
{
    QFETCH(int, offset);
    QFETCH(QString, label);
    // Only the offset field feeds offsetLabel, so the other fields are placeholders.
    QCOMPARE((TimezoneInfo{QStringLiteral("x"), {}, {}, offset, {}}.offsetLabel()), label);
}

void TestDateTimeFormat::tableAndCountries()
{
    // Offsets are those in force at the instant asked for: Auckland's summer is in January.
    const QList<TimezoneInfo> table = Service::timezones(utc(2025, 7, 15, 12, 0));
    // The table is fixed at 35 rows, starting with UTC and ending with Auckland.
    QCOMPARE(table.size(), 35);
    QCOMPARE(table.first().id, QStringLiteral("utc"));
    QCOMPARE(table.last(), (TimezoneInfo{QStringLiteral("pacific_auckland"), QStringLiteral("Auckland"),
                                         QStringLiteral("New Zealand"), 720, QStringLiteral("Pacific/Auckland")}));
    // In January, Auckland's offset in force is 780 minutes (UTC+13), while the July table gives
    // 720.
    QCOMPARE(Service::timezones(utc(2025, 1, 15, 12, 0)).last().offsetMinutes, 780);
    QCOMPARE(table.at(18).name, QStringLiteral("São Paulo"));
    QSet<QString> ids;
    for (const TimezoneInfo &entry : table) {
        ids.insert(entry.id);
        // Every row names a zone the platform knows (tzdata installed), whose id matches the row's.
        QVERIFY2(QTimeZone(entry.ianaId.toLatin1()).isValid(), qPrintable(entry.ianaId));
        // Each row id is the IANA id in lower case with slashes turned into underscores:
        // "Pacific/Auckland" becomes "pacific_auckland".
        QCOMPARE(QString(entry.ianaId).toLower().replace(u'/', u'_'), entry.id);
    }
    QCOMPARE(ids.size(), table.size());

    // Country codes are accepted in any letter case. A country with no row, or an empty code,
    // gives a TimezoneInfo with an empty id instead of an error.
    QCOMPARE(Service::timezoneForCountry(QStringLiteral("ca")).id, QStringLiteral("america_new_york"));
    QCOMPARE(Service::timezoneForCountry(QStringLiteral("IN")).id, QStringLiteral("asia_kolkata"));
    QCOMPARE(Service::timezoneForCountry(QStringLiteral("NZ")).id, QStringLiteral("pacific_auckland"));
    QVERIFY(Service::timezoneForCountry(QStringLiteral("CH")).id.isEmpty());
    QVERIFY(Service::timezoneForCountry(QString()).id.isEmpty());
}

void TestDateTimeFormat::times_data()
{
    QTest::addColumn<S::TimeFormat>("format");
    QTest::addColumn<QDateTime>("instant");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    const QString h24 = QStringLiteral("HH:mm");
    // "hh" pads the 12-hour clock and "a" adds the marker, so 00:05 reads "12:05 AM" and 12:00
    // reads "12:00 PM".
    const QString h12 = QStringLiteral("hh:mm a");
    QTest::newRow("h24 evening") << S::TimeFormat::H24 << utc(2025, 3, 5, 21, 30) << h24 << "21:30";
    QTest::newRow("h12 evening") << S::TimeFormat::H12 << utc(2025, 3, 5, 21, 30) << h12 << "09:30 PM";
    QTest::newRow("h24 midnight") << S::TimeFormat::H24 << utc(2025, 3, 5, 0, 0) << h24 << "00:00";
    QTest::newRow("h12 midnight") << S::TimeFormat::H12 << utc(2025, 3, 5, 0, 5) << h12 << "12:05 AM";
    QTest::newRow("h24 noon") << S::TimeFormat::H24 << utc(2025, 3, 5, 12, 0) << h24 << "12:00";
    QTest::newRow("h12 noon") << S::TimeFormat::H12 << utc(2025, 3, 5, 12, 0) << h12 << "12:00 PM";
    QTest::newRow("h12 morning") << S::TimeFormat::H12 << utc(2025, 3, 5, 7, 9) << h12 << "07:09 AM";
    // Seconds never round the minute up.
    QTest::newRow("h24 seconds") << S::TimeFormat::H24 << utc(2025, 3, 5, 7, 9).addSecs(59) << h24 << "07:09";
}

void TestDateTimeFormat::times()
{
    QFETCH(S::TimeFormat, format);
    QFETCH(QDateTime, instant);
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    // "UTC0" is a POSIX zone with zero offset and no summer rule.
    DeviceZone zone("UTC0");
    Settings::instance()->setTimeFormat(format);
    QCOMPARE(Service::getTimeFormat(), format);
    QCOMPARE(Service::getTimePattern(), pattern);
    QCOMPARE(Service::formatTime(instant), text);
    // The same instant given in another zone's terms shows the same text.
    QCOMPARE(Service::formatTime(instant.toOffsetFromUtc(-7 * 3600)), text);
}

void TestDateTimeFormat::dates_data()
{
    QTest::addColumn<S::DateFormat>("format");
    QTest::addColumn<QString>("zoneId"); // manual zone; empty: a device at UTC
    QTest::addColumn<QDateTime>("instant");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    const QDateTime march5 = utc(2025, 3, 5, 10, 0);
    QTest::newRow("mmmDY") << S::DateFormat::MmmDY << "" << march5 << "MMM d, yyyy" << "Mar 5, 2025";
    QTest::newRow("ddmmyyyy") << S::DateFormat::Ddmmyyyy << "" << march5 << "dd/MM/yyyy" << "05/03/2025";
    QTest::newRow("yyyymmdd") << S::DateFormat::Yyyymmdd << "" << march5 << "yyyy-MM-dd" << "2025-03-05";
    QTest::newRow("two digit day") << S::DateFormat::MmmDY << "" << utc(2025, 12, 31, 10, 0) << "MMM d, yyyy"
                                   << "Dec 31, 2025";
    // The date is the active zone's, not UTC's.
    QTest::newRow("east crosses midnight") << S::DateFormat::Yyyymmdd << "asia_tokyo" << utc(2025, 12, 31, 20, 0)
                                           << "yyyy-MM-dd" << "2026-01-01";
    QTest::newRow("west crosses midnight") << S::DateFormat::Ddmmyyyy << "america_los_angeles"
                                           << utc(2025, 3, 1, 3, 0) << "dd/MM/yyyy" << "28/02/2025";
}

void TestDateTimeFormat::dates()
{
    QFETCH(S::DateFormat, format);
    QFETCH(QString, zoneId);
    QFETCH(QDateTime, instant);
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    // The device stays at UTC, so the date moves only when a manual zone is chosen.
    DeviceZone zone("UTC0");
    if (!zoneId.isEmpty())
        manual(zoneId);
    Settings::instance()->setDateFormat(format);
    QCOMPARE(Service::getDateFormat(), format);
    QCOMPARE(Service::getDatePattern(), pattern);
    QCOMPARE(Service::formatDate(instant), text);
}

void TestDateTimeFormat::ranges_data()
{
    QTest::addColumn<QString>("zoneId");
    QTest::addColumn<S::TimeFormat>("format");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QString>("text");
    const auto h24 = S::TimeFormat::H24;
    QTest::newRow("same day") << "utc" << h24 << utc(2025, 3, 5, 22, 0) << utc(2025, 3, 5, 23, 30)
                              << "22:00 - 23:30";
    // The "(+n)" suffix is the number of display dates between start and end: 23:00 to 01:30 the
    // next day gives +1, and a same-day range gets no suffix.
    QTest::newRow("next day") << "utc" << h24 << utc(2025, 3, 5, 23, 0) << utc(2025, 3, 6, 1, 30)
                              << "23:00 - 01:30 (+1)";
    QTest::newRow("three days") << "utc" << h24 << utc(2025, 3, 5, 23, 0) << utc(2025, 3, 8, 0, 15)
                                << "23:00 - 00:15 (+3)";
    // Days are counted on calendar dates across the end of a 28-day February, giving +2.
    QTest::newRow("over a month end") << "utc" << h24 << utc(2025, 2, 28, 22, 0) << utc(2025, 3, 2, 1, 0)
                                      << "22:00 - 01:00 (+2)";
    QTest::newRow("h12") << "utc" << S::TimeFormat::H12 << utc(2025, 3, 5, 23, 0) << utc(2025, 3, 6, 1, 30)
                         << "11:00 PM - 01:30 AM (+1)";
    // Days are counted on display dates: one UTC day, two Kolkata days, and the reverse.
    QTest::newRow("display day differs") << "asia_kolkata" << h24 << utc(2025, 3, 5, 18, 0)
                                         << utc(2025, 3, 5, 19, 0) << "23:30 - 00:30 (+1)";
    QTest::newRow("utc days differ") << "asia_kolkata" << h24 << utc(2025, 3, 5, 23, 0) << utc(2025, 3, 6, 1, 0)
                                     << "04:30 - 06:30";
    QTest::newRow("west") << "america_new_york" << h24 << utc(2025, 3, 6, 3, 0) << utc(2025, 3, 6, 6, 0)
                          << "22:00 - 01:00 (+1)";
}

void TestDateTimeFormat::ranges()
{
    QFETCH(QString, zoneId);
    QFETCH(S::TimeFormat, format);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(QString, text);
    // The device sits at UTC+1, so a result taken from the device zone instead of the manual one
    // would come out an hour off.
    DeviceZone zone("CET-1");
    manual(zoneId);
    Settings::instance()->setTimeFormat(format);
    QCOMPARE(Service::formatTimeRange(start, end), text);
}

void TestDateTimeFormat::manualZones_data()
{
    QTest::addColumn<QString>("mode");   // stored "timezone_mode"
    QTest::addColumn<QJsonValue>("id");  // stored "timezone_id"; Undefined: none
    QTest::addColumn<QString>("activeId");
    QTest::addColumn<QString>("h24");
    QTest::addColumn<QString>("h12");
    const QJsonValue absent(QJsonValue::Undefined);
    // The device is at UTC+9 throughout, so a fall-back shows as Tokyo.
    QTest::newRow("kolkata") << "manual" << QJsonValue("asia_kolkata") << "asia_kolkata" << "23:30" << "11:30 PM";
    QTest::newRow("tehran") << "manual" << QJsonValue("asia_tehran") << "asia_tehran" << "21:30" << "09:30 PM";
    QTest::newRow("new york") << "manual" << QJsonValue("america_new_york") << "america_new_york" << "13:00"
                              << "01:00 PM";
    QTest::newRow("sao paulo") << "manual" << QJsonValue("america_sao_paulo") << "america_sao_paulo" << "15:00"
                               << "03:00 PM";
    // March is Auckland's summer: UTC+13, not its standard UTC+12.
    QTest::newRow("auckland next day") << "manual" << QJsonValue("pacific_auckland") << "pacific_auckland"
                                       << "07:00" << "07:00 AM";
    // London has the same wall time as UTC at this instant but keeps its own id.
    QTest::newRow("london is not utc") << "manual" << QJsonValue("europe_london") << "europe_london" << "18:00"
                                       << "06:00 PM";
    // Any id not in the table falls back to the device zone: 18:00 UTC plus 9 hours reads 03:00.
    QTest::newRow("unknown id") << "manual" << QJsonValue("mars_olympus") << "asia_tokyo" << "03:00"
                                << "03:00 AM";
    // Ids are matched with exact letter case.
    QTest::newRow("wrong case id") << "manual" << QJsonValue("Asia_Kolkata") << "asia_tokyo" << "03:00"
                                   << "03:00 AM";
    // A synthetic device id, the kind made for an offset with no table row, is not accepted as a
    // manual choice.
    QTest::newRow("device record id") << "manual" << QJsonValue("device_NPT_345") << "asia_tokyo"
                                      << "03:00" << "03:00 AM";
    QTest::newRow("id absent") << "manual" << absent << "asia_tokyo" << "03:00" << "03:00 AM";
    QTest::newRow("id a number") << "manual" << QJsonValue(330) << "asia_tokyo" << "03:00" << "03:00 AM";
    QTest::newRow("auto ignores the id") << "auto" << QJsonValue("asia_kolkata") << "asia_tokyo" << "03:00"
                                         << "03:00 AM";
}

void TestDateTimeFormat::manualZones()
{
    QFETCH(QString, mode);
    QFETCH(QJsonValue, id);
    QFETCH(QString, activeId);
    QFETCH(QString, h24);
    QFETCH(QString, h12);
    DeviceZone zone("JST-9");
    // The mode is stored as the lower-case text "manual" or "auto", the forms the service
    // recognises.
    storeRaw(QStringLiteral("timezone_mode"), mode);
    if (!id.isUndefined())
        storeRaw(QStringLiteral("timezone_id"), id);
    QCOMPARE(Service::getActiveTimezone().id, activeId);

    const QDateTime instant = utc(2025, 3, 5, 18, 0);
    const QDateTime shown = Service::toDisplayTime(instant);
    // toDisplayTime returns a UTC-spec value whose fields already hold the display zone's wall
    // time, so toString shows local time with no further conversion.
    QCOMPARE(shown.timeSpec(), Qt::UTC);
    QCOMPARE(shown.toString(QStringLiteral("HH:mm")), h24);
    QCOMPARE(Service::formatTime(instant), h24);
    // The same instant in 12-hour form, to show the zone choice applies under both formats.
    Settings::instance()->setTimeFormat(S::TimeFormat::H12);
    QCOMPARE(Service::formatTime(instant), h12);
}

void TestDateTimeFormat::summerTime_data()
{
    QTest::addColumn<QString>("zoneId");
    QTest::addColumn<QDateTime>("instant");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("date");
    const QDateTime january = utc(2025, 1, 15, 12, 0);
    const QDateTime july = utc(2025, 7, 15, 12, 0);
    QTest::newRow("paris winter") << "europe_paris" << january << "UTC+01:00" << "13:00" << "Jan 15, 2025";
    QTest::newRow("paris summer") << "europe_paris" << july << "UTC+02:00" << "14:00" << "Jul 15, 2025";
    QTest::newRow("london summer") << "europe_london" << july << "UTC+01:00" << "13:00" << "Jul 15, 2025";
    QTest::newRow("new york winter") << "america_new_york" << january << "UTC-05:00" << "07:00" << "Jan 15, 2025";
    QTest::newRow("new york summer") << "america_new_york" << july << "UTC-04:00" << "08:00" << "Jul 15, 2025";
    // The southern summer is in January, and its evening is already the next day.
    QTest::newRow("sydney summer") << "australia_sydney" << january << "UTC+11:00" << "23:00" << "Jan 15, 2025";
    QTest::newRow("sydney winter") << "australia_sydney" << july << "UTC+10:00" << "22:00" << "Jul 15, 2025";
    // 13:30 UTC plus 11 hours is 00:30, so the date moves to the next day as well.
    QTest::newRow("sydney summer night") << "australia_sydney" << utc(2025, 1, 15, 13, 30) << "UTC+11:00"
                                         << "00:30" << "Jan 16, 2025";
    // Zones without summer time keep one offset.
    QTest::newRow("tokyo summer") << "asia_tokyo" << july << "UTC+09:00" << "21:00" << "Jul 15, 2025";
    QTest::newRow("utc summer") << "utc" << july << "UTC+00:00" << "12:00" << "Jul 15, 2025";
}

void TestDateTimeFormat::summerTime()
{
    QFETCH(QString, zoneId);
    QFETCH(QDateTime, instant);
    QFETCH(QString, label);
    QFETCH(QString, time);
    QFETCH(QString, date);
    DeviceZone device("JST-9"); // a device zone without summer time, unlike the chosen ones
    manual(zoneId);
    // activeTimezoneAt gives the offset in force at the instant asked for, not the zone's standard
    // offset.
    const TimezoneInfo then = Service::activeTimezoneAt(instant);
    QCOMPARE(then.id, zoneId);
    QCOMPARE(then.offsetLabel(), label);
    QCOMPARE(Service::formatTime(instant), time);
    QCOMPARE(Service::formatDate(instant), date);
    QCOMPARE(Service::toDisplayTime(instant).toString(QStringLiteral("HH:mm")), time);
    // Now, the label is the offset in force now.
    const TimezoneInfo now = Service::getActiveTimezone();
    // getActiveTimezone uses the offset in force at the current instant, compared here in seconds
    // against QTimeZone, so the check passes in any season.
    QCOMPARE(now.offsetMinutes * 60, QTimeZone(now.ianaId.toLatin1()).offsetFromUtc(QDateTime::currentDateTimeUtc()));
}

void TestDateTimeFormat::rangesOverSummerTimeChanges()
{
    DeviceZone device("JST-9");
    // Paris springs forward at 01:00 UTC on 30 March 2025 and falls back at 01:00 UTC on 26 October.
    manual(QStringLiteral("europe_paris"));
    // Each end uses its own instant's offset: 00:30 UTC is 01:30 at UTC+1 and 01:30 UTC is 03:30
    // at UTC+2, so one hour appears as two.
    QCOMPARE(Service::formatTimeRange(utc(2025, 3, 30, 0, 30), utc(2025, 3, 30, 1, 30)), QStringLiteral("01:30 - 03:30"));
    // On the way back, 00:30 UTC is 02:30 at UTC+2 and 01:30 UTC is 02:30 at UTC+1, so an hour
    // apart gives the same text twice.
    QCOMPARE(Service::formatTimeRange(utc(2025, 10, 26, 0, 30), utc(2025, 10, 26, 1, 30)),
             QStringLiteral("02:30 - 02:30"));
    // A device with rules of its own: auto mode follows them per instant, too.
    DeviceZone paris("Europe/Paris");
    Settings::instance()->setTimezoneMode(S::TimezoneMode::Auto);
    // In auto mode, 22:00 UTC shows as 23:00 at UTC+1 and 01:30 UTC the next day as 03:30 at
    // UTC+2, on the next display date, so the suffix is +1.
    QCOMPARE(Service::formatTimeRange(utc(2025, 3, 29, 22, 0), utc(2025, 3, 30, 1, 30)),
             QStringLiteral("23:00 - 03:30 (+1)"));
}

void TestDateTimeFormat::autoFollowsDevice_data()
{
    QTest::addColumn<QByteArray>("tz");
    QTest::addColumn<QDateTime>("at");
    QTest::addColumn<TimezoneInfo>("expected");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("at18utc");
    const QDateTime january = utc(2025, 1, 15, 18, 0);
    const QDateTime july = utc(2025, 7, 15, 18, 0);
    // Picks the row with the given id from the table computed at the same instant, so expected
    // offsets match the season. An id with no row gives a default TimezoneInfo whose empty id is
    // caught by the QVERIFY in autoFollowsDevice.
    const auto entry = [](const char *id, const QDateTime &at) {
        for (const TimezoneInfo &info : Service::timezones(at))
            if (info.id == QLatin1String(id))
                return info;
        return TimezoneInfo{};
    };
    // On equal offsets the earlier table row wins; the table's offsets are those at the same instant.
    QTest::newRow("utc+1 is casablanca") << QByteArray("CET-1") << january << entry("africa_casablanca", january)
                                         << "UTC+01:00" << "19:00";
    QTest::newRow("utc+0 is utc") << QByteArray("GMT0") << january << entry("utc", january) << "UTC+00:00"
                                  << "18:00";
    QTest::newRow("utc+2 is cairo") << QByteArray("EET-2") << january << entry("africa_cairo", january)
                                    << "UTC+02:00" << "20:00";
    QTest::newRow("utc+3 is istanbul") << QByteArray("MSK-3") << january << entry("europe_istanbul", january)
                                       << "UTC+03:00" << "21:00";
    QTest::newRow("utc-6 is chicago") << QByteArray("CST+6") << january << entry("america_chicago", january)
                                      << "UTC-06:00" << "12:00";
    QTest::newRow("utc+5:30 is kolkata") << QByteArray("IST-5:30") << january << entry("asia_kolkata", january)
                                         << "UTC+05:30" << "23:30";
    // In the northern summer Cairo and Chicago are an hour ahead and Denver is an hour nearer:
    // another row of the offset wins.
    QTest::newRow("utc+2 in july") << QByteArray("EET-2") << july << entry("africa_johannesburg", july)
                                   << "UTC+02:00" << "20:00";
    QTest::newRow("utc-6 in july") << QByteArray("CST+6") << july << entry("america_denver", july)
                                   << "UTC-06:00" << "12:00";
    QTest::newRow("utc-5 in july is chicago") << QByteArray("EST+5") << july << entry("america_chicago", july)
                                              << "UTC-05:00" << "13:00";
    // A device with summer time of its own.
    QTest::newRow("paris device winter") << QByteArray("Europe/Paris") << january
                                         << entry("africa_casablanca", january) << "UTC+01:00" << "19:00";
    QTest::newRow("paris device summer") << QByteArray("Europe/Paris") << july
                                         << entry("africa_johannesburg", july) << "UTC+02:00" << "20:00";
    QTest::newRow("no entry east") << QByteArray("NPT-5:45") << january
                                   << TimezoneInfo{QStringLiteral("device_NPT_345"), QStringLiteral("Auto (NPT)"),
                                                   QStringLiteral("Device"), 345, {}}
                                   << "UTC+05:45" << "23:45";
    QTest::newRow("no entry west") << QByteArray("NST+3:30") << july
                                   << TimezoneInfo{QStringLiteral("device_NST_-210"), QStringLiteral("Auto (NST)"),
                                                   QStringLiteral("Device"), -210, {}}
                                   << "UTC-03:30" << "14:30";
}

void TestDateTimeFormat::autoFollowsDevice()
{
    QFETCH(QByteArray, tz);
    QFETCH(QDateTime, at);
    QFETCH(TimezoneInfo, expected);
    QFETCH(QString, label);
    QFETCH(QString, at18utc);
    QVERIFY(!expected.id.isEmpty());
    // Another zone first: the device is sampled at each call, never remembered.
    {
        // Scoped so the Tokyo zone is restored before the zone under test is set.
        DeviceZone before("JST-9");
        QCOMPARE(Service::getActiveTimezone().id, QStringLiteral("asia_tokyo"));
    }
    DeviceZone zone(tz.constData());
    // The fresh environment has no stored mode, so auto is the default.
    QCOMPARE(Service::getTimezoneMode(), S::TimezoneMode::Auto);
    QCOMPARE(Service::deviceTimezoneAt(at), expected);
    const TimezoneInfo active = Service::activeTimezoneAt(at);
    QCOMPARE(active, expected);
    QCOMPARE(active.offsetLabel(), label);
    QCOMPARE(Service::formatTime(at), at18utc);
    // Now: the same rule at the current instant.
    QCOMPARE(Service::getActiveTimezone(), Service::deviceTimezoneAt(QDateTime::currentDateTimeUtc()));
}

void TestDateTimeFormat::unrecognisedStoredValuesReadAsDefaults()
{
    DeviceZone zone("IST-5:30");
    // Empty store.
    QCOMPARE(Service::getTimePattern(), QStringLiteral("HH:mm"));
    QCOMPARE(Service::getDatePattern(), QStringLiteral("MMM d, yyyy"));
    QCOMPARE(Service::getTimezoneMode(), S::TimezoneMode::Auto);
    QCOMPARE(Service::getActiveTimezone(), Service::detectDeviceTimezone());

    // Neither the number 12 nor the text "H12" is a recognised stored time format, so both read as
    // the 24-hour default.
    storeRaw(QStringLiteral("time_format"), 12);
    QCOMPARE(Service::getTimeFormat(), S::TimeFormat::H24);
    storeRaw(QStringLiteral("time_format"), QStringLiteral("H12"));
    QCOMPARE(Service::getTimeFormat(), S::TimeFormat::H24);
    // 18:00 UTC on a UTC+5:30 device shows as 23:30 in 24-hour form.
    QCOMPARE(Service::formatTime(utc(2025, 3, 5, 18, 0)), QStringLiteral("23:30"));
    // "MMMDY" is not recognised either; the date still reads in the default "MMM d, yyyy" form.
    storeRaw(QStringLiteral("date_format"), QStringLiteral("MMMDY"));
    QCOMPARE(Service::formatDate(utc(2025, 3, 5, 18, 0)), QStringLiteral("Mar 5, 2025"));
    storeRaw(QStringLiteral("date_format"), QJsonValue(true));
    QCOMPARE(Service::getDateFormat(), S::DateFormat::MmmDY);
    storeRaw(QStringLiteral("timezone_id"), QStringLiteral("asia_tokyo"));
    // The capitalised "Manual" is not recognised, so the mode stays auto and the stored Tokyo id
    // is ignored in favour of the device's Kolkata.
    storeRaw(QStringLiteral("timezone_mode"), QStringLiteral("Manual"));
    QCOMPARE(Service::getTimezoneMode(), S::TimezoneMode::Auto);
    QCOMPARE(Service::getActiveTimezone().id, QStringLiteral("asia_kolkata"));
    // The stored names that do count.
    storeRaw(QStringLiteral("timezone_mode"), QStringLiteral("manual"));
    QCOMPARE(Service::getActiveTimezone().id, QStringLiteral("asia_tokyo"));
}

void TestDateTimeFormat::changesShowAtTheNextCall()
{
    DeviceZone zone("GMT0");
    const QDateTime instant = utc(2025, 3, 5, 18, 0);
    QCOMPARE(Service::formatTime(instant), QStringLiteral("18:00"));

    // Through Settings directly (another screen), nothing cached in between.
    Settings::instance()->setTimeFormat(S::TimeFormat::H12);
    QCOMPARE(Service::formatTime(instant), QStringLiteral("06:00 PM"));
    Settings::instance()->setDateFormat(S::DateFormat::Yyyymmdd);
    QCOMPARE(Service::formatDate(instant), QStringLiteral("2025-03-05"));
    manual(QStringLiteral("asia_tokyo"));
    // In Tokyo, 18:00 UTC is 03:00 the next morning, so the 12-hour time and the date both move.
    QCOMPARE(Service::formatTime(instant), QStringLiteral("03:00 AM"));
    QCOMPARE(Service::formatDate(instant), QStringLiteral("2025-03-06"));

    // Through the service's setters, which finish once the store has the value; it survives a restart.
    QCoro::waitFor(Service::setTimeFormat(S::TimeFormat::H24));
    QCoro::waitFor(Service::setManualTimezone(QStringLiteral("asia_kolkata")));
    QCOMPARE(Service::formatTime(instant), QStringLiteral("23:30"));
    QCoro::waitFor(Service::setTimezoneMode(S::TimezoneMode::Auto));
    // Back in auto mode, the GMT device shows 18:00 again.
    QCOMPARE(Service::formatTime(instant), QStringLiteral("18:00"));
    // Reloads settings from what was persisted. The manual id survives the switch to auto, because
    // changing the mode does not clear the id.
    TestEnvironment::restartStore();
    QCOMPARE(Settings::instance()->timeFormat(), S::TimeFormat::H24);
    QCOMPARE(Settings::instance()->timezoneMode(), S::TimezoneMode::Auto);
    QCOMPARE(Settings::instance()->timezoneId(), QStringLiteral("asia_kolkata"));
}

void TestDateTimeFormat::qmlSingleton()
{
    DeviceZone zone("GMT0");
    QQmlEngine engine;
    // The build supplies the import directory where the Tessel.Services QML module is found.
    engine.addImportPath(QStringLiteral(TESSEL_QML_IMPORT_DIR));
    QQmlComponent component(&engine);
    // JavaScript Date.UTC counts months from zero, so 2 is March: the range runs from 23:00 to
    // 01:30 on the next day.
    component.setData(R"(
        import QtQml
        import Tessel.Services
        QtObject {
            property date start: new Date(Date.UTC(2025, 2, 5, 23, 0))
            property date end: new Date(Date.UTC(2025, 2, 6, 1, 30))
            function time() { return DateTimeFormatService.formatTime(start) }
            function range() { return DateTimeFormatService.formatTimeRange(start, end) }
            function label() { return DateTimeFormatService.getActiveTimezone().offsetLabel }
            function zones() { return DateTimeFormatService.timezoneList().length }
            function goManual() {
                DateTimeFormatService.changeManualTimezone("asia_kolkata")
                DateTimeFormatService.changeTimezoneMode(1)
            }
        }
    )",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    // QVERIFY returns from the function it sits in, so it is wrapped in an inner void lambda; that
    // lets call still return the QVariant result.
    const auto call = [&](const char *name) {
        QVariant result;
        [&] { QVERIFY(QMetaObject::invokeMethod(object.get(), name, Q_RETURN_ARG(QVariant, result))); }();
        return result;
    };
    QCOMPARE(call("time").toString(), QStringLiteral("23:00"));
    QCOMPARE(call("range").toString(), QStringLiteral("23:00 - 01:30 (+1)"));
    QCOMPARE(call("label").toString(), QStringLiteral("UTC+00:00"));
    QCOMPARE(call("zones").toInt(), 35);
    // The changes are applied without awaiting, and the next calls must already see Kolkata: 23:00
    // UTC plus 5:30 reads 04:30.
    QVERIFY(QMetaObject::invokeMethod(object.get(), "goManual"));
    QCOMPARE(call("label").toString(), QStringLiteral("UTC+05:30"));
    QCOMPARE(call("time").toString(), QStringLiteral("04:30"));
}

void TestDateTimeFormat::countryDetection_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("recorded");
    // The device is at UTC+5:30: every failure resolves to Kolkata, and nothing is recorded.
    QTest::newRow("france") << "" << "europe_paris" << true;
    // A lower-case code in the reply is still looked up in the table.
    QTest::newRow("lower-case code") << "geo-country-ca-lower" << "america_new_york" << true;
    // A country with no table row falls back to the device zone and records nothing.
    QTest::newRow("country not in table") << "geo-country-ch" << "asia_kolkata" << false;
    QTest::newRow("status 500") << "geo-500" << "asia_kolkata" << false;
    QTest::newRow("malformed json") << "geo-malformed" << "asia_kolkata" << false;
    QTest::newRow("code not text") << "geo-country-number" << "asia_kolkata" << false;
}

void TestDateTimeFormat::countryDetection()
{
    QFETCH(QString, fault);
    QFETCH(QString, expected);
    QFETCH(bool, recorded);
    DeviceZone zone("IST-5:30");
    m_panel->clearFaults();
    if (!fault.isEmpty())
        m_panel->setFault(fault);
    Settings::instance()->setTimezoneMode(S::TimezoneMode::Manual);
    Settings::instance()->setTimezoneId(QStringLiteral("asia_tokyo"));
    // The recorded request list is read at the end and must hold exactly this single lookup.
    m_panel->requests(true);

    const TimezoneInfo found = waitForOrThrow(Service::detectTimezoneByCountry(m_panel->baseUrl()));
    // Faults are cleared right away, because init does not clear them in this class and a fault
    // would otherwise reach later tests.
    m_panel->clearFaults();
    QCOMPARE(found.id, expected);
    // The detected zone is stored only when the lookup resolves to a table row.
    QCOMPARE(Settings::instance()->autoDetectedTimezone(), recorded ? expected : QString());
    // The lookup neither switches the mode nor the manual choice.
    QCOMPARE(Service::getTimezoneMode(), S::TimezoneMode::Manual);
    QCOMPARE(Settings::instance()->timezoneId(), QStringLiteral("asia_tokyo"));
    QCOMPARE(m_panel->requests(), QStringList{QStringLiteral("/json/ ")});
}

void TestDateTimeFormat::countryDetectionTimesOut()
{
    // With the device at UTC+3, Istanbul is the fallback for every failed lookup.
    DeviceZone zone("MSK-3");
    m_panel->setFault(QStringLiteral("geo-stalled"));
    QElapsedTimer timer;
    timer.start();
    const TimezoneInfo found = waitForOrThrow(Service::detectTimezoneByCountry(m_panel->baseUrl()));
    const qint64 elapsed = timer.elapsed();
    m_panel->clearFaults();
    QCOMPARE(found.id, QStringLiteral("europe_istanbul"));
    // A stalled lookup is abandoned after about 3.5 to 5.9 seconds, and the device fallback is
    // returned instead of an error.
    QVERIFY2(elapsed >= 3500 && elapsed < 5900, qPrintable(QString::number(elapsed)));

    // Nothing listening at all.
    QString closed;
    {
        // The process is destroyed at the end of the block, so its address is left with nothing
        // listening.
        DemoPanelProcess gone;
        closed = gone.baseUrl();
    }
    QCOMPARE(waitForOrThrow(Service::detectTimezoneByCountry(closed)).id, QStringLiteral("europe_istanbul"));
    // Neither the stalled nor the refused lookup records a detected zone.
    QVERIFY(Settings::instance()->autoDetectedTimezone().isEmpty());
}

QTEST_MAIN(TestDateTimeFormat)
#include "tst_date_time_format.moc"
