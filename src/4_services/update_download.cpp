/*
 * Downloads an update package and hands it to the desktop's default application. start resets the
 * state, replaces the cancel token and starts the run coroutine with a new round number. run
 * checks refusal, streams the body into a QSaveFile while hashing every piece, compares the
 * digest, commits, then calls openWithDefaultHandler. m_cancel is shared with the HTTP client, so
 * cancel, a new start or destruction ends the transfer; the round number and QPointer make a
 * replaced or destroyed object ignore late results.
 */
#include "4_services/update_download.h"

#include "1_foundation/app_error.h"
#include "build_config.h"
#include "1_foundation/http_client.h"
#include "1_foundation/log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

#include <cmath>

// GIO names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace {

bool isLoopback(const QString &host)
{
    return host == u"localhost" || QHostAddress(host).isLoopback();
}

} // namespace

UpdateDownload::UpdateDownload(QObject *parent) : QObject(parent) {}

UpdateDownload::~UpdateDownload()
{
    if (m_cancel)
        m_cancel->cancel();
}

QString UpdateDownload::refusal(const QString &downloadUrl, const QString &sha256)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    // Checks run in a fixed order: a missing checksum, then a checksum that is not exactly 64 hex
    // digits, then the address scheme.
    if (sha256.isEmpty())
        return QStringLiteral("The package cannot be verified: the vendor published no SHA-256 checksum for it");
    if (!hex.match(sha256).hasMatch())
        return QStringLiteral("The package cannot be verified: its published SHA-256 checksum is malformed");
    const QUrl url(downloadUrl);
    const QString scheme = url.scheme().toLower();
    // No address at all is the client's "Invalid address".
    if (url.host().isEmpty() || scheme == u"https")
        return {};
    // Plain http passes only when the build flag is on and the host is loopback; any other scheme
    // is refused.
    if (scheme == u"http" && BuildConfig::updateLoopbackHttp && isLoopback(url.host()))
        return {};
    return QStringLiteral("The package address must use https");
}

void UpdateDownload::start(const QString &downloadUrl, const QString &targetPath, const QString &sha256)
{
    // Cancels the previous download first; its round number no longer matches, so its late end is
    // ignored.
    if (m_cancel)
        m_cancel->cancel();
    m_cancel = std::make_shared<RequestCancel>();
    m_progress = 0;
    m_status = QStringLiteral("Downloading...");
    m_failed = false;
    m_running = true;
    Q_EMIT changed();
    // run is not awaited; start returns once the coroutine first suspends.
    run(++m_round, downloadUrl, targetPath, sha256);
}

void UpdateDownload::cancel()
{
    // Only signals the token; run sees the cancellation, logs it and clears m_running.
    if (m_cancel)
        m_cancel->cancel();
}

void UpdateDownload::fail(const QString &status)
{
    m_status = status;
    m_failed = true;
    m_running = false;
    Q_EMIT changed();
}

