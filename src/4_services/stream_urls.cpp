/*
 * Builds the addresses the player is handed for the current account. StreamAccount::current reads
 * the stored user and, when the playlist catalogue serves that user, points the account at its
 * playlist database. Each StreamUrls form then either looks the entry up in that database and
 * registers its request headers with StreamHeaders, or joins base, kind, user name, password and
 * identifiers into path segments. The stream-format setting is read on every call. Catch-up
 * addresses turn times into path pieces through catchUpStart and catchUpDuration.
 */
#include "4_services/stream_urls.h"

#include "2_data/playlist/playlist_catalogue.h"
#include "2_data/store/locale_api.h"
#include "4_services/playlist_catch_up.h"
#include "4_services/stream_headers.h"

#include <QUrl>

namespace {

// Characters a path segment may hold literally besides the unreserved ones (RFC 3986 "pchar").
// Keeping them literal leaves ordinary values, and the ":" of a catch-up start, untouched.
const QByteArray segmentSafe = QByteArrayLiteral("!$&'()*+,;=:@");

// Percent-encodes everything except unreserved characters and segmentSafe, so "a/b c" becomes
// "a%2Fb%20c". The result is plain ASCII, so reading it as Latin-1 is exact.
QString segment(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value, segmentSafe));
}

QString prefix(const StreamAccount &account, const QString &kind)
{
    return account.baseUrl + kind + QLatin1Char('/') + segment(account.username) + QLatin1Char('/')
        + segment(account.password) + QLatin1Char('/');
}

QString liveExtension(StreamFormat format)
{
    // Ts and M3u8 add their dot-extension to live addresses; Default adds nothing.
    switch (format) {
    case StreamFormat::Ts: return QStringLiteral(".ts");
    case StreamFormat::M3u8: return QStringLiteral(".m3u8");
    case StreamFormat::Default: break;
    }
    // Reached for Default and for any value the switch does not list.
    return {};
}

// A playlist entry plays at the address the playlist gave, with the headers it asked for.
std::optional<QString> playlistAddress(const StreamAccount &account, const std::optional<QString> &streamId)
{
    if (!streamId)
        return std::nullopt;
    // Any failure to open or read the store counts as no entry, so the caller gets none instead of
    // an exception.
    std::optional<PlaylistStore::Playback> entry;
    try {
        entry = PlaylistStore(account.playlistStore).playback(*streamId);
    } catch (...) {
        entry.reset();
    }
    // An entry whose address is not a stream address gives none, and no headers are registered for
    // it.
    if (!entry || !PlaylistStore::isStreamAddress(entry->url))
        return std::nullopt;
    // The headers are stored under exactly the address returned, so whatever opens that address
    // finds them with forAddress. An entry with all three empty removes headers stored earlier.
    StreamHeaders::remember(entry->url, {entry->userAgent, entry->referrer, entry->headers});
    return entry->url;
}

} // namespace

std::optional<StreamAccount> StreamAccount::current()
{
    std::optional<UserModel> user;
    try {
        user = LocaleApi::currentUser();
    } catch (...) {
        // An unreadable stored account is no account: the action simply does nothing.
        return std::nullopt;
    }
    // Without a server address nothing can be built, so no account is returned.
    if (!user || user->serverUrl().isEmpty())
        return std::nullopt;
    StreamAccount account{user->serverUrl(), user->username(), user->password(), {}};
    // Only here is playlistStore filled, and that switches every form below to looking entries up
    // in the playlist.
    if (PlaylistCatalogue::serves(*user))
        account.playlistStore = PlaylistCatalogue::databasePath(*user);
    return account;
}

std::optional<QString> StreamUrls::live(const StreamAccount &account, const std::optional<QString> &streamId)
{
    // A playlist account never uses the pieces; an absent id still gives none through
    // playlistAddress.
    if (!account.playlistStore.isEmpty())
        return playlistAddress(account, streamId);
    if (!streamId)
        return std::nullopt;
    // Id "42" with format Ts gives "B/U/P/42.ts"; with Default it gives "B/U/P/42".
    return prefix(account, {}) + segment(*streamId) + liveExtension(streamFormat());
}

std::optional<QString> StreamUrls::liveBare(const StreamAccount &account, const std::optional<QString> &streamId)
{
    if (!account.playlistStore.isEmpty())
        return playlistAddress(account, streamId);
    if (!streamId)
        return std::nullopt;
    return prefix(account, {}) + segment(*streamId);
}

