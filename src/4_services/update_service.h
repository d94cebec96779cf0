#pragma once
#include <QByteArray>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QCoro/QCoroTask>

// What the vendor's version document offers, its members read with their defaults.
struct VersionOffer
{
    QString version{QStringLiteral("1.0.0")};
    QString downloadUrl;
    QString releaseNotes{QStringLiteral("Bug fixes and performance improvements.")};
    bool mandatory{false};
    // The package's SHA-256 in hexadecimal; empty when the document gives none, and then the
    // package is never installed.
    QString sha256;
};

// Asks the vendor's site for the newest version and announces a newer one. One per
// UpdateChecker item, so what it reports goes to the screen that asked, and nothing is
// reported once that screen is gone. Background checks stay quiet unless an update exists.
//
// QML: `UpdateService { id: updates }`, `updates.checkForUpdates(true)`; listen to
// `updateAvailable` and `messageRequested`.
class UpdateService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
public:
    explicit UpdateService(QObject *parent = nullptr);

    // The site the document comes from: the build setting, unless a test points it elsewhere.
    static QString host();
    static void setHost(const QString &host);
    // The running application's version.
    static QString installedVersion();

    // True when `latest` is newer than `current`: the first three dot-separated numbers
    // compared in turn, missing or non-numeric parts counting as 0.
    static bool isUpdateAvailable(const QString &current, const QString &latest);
    // Decodes the version document; throws AppError for anything but a JSON object whose
    // members have their types.
    static VersionOffer decodeVersionDocument(const QByteArray &body);
    // Where the package of `version` is saved: the documents directory, named
    // "tessel_player_update_" + version + the download address's extension.
    Q_INVOKABLE static QString targetPath(const QString &version, const QString &downloadUrl);

    // Fetches the document; reports an update through `updateAvailable`, and with
    // `showNoUpdateMessage` also "up to date" and failures through `messageRequested`.
    // Emits `checkFinished` at the end, whatever the outcome.
    Q_INVOKABLE void checkForUpdates(bool showNoUpdateMessage = false);
    QCoro::Task<> check(bool showNoUpdateMessage);

Q_SIGNALS:
    void updateAvailable(const QString &version, const QString &releaseNotes, const QString &downloadUrl,
                         bool mandatory, const QString &sha256);
    void messageRequested(const QString &text);
    void checkFinished();
};
