#pragma once
#include "2_data/models/channel_live.h"
#include "2_data/models/channel_movie.h"
#include "2_data/models/channel_serie.h"

#include <QCoro/QCoroTask>
#include <QList>

// Per-account favourites in the "favorites" container: "live_", "movie_" and "series_" followed
// by the account id, each an array in the order the items were added.
class FavoriteLocale
{
public:
    FavoriteLocale() = delete;

    static QCoro::Task<QList<ChannelLive>> getChannelLive(QString accountId);
    static QCoro::Task<QList<ChannelMovie>> getMovies(QString accountId);
    static QCoro::Task<QList<ChannelSerie>> getSeries(QString accountId);

    static QCoro::Task<> saveChannelLive(ChannelLive channel, QString accountId);
    static QCoro::Task<> saveMovie(ChannelMovie movie, QString accountId);
    static QCoro::Task<> saveSeries(ChannelSerie series, QString accountId);

    static QCoro::Task<> removeChannelLive(QString streamId, QString accountId);
    static QCoro::Task<> removeMovie(QString streamId, QString accountId);
    static QCoro::Task<> removeSeries(QString seriesId, QString accountId);

    static QCoro::Task<> clearLive(QString accountId);
    static QCoro::Task<> clearMovies(QString accountId);
    static QCoro::Task<> clearSeries(QString accountId);

    static QString _key(const QString &kind, const QString &accountId) { return kind + QLatin1Char('_') + accountId; }
};
