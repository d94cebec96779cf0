/*
 * Serves the catalogue of M3U accounts from a per-account store file: it downloads the playlist to
 * a `.m3u.part` file within size and time limits, imports it into the store on the thread pool,
 * and reads categories, channels, movies and series back off the UI thread. One shared instance
 * keeps per-path state: which stores are being refreshed, which are due after a login, which
 * failed their first download, which were removed mid-refresh, and the last error of each. Reads
 * go through ready(), which starts a refresh when the store is missing or a day old, and waits on
 * refreshFinished until that path's single download ends. Status properties change only for the
 * followed path.
 */
#include "2_data/playlist/playlist_catalogue.h"

#include "1_foundation/app_error.h"
#include "1_foundation/http_client.h"
#include "1_foundation/log.h"
#include "2_data/playlist/playlist_series.h"
#include "2_data/store/locale_api.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroSignal>

#include <fcntl.h>
#include <unistd.h>

#include <exception>
#include <memory>

namespace {

// One day in milliseconds (86,400,000). ready() and checkDaily() treat a store at least this old
// as due for a refresh.
constexpr qint64 dayMs = 24LL * 60 * 60 * 1000;

// Carries a read's result, or the exception it threw, from the pool thread back to the coroutine,
// which rethrows it there. T must be default-constructible because value starts empty.
template<typename T>
struct Outcome
{
    T value{};
    std::exception_ptr error;
};

// Reads the store on the thread pool: a whole catalogue of 200,000 entries takes a few hundred
// milliseconds to turn into models, which the UI thread must not spend.
template<typename T, typename Read>
QCoro::Task<T> readOffThread(QString path, Read read)
{
    // The store is opened and destroyed inside the worker, so each read has its own PlaylistStore
    // on the pool thread. path and read are captured by copy.
    QFuture<std::shared_ptr<Outcome<T>>> future = QtConcurrent::run([path, read]() {
        auto outcome = std::make_shared<Outcome<T>>();
        try {
            const PlaylistStore store(path);
            outcome->value = read(store);
        } catch (...) {
            outcome->error = std::current_exception();
        }
        return outcome;
    });
    // The coroutine resumes once the worker returns. Because the outcome is shared, it lives until
    // both sides have released it.
    const std::shared_ptr<Outcome<T>> outcome = co_await future;
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    // Moving the value out avoids copying a list that may hold hundreds of thousands of models.
    co_return std::move(outcome->value);
}

QString megabytes(qint64 bytes)
{
    // Shifting by 20 gives whole mebibytes, rounded down. The default 512 << 20 gives "512 MB",
    // and 700,000 bytes give "0 MB".
    return QString::number(bytes >> 20) + QStringLiteral(" MB");
}

QString secondsText(std::chrono::milliseconds ms)
{
    const qint64 s = std::chrono::duration_cast<std::chrono::seconds>(ms).count();
    // Minutes are used only for whole minutes of at least two. For example, 600,000 ms gives "10
    // minutes", 90,000 ms gives "90 s", and 60,000 ms gives "60 s".
    if (s >= 120 && s % 60 == 0)
        return QString::number(s / 60) + QStringLiteral(" minutes");
    return QString::number(s) + QStringLiteral(" s");
}

} // namespace

PlaylistCatalogue *PlaylistCatalogue::instance()
{
    // Created on first use and never deleted, so every caller, C++ or QML, gets the same pointer
    // for the life of the process.
    static PlaylistCatalogue *catalogue = new PlaylistCatalogue;
    return catalogue;
}

