/*
 * Turns instants into shown clock times and dates, using the format and timezone choices read from
 * Settings on each call. A fixed table of zones, keyed by stable ids, names each zone's IANA id.
 * The platform's rules for that id give the offset at any instant, and the row's standard offset
 * is used when the platform has no such rules. ShownZone picks either the manual table entry or
 * the device's offset from the C library, and wallClock shifts a UTC instant by it. Device
 * detection compares the device offset with the table at the same instant. Country detection maps
 * a geolocation reply's country code to a table id, then stores it and waits for Settings to
 * flush.
 */
#include "4_services/date_time_format_service.h"

#include "1_foundation/http_client.h"
#include "1_foundation/log.h"
#include "build_config.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTimeZone>
#include <QUrl>

#include <cstdlib>
#include <ctime>
#include <exception>
#include <optional>

namespace {

// A table row: the stable id, the real zone behind it, and the standard offset used only when
// the platform has no rules for that zone.
struct ZoneRow
{
    // Matched against Settings' timezone id and against the values of the country map in
    // timezoneForCountry.
    const char *id;
    // The key rulesOf looks up, and the name of the zone loaded from the platform.
    const char *ianaId;
    QString name;
    const char *country;
    // Minutes east of UTC, e.g. Kolkata's 330 gives 19800 seconds and the label "UTC+05:30".
    int standardMinutes;
};

// A function-local static, built on first use. Its order is the order timezones() returns and
// deviceTimezoneAt searches, so among rows that share an offset at an instant, the earliest row
// wins.
const QList<ZoneRow> &zoneRows()
{
    static const QList<ZoneRow> rows{
        {"utc", "UTC", QStringLiteral("UTC"), "Coordinated Universal Time", 0},
        {"africa_casablanca", "Africa/Casablanca", QStringLiteral("Casablanca"), "Morocco", 60},
        {"africa_algiers", "Africa/Algiers", QStringLiteral("Algiers"), "Algeria", 60},
        {"africa_tunis", "Africa/Tunis", QStringLiteral("Tunis"), "Tunisia", 60},
        {"africa_cairo", "Africa/Cairo", QStringLiteral("Cairo"), "Egypt", 120},
        {"africa_lagos", "Africa/Lagos", QStringLiteral("Lagos"), "Nigeria", 60},
        {"africa_johannesburg", "Africa/Johannesburg", QStringLiteral("Johannesburg"), "South Africa", 120},
        {"europe_london", "Europe/London", QStringLiteral("London"), "United Kingdom", 0},
        {"europe_paris", "Europe/Paris", QStringLiteral("Paris"), "France", 60},
        {"europe_madrid", "Europe/Madrid", QStringLiteral("Madrid"), "Spain", 60},
        {"europe_berlin", "Europe/Berlin", QStringLiteral("Berlin"), "Germany", 60},
        {"europe_rome", "Europe/Rome", QStringLiteral("Rome"), "Italy", 60},
        {"europe_istanbul", "Europe/Istanbul", QStringLiteral("Istanbul"), "Turkey", 180},
        {"europe_moscow", "Europe/Moscow", QStringLiteral("Moscow"), "Russia", 180},
        {"america_new_york", "America/New_York", QStringLiteral("New York"), "United States", -300},
        {"america_chicago", "America/Chicago", QStringLiteral("Chicago"), "United States", -360},
        {"america_denver", "America/Denver", QStringLiteral("Denver"), "United States", -420},
        {"america_los_angeles", "America/Los_Angeles", QStringLiteral("Los Angeles"), "United States", -480},
        {"america_sao_paulo", "America/Sao_Paulo", QStringLiteral("São Paulo"), "Brazil", -180},
        {"america_mexico_city", "America/Mexico_City", QStringLiteral("Mexico City"), "Mexico", -360},
        {"asia_dubai", "Asia/Dubai", QStringLiteral("Dubai"), "United Arab Emirates", 240},
        {"asia_tehran", "Asia/Tehran", QStringLiteral("Tehran"), "Iran", 210},
        {"asia_riyadh", "Asia/Riyadh", QStringLiteral("Riyadh"), "Saudi Arabia", 180},
        {"asia_karachi", "Asia/Karachi", QStringLiteral("Karachi"), "Pakistan", 300},
        {"asia_kolkata", "Asia/Kolkata", QStringLiteral("Kolkata"), "India", 330},
        {"asia_dhaka", "Asia/Dhaka", QStringLiteral("Dhaka"), "Bangladesh", 360},
        {"asia_bangkok", "Asia/Bangkok", QStringLiteral("Bangkok"), "Thailand", 420},
        {"asia_jakarta", "Asia/Jakarta", QStringLiteral("Jakarta"), "Indonesia", 420},
        {"asia_shanghai", "Asia/Shanghai", QStringLiteral("Shanghai"), "China", 480},
        {"asia_hong_kong", "Asia/Hong_Kong", QStringLiteral("Hong Kong"), "Hong Kong", 480},
        {"asia_singapore", "Asia/Singapore", QStringLiteral("Singapore"), "Singapore", 480},
        {"asia_tokyo", "Asia/Tokyo", QStringLiteral("Tokyo"), "Japan", 540},
        {"asia_seoul", "Asia/Seoul", QStringLiteral("Seoul"), "South Korea", 540},
        {"australia_sydney", "Australia/Sydney", QStringLiteral("Sydney"), "Australia", 600},
        {"pacific_auckland", "Pacific/Auckland", QStringLiteral("Auckland"), "New Zealand", 720},
    };
    return rows;
}

// The rules of the table's zones, read once: they do not change while the application runs.
// Invalid when the platform's zone database lacks the zone.
QTimeZone rulesOf(const QString &ianaId)
{
    // Filled once, on the first call, through a lambda. An unknown key, such as the empty ianaId
    // of a device record, makes value() return a default QTimeZone, which is invalid.
    static const QHash<QString, QTimeZone> rules = [] {
        QHash<QString, QTimeZone> read;
        for (const ZoneRow &row : zoneRows())
            read.insert(QString::fromLatin1(row.ianaId), QTimeZone(QByteArray(row.ianaId)));
        return read;
    }();
    return rules.value(ianaId);
}

// A linear search by stable id. An id missing from the table gives 0, which is UTC.
int standardMinutesOf(const QString &id)
{
    for (const ZoneRow &row : zoneRows())
        if (id == QLatin1String(row.id))
            return row.standardMinutes;
    return 0;
}

// Seconds east of UTC of a table zone at an instant.
int zoneOffsetSecs(const TimezoneInfo &entry, const QDateTime &instant)
{
    const QTimeZone rules = rulesOf(entry.ianaId);
    return rules.isValid() ? rules.offsetFromUtc(instant) : standardMinutesOf(entry.id) * 60;
}

// The offset is taken at `at`, so the same row can report different minutes in summer and in
// winter. Seconds are divided by 60 with integer division.
TimezoneInfo entryAt(const ZoneRow &row, const QDateTime &at)
{
    TimezoneInfo entry{QString::fromLatin1(row.id), row.name, QString::fromLatin1(row.country), 0,
                       QString::fromLatin1(row.ianaId)};
    entry.offsetMinutes = zoneOffsetSecs(entry, at) / 60;
    return entry;
}

// Returns nullopt for an id missing from the table. Callers then fall back to the device or to an
// empty record.
std::optional<TimezoneInfo> tableEntry(const QString &id, const QDateTime &at)
{
    for (const ZoneRow &row : zoneRows())
        if (id == QLatin1String(row.id))
            return entryAt(row, at);
    return std::nullopt;
}

// The device's local time at an instant, as the C library sees it (TZ included).
std::optional<std::tm> deviceLocalTime(const QDateTime &instant)
{
    // Sampled afresh every time: the device zone may change while the application runs.
    tzset();
    // localtime_r fills `local` from these seconds and returns null on failure, which becomes
    // nullopt.
    const std::time_t seconds = static_cast<std::time_t>(instant.toSecsSinceEpoch());
    std::tm local{};
    if (!localtime_r(&seconds, &local))
        return std::nullopt;
    return local;
}

// The zone times are shown in, resolved once per formatting call so that both ends of a range
// use the same choice: a table zone in manual mode, otherwise the device.
class ShownZone
{
public:
    // Reads the mode and the id from Settings once. In manual mode, an id missing from the table
    // leaves m_entry empty, so the device offset is used instead. The stored offsetMinutes goes
    // unused here, because offsetSecs recomputes the offset for each instant.
    ShownZone()
    {
        if (DateTimeFormatService::getTimezoneMode() == Settings::TimezoneMode::Manual)
            m_entry = tableEntry(Settings::instance()->timezoneId(), QDateTime::currentDateTimeUtc());
    }

