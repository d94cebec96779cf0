#pragma once
#include "2_data/store/settings.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QCoro/QCoroTask>

// One timezone choice. A table entry names a real zone (`ianaId`) whose rules, summer time
// included, decide every time shown in it; `offsetMinutes` is the offset in force at the moment
// the record was made (what a list or label shows "now"). The device record has no IANA id:
// times in it follow the device's own zone.
struct TimezoneInfo
{
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString country MEMBER country CONSTANT)
    Q_PROPERTY(int offsetMinutes MEMBER offsetMinutes CONSTANT)
    Q_PROPERTY(QString offsetLabel READ offsetLabel CONSTANT)
    Q_PROPERTY(QString ianaId MEMBER ianaId CONSTANT)
public:
    QString id;
    QString name;
    QString country;
    int offsetMinutes{0};
    QString ianaId;

    // "UTC+05:30", "UTC-00:30"; zero counts as "+".
    QString offsetLabel() const;
    bool operator==(const TimezoneInfo &) const = default;
};

// How every clock time and date is shown. Holds nothing: each call reads the choices through
// Settings, so a change made anywhere shows at the next call. Thread: UI.
//
// QML: `DateTimeFormatService.formatTime(start)`, `DateTimeFormatService.activeTimezone().offsetLabel`.
class DateTimeFormatService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using TimeFormatOption = Settings::TimeFormat;
    using DateFormatOption = Settings::DateFormat;
    using TimezoneMode = Settings::TimezoneMode;

    static DateTimeFormatService *instance();
    static DateTimeFormatService *create(QQmlEngine *, QJSEngine *);

    // The built-in table, in its fixed order (detection takes the first entry of an offset),
    // each entry carrying its offset in force at `at`.
    static QList<TimezoneInfo> timezones(const QDateTime &at = QDateTime::currentDateTimeUtc());
    // The table entry of a country code (upper-cased first); empty id when none.
    static TimezoneInfo timezoneForCountry(const QString &countryCode);

    Q_INVOKABLE static Settings::TimeFormat getTimeFormat();
    static QCoro::Task<> setTimeFormat(Settings::TimeFormat option);
    Q_INVOKABLE static QString getTimePattern();
    Q_INVOKABLE static Settings::DateFormat getDateFormat();
    Q_INVOKABLE static QString getDatePattern();
    Q_INVOKABLE static Settings::TimezoneMode getTimezoneMode();
    static QCoro::Task<> setTimezoneMode(Settings::TimezoneMode mode);
    static QCoro::Task<> setManualTimezone(const QString &timezoneId);

    // The first table entry with the device's current offset, else a record of the device
    // zone itself; "utc" if the platform cannot tell.
    Q_INVOKABLE static TimezoneInfo detectDeviceTimezone();
    // The same at another instant: the device's offset then against the table's offsets then.
    static TimezoneInfo deviceTimezoneAt(const QDateTime &at);
    // Manual mode with a known table id: that entry; otherwise the device's zone.
    Q_INVOKABLE static TimezoneInfo getActiveTimezone();
    static TimezoneInfo activeTimezoneAt(const QDateTime &at);
    // Asks the IP-geolocation service for the country; never fails outward (the device's zone
    // instead). Records the id under "auto_detected_timezone" when the country is known.
    static QCoro::Task<TimezoneInfo> detectTimezoneByCountry(QString serviceBase = {});

    // A UTC-flagged instant whose calendar fields read as the wall clock of the active zone at
    // that instant (summer time included).
    Q_INVOKABLE static QDateTime toDisplayTime(const QDateTime &instant);
    Q_INVOKABLE static QString formatTime(const QDateTime &instant);
    Q_INVOKABLE static QString formatDate(const QDateTime &instant);
    // "22:00 - 23:30", with " (+N)" when the end falls N display days later.
    Q_INVOKABLE static QString formatTimeRange(const QDateTime &start, const QDateTime &end);

    // QML: the table, and the setters and the lookup, which finish on their own.
    Q_INVOKABLE static QVariantList timezoneList();
    Q_INVOKABLE void changeTimeFormat(Settings::TimeFormat option);
    Q_INVOKABLE void changeTimezoneMode(Settings::TimezoneMode mode);
    Q_INVOKABLE void changeManualTimezone(const QString &timezoneId);
    // Answers through timezoneDetected.
    Q_INVOKABLE void startCountryDetection();

Q_SIGNALS:
    void timezoneDetected(const TimezoneInfo &timezone);

private:
    DateTimeFormatService() = default;
};