PlaylistCatalogue *PlaylistCatalogue::create(QQmlEngine *, QJSEngine *)
{
    // Keeps the QML engine from taking ownership of, and destroying, the instance that C++ callers
    // also hold.
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

PlaylistCatalogue::PlaylistCatalogue()
{
    // Hourly is enough to keep a daily refresh within the hour of its due time.
    m_daily.setInterval(std::chrono::hours(1));
    // The timer only wakes checkDaily(), which decides for itself whether a refresh is due.
    connect(&m_daily, &QTimer::timeout, this, &PlaylistCatalogue::checkDaily);
    m_daily.start();
}

bool PlaylistCatalogue::serves(const UserModel &user)
{
    // Both conditions are needed: an m3u account whose address is missing or empty is not served
    // here.
    return user.connectionType == ConnectionType::m3u && user.m3uUrl && !user.m3uUrl->isEmpty();
}

// The same address always maps to the same file. Two profiles with one address therefore share one
// store. The first 32 of the 64 hex digits make the name.
QString PlaylistCatalogue::databasePath(const UserModel &user)
{
    // Named by a hash: the playlist address may carry credentials and must not show in a file name.
    const QByteArray key = QCryptographicHash::hash(user.m3uUrl.value_or(QString()).toUtf8(), QCryptographicHash::Sha256)
                               .toHex()
                               .left(32);
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/playlists/")
        + QString::fromLatin1(key) + QStringLiteral(".sqlite");
}

// Precedence is refreshing, then error, then update time. A failed refresh shows its cause until
// the next refresh starts, and nothing shows when the account is not followed.
QString PlaylistCatalogue::statusText() const
{
    if (!m_active)
        return {};
    // m_progress is -1 while the size is unknown or the store is being written. In that case no
    // percentage is shown.
    if (m_refreshing)
        return m_progress >= 0 ? QStringLiteral("Updating playlist… %1%").arg(m_progress)
                               : QStringLiteral("Updating playlist…");
    const QString error = m_errors.value(m_currentPath);
    if (!error.isEmpty())
        return QStringLiteral("Playlist update failed: ") + error;
    if (m_lastUpdated.isValid())
        return QStringLiteral("Playlist updated ") + QLocale::c().toString(m_lastUpdated, QStringLiteral("MMM d, yyyy hh:mm"));
    return {};
}

QString PlaylistCatalogue::limitsText() const
{
    return QStringLiteral("Playlist downloads stop at ") + megabytes(m_limits.maxBytes) + QStringLiteral(" or after ")
        + secondsText(m_limits.total) + QLatin1Char('.');
}

// Makes `user` the account the status properties describe and rereads its store's update time.
// statusChanged fires only when the path, the active flag or that time changed, so repeated calls
// for one account stay quiet. A store that cannot be opened counts as never updated.
void PlaylistCatalogue::follow(const UserModel &user)
{
    const QString path = databasePath(user);
    const bool changed = path != m_currentPath || !m_active;
    m_currentPath = path;
    m_currentUser = user;
    m_active = true;
    QDateTime updated;
    if (QFile::exists(path)) {
        try {
            updated = PlaylistStore(path).updatedAt();
        } catch (...) {
            updated = QDateTime();
        }
    }
    if (changed || updated != m_lastUpdated) {
        m_lastUpdated = updated;
        Q_EMIT statusChanged();
    }
}

void PlaylistCatalogue::clearCurrent()
{
    // Returning early when already inactive avoids emitting statusChanged for nothing.
    if (!m_active)
        return;
    m_active = false;
    m_currentPath.clear();
    m_currentUser.reset();
    m_lastUpdated = QDateTime();
    Q_EMIT statusChanged();
}

// A refresh still running for this path is only marked in m_removed. runRefresh() deletes what it
// stored once it ends, and emits refreshFinished so any waiting ready() wakes.
void PlaylistCatalogue::removeStored(const UserModel &user)
{
    if (!serves(user))
        return;
    const QString path = databasePath(user);
    if (path == m_currentPath) {
        // The refresh flags are reset here because clearCurrent() leaves them untouched, and a
        // running refresh no longer updates them once the path stops being current.
        m_refreshing = false;
        m_progress = -1;
        clearCurrent();
    }
    m_dueAfterLogin.remove(path);
    m_failedFirst.remove(path);
    m_errors.remove(path);
    if (m_running.contains(path))
        m_removed.insert(path);
    QFile::remove(path);
}

// This only records the path. ready() then treats the store as due, and startRefresh() removes the
// mark.
void PlaylistCatalogue::markLogin(const UserModel &user)
{
    if (serves(user))
        m_dueAfterLogin.insert(databasePath(user));
}

void PlaylistCatalogue::refresh()
{
    // If reading the current user fails, there is no user and the request does nothing. follow()
    // runs before startRefresh() so the refreshing status is shown for this account.
    std::optional<UserModel> user;
    try {
        user = LocaleApi::currentUser();
    } catch (...) {
        user.reset();
    }
    if (user && serves(*user)) {
        follow(*user);
        startRefresh(*user);
    }
}

// An empty list stands for every failure: no served user, no store yet, or an unreadable store.
QStringList PlaylistCatalogue::guideUrls() const
{
    std::optional<UserModel> user;
    try {
        user = LocaleApi::currentUser();
    } catch (...) {
        return {};
    }
    if (!user || !serves(*user) || !QFile::exists(databasePath(*user)))
        return {};
    try {
        return PlaylistStore(databasePath(*user)).guideUrls();
    } catch (...) {
        return {};
    }
}

void PlaylistCatalogue::checkDaily()
{
    // Nothing happens when no account is followed or its refresh already runs. An invalid
    // m_lastUpdated (no store yet) never triggers a refresh here; first downloads are left to
    // ready().
    if (!m_currentUser || !m_active || m_running.contains(m_currentPath))
        return;
    if (m_lastUpdated.isValid() && m_lastUpdated.msecsTo(QDateTime::currentDateTime()) >= dayMs)
        startRefresh(*m_currentUser);
}

// m_running makes this a no-op for a path that is already refreshing, so concurrent loaders share
// one download. The returned task is not awaited; its end is announced by refreshFinished.
void PlaylistCatalogue::startRefresh(const UserModel &user)
{
    const QString path = databasePath(user);
    if (m_running.contains(path))
        return;
    m_running.insert(path);
    m_dueAfterLogin.remove(path);
    runRefresh(user.m3uUrl.value_or(QString()), path);
}

// Emits only on a change, so the many readyRead calls that land on the same percentage do not
// flood the UI.
void PlaylistCatalogue::setProgress(int percent)
{
    if (percent == m_progress)
        return;
    m_progress = percent;
    Q_EMIT statusChanged();
}

QCoro::Task<QString> PlaylistCatalogue::ready(UserModel user)
{
    // Lets the code tell, after each suspension, whether the catalogue still exists.
    QPointer<PlaylistCatalogue> self(this);
    const QString path = databasePath(user);
    // A store an older version wrote cannot be read: it goes, and is downloaded again as if new.
    if (!m_running.contains(path) && QFile::exists(path) && !PlaylistStore::hasCurrentFormat(path))
        QFile::remove(path);
    follow(user);
    const bool stored = QFile::exists(path);
    // Due when a login marked the store, or when the stored copy is at least a day old or has no
    // readable time. A store updated 25 hours ago is refreshed, while one updated 23 hours ago is
    // only read.
    const bool due = m_dueAfterLogin.contains(path)
        || (stored && (!m_lastUpdated.isValid() || m_lastUpdated.msecsTo(QDateTime::currentDateTime()) >= dayMs));
    // A first download that failed is not retried by every screen that asks: the user refreshes.
    if ((!stored && !m_failedFirst.contains(path)) || due)
        startRefresh(user);
    // The loop waits only while no store exists and a refresh runs. With a stored copy, the read
    // goes ahead at once on the old data while the refresh runs in the background.
    while (!QFile::exists(path) && m_running.contains(path)) {
        // Several loaders ask at once; all of them wait for the one download.
        QString finished;
        do {
            // refreshFinished carries the store path, so finishes for other accounts are skipped.
            finished = co_await qCoro(this, &PlaylistCatalogue::refreshFinished);
        } while (finished != path);
        if (!self)
            throw AppError::plain(QStringLiteral("Cancelled"));
    }
    // After the wait, a missing file means the first download failed. The recorded error for the
    // path becomes the exception text.
    if (!QFile::exists(path)) {
        const QString error = m_errors.value(path);
        throw AppError::plain(error.isEmpty() ? QStringLiteral("The playlist could not be loaded") : error);
    }
    co_return path;
}

// Downloads to `<store>.m3u.part`, imports on the thread pool, then removes the part file whatever
// happened. Errors from either step become a string instead of propagating, so the bookkeeping
// below runs and refreshFinished is emitted unless the catalogue was destroyed meanwhile.
QCoro::Task<> PlaylistCatalogue::runRefresh(QString url, QString databasePath)
{
    QPointer<PlaylistCatalogue> self(this);
    // The refreshing status is shown only when the store being refreshed is the followed one.
    // Other accounts refresh silently.
    const bool current = databasePath == m_currentPath;
    if (current) {
        m_refreshing = true;
        m_progress = -1;
        Q_EMIT statusChanged();
    }
    const QString filePath = databasePath + QStringLiteral(".m3u.part");
    QString error;
    try {
        QCoro::Task<> fetching = download(url, filePath);
        co_await fetching;
        if (!self)
            co_return;
        // Import has no percentage, so the status falls back to the plain "Updating playlist…".
        setProgress(-1);
        const QDateTime now = QDateTime::currentDateTime();
        // `now` is taken on the UI thread when the download ended. The worker returns an error
        // text rather than throwing, so `error` stays empty on success.
        QFuture<QString> storing = QtConcurrent::run([filePath, databasePath, url, now]() -> QString {
            try {
                PlaylistStore::import(filePath, databasePath, QUrl(url), now);
                return {};
            } catch (...) {
                return errorText(std::current_exception());
            }
        });
        error = co_await storing;
    } catch (...) {
        error = errorText(std::current_exception());
    }
    // The part file goes on both success and failure. Only the imported store remains.
    QFile::remove(filePath);
    if (!self)
        co_return;
    // "Exception: " is the error type's prefix; the user reads the cause itself.
    if (error.startsWith(QStringLiteral("Exception: ")))
        error = error.mid(11);
    else if (error.startsWith(QStringLiteral("HttpException: ")))
        error = error.mid(15);
    // Cleared before the removal check so a later refresh for the path can start.
    m_running.remove(databasePath);
    // remove() returns true only if the path was marked, so the mark is consumed here. The store
    // is removed again because the import may have created it after removeStored() ran.
    if (m_removed.remove(databasePath)) {
        // The profile went while this ran: what it stored belongs to nobody.
        QFile::remove(databasePath);
        Q_EMIT refreshFinished(databasePath);
        co_return;
    }
    // Success clears the recorded error and the first-failure mark. A failure with an earlier
    // store keeps that store in use. A failure with no store also stops ready() from retrying on
    // its own.
    if (error.isEmpty()) {
        m_errors.remove(databasePath);
        m_failedFirst.remove(databasePath);
    } else {
        // The address is never logged: it may carry the account's credentials.
        logLine(lcApi(), QStringLiteral("Playlist refresh failed: ") + error);
        m_errors.insert(databasePath, error);
        if (!QFile::exists(databasePath))
            m_failedFirst.insert(databasePath);
    }
    // The current path is checked again, because the followed account may have changed during the
    // download. follow() rereads the update time just written.
    if (databasePath == m_currentPath) {
        m_refreshing = false;
        m_progress = -1;
        if (m_currentUser)
            follow(*m_currentUser);
        Q_EMIT statusChanged();
    }
    Q_EMIT refreshFinished(databasePath);
}

// Streams the reply to a file and enforces four limits by aborting the reply: connect (until
// headers arrive), idle (restarted on headers and each chunk), total, and size (from
// Content-Length and from bytes counted). The first stop reason is thrown once the reply has
// finished.
QCoro::Task<> PlaylistCatalogue::download(QString url, QString filePath)
{
    const QUrl address(url);
    // Relative or host-less addresses are rejected before any file is created.
    if (!address.isValid() || address.scheme().isEmpty() || address.host().isEmpty())
        throw AppError::plain(QStringLiteral("The playlist address is not valid"));
    // Creates the playlists directory on first use.
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    const QByteArray nativePath = QFile::encodeName(filePath);
    // Owner-only from the first byte: the entries' addresses carry credentials.
    const int fd = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw AppError::plain(QStringLiteral("Cannot write the playlist to the data directory"));
    auto file = std::make_shared<QFile>();
    // If QFile fails to take the descriptor, it does not own it, so it is closed here.
    if (!file->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw AppError::plain(QStringLiteral("Cannot write the playlist to the data directory"));
    }

    // A copy, so a setLimits() call during the download does not change this one's bounds.
    const Limits limits = m_limits;
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // The reply is deleted later when this coroutine ends. The timers below are its children, so
    // they go with it.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(HttpClient::instance().manager().get(request),
                                                                   [](QNetworkReply *r) { r->deleteLater(); });
    QNetworkReply *raw = reply.get();
    // A 1 MiB (1 << 20) read buffer bounds the memory held between readyRead calls.
    raw->setReadBufferSize(1 << 20);

    auto stopReason = std::make_shared<QString>();
    // Only the first reason is kept. Later timeouts or checks do nothing, so the error names what
    // hit first.
    const auto stop = [raw, stopReason](const QString &reason) {
        if (!stopReason->isEmpty())
            return;
        *stopReason = reason;
        raw->abort();
    };
    auto *connectTimer = new QTimer(raw);
    connectTimer->setSingleShot(true);
    QObject::connect(connectTimer, &QTimer::timeout, raw, [stop, limits] {
        stop(QStringLiteral("The playlist server did not answer within ") + secondsText(limits.connect));
    });
    connectTimer->start(limits.connect);
    auto *idleTimer = new QTimer(raw);
    idleTimer->setSingleShot(true);
    QObject::connect(idleTimer, &QTimer::timeout, raw, [stop, limits] {
        stop(QStringLiteral("The playlist stopped arriving (nothing for ") + secondsText(limits.idle) + QLatin1Char(')'));
    });
    auto *totalTimer = new QTimer(raw);
    totalTimer->setSingleShot(true);
    QObject::connect(totalTimer, &QTimer::timeout, raw, [stop, limits] {
        stop(QStringLiteral("The playlist took longer than ") + secondsText(limits.total) + QStringLiteral(" to download"));
    });
    totalTimer->start(limits.total);
    const QString tooLarge = QStringLiteral("The playlist is larger than ") + megabytes(limits.maxBytes);

    QPointer<PlaylistCatalogue> self(this);
    auto received = std::make_shared<qint64>(0);
    // Headers have arrived, so the connect timer stops and the idle timer starts. A declared
    // length over the limit stops the reply before any body arrives; a missing header reads as 0
    // and passes.
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, stop, limits, connectTimer, idleTimer, tooLarge] {
        connectTimer->stop();
        idleTimer->start(limits.idle);
        if (raw->header(QNetworkRequest::ContentLengthHeader).toLongLong() > limits.maxBytes)
            stop(tooLarge);
    });
    // The part file's path is the store path plus a suffix, so this tells whether the download
    // belongs to the followed store.
    const bool current = !m_currentPath.isEmpty() && filePath.startsWith(m_currentPath);
    QObject::connect(raw, &QNetworkReply::readyRead, raw,
                     [raw, stop, limits, idleTimer, file, received, tooLarge, self, current] {
        idleTimer->start(limits.idle);
        const QByteArray chunk = raw->readAll();
        *received += chunk.size();
        // Counted before writing, so the file never holds more than maxBytes.
        if (*received > limits.maxBytes) {
            stop(tooLarge);
            return;
        }
        if (file->write(chunk) != chunk.size()) {
            stop(QStringLiteral("Cannot write the playlist to the data directory (disk full?)"));
            return;
        }
        const qint64 length = raw->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (self && current && length > 0)
            self->setProgress(int(std::min<qint64>(99, *received * 100 / length)));
    });
    co_await qCoro(raw).waitForFinished();

    // The reason recorded by stop() replaces the generic error that the abort itself produces.
    if (!stopReason->isEmpty())
        throw AppError::plain(*stopReason);
    // Bytes still buffered at the finish count against the limit as well.
    const QByteArray rest = raw->readAll();
    if (*received + rest.size() > limits.maxBytes)
        throw AppError::plain(tooLarge);
    file->write(rest);
    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A status of 0 means no HTTP answer came at all, for example on a DNS or connection failure.
    if (status == 0)
        throw AppError::plain(QStringLiteral("The playlist server could not be reached"));
    if (status < 200 || status > 299)
        throw AppError::plain(QStringLiteral("The playlist server answered with status %1").arg(status));
    // A connection cut before the announced end is a part of a playlist: it must not replace
    // the whole one stored before.
    if (raw->error() != QNetworkReply::NoError)
        throw AppError::plain(QStringLiteral("The playlist download broke off"));
    // Flushing before close makes a late write failure, such as a full disk, an error instead of a
    // truncated file.
    if (!file->flush())
        throw AppError::plain(QStringLiteral("Cannot write the playlist to the data directory (disk full?)"));
    file->close();
}