    // The result is still flagged as UTC but its fields read as the wall clock. For example, 20:00
    // UTC shown in Kolkata becomes 01:30 on the next day.
    QDateTime wallClock(const QDateTime &instant) const { return instant.toUTC().addSecs(offsetSecs(instant)); }

private:
    int offsetSecs(const QDateTime &instant) const
    {
        if (m_entry)
            return zoneOffsetSecs(*m_entry, instant);
        const std::optional<std::tm> local = deviceLocalTime(instant);
        // tm_gmtoff is in seconds; dividing by 60 and multiplying back drops leftover seconds. A
        // failed lookup shows UTC.
        return local ? static_cast<int>(local->tm_gmtoff / 60) * 60 : 0; // whole minutes, as detection
    }

    std::optional<TimezoneInfo> m_entry;
};

// Qt spells the upper-case AM/PM marker "AP"; the shown pattern texts stay those of the choice.
QString qtTimePattern()
{
    // formatTime and formatTimeRange use this pattern, while getTimePattern gives QML the "a"
    // spelling.
    return DateTimeFormatService::getTimeFormat() == Settings::TimeFormat::H12 ? QStringLiteral("hh:mm AP")
                                                                               : QStringLiteral("HH:mm");
}

} // namespace

// For example, -300 gives absolute 300: 300/60 = 5 and 300%60 = 0, so the label is "UTC-05:00".
QString TimezoneInfo::offsetLabel() const
{
    const int absolute = std::abs(offsetMinutes);
    return QStringLiteral("UTC%1%2:%3")
        .arg(QChar(offsetMinutes < 0 ? u'-' : u'+'))
        .arg(absolute / 60, 2, 10, QLatin1Char('0'))
        .arg(absolute % 60, 2, 10, QLatin1Char('0'));
}

