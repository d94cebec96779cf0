#include "2_data/api/ip_tv_api.h"

#include "1_foundation/app_error.h"
#include "1_foundation/log.h"
#include "1_foundation/http_client.h"
#include "2_data/store/locale_api.h"
#include "2_data/api/stored_guide.h"
#include "2_data/models/catalogue_decode.h"
#include "2_data/playlist/playlist_catalogue.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

#include <exception>
#include <memory>

namespace {

// The current account when its stored playlist answers (a plain playlist); none otherwise.
std::optional<UserModel> playlistAccount()
{
    try {
        std::optional<UserModel> user = LocaleApi::currentUser();
        if (user && PlaylistCatalogue::serves(*user))
            return user;
    } catch (...) {
    }
    return std::nullopt;
}

const QString apiPath = QStringLiteral("/player_api.php");

// What a worker hands back: the decoded value or the error it raised. AppError is no
// QException, so it cannot travel inside the QFuture itself.
template<typename T>
struct Decoded
{
    T value{};
    std::exception_ptr error;
};

// Runs `decode` on the thread pool and waits for it without blocking the UI thread. The body
// moves to the worker and is freed there; the result comes back shared and is moved out, so the
// UI thread never copies or frees a big list.
template<typename T>
QCoro::Task<T> decodeOffThread(QByteArray body, T (*decode)(const QByteArray &))
{
    QFuture<std::shared_ptr<Decoded<T>>> future = QtConcurrent::run([body = std::move(body), decode]() {
        auto decoded = std::make_shared<Decoded<T>>();
        try {
            decoded->value = decode(body);
        } catch (...) {
            decoded->error = std::current_exception();
        }
        return decoded;
    });
    const std::shared_ptr<Decoded<T>> decoded = co_await future;
    if (decoded->error)
        std::rethrow_exception(decoded->error);
    co_return std::move(decoded->value);
}

// The common request: the account's address + "/player_api.php" with "password", "username",
// "action" and the operation's own parameters, in that order. No retry.
QCoro::Task<HttpReply> playerApi(UserModel user, QString action, QueryParams extra,
                                 std::shared_ptr<RequestCancel> cancel = {})
{
    QueryParams params{{QStringLiteral("password"), user.password()},
                       {QStringLiteral("username"), user.username()},
                       {QStringLiteral("action"), action}};
    params += extra;
    const QUrl url = HttpClient::buildUrl(user.serverUrl(), apiPath, params);
    QCoro::Task<HttpReply> request = HttpClient::instance().get(url, RequestLimits::catalogue(), std::move(cancel));
    HttpReply reply = co_await request;
    co_return reply;
}

struct StreamKind
{
    const char *action;
    const char *statusMessage; // followed by the status
    const char *logPrefix;     // followed by the category id, ": " and the error
    const char *failure;       // followed by the caught error's text
};

const StreamKind liveKind{"get_live_streams", "Failed to load live channels. Status code: ", "Error Channel ",
                          "Failed to load live channels: "};
const StreamKind movieKind{"get_vod_streams", "Failed to load movie channels. Status code: ",
                           "Error Movie Channel ", "Failed to load movie channels: "};
const StreamKind seriesKind{"get_series", "Failed to load series channels. Status code: ", "Error Series Channel ",
                            "Failed to load series channels: "};

// Every failure is caught once, logged, and raised again wrapped in the kind's own message,
// which is the text the channels loader shows.
template<typename T>
QCoro::Task<QList<T>> streamList(StreamKind kind, std::optional<QString> categoryId,
                                 QList<T> (*decode)(const QByteArray &))
{
    try {
        QCoro::Task<std::optional<UserModel>> account = LocaleApi::getUser();
        const std::optional<UserModel> user = co_await account;
        if (!user)
            throw AppError::plain(QStringLiteral("User not found"));
        if (PlaylistCatalogue::serves(*user)) {
            // A plain playlist host has no player_api.php: the stored playlist answers.
            PlaylistCatalogue *playlist = PlaylistCatalogue::instance();
            QCoro::Task<QList<T>> reading = [&]() {
                if constexpr (std::is_same_v<T, ChannelLive>)
                    return playlist->liveChannels(*user, categoryId);
                else if constexpr (std::is_same_v<T, ChannelMovie>)
                    return playlist->movies(*user, categoryId);
                else
                    return playlist->series(*user, categoryId);
            }();
            QList<T> list = co_await reading;
            co_return list;
        }
        QueryParams extra;
        if (categoryId)
            extra.append({QStringLiteral("category_id"), *categoryId});
        const QString action = QString::fromLatin1(kind.action);
        QCoro::Task<HttpReply> request = playerApi(*user, action, extra);
        HttpReply reply = co_await request;
        if (reply.status != 200)
            throw AppError::plain(QString::fromLatin1(kind.statusMessage) + QString::number(reply.status));
        QCoro::Task<QList<T>> decoding = decodeOffThread<QList<T>>(std::move(reply.body), decode);
        QList<T> list = co_await decoding;
        co_return list;
    } catch (...) {
        const QString text = errorText(std::current_exception());
        logLine(lcApi(), QString::fromLatin1(kind.logPrefix) + categoryId.value_or(QStringLiteral("null")) + QStringLiteral(": ")
                + text);
        throw AppError::plain(QString::fromLatin1(kind.failure) + text);
    }
}

// Details and guides: none or empty on every failure; only errors (not a missing account or a
// status other than 200) are logged.
template<typename T>
QCoro::Task<std::optional<T>> quietRequest(QString action, QueryParams extra, QByteArray emptyBody,
                                           T (*decode)(const QByteArray &), QString logPrefix,
                                           std::shared_ptr<RequestCancel> cancel = {})
{
    try {
        QCoro::Task<std::optional<UserModel>> account = LocaleApi::getUser();
        const std::optional<UserModel> user = co_await account;
        // Playlist accounts have no player_api.php to ask.
        if (!user || PlaylistCatalogue::serves(*user))
            co_return std::nullopt;
        QCoro::Task<HttpReply> request = playerApi(*user, action, extra, std::move(cancel));
        HttpReply reply = co_await request;
        if (reply.status != 200)
            co_return std::nullopt;
        QByteArray body = reply.body.isEmpty() ? emptyBody : std::move(reply.body);
        QCoro::Task<T> decoding = decodeOffThread<T>(std::move(body), decode);
        T value = co_await decoding;
        co_return value;
    } catch (...) {
        logLine(lcApi(), logPrefix + errorText(std::current_exception()));
    }
    co_return std::nullopt;
}

// A playlist account's details from its stored playlist: none on a failure, logged as the
// provider's details requests are.
template<typename T>
QCoro::Task<std::optional<T>> storedDetail(QCoro::Task<std::optional<T>> reading, QString logPrefix)
{
    try {
        std::optional<T> value = co_await reading;
        co_return value;
    } catch (...) {
        logLine(lcApi(), logPrefix + errorText(std::current_exception()));
    }
    co_return std::nullopt;
}

QList<EpgModel> parseEpgListings(const QByteArray &body)
{
    return decodeEpgListings(body);
}

} // namespace

