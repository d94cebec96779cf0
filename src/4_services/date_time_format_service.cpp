#include "4_services/date_time_format_service.h"

#include "1_foundation/http_client.h"
#include "1_foundation/log.h"
#include "build_config.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QUrl>

#include <cstdlib>
#include <ctime>
#include <exception>
#include <optional>

namespace {

TimezoneInfo zone(const char *id, const QString &name, const char *country, int offset)
{
    return {QString::fromLatin1(id), name, QString::fromLatin1(country), offset};
}

const TimezoneInfo &utcZone()
{
    return DateTimeFormatService::timezones().first();
}

std::optional<TimezoneInfo> tableEntry(const QString &id)
{
    for (const TimezoneInfo &entry : DateTimeFormatService::timezones())
        if (entry.id == id)
            return entry;
    return std::nullopt;
}

// Qt spells the upper-case AM/PM marker "AP"; the shown pattern texts stay those of the choice.
QString qtTimePattern()
{
    return DateTimeFormatService::getTimeFormat() == Settings::TimeFormat::H12 ? QStringLiteral("hh:mm AP")
                                                                               : QStringLiteral("HH:mm");
}

} // namespace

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
    static auto *service = new DateTimeFormatService;
    return service;
}

DateTimeFormatService *DateTimeFormatService::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

const QList<TimezoneInfo> &DateTimeFormatService::timezones()
{
    static const QList<TimezoneInfo> table{
        zone("utc", QStringLiteral("UTC"), "Coordinated Universal Time", 0),
        zone("africa_casablanca", QStringLiteral("Casablanca"), "Morocco", 60),
        zone("africa_algiers", QStringLiteral("Algiers"), "Algeria", 60),
        zone("africa_tunis", QStringLiteral("Tunis"), "Tunisia", 60),
        zone("africa_cairo", QStringLiteral("Cairo"), "Egypt", 120),
        zone("africa_lagos", QStringLiteral("Lagos"), "Nigeria", 60),
        zone("africa_johannesburg", QStringLiteral("Johannesburg"), "South Africa", 120),
        zone("europe_london", QStringLiteral("London"), "United Kingdom", 0),
        zone("europe_paris", QStringLiteral("Paris"), "France", 60),
        zone("europe_madrid", QStringLiteral("Madrid"), "Spain", 60),
        zone("europe_berlin", QStringLiteral("Berlin"), "Germany", 60),
        zone("europe_rome", QStringLiteral("Rome"), "Italy", 60),
        zone("europe_istanbul", QStringLiteral("Istanbul"), "Turkey", 180),
        zone("europe_moscow", QStringLiteral("Moscow"), "Russia", 180),
        zone("america_new_york", QStringLiteral("New York"), "United States", -300),
        zone("america_chicago", QStringLiteral("Chicago"), "United States", -360),
        zone("america_denver", QStringLiteral("Denver"), "United States", -420),
        zone("america_los_angeles", QStringLiteral("Los Angeles"), "United States", -480),
        zone("america_sao_paulo", QStringLiteral("São Paulo"), "Brazil", -180),
        zone("america_mexico_city", QStringLiteral("Mexico City"), "Mexico", -360),
        zone("asia_dubai", QStringLiteral("Dubai"), "United Arab Emirates", 240),
        zone("asia_tehran", QStringLiteral("Tehran"), "Iran", 210),
        zone("asia_riyadh", QStringLiteral("Riyadh"), "Saudi Arabia", 180),
        zone("asia_karachi", QStringLiteral("Karachi"), "Pakistan", 300),
        zone("asia_kolkata", QStringLiteral("Kolkata"), "India", 330),
        zone("asia_dhaka", QStringLiteral("Dhaka"), "Bangladesh", 360),
        zone("asia_bangkok", QStringLiteral("Bangkok"), "Thailand", 420),
        zone("asia_jakarta", QStringLiteral("Jakarta"), "Indonesia", 420),
        zone("asia_shanghai", QStringLiteral("Shanghai"), "China", 480),
        zone("asia_hong_kong", QStringLiteral("Hong Kong"), "Hong Kong", 480),
        zone("asia_singapore", QStringLiteral("Singapore"), "Singapore", 480),
        zone("asia_tokyo", QStringLiteral("Tokyo"), "Japan", 540),
        zone("asia_seoul", QStringLiteral("Seoul"), "South Korea", 540),
        zone("australia_sydney", QStringLiteral("Sydney"), "Australia", 600),
        zone("pacific_auckland", QStringLiteral("Auckland"), "New Zealand", 720),
    };
    return table;
}