DateTimeFormatService *DateTimeFormatService::instance()
{
    // Created on the first call and never deleted.
    static auto *service = new DateTimeFormatService;
    return service;
}

DateTimeFormatService *DateTimeFormatService::create(QQmlEngine *, QJSEngine *)
{
    // QML gets the same object and must not delete it.
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

// One entry per table row, in table order, each with its offset at `at`.
QList<TimezoneInfo> DateTimeFormatService::timezones(const QDateTime &at)
{
    QList<TimezoneInfo> table;
    table.reserve(zoneRows().size());
    for (const ZoneRow &row : zoneRows())
        table.append(entryAt(row, at));
    return table;
}

TimezoneInfo DateTimeFormatService::timezoneForCountry(const QString &countryCode)
{
    // Several codes can share a row, as US and CA do.
    static const QHash<QString, QString> countries{
        {QStringLiteral("MA"), QStringLiteral("africa_casablanca")},
        {QStringLiteral("DZ"), QStringLiteral("africa_algiers")},
        {QStringLiteral("TN"), QStringLiteral("africa_tunis")},
        {QStringLiteral("EG"), QStringLiteral("africa_cairo")},
        {QStringLiteral("NG"), QStringLiteral("africa_lagos")},
        {QStringLiteral("ZA"), QStringLiteral("africa_johannesburg")},
        {QStringLiteral("GB"), QStringLiteral("europe_london")},
        {QStringLiteral("FR"), QStringLiteral("europe_paris")},
        {QStringLiteral("ES"), QStringLiteral("europe_madrid")},
        {QStringLiteral("DE"), QStringLiteral("europe_berlin")},
        {QStringLiteral("IT"), QStringLiteral("europe_rome")},
        {QStringLiteral("TR"), QStringLiteral("europe_istanbul")},
        {QStringLiteral("RU"), QStringLiteral("europe_moscow")},
        {QStringLiteral("US"), QStringLiteral("america_new_york")},
        {QStringLiteral("CA"), QStringLiteral("america_new_york")},
        {QStringLiteral("BR"), QStringLiteral("america_sao_paulo")},
        {QStringLiteral("MX"), QStringLiteral("america_mexico_city")},
        {QStringLiteral("AE"), QStringLiteral("asia_dubai")},
        {QStringLiteral("IR"), QStringLiteral("asia_tehran")},
        {QStringLiteral("SA"), QStringLiteral("asia_riyadh")},
        {QStringLiteral("PK"), QStringLiteral("asia_karachi")},
        {QStringLiteral("IN"), QStringLiteral("asia_kolkata")},
        {QStringLiteral("BD"), QStringLiteral("asia_dhaka")},
        {QStringLiteral("TH"), QStringLiteral("asia_bangkok")},
        {QStringLiteral("ID"), QStringLiteral("asia_jakarta")},
        {QStringLiteral("CN"), QStringLiteral("asia_shanghai")},
        {QStringLiteral("HK"), QStringLiteral("asia_hong_kong")},
        {QStringLiteral("SG"), QStringLiteral("asia_singapore")},
        {QStringLiteral("JP"), QStringLiteral("asia_tokyo")},
        {QStringLiteral("KR"), QStringLiteral("asia_seoul")},
        {QStringLiteral("AU"), QStringLiteral("australia_sydney")},
        {QStringLiteral("NZ"), QStringLiteral("pacific_auckland")},
    };
    // Lookup is by upper-cased code, so "fr" finds "FR". An unknown code returns a record with an
    // empty id, which detectTimezoneByCountry checks.
    const auto found = countries.constFind(countryCode.toUpper());
    if (found == countries.constEnd())
        return {};
    // The offset is taken at the current instant. value_or covers a mapped id that is missing from
    // the table.
    return tableEntry(*found, QDateTime::currentDateTimeUtc()).value_or(TimezoneInfo{});
}

Settings::TimeFormat DateTimeFormatService::getTimeFormat()
{
    return Settings::instance()->timeFormat();
}

QCoro::Task<> DateTimeFormatService::setTimeFormat(Settings::TimeFormat option)
{
    // The value is written before the first suspension. A caller that drops the task, such as
    // changeTimeFormat, has the value stored at once and only skips waiting for the flush.
    Settings::instance()->setTimeFormat(option);
    co_await Settings::instance()->flushed();
}

QString DateTimeFormatService::getTimePattern()
{
    return getTimeFormat() == Settings::TimeFormat::H12 ? QStringLiteral("hh:mm a") : QStringLiteral("HH:mm");
}

Settings::DateFormat DateTimeFormatService::getDateFormat()
{
    return Settings::instance()->dateFormat();
}

QString DateTimeFormatService::getDatePattern()
{
    // MmmDY breaks out to the final return, which also covers any value outside the enum.
    switch (getDateFormat()) {
    case Settings::DateFormat::Ddmmyyyy:
        return QStringLiteral("dd/MM/yyyy");
    case Settings::DateFormat::Yyyymmdd:
        return QStringLiteral("yyyy-MM-dd");
    case Settings::DateFormat::MmmDY:
        break;
    }
    return QStringLiteral("MMM d, yyyy");
}

Settings::TimezoneMode DateTimeFormatService::getTimezoneMode()
{
    return Settings::instance()->timezoneMode();
}

QCoro::Task<> DateTimeFormatService::setTimezoneMode(Settings::TimezoneMode mode)
{
    Settings::instance()->setTimezoneMode(mode);
    co_await Settings::instance()->flushed();
}

QCoro::Task<> DateTimeFormatService::setManualTimezone(const QString &timezoneId)
{
    Settings::instance()->setTimezoneId(timezoneId);
    co_await Settings::instance()->flushed();
}

TimezoneInfo DateTimeFormatService::detectDeviceTimezone()
{
    return deviceTimezoneAt(QDateTime::currentDateTimeUtc());
}

TimezoneInfo DateTimeFormatService::deviceTimezoneAt(const QDateTime &at)
{
    // An invalid `at` is handled like a failed lookup.
    const std::optional<std::tm> local = at.isValid() ? deviceLocalTime(at) : std::nullopt;
    // The "utc" row is the first in the table, so this dereference finds it.
    if (!local)
        return *tableEntry(QStringLiteral("utc"), at);
    // For example, 19800 seconds becomes 330.
    const int offset = static_cast<int>(local->tm_gmtoff / 60); // truncated to whole minutes
    // Both sides at the same instant: a zone in its summer time matches its summer offset.
    for (const TimezoneInfo &entry : timezones(at))
        if (entry.offsetMinutes == offset)
            return entry;
    // When no table row matches, the result is a record built from the device's abbreviation and
    // offset. For "XYZ" at 345 minutes this gives id "device_XYZ_345", name "Auto (XYZ)", country
    // "Device", and an empty ianaId.
    const QString abbreviation = local->tm_zone ? QString::fromLocal8Bit(local->tm_zone) : QString();
    return {QStringLiteral("device_%1_%2").arg(abbreviation).arg(offset),
            QStringLiteral("Auto (%1)").arg(abbreviation), QStringLiteral("Device"), offset, {}};
}

TimezoneInfo DateTimeFormatService::getActiveTimezone()
{
    return activeTimezoneAt(QDateTime::currentDateTimeUtc());
}

TimezoneInfo DateTimeFormatService::activeTimezoneAt(const QDateTime &at)
{
    // A manual id missing from the table falls through to the device zone.
    if (getTimezoneMode() == Settings::TimezoneMode::Manual) {
        if (const auto entry = tableEntry(Settings::instance()->timezoneId(), at))
            return *entry;
    }
    return deviceTimezoneAt(at);
}

QCoro::Task<TimezoneInfo> DateTimeFormatService::detectTimezoneByCountry(QString serviceBase)
{
    using namespace std::chrono_literals;
    // An empty base means the geolocation service from the build configuration.
    if (serviceBase.isEmpty())
        serviceBase = QString::fromLatin1(BuildConfig::geoService);
    // The small preset, with the connect and idle waits cut to 4 seconds each.
    RequestLimits limits = RequestLimits::small();
    limits.connect = 4s;
    limits.idle = 4s;
    try {
        const HttpReply reply =
            co_await HttpClient::instance().get(HttpClient::buildUrl(serviceBase, QStringLiteral("/json/"), {}), limits);
        const QJsonDocument document = QJsonDocument::fromJson(reply.body);
        const QJsonValue code = document.object().value(QStringLiteral("countryCode"));
        // All three checks must hold. On a non-object document, object() is empty and `code` is
        // not a string.
        if (reply.status == 200 && document.isObject() && code.isString()) {
            const TimezoneInfo byCountry = timezoneForCountry(code.toString());
            if (!byCountry.id.isEmpty()) {
                // The id is recorded only when a table entry is known, and the flush is awaited
                // before returning.
                Settings::instance()->setAutoDetectedTimezone(byCountry.id);
                co_await Settings::instance()->flushed();
                co_return byCountry;
            }
        }
        logLine(lcApp(), QStringLiteral("Timezone lookup: no known country in the reply"));
    } catch (const std::exception &error) {
        // Any std::exception from the request or the flush is logged here and not passed on.
        logLine(lcApp(), QStringLiteral("Timezone lookup failed: %1").arg(QString::fromUtf8(error.what())));
    }
    // Every path that did not return the country's entry ends here, and nothing is stored.
    co_return detectDeviceTimezone();
}

QDateTime DateTimeFormatService::toDisplayTime(const QDateTime &instant)
{
    // A new ShownZone on every call, so a Settings change shows at the next call.
    return ShownZone().wallClock(instant);
}

QString DateTimeFormatService::formatTime(const QDateTime &instant)
{
    return QLocale().toString(toDisplayTime(instant), qtTimePattern());
}

QString DateTimeFormatService::formatDate(const QDateTime &instant)
{
    return QLocale().toString(toDisplayTime(instant), getDatePattern());
}

QString DateTimeFormatService::formatTimeRange(const QDateTime &start, const QDateTime &end)
{
    // Each end at its own offset, so a range over a summer-time change shows both wall clocks.
    const ShownZone zone;
    const QDateTime shownStart = zone.wallClock(start);
    const QDateTime shownEnd = zone.wallClock(end);
    const QString pattern = qtTimePattern();
    QString text = QLocale().toString(shownStart, pattern) + QStringLiteral(" - ") + QLocale().toString(shownEnd, pattern);
    // Days are counted between the calendar dates of the shown values. For example, in Kolkata,
    // 17:00–19:00 UTC shows as 22:30 - 00:30, and `days` is 1, so " (+1)" is added.
    const qint64 days = shownStart.date().daysTo(shownEnd.date());
    // An end on an earlier day than the start is shown as its negative distance.
    if (days > 0)
        text += QStringLiteral(" (+%1)").arg(days);
    else if (days < 0)
        text += QStringLiteral(" (%1)").arg(days);
    return text;
}

QVariantList DateTimeFormatService::timezoneList()
{
    QVariantList list;
    // Offsets are those in force at the current instant, wrapped as the gadget for QML.
    for (const TimezoneInfo &entry : timezones())
        list.append(QVariant::fromValue(entry));
    return list;
}

void DateTimeFormatService::changeTimeFormat(Settings::TimeFormat option)
{
    // The returned task is dropped, so the call does not wait for the flush.
    setTimeFormat(option);
}

void DateTimeFormatService::changeTimezoneMode(Settings::TimezoneMode mode)
{
    setTimezoneMode(mode);
}

void DateTimeFormatService::changeManualTimezone(const QString &timezoneId)
{
    setManualTimezone(timezoneId);
}

void DateTimeFormatService::startCountryDetection()
{
    // `self` is passed as an argument, not captured, so it lives in the coroutine frame. A capture
    // would live in the temporary lambda, which is gone once this statement ends. The singleton
    // lives for the rest of the process.
    [](DateTimeFormatService *self) -> QCoro::Task<> {
        const TimezoneInfo found = co_await detectTimezoneByCountry();
        Q_EMIT self->timezoneDetected(found);
    }(this);
}
