#pragma once
#include "2_data/models/category_model.h"
#include "2_data/models/channel_live.h"
#include "2_data/models/channel_movie.h"
#include "2_data/models/channel_serie.h"
#include "2_data/models/epg_model.h"
#include "2_data/models/movie_detail.h"
#include "2_data/models/serie_details.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class RequestCancel; // 1_foundation/http_client.h

// The provider's catalogue and programme guides over the Xtream Codes player interface.
// Keeps no state: every request reads the current account when it starts, so a profile switch
// takes effect with the next request. Big replies are decoded on the thread pool; the UI
// thread only waits.
//
// The three kinds of operations fail differently, and the loaders rely on it:
// - categories, details and guides never throw: they yield an empty list or none (and log);
// - stream lists throw AppError with the text the loaders show, e.g.
//   "Exception: Failed to load live channels: Exception: User not found".
class IpTvApi
{
public:
    // `action` is "get_live_categories", "get_vod_categories" or "get_series_categories".
    QCoro::Task<QList<CategoryModel>> getCategories(QString action);

    // The streams of one category, or of the whole catalogue without one.
    QCoro::Task<QList<ChannelLive>> getLiveChannels(std::optional<QString> categoryId = std::nullopt);
    QCoro::Task<QList<ChannelMovie>> getMovieChannels(std::optional<QString> categoryId = std::nullopt);
    QCoro::Task<QList<ChannelSerie>> getSeriesChannels(std::optional<QString> categoryId = std::nullopt);

    // `streamId` is the movie's "stream_id", sent as "vod_id".
    static QCoro::Task<std::optional<MovieDetail>> getMovieDetails(QString streamId);
    static QCoro::Task<std::optional<SerieDetails>> getSerieDetails(QString seriesId);

    // The next programmes of a channel ("get_short_epg", at most 30) and its whole table
    // ("get_simple_data_table", what catch-up needs), in the reply's order. A cancelled short
    // guide request ends like a failed one: an empty list.
    static QCoro::Task<QList<EpgModel>> getEPGbyStreamId(QString streamId, std::shared_ptr<RequestCancel> cancel = {});
    static QCoro::Task<QList<EpgModel>> getFullEPGbyStreamId(QString streamId);
};
