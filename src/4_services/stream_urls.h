#pragma once
#include "2_data/store/settings.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The addresses the player is handed. Every one of them carries the account password, so none
// may ever reach a log line. Building an address never contacts the server.

// The stream-format setting: Default appends no extension to live addresses.
using StreamFormat = Settings::StreamFormat;

// What every stream address is made of: the account's base address exactly as stored, its
// user name and its password.
struct StreamAccount
{
    QString baseUrl;
    QString username;
    QString password;
    // A plain playlist account's store: its entries carry their own addresses, and no form below
    // is built from the pieces above. Empty for Xtream accounts.
    QString playlistStore;

    // From the current account at this moment; none when there is no (usable) current account.
    static std::optional<StreamAccount> current();
};

class StreamUrls
{
public:
    StreamUrls() = delete;

    // The setting as it is now; every address reads it afresh, so a change applies at once.
    static StreamFormat streamFormat() { return Settings::instance()->streamFormat(); }

    // Each form yields none when an identifier it needs is absent. The base address is used as
    // stored, so one ending in "/" gives a doubled slash; the other pieces are joined verbatim
    // except for characters that cannot stand in a path segment ("/", "?", "#", "%", blanks,
    // non-ASCII), which are percent-encoded so they reach the panel as the same text.

    // B/U/P/id, plus "." and the format unless the format is "default".
    static std::optional<QString> live(const StreamAccount &account, const std::optional<QString> &streamId);
    // B/U/P/id, never an extension (multi-view tiles).
    static std::optional<QString> liveBare(const StreamAccount &account, const std::optional<QString> &streamId);
    // B/live/U/P/id with the extension rule of `live` (EPG timeline).
    static std::optional<QString> liveWithKind(const StreamAccount &account, const std::optional<QString> &streamId);
    // B/movie/U/P/stream_id.container_extension, both taken from the movie details.
    static std::optional<QString> movie(const StreamAccount &account, const std::optional<QString> &streamId,
                                        const std::optional<QString> &containerExtension);
    // B/series/U/P/episode id.container_extension.
    static std::optional<QString> episode(const StreamAccount &account, const std::optional<QString> &episodeId,
                                          const std::optional<QString> &containerExtension);

    // B without one trailing "/", then /timeshift/U/P/duration/start/id.ext, where ext is "m3u8"
    // when the format is "m3u8" and "ts" otherwise. The catalogue client's catch-up address.
    static QString catchUp(const QString &baseUrl, const QString &durationMinutes, const QString &password,
                           const QString &start, const QString &streamId, const QString &username);
    // A whole number is Unix seconds, written "YYYY-MM-DD:hh-mm" in local time (year unpadded);
    // any other text is kept as it is.
    static QString catchUpStart(const QString &start);
    // The archive address of a programme of `streamId` from `start` to `end`: the timeshift form
    // above for Xtream accounts, the entry's own catch-up form for playlist channels (none when
    // the channel has none).
    static std::optional<QString> archive(const StreamAccount &account, const QString &streamId, const QDateTime &start,
                                          const QDateTime &end);
    // A programme's length in whole minutes (truncated), as the duration segment wants it.
    static QString catchUpDuration(const QDateTime &start, const QDateTime &end);
};