TimezoneInfo DateTimeFormatService::timezoneForCountry(const QString &countryCode)
{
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
    const auto found = countries.constFind(countryCode.toUpper());
    if (found == countries.constEnd())
        return {};
    return tableEntry(*found).value_or(TimezoneInfo{});
}

Settings::TimeFormat DateTimeFormatService::getTimeFormat()
{
    return Settings::instance()->timeFormat();
}

QCoro::Task<> DateTimeFormatService::setTimeFormat(Settings::TimeFormat option)
{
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
    // Sampled afresh every time: the device zone may change while the application runs.
    tzset();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now == std::time_t(-1) || !localtime_r(&now, &local))
        return utcZone();
    const int offset = static_cast<int>(local.tm_gmtoff / 60); // truncated to whole minutes
    for (const TimezoneInfo &entry : timezones())
        if (entry.offsetMinutes == offset)
            return entry;
    const QString abbreviation = local.tm_zone ? QString::fromLocal8Bit(local.tm_zone) : QString();
    return {QStringLiteral("device_%1_%2").arg(abbreviation).arg(offset),
            QStringLiteral("Auto (%1)").arg(abbreviation), QStringLiteral("Device"), offset};
}

TimezoneInfo DateTimeFormatService::getActiveTimezone()
{
    if (getTimezoneMode() == Settings::TimezoneMode::Manual) {
        if (const auto entry = tableEntry(Settings::instance()->timezoneId()))
            return *entry;
    }
    return detectDeviceTimezone();
}

QCoro::Task<TimezoneInfo> DateTimeFormatService::detectTimezoneByCountry(QString serviceBase)
{
    using namespace std::chrono_literals;
    if (serviceBase.isEmpty())
        serviceBase = QString::fromLatin1(BuildConfig::geoService);
    RequestLimits limits = RequestLimits::small();
    limits.connect = 4s;
    limits.idle = 4s;
    try {
        const HttpReply reply =
            co_await HttpClient::instance().get(HttpClient::buildUrl(serviceBase, QStringLiteral("/json/"), {}), limits);
        const QJsonDocument document = QJsonDocument::fromJson(reply.body);
        const QJsonValue code = document.object().value(QStringLiteral("countryCode"));
        if (reply.status == 200 && document.isObject() && code.isString()) {
            const TimezoneInfo byCountry = timezoneForCountry(code.toString());
            if (!byCountry.id.isEmpty()) {
                Settings::instance()->setAutoDetectedTimezone(byCountry.id);
                co_await Settings::instance()->flushed();
                co_return byCountry;
            }
        }
        logLine(lcApp(), QStringLiteral("Timezone lookup: no known country in the reply"));
    } catch (const std::exception &error) {
        logLine(lcApp(), QStringLiteral("Timezone lookup failed: %1").arg(QString::fromUtf8(error.what())));
    }
    co_return detectDeviceTimezone();
}

QDateTime DateTimeFormatService::toDisplayTime(const QDateTime &instant)
{
    return instant.toUTC().addSecs(qint64(getActiveTimezone().offsetMinutes) * 60);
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
    // One zone for both ends, so a range is never split by a change between the two reads.
    const int offsetSecs = getActiveTimezone().offsetMinutes * 60;
    const QDateTime shownStart = start.toUTC().addSecs(offsetSecs);
    const QDateTime shownEnd = end.toUTC().addSecs(offsetSecs);
    const QString pattern = qtTimePattern();
    QString text = QLocale().toString(shownStart, pattern) + QStringLiteral(" - ") + QLocale().toString(shownEnd, pattern);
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
    for (const TimezoneInfo &entry : timezones())
        list.append(QVariant::fromValue(entry));
    return list;
}

void DateTimeFormatService::changeTimeFormat(Settings::TimeFormat option)
{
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
    [](DateTimeFormatService *self) -> QCoro::Task<> {
        const TimezoneInfo found = co_await detectTimezoneByCountry();
        Q_EMIT self->timezoneDetected(found);
    }(this);
}