QCoro::Task<QList<CategoryModel>> IpTvApi::getCategories(QString action)
{
    try {
        QCoro::Task<std::optional<UserModel>> account = LocaleApi::getUser();
        const std::optional<UserModel> user = co_await account;
        if (!user) {
            logLine(lcApi(), QStringLiteral("User session is missing"));
            co_return {};
        }
        if (PlaylistCatalogue::serves(*user)) {
            const PlaylistStore::Kind kind = action == QLatin1String("get_vod_categories") ? PlaylistStore::Kind::movies
                : action == QLatin1String("get_series_categories")                        ? PlaylistStore::Kind::series
                                                                                           : PlaylistStore::Kind::live;
            QCoro::Task<QList<CategoryModel>> reading = PlaylistCatalogue::instance()->categories(*user, kind);
            QList<CategoryModel> categories = co_await reading;
            co_return categories;
        }
        PlaylistCatalogue::instance()->clearCurrent();
        QCoro::Task<HttpReply> request = playerApi(*user, action, {});
        HttpReply reply = co_await request;
        if (reply.status != 200)
            co_return {};
        // An empty body reads as "[]"; anything but an array of objects is an error.
        QCoro::Task<QList<CategoryModel>> decoding = decodeOffThread(std::move(reply.body), &decodeCategories);
        QList<CategoryModel> categories = co_await decoding;
        co_return categories;
    } catch (...) {
        logLine(lcApi(), QStringLiteral("Error fetching categories (") + action + QStringLiteral("): ")
                + errorText(std::current_exception()));
    }
    co_return {};
}