std::optional<QString> StreamUrls::liveWithKind(const StreamAccount &account, const std::optional<QString> &streamId)
{
    if (!account.playlistStore.isEmpty())
        return playlistAddress(account, streamId);
    if (!streamId)
        return std::nullopt;
    // Id "42" with format M3u8 gives "B/live/U/P/42.m3u8".
    return prefix(account, QStringLiteral("/live")) + segment(*streamId) + liveExtension(streamFormat());
}

std::optional<QString> StreamUrls::movie(const StreamAccount &account, const std::optional<QString> &streamId,
                                         const std::optional<QString> &containerExtension)
{
    // For playlist accounts the container extension is ignored; the entry's own address already
    // names the file.
    if (!account.playlistStore.isEmpty())
        return playlistAddress(account, streamId);
    // Without either piece the address would name a file the panel does not have.
    if (!streamId || !containerExtension)
        return std::nullopt;
    // Id "7" with extension "mkv" gives "B/movie/U/P/7.mkv".
    return prefix(account, QStringLiteral("/movie")) + segment(*streamId) + QLatin1Char('.')
        + segment(*containerExtension);
}

std::optional<QString> StreamUrls::episode(const StreamAccount &account, const std::optional<QString> &episodeId,
                                           const std::optional<QString> &containerExtension)
{
    if (!account.playlistStore.isEmpty())
        return playlistAddress(account, episodeId);
    if (!episodeId || !containerExtension)
        return std::nullopt;
    return prefix(account, QStringLiteral("/series")) + segment(*episodeId) + QLatin1Char('.')
        + segment(*containerExtension);
}

QString StreamUrls::catchUp(const QString &baseUrl, const QString &durationMinutes, const QString &password,
                            const QString &start, const QString &streamId, const QString &username)
{
    QString base = baseUrl;
    // Only one trailing "/" is removed; "h//" keeps one slash.
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const StreamAccount account{base, username, password, {}};
    // Unlike the live forms, Default gets "ts" here, so a catch-up address always has an
    // extension.
    const QString extension = streamFormat() == StreamFormat::M3u8 ? QStringLiteral("m3u8") : QStringLiteral("ts");
    return prefix(account, QStringLiteral("/timeshift")) + segment(durationMinutes) + QLatin1Char('/')
        + segment(catchUpStart(start)) + QLatin1Char('/') + segment(streamId) + QLatin1Char('.') + extension;
}

QString StreamUrls::catchUpStart(const QString &start)
{
    bool whole = false;
    // Surrounding blanks are trimmed before parsing, but text that fails to parse ("12a") is
    // returned untrimmed.
    const qint64 seconds = start.trimmed().toLongLong(&whole);
    if (!whole)
        return start;
    // Converted in the machine's local time zone, so the same seconds can give different text on
    // another machine.
    const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
    const QDate date = local.date();
    const QTime time = local.time();
    // Pads to two digits: 5 becomes "05", 12 stays "12".
    const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return QString::number(date.year()) + QLatin1Char('-') + two(date.month()) + QLatin1Char('-') + two(date.day())
        + QLatin1Char(':') + two(time.hour()) + QLatin1Char('-') + two(time.minute());
}

std::optional<QString> StreamUrls::archive(const StreamAccount &account, const QString &streamId,
                                          const QDateTime &start, const QDateTime &end)
{
    // The Xtream branch writes the start as Unix seconds, which catchUp turns back into local date
    // text through catchUpStart.
    if (account.playlistStore.isEmpty())
        return catchUp(account.baseUrl, catchUpDuration(start, end), account.password,
                       QString::number(start.toSecsSinceEpoch()), streamId, account.username);
    std::optional<PlaylistStore::Playback> entry;
    try {
        entry = PlaylistStore(account.playlistStore).playback(streamId);
    } catch (...) {
        entry.reset();
    }
    // No entry, or an entry without a catch-up form, gives none.
    if (!entry || entry->catchup.isEmpty())
        return std::nullopt;
    const std::optional<QString> address = PlaylistCatchUp::address(entry->catchup, entry->url, entry->catchupSource,
                                                                     start, end, QDateTime::currentDateTime());
    // The default form's template is the playlist's own text: a local file is no recording.
    if (!address || !PlaylistStore::isStreamAddress(*address))
        return std::nullopt;
    // Registered under the archive address, not the live one, because that is the address the
    // player will open.
    StreamHeaders::remember(*address, {entry->userAgent, entry->referrer, entry->headers});
    return address;
}

QString StreamUrls::catchUpDuration(const QDateTime &start, const QDateTime &end)
{
    // Integer division truncates toward zero: 5399 seconds gives "89", and an end 61 seconds
    // before the start gives "-1".
    return QString::number(start.secsTo(end) / 60);
}
