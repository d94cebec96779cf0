/*
 * Serves the settings screen. It supplies layout rules from window size, time and timezone texts
 * read from DateTimeFormatService on each call, the timezone choice by row, a country lookup run
 * as a coroutine, and links opened through GIO. The constructor relays three Settings signals to
 * timeChanged, which refreshes every time-dependent property at once. m_detecting blocks
 * overlapping lookups and is cleared when the chained coroutine ends.
 */
#include "4_services/settings_screen_model.h"

#include "1_foundation/log.h"
#include "4_services/date_time_format_service.h"
#include "build_config.h"

#include <QDateTime>
#include <QPointer>
#include <QCoro/QCoroTask>

// GIO names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace {

QCoro::Task<> runCountryDetection(QPointer<SettingsScreenModel> model, QString serviceBase)
{
    QCoro::Task<TimezoneInfo> lookup = DateTimeFormatService::detectTimezoneByCountry(serviceBase);
    // The three steps run strictly in order, each awaited before the next starts. The service
    // calls are static, so they finish even if the model is gone; only the message needs it alive.
    const TimezoneInfo found = co_await lookup;
    QCoro::Task<> mode = DateTimeFormatService::setTimezoneMode(Settings::TimezoneMode::Manual);
    co_await mode;
    QCoro::Task<> zone = DateTimeFormatService::setManualTimezone(found.id);
    co_await zone;
    if (model)
        Q_EMIT model->countryDetected(QStringLiteral("Detected timezone: ") + found.name + QStringLiteral(" (")
                                      + found.country + QLatin1Char(')'));
}

} // namespace

SettingsScreenModel::SettingsScreenModel(QObject *parent) : QObject(parent)
{
    Settings *settings = Settings::instance();
    for (auto signal : {&Settings::timeFormatChanged, &Settings::timezoneModeChanged, &Settings::timezoneIdChanged})
        connect(settings, signal, this, &SettingsScreenModel::timeChanged);
}

qreal SettingsScreenModel::sidebarWidth(qreal width, qreal height)
{
    // Keyed on the shorter side: 1920×1080 gives 320, 1024×600 gives 280, and 800×480 gives 800 ×
    // 0.34 = 272.
    const qreal shorter = qMin(width, height);
    if (shorter >= 1024)
        return 320;
    if (shorter >= 600)
        return 280;
    return width * 0.34;
}

QString SettingsScreenModel::timePreview() const
{
    return QStringLiteral("Preview: ") + DateTimeFormatService::formatTime(QDateTime::currentDateTimeUtc());
}

QString SettingsScreenModel::activeTimezone() const
{
    const TimezoneInfo active = DateTimeFormatService::getActiveTimezone();
    return active.name + QStringLiteral(" (") + active.offsetLabel() + QLatin1Char(')');
}

QString SettingsScreenModel::deviceTimezone() const
{
    return QStringLiteral("Detected from device: ") + DateTimeFormatService::detectDeviceTimezone().name;
}

QStringList SettingsScreenModel::timezoneLabels() const
{
    QStringList labels;
    for (const TimezoneInfo &zone : DateTimeFormatService::timezones())
        labels.append(zone.name + QStringLiteral(" (") + zone.country + QStringLiteral(") - ") + zone.offsetLabel());
    return labels;
}

int SettingsScreenModel::selectedTimezone() const
{
    // An empty stored id falls back to the active zone's id, whose row a linear search then finds.
    QString id = Settings::instance()->timezoneId();
    if (id.isEmpty())
        id = DateTimeFormatService::getActiveTimezone().id;
    const QList<TimezoneInfo> table = DateTimeFormatService::timezones();
    for (qsizetype row = 0; row < table.size(); ++row)
        if (table[row].id == id)
            return int(row);
    // A device record is no row of the table: the first row, "utc".
    return 0;
}

QString SettingsScreenModel::termsUrl() const
{
    return QString::fromUtf8(BuildConfig::vendorSite) + QStringLiteral("/terms");
}

QString SettingsScreenModel::privacyUrl() const
{
    return QString::fromUtf8(BuildConfig::vendorSite) + QStringLiteral("/privacy");
}

QString SettingsScreenModel::contactUrl() const
{
    return QStringLiteral("mailto:") + QString::fromUtf8(BuildConfig::supportMail);
}

QString SettingsScreenModel::appVersion() const
{
    return QString::fromUtf8(BuildConfig::appVersion);
}

void SettingsScreenModel::chooseTimezone(int row)
{
    const QList<TimezoneInfo> table = DateTimeFormatService::timezones();
    // Rows outside the table, -1 included, are ignored.
    if (row < 0 || row >= table.size())
        return;
    DateTimeFormatService::instance()->changeManualTimezone(table[row].id);
}

void SettingsScreenModel::detectByCountry()
{
    // A second call while a lookup is still running is ignored.
    if (m_detecting)
        return;
    m_detecting = true;
    Q_EMIT detectingChanged();
    QPointer<SettingsScreenModel> self(this);
    // The pointer and base are parameters, not captures, so they are copied into the coroutine
    // frame and outlive the temporary lambda. The QPointer skips the reset if the model was
    // destroyed meanwhile. The base is read now, so later changes do not affect a running lookup.
    [](QPointer<SettingsScreenModel> model, QString base) -> QCoro::Task<> {
        QCoro::Task<> run = runCountryDetection(model, base);
        co_await run;
        if (model) {
            model->m_detecting = false;
            Q_EMIT model->detectingChanged();
        }
    }(self, m_geoServiceBase);
}

QString SettingsScreenModel::openLink(const QString &address)
{
    GError *error = nullptr;
    // GIO reports through both the return value and the GError; the error is logged and freed when
    // set, while the return value alone decides the text returned.
    const bool launched = g_app_info_launch_default_for_uri(address.toUtf8().constData(), nullptr, &error);
    if (error) {
        // Legal pages and the support address carry nothing private.
        logLine(lcExternal(), QStringLiteral("Could not open ") + address + QStringLiteral(": ")
                                  + QString::fromUtf8(error->message));
        g_error_free(error);
    }
    return launched ? QString() : QStringLiteral("Could not launch ") + address;
}
