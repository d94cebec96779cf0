#pragma once
#include "2_data/store/settings.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

// What the settings screen shows and does besides the typed settings it reads directly
// (Settings, ExternalPlayerService, AutoStart): its layout rule, the time preview, the timezone
// box and list, the country lookup's sequence, and the legal and support links. Values are
// read from their owners at each call and announced when those change.
//
// QML: SettingsScreenModel { id: model }, `model.timePreview`, `model.openLink(model.termsUrl)`.
class SettingsScreenModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // "Preview: " + the current time in the chosen format and zone.
    Q_PROPERTY(QString timePreview READ timePreview NOTIFY timeChanged)
    // The active zone: name + " (" + offset label + ")".
    Q_PROPERTY(QString activeTimezone READ activeTimezone NOTIFY timeChanged)
    // "Detected from device: " + the device zone's name.
    Q_PROPERTY(QString deviceTimezone READ deviceTimezone NOTIFY timeChanged)
    // The table in order, each "Kolkata (India) - UTC+05:30".
    Q_PROPERTY(QStringList timezoneLabels READ timezoneLabels CONSTANT)
    // The row the drop-down starts at: the stored id, else the active zone's, else "utc".
    Q_PROPERTY(int selectedTimezone READ selectedTimezone NOTIFY timeChanged)
    Q_PROPERTY(bool detecting READ detecting NOTIFY detectingChanged)
    // Where the country lookup asks; empty for the build setting.
    Q_PROPERTY(QString geoServiceBase MEMBER m_geoServiceBase NOTIFY geoServiceBaseChanged)
    Q_PROPERTY(QString termsUrl READ termsUrl CONSTANT)
    Q_PROPERTY(QString privacyUrl READ privacyUrl CONSTANT)
    Q_PROPERTY(QString contactUrl READ contactUrl CONSTANT)
    Q_PROPERTY(QString appVersion READ appVersion CONSTANT)
public:
    explicit SettingsScreenModel(QObject *parent = nullptr);

    static inline const QString detectingText = QStringLiteral("Detecting country, please wait...");

    // Sidebar and panel when the window is a TV's or wider than high; the section list otherwise.
    Q_INVOKABLE static bool twoPane(qreal width, qreal height, bool isTv) { return isTv || width > height; }
    // The sidebar: 320 when the shorter side is 1024 or more, 280 from 600, else 34 % of the width.
    Q_INVOKABLE static qreal sidebarWidth(qreal width, qreal height);
    // Subtitles in the sidebar only from a shorter side of 600.
    Q_INVOKABLE static bool sidebarSubtitles(qreal width, qreal height) { return qMin(width, height) >= 600; }

    QString timePreview() const;
    QString activeTimezone() const;
    QString deviceTimezone() const;
    QStringList timezoneLabels() const;
    int selectedTimezone() const;
    bool detecting() const { return m_detecting; }
    QString termsUrl() const;
    QString privacyUrl() const;
    QString contactUrl() const;
    QString appVersion() const;

    // The drop-down's choice, by row.
    Q_INVOKABLE void chooseTimezone(int row);
    // Asks for the country, then sets manual mode and the zone found (the device's on any
    // failure), in that order; countryDetected follows with the message to show.
    Q_INVOKABLE void detectByCountry();
    // Hands the address to the desktop's default handler for its scheme (GIO, the address as
    // one argument, no shell): "" when started, else "Could not launch " + address.
    Q_INVOKABLE static QString openLink(const QString &address);

Q_SIGNALS:
    void timeChanged();
    void detectingChanged();
    void geoServiceBaseChanged();
    void countryDetected(const QString &message);

private:
    QString m_geoServiceBase;
    bool m_detecting{false};
};
