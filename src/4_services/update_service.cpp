/*
 * Asks the update host for its version document and tells the screen whether a newer version
 * exists. checkForUpdates starts the check coroutine, which fetches "/api/version.json" under
 * small limits, decodes it with decodeVersionDocument and compares it with installedVersion
 * through isUpdateAvailable. The coroutine then emits updateAvailable or the up-to-date message,
 * and checkFinished whenever the object still exists. targetPath names the file a download is
 * written to, and setHost overrides the build's host.
 */
#include "4_services/update_service.h"

#include "1_foundation/app_error.h"
#include "build_config.h"
#include "1_foundation/http_client.h"
#include "1_foundation/log.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

namespace {

QString &hostOverride()
{
    static QString host;
    return host;
}

QList<int> versionParts(const QString &version)
{
    QList<int> parts;
    // A part that is not a whole number counts as 0: "1.2.3-beta" gives [1, 2, 0] and "2.10" gives
    // [2, 10, 0].
    for (const QString &part : version.split(QLatin1Char('.'))) {
        bool ok = false;
        const int number = part.toInt(&ok);
        parts << (ok ? number : 0);
    }
    // Padding to at least three parts lets the comparison read indices 0 to 2 without a size
    // check.
    while (parts.size() < 3)
        parts << 0;
    return parts;
}

// A member that is absent or null takes its default; any other type than text fails the check.
QString textMember(const QJsonObject &document, const QString &name, const QString &fallback)
{
    const QJsonValue value = document.value(name);
    // A missing or null member keeps the caller's default; a number or an object throws a type
    // error.
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isString())
        throw AppError::typeError(QStringLiteral("\"%1\" is not a text").arg(name));
    return value.toString();
}

// Only what a file name may safely hold: the document's texts come from the network and must
// not reach another directory ("/") or make a hidden file.
QString fileNamePart(const QString &text)
{
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._+-]"));
    QString part = text;
    // Each character outside the allowed set becomes "_": "1.2 beta" becomes "1.2_beta".
    part.replace(unsafe, QStringLiteral("_"));
    return part;
}

} // namespace

UpdateService::UpdateService(QObject *parent) : QObject(parent) {}

QString UpdateService::host()
{
    return hostOverride().isEmpty() ? QString::fromUtf8(BuildConfig::updateHost) : hostOverride();
}

void UpdateService::setHost(const QString &host)
{
    hostOverride() = host;
}

QString UpdateService::installedVersion()
{
    return QString::fromUtf8(BuildConfig::appVersion);
}

bool UpdateService::isUpdateAvailable(const QString &current, const QString &latest)
{
    const QList<int> installed = versionParts(current);
    const QList<int> offered = versionParts(latest);
    // Only the first three parts are compared, in order: "1.10.0" is newer than "1.9.0" because 10
    // > 9; equal versions give false.
    for (int i = 0; i < 3; ++i) {
        if (offered[i] > installed[i])
            return true;
        if (offered[i] < installed[i])
            return false;
    }
    return false;
}

VersionOffer UpdateService::decodeVersionDocument(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // Malformed JSON throws a format error, which the check reports as a failure.
    if (error.error != QJsonParseError::NoError)
        throw AppError::format(error.errorString());
    if (!document.isObject())
        throw AppError::typeError(QStringLiteral("the version document is not a JSON object"));
    const QJsonObject object = document.object();
    VersionOffer offer;
    offer.version = textMember(object, QStringLiteral("version"), offer.version);
    offer.downloadUrl = textMember(object, QStringLiteral("download_url"), offer.downloadUrl);
    offer.releaseNotes = textMember(object, QStringLiteral("release_notes"), offer.releaseNotes);
    // Only a JSON true marks the offer mandatory; "true" as text or 1 counts as not mandatory.
    offer.mandatory = object.value(QStringLiteral("mandatory")) == QJsonValue(true);
    // Defaults to empty, which refusal later turns into a refused download.
    offer.sha256 = textMember(object, QStringLiteral("sha256"), QString());
    return offer;
}

QString UpdateService::targetPath(const QString &version, const QString &downloadUrl)
{
    const QString directory = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The package keeps the kind its address names (".deb", ".AppImage"), so the desktop picks
    // the handler for that kind.
    const QString suffix = fileNamePart(QFileInfo(QUrl(downloadUrl).path()).suffix());
    // Version "2.1.0" with suffix "deb" gives the fixed prefix followed by "2.1.0.deb" in the
    // documents directory.
    return directory + QStringLiteral("/tessel_player_update_") + fileNamePart(version)
        + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
}

void UpdateService::checkForUpdates(bool showNoUpdateMessage)
{
    // check is not awaited; the result arrives through the signals.
    check(showNoUpdateMessage);
}

QCoro::Task<> UpdateService::check(bool showNoUpdateMessage)
{
    using namespace std::chrono_literals;
    QPointer<UpdateService> self(this);
    RequestLimits limits = RequestLimits::small();
    // The version document may be at most 1 MiB.
    limits.maxBytes = 1 << 20;
    limits.connect = 10s;
    limits.idle = 10s;
    QString failure;
    try {
        QCoro::Task<HttpReply> request =
            HttpClient::instance().get(HttpClient::buildUrl(host(), QStringLiteral("/api/version.json"), {}), limits);
        const HttpReply reply = co_await request;
        // A status other than 200 emits neither an offer nor a message, only checkFinished.
        if (reply.status == 200) {
            const VersionOffer offer = decodeVersionDocument(reply.body);
            // The screen that asked is gone: nothing to show.
            if (!self)
                co_return;
            if (isUpdateAvailable(installedVersion(), offer.version))
                Q_EMIT updateAvailable(offer.version, offer.releaseNotes, offer.downloadUrl, offer.mandatory, offer.sha256);
            else if (showNoUpdateMessage)
                Q_EMIT messageRequested(QStringLiteral("Your app is up to date!"));
        }
    } catch (...) {
        // Network, parse and type errors all end up here as one message.
        failure = errorText(std::current_exception());
    }
    if (!failure.isEmpty()) {
        logLine(lcApp(), QStringLiteral("Update check failed: ") + failure);
        // The failure is always logged, but it is shown only on a check the user asked for.
        if (self && showNoUpdateMessage)
            Q_EMIT messageRequested(QStringLiteral("Failed to check for updates: ") + failure);
    }
    if (self)
        Q_EMIT checkFinished();
}