// The account's store, made ready first, read on the thread pool.
template<typename T, typename Read>
QCoro::Task<T> PlaylistCatalogue::readStored(UserModel user, Read read)
{
    QCoro::Task<QString> opening = ready(std::move(user));
    const QString path = co_await opening;
    // The read starts only after ready() returned a path, so it never opens a store that does not
    // exist.
    QCoro::Task<T> reading = readOffThread<T>(path, std::move(read));
    co_return co_await reading;
}

QCoro::Task<QList<CategoryModel>> PlaylistCatalogue::categories(UserModel user, PlaylistStore::Kind kind)
{
    return readStored<QList<CategoryModel>>(std::move(user), [kind](const PlaylistStore &store) { return store.categories(kind); });
}

QCoro::Task<QList<ChannelLive>> PlaylistCatalogue::liveChannels(UserModel user, std::optional<QString> categoryId)
{
    return readStored<QList<ChannelLive>>(
        std::move(user), [categoryId](const PlaylistStore &store) { return store.liveChannels(categoryId); });
}

QCoro::Task<QList<ChannelMovie>> PlaylistCatalogue::movies(UserModel user, std::optional<QString> categoryId)
{
    return readStored<QList<ChannelMovie>>(
        std::move(user), [categoryId](const PlaylistStore &store) { return store.movies(categoryId); });
}

