#pragma once
#include "2_data/models/category_model.h"
#include "2_data/models/channel_live.h"
#include "2_data/models/channel_movie.h"
#include "2_data/models/channel_serie.h"
#include "2_data/models/movie_detail.h"
#include "2_data/models/serie_details.h"
#include "2_data/models/user_model.h"
#include "2_data/playlist/playlist_store.h"

#include <QDateTime>
#include <QObject>
#include <QQmlEngine>
#include <QSet>
#include <QTimer>
#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

// The catalogue of a plain M3U account: the playlist downloaded (streamed to a file, bounded in
// size and time), parsed and stored off the UI thread, and read back from the store. The catalogue
// client turns to it for accounts of the m3u kind, so the loaders and screens stay the same.
//
// A stored playlist is served at once; it is refreshed in the background after a login and
// once a day, and on request. A refresh that fails leaves the stored playlist in use and names
// the cause in `statusText`. Thread: UI (the work itself runs on the thread pool).
class PlaylistCatalogue : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Whether the account last served is a playlist account (the status below is about it).
    Q_PROPERTY(bool active READ active NOTIFY statusChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY statusChanged)
    Q_PROPERTY(QDateTime lastUpdated READ lastUpdated NOTIFY statusChanged)
    // "Playlist updated …", "Updating playlist… 42%", or what went wrong.
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusChanged)
    // The last refresh failed (statusText says why).
    Q_PROPERTY(bool failed READ failed NOTIFY statusChanged)
    // "Playlist downloads stop at 512 MB or after 10 minutes.": the bounds, told before they bite.
    Q_PROPERTY(QString limitsText READ limitsText NOTIFY statusChanged)
public:
    struct Limits
    {
        qint64 maxBytes{qint64(512) << 20};
        std::chrono::milliseconds connect{std::chrono::seconds(20)};
        std::chrono::milliseconds idle{std::chrono::seconds(30)};
        std::chrono::milliseconds total{std::chrono::minutes(10)};
    };

    static PlaylistCatalogue *instance();
    static PlaylistCatalogue *create(QQmlEngine *, QJSEngine *);

    // Whether the catalogue of `user` comes from here rather than from player_api.php.
    static bool serves(const UserModel &user);
    // The account's store file in the data directory.
    static QString databasePath(const UserModel &user);

    bool active() const { return m_active; }
    bool refreshing() const { return m_refreshing; }
    QDateTime lastUpdated() const { return m_lastUpdated; }
    QString statusText() const;
    QString limitsText() const;
    bool failed() const { return m_active && !m_refreshing && m_errors.contains(m_currentPath); }

    // Downloads the current account's playlist again, in the background.
    Q_INVOKABLE void refresh();
    // The guide addresses the current account's playlist names (url-tvg, x-tvg-url).
    Q_INVOKABLE QStringList guideUrls() const;

    // The catalogue now comes from elsewhere (an Xtream account): nothing to show about a playlist.
    void clearCurrent();
    // The account's profile was removed: its stored playlist goes too (also one a running
    // refresh would put in place later).
    void removeStored(const UserModel &user);
    // A login with this playlist happened: its next use refreshes it.
    void markLogin(const UserModel &user);
    void setLimits(const Limits &limits)
    {
        m_limits = limits;
        Q_EMIT statusChanged();
    }

    // The catalogue client's reads. They wait for the first download of an account that has no
    // stored playlist yet; otherwise they answer from the store. Throw AppError on failure.
    QCoro::Task<QList<CategoryModel>> categories(UserModel user, PlaylistStore::Kind kind);
    QCoro::Task<QList<ChannelLive>> liveChannels(UserModel user, std::optional<QString> categoryId);
    QCoro::Task<QList<ChannelMovie>> movies(UserModel user, std::optional<QString> categoryId);
    QCoro::Task<QList<ChannelSerie>> series(UserModel user, std::optional<QString> categoryId);
    QCoro::Task<std::optional<MovieDetail>> movieDetail(UserModel user, QString streamId);
    // The seasons and episodes of the series whose id (one of its episodes' stream ids) is given.
    QCoro::Task<std::optional<SerieDetails>> serieDetail(UserModel user, QString seriesId);

    // What the player needs of one stored entry; a quick indexed read on the calling thread.
    static std::optional<PlaylistStore::Playback> playback(const UserModel &user, const QString &streamId);

Q_SIGNALS:
    void statusChanged();
    // A refresh of the store at `databasePath` ended, stored or not.
    void refreshFinished(const QString &databasePath);

private:
    PlaylistCatalogue();
    // Makes sure the account's store exists, refreshing first when it does not.
    QCoro::Task<QString> ready(UserModel user);
    template<typename T, typename Read>
    QCoro::Task<T> readStored(UserModel user, Read read);
    void startRefresh(const UserModel &user);
    QCoro::Task<> runRefresh(QString url, QString databasePath);
    QCoro::Task<> download(QString url, QString filePath);
    void follow(const UserModel &user);
    void setProgress(int percent);
    void checkDaily();

    Limits m_limits;
    QSet<QString> m_running;  // store paths being refreshed
    QSet<QString> m_dueAfterLogin;
    QSet<QString> m_failedFirst; // store paths whose first download failed in this run
    QSet<QString> m_removed;     // store paths whose profile went while a refresh was running
    QHash<QString, QString> m_errors;
    QString m_currentPath;
    std::optional<UserModel> m_currentUser;
    bool m_active{false};
    bool m_refreshing{false};
    int m_progress{-1};
    QDateTime m_lastUpdated;
    QTimer m_daily;
};