// The strings are taken by value so the coroutine frame keeps its own copies after start returns.
QCoro::Task<> UpdateDownload::run(int round, QString downloadUrl, QString targetPath, QString sha256)
{
    using namespace std::chrono_literals;
    QPointer<UpdateDownload> self(this);
    const auto current = [self, round] { return self && self->m_round == round; };
    const QString refused = refusal(downloadUrl, sha256);
    // This happens before any suspension, so `this` is still valid and fail can be called
    // directly.
    if (!refused.isEmpty()) {
        fail(QStringLiteral("Download failed: ") + AppError::plain(refused).text());
        co_return;
    }
    // A directory that cannot be created shows up as the open failure below.
    QDir().mkpath(QFileInfo(targetPath).absolutePath());
    // Written beside the target and renamed over it only once verified, so neither a partial
    // nor a refused package is ever where the installer would find it.
    auto file = std::make_unique<QSaveFile>(targetPath);
    if (!file->open(QIODevice::WriteOnly)) {
        fail(QStringLiteral("Download failed: ")
             + AppError::plain(QStringLiteral("Cannot write %1: %2").arg(targetPath, file->errorString())).text());
        co_return;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QSaveFile *out = file.get();
    // Each piece is hashed before it is written. The sink returns empty on success and the reason
    // on a short write.
    const auto sink = [out, &hash](const QByteArray &piece) -> QString {
        hash.addData(piece);
        if (out->write(piece) != piece.size())
            return QStringLiteral("Cannot write the package: ") + out->errorString();
        return {};
    };
    const auto progress = [current, self](qint64 received, qint64 total) {
        // A negative total means the size is unknown, and such reports are skipped; a total of
        // zero shows 0.
        if (!current() || total < 0)
            return;
        self->m_progress = total > 0 ? std::min(1.0, double(received) / double(total)) : 0.0;
        // 2,500,000 of 10,000,000 bytes shows "Downloading... 25%".
        self->m_status = QStringLiteral("Downloading... %1%").arg(std::lround(self->m_progress * 100));
        Q_EMIT self->changed();
    };
    // A package may be large and the line slow: no total limit, but a stalled host fails.
    RequestLimits limits;
    // 2 GiB (2,147,483,648 bytes) as a ceiling instead of a total time limit.
    limits.maxBytes = qint64(2) << 30;
    limits.connect = 15s;
    limits.idle = 30s;
    QString failure;
    bool cancelled = false;
    try {
        QCoro::Task<> download = HttpClient::instance().download(QUrl(downloadUrl), limits, sink, progress, m_cancel);
        co_await download;
    } catch (const AppError &error) {
        // Cancellation is recognised only by the client's cancellation text.
        cancelled = error.message() == HttpClient::cancelledText();
        failure = error.text();
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    // The uncommitted QSaveFile is destroyed when the coroutine ends, so a cancelled download
    // leaves nothing at the target path.
    if (cancelled) {
        logLine(lcApp(), QStringLiteral("Download cancelled"));
        if (current()) {
            self->m_running = false;
            Q_EMIT self->changed();
        }
        co_return;
    }
    // The digest's lowercase hex is compared with the lowercased expected value, which refusal
    // already checked is 64 hex digits.
    if (failure.isEmpty() && QString::fromLatin1(hash.result().toHex()) != sha256.toLower())
        failure = AppError::plain(QStringLiteral("The package's SHA-256 checksum does not match the published one")).text();
    // The file is renamed over the target only after the checksum matched.
    if (failure.isEmpty() && !file->commit())
        failure = AppError::plain(QStringLiteral("Cannot save %1: %2").arg(targetPath, file->errorString())).text();
    // The file is released before the round check so its handle closes even when this object is
    // gone or replaced.
    file.reset();
    if (!current())
        co_return;
    if (!failure.isEmpty()) {
        self->fail(QStringLiteral("Download failed: ") + failure);
        co_return;
    }
    self->m_progress = 1;
    self->m_status = QStringLiteral("Download Complete. Installing...");
    Q_EMIT self->changed();
    // Runs synchronously; the round is checked again because the same object could have been
    // restarted by then.
    const QString refusedByDesktop = openWithDefaultHandler(targetPath);
    if (!current())
        co_return;
    if (!refusedByDesktop.isEmpty()) {
        self->fail(QStringLiteral("Failed to install: ") + refusedByDesktop);
        co_return;
    }
    self->m_running = false;
    Q_EMIT self->changed();
    Q_EMIT self->installed();
}

QString UpdateDownload::openWithDefaultHandler(const QString &path)
{
    // Each GIO object created here is released before returning: app once it is used, error if
    // set, file at the end.
    GFile *file = g_file_new_for_path(QFile::encodeName(path).constData());
    GError *error = nullptr;
    QString reason;
    GAppInfo *app = g_file_query_default_handler(file, nullptr, &error);
    if (!app) {
        reason = error ? QString::fromUtf8(error->message) : QStringLiteral("No application opens this kind of file");
    } else {
        // The file as one argument of the handler's own command line: no shell reads it.
        GList files{file, nullptr, nullptr};
        if (!g_app_info_launch(app, &files, nullptr, &error))
            reason = error ? QString::fromUtf8(error->message) : QStringLiteral("The installer could not be started");
        g_object_unref(app);
    }
    if (error)
        g_error_free(error);
    g_object_unref(file);
    return reason;
}