QCoro::Task<QList<ChannelSerie>> PlaylistCatalogue::series(UserModel user, std::optional<QString> categoryId)
{
    // The store holds episodes; the series screens list each series once.
    return readStored<QList<ChannelSerie>>(std::move(user), [categoryId](const PlaylistStore &store) {
        return PlaylistSeries::group(store.series(categoryId));
    });
}

QCoro::Task<std::optional<SerieDetails>> PlaylistCatalogue::serieDetail(UserModel user, QString seriesId)
{
    return readStored<std::optional<SerieDetails>>(std::move(user), [seriesId](const PlaylistStore &store) {
        // All episodes are read without a category filter, since the id alone picks the series.
        return PlaylistSeries::details(store.series(std::nullopt), seriesId);
    });
}

// Builds the detail from the stored entry alone. An unknown id, or one that is not a movie, gives
// nullopt.
QCoro::Task<std::optional<MovieDetail>> PlaylistCatalogue::movieDetail(UserModel user, QString streamId)
{
    QCoro::Task<QString> opening = ready(user);
    const QString path = co_await opening;
    QCoro::Task<std::optional<MovieDetail>> reading = readOffThread<std::optional<MovieDetail>>(
        path, [streamId](const PlaylistStore &store) -> std::optional<MovieDetail> {
            const std::optional<PlaylistStore::Playback> entry = store.playback(streamId);
            if (!entry || entry->kind != PlaylistStore::Kind::movies)
                return std::nullopt;
            // A playlist tells nothing about a film but its file: the details hold what plays it.
            MovieData data;
            data.streamId = streamId;
            data.name = entry->name;
            const QString path = QUrl(entry->url).path();
            const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
            // Takes the extension only from the last path segment. For example, "/movie/a/b.mkv"
            // gives "mkv", while "/v1.2/stream" gives none because its dot lies before the last
            // slash.
            if (dot > path.lastIndexOf(QLatin1Char('/')))
                data.containerExtension = path.mid(dot + 1);
            MovieDetail detail;
            detail.movieData = data;
            return detail;
        });
    co_return co_await reading;
}

// Unlike the reads above, this does not go through ready(): a missing or unreadable store simply
// gives nullopt.
std::optional<PlaylistStore::Playback> PlaylistCatalogue::playback(const UserModel &user, const QString &streamId)
{
    if (!serves(user))
        return std::nullopt;
    try {
        return PlaylistStore(databasePath(user)).playback(streamId);
    } catch (...) {
        return std::nullopt;
    }
}