QCoro::Task<QList<ChannelLive>> IpTvApi::getLiveChannels(std::optional<QString> categoryId)
{
    return streamList<ChannelLive>(liveKind, std::move(categoryId), &decodeLiveChannels);
}

QCoro::Task<QList<ChannelMovie>> IpTvApi::getMovieChannels(std::optional<QString> categoryId)
{
    return streamList<ChannelMovie>(movieKind, std::move(categoryId), &decodeMovieChannels);
}

QCoro::Task<QList<ChannelSerie>> IpTvApi::getSeriesChannels(std::optional<QString> categoryId)
{
    return streamList<ChannelSerie>(seriesKind, std::move(categoryId), &decodeSeriesChannels);
}

QCoro::Task<std::optional<MovieDetail>> IpTvApi::getMovieDetails(QString streamId)
{
    const QString logPrefix = QStringLiteral("Error Movie Detail ") + streamId + QStringLiteral(": ");
    if (const std::optional<UserModel> user = playlistAccount()) {
        QCoro::Task<std::optional<MovieDetail>> reading =
            storedDetail(PlaylistCatalogue::instance()->movieDetail(*user, streamId), logPrefix);
        std::optional<MovieDetail> detail = co_await reading;
        co_return detail;
    }
    // An empty reply reads as "[]", which is no object and so yields none.
    QCoro::Task<std::optional<MovieDetail>> request = quietRequest<MovieDetail>(QStringLiteral("get_vod_info"), {{QStringLiteral("vod_id"), streamId}},
                                     QByteArrayLiteral("[]"), &decodeMovieDetail, logPrefix);
    std::optional<MovieDetail> detail = co_await request;
    co_return detail;
}

QCoro::Task<std::optional<SerieDetails>> IpTvApi::getSerieDetails(QString seriesId)
{
    const QString logPrefix = QStringLiteral("Error Serie Detail ") + seriesId + QStringLiteral(": ");
    if (const std::optional<UserModel> user = playlistAccount()) {
        // A playlist has no series details: its episode entries make the seasons.
        QCoro::Task<std::optional<SerieDetails>> reading =
            storedDetail(PlaylistCatalogue::instance()->serieDetail(*user, seriesId), logPrefix);
        std::optional<SerieDetails> details = co_await reading;
        co_return details;
    }
    // An empty reply stays empty, which is no JSON and so yields none.
    QCoro::Task<std::optional<SerieDetails>> request = quietRequest<SerieDetails>(
        QStringLiteral("get_series_info"), {{QStringLiteral("series_id"), seriesId}}, QByteArray(), &decodeSerieDetails,
        logPrefix);
    std::optional<SerieDetails> details = co_await request;
    co_return details;
}

QCoro::Task<QList<EpgModel>> IpTvApi::getEPGbyStreamId(QString streamId, std::shared_ptr<RequestCancel> cancel)
{
    // A stored XMLTV guide holds far more than the provider's 30 entries.
    QCoro::Task<std::optional<QList<EpgModel>>> stored = StoredGuide::shortGuide(streamId);
    if (std::optional<QList<EpgModel>> entries = co_await stored)
        co_return std::move(*entries);
    QCoro::Task<std::optional<QList<EpgModel>>> request = quietRequest<QList<EpgModel>>(
        QStringLiteral("get_short_epg"),
        {{QStringLiteral("stream_id"), streamId}, {QStringLiteral("limit"), QStringLiteral("30")}}, QByteArray(),
        &parseEpgListings, QStringLiteral("Error EPG ") + streamId + QStringLiteral(": "), std::move(cancel));
    std::optional<QList<EpgModel>> listings = co_await request;
    co_return listings.value_or(QList<EpgModel>{});
}

QCoro::Task<QList<EpgModel>> IpTvApi::getFullEPGbyStreamId(QString streamId)
{
    QCoro::Task<std::optional<QList<EpgModel>>> stored = StoredGuide::fullGuide(streamId);
    if (std::optional<QList<EpgModel>> entries = co_await stored)
        co_return std::move(*entries);
    QCoro::Task<std::optional<QList<EpgModel>>> request = quietRequest<QList<EpgModel>>(
        QStringLiteral("get_simple_data_table"), {{QStringLiteral("stream_id"), streamId}}, QByteArray(),
        &parseEpgListings, QStringLiteral("Error Full EPG ") + streamId + QStringLiteral(": "));
    std::optional<QList<EpgModel>> listings = co_await request;
    co_return listings.value_or(QList<EpgModel>{});
}
