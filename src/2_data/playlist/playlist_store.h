#pragma once
#include "2_data/models/category_model.h"
#include "2_data/models/channel_live.h"
#include "2_data/models/channel_movie.h"
#include "2_data/models/channel_serie.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

struct sqlite3;

// One account's parsed playlist in SQLite: categories per catalogue in playlist order, entries
// packed in blocks per category (a category reads as a few rows) with sorted pages for a lookup
// by stream id, and the playlist's guide addresses. A restart reads it instead of parsing the playlist again.
//
// An import writes a new file beside the old one and renames it over it when it is complete, so
// a failed or interrupted refresh leaves the stored playlist as it was, and readers that hold the
// old file keep reading it. Each reader is one connection of its own, for one thread at a time.
class PlaylistStore
{
public:
    enum class Kind { live = 0, movies = 1, series = 2 };

    // What the player needs of one entry besides its stream id.
    struct Playback
    {
        QString url;
        OptString name;
        QString userAgent;
        QString referrer;
        QString headers; // further "Name: value" lines
        QString catchup; // the catch-up form's name, lower case; empty: none
        QString catchupSource;
        int catchupDays{0};
        Kind kind{Kind::live};
    };

    struct ImportResult
    {
        int entries{0};
        int withoutAddress{0};  // #EXTINF lines no address followed
        int replacedText{0};    // texts whose bytes were not UTF-8, stored with U+FFFD in their place
        int refusedAddress{0};  // entries whose address is no network stream (file:, lavfi:, edl: …)
    };

    // Whether the player may be handed `address`: network streams only. A playlist is outside
    // input, and the engine would otherwise open local files or its own special protocols.
    static bool isStreamAddress(const QString &address);

    // Parses the playlist file at `playlistPath` and stores it at `databasePath` (owner-only).
    // `playlistUrl` resolves relative logo and stream addresses. Blocking: run it off the UI
    // thread. Throws AppError when the file is no playlist or cannot be written; the file at
    // `databasePath` is then untouched.
    static ImportResult import(const QString &playlistPath, const QString &databasePath, const QUrl &playlistUrl,
                               const QDateTime &updatedAt);
    // The same from bytes in memory (tests, small playlists).
    static ImportResult importBytes(const QByteArray &playlist, const QString &databasePath, const QUrl &playlistUrl,
                                    const QDateTime &updatedAt);

    // Whether a store exists at `databasePath` in the form this version reads; a store written by
    // an older version is not, and is replaced by a refresh.
    static bool hasCurrentFormat(const QString &databasePath);

    // Opens the stored playlist read-only; throws AppError when there is none, it is unreadable or
    // of an older form.
    explicit PlaylistStore(const QString &databasePath);
    ~PlaylistStore();
    PlaylistStore(const PlaylistStore &) = delete;
    PlaylistStore &operator=(const PlaylistStore &) = delete;

    QList<CategoryModel> categories(Kind kind) const;
    // The entries of one category, or of the whole catalogue, in playlist order.
    QList<ChannelLive> liveChannels(const std::optional<QString> &categoryId) const;
    QList<ChannelMovie> movies(const std::optional<QString> &categoryId) const;
    QList<ChannelSerie> series(const std::optional<QString> &categoryId) const;
    std::optional<Playback> playback(const QString &streamId) const;
    // Live channels whose name holds `text`, any letter case.
    QList<ChannelLive> searchLive(const QString &text) const;

    QStringList guideUrls() const;
    QDateTime updatedAt() const;
    int entryCount() const;

private:
    sqlite3 *m_db{nullptr};
};
