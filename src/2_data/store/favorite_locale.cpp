/*
 * Keeps per-account favourite live channels, movies and series as JSON arrays in the favourites
 * container, under the key `FavoriteLocale::_key` builds from a kind and an account id. The three
 * templates below do all the work, and the public methods only choose the kind and the field that
 * identifies an item. A read also moves an older list that was kept per kind, without an account,
 * to the reading account.
 */
#include "2_data/store/favorite_locale.h"

#include "2_data/store/locale_api.h"
#include "2_data/store/stored_list.h"

namespace {

// These kind names also serve as the keys of that older per-kind store, which getList checks for.
const QString liveKind = QStringLiteral("live");
const QString movieKind = QStringLiteral("movie");
const QString seriesKind = QStringLiteral("series");
// Live channels and movies are matched by stream_id, series by series_id.
const QString streamIdKey = QStringLiteral("stream_id");
const QString seriesIdKey = QStringLiteral("series_id");

template<typename Model>
QCoro::Task<QList<Model>> getList(QString kind, QString accountId)
{
    StoreContainer &store = favoritesLocale();
    const QString key = FavoriteLocale::_key(kind, accountId);
    // When the per-account key exists it wins, and any older per-kind list is left where it is.
    if (store.hasKey(key))
        co_return StoredList::decode<Model>(StoredList::readArray(store, key));
    if (!store.hasKey(kind))
        co_return QList<Model>{};
    // An older store kept one list per kind for every account: the first account to read it
    // inherits it.
    const QJsonArray older = StoredList::readArray(store, kind);
    // The list is written under the account's key before the older key is removed, so later reads
    // by other accounts find nothing to inherit and get an empty list.
    co_await store.write(key, older);
    co_await store.remove(kind);
    co_return StoredList::decode<Model>(older);
}

// Appends the item unless an element with the same identity is already stored; in that case
// nothing is written.
QCoro::Task<> saveItem(QString kind, QJsonObject item, QString identityKey, QString accountId)
{
    StoreContainer &store = favoritesLocale();
    const QString key = FavoriteLocale::_key(kind, accountId);
    QJsonArray list = StoredList::readArray(store, key);
    const QString id = StoredList::identity(item, identityKey);
    for (const QJsonValue &element : list)
        if (StoredList::identity(element, identityKey) == id)
            co_return;
    list.append(item);
    co_await store.write(key, list);
}

// Every element matching `id` is dropped, and the list is written back even when nothing matched.
QCoro::Task<> removeItem(QString kind, QString id, QString identityKey, QString accountId)
{
    StoreContainer &store = favoritesLocale();
    const QString key = FavoriteLocale::_key(kind, accountId);
    const QJsonArray list = StoredList::readArray(store, key);
    QJsonArray kept;
    for (const QJsonValue &element : list)
        if (StoredList::identity(element, identityKey) != id)
            kept.append(element);
    co_await store.write(key, kept);
}

} // namespace

QCoro::Task<QList<ChannelLive>> FavoriteLocale::getChannelLive(QString accountId)
{
    return getList<ChannelLive>(liveKind, accountId);
}
QCoro::Task<QList<ChannelMovie>> FavoriteLocale::getMovies(QString accountId)
{
    return getList<ChannelMovie>(movieKind, accountId);
}
QCoro::Task<QList<ChannelSerie>> FavoriteLocale::getSeries(QString accountId)
{
    return getList<ChannelSerie>(seriesKind, accountId);
}

QCoro::Task<> FavoriteLocale::saveChannelLive(ChannelLive channel, QString accountId)
{
    return saveItem(liveKind, channel.toJson(), streamIdKey, accountId);
}
QCoro::Task<> FavoriteLocale::saveMovie(ChannelMovie movie, QString accountId)
{
    return saveItem(movieKind, movie.toJson(), streamIdKey, accountId);
}
QCoro::Task<> FavoriteLocale::saveSeries(ChannelSerie series, QString accountId)
{
    return saveItem(seriesKind, series.toJson(), seriesIdKey, accountId);
}

QCoro::Task<> FavoriteLocale::removeChannelLive(QString streamId, QString accountId)
{
    return removeItem(liveKind, streamId, streamIdKey, accountId);
}
QCoro::Task<> FavoriteLocale::removeMovie(QString streamId, QString accountId)
{
    return removeItem(movieKind, streamId, streamIdKey, accountId);
}
QCoro::Task<> FavoriteLocale::removeSeries(QString seriesId, QString accountId)
{
    return removeItem(seriesKind, seriesId, seriesIdKey, accountId);
}

// Removing the key makes the next read look for the older per-kind list again.
QCoro::Task<> FavoriteLocale::clearLive(QString accountId)
{
    return favoritesLocale().remove(_key(liveKind, accountId));
}
QCoro::Task<> FavoriteLocale::clearMovies(QString accountId)
{
    return favoritesLocale().remove(_key(movieKind, accountId));
}
QCoro::Task<> FavoriteLocale::clearSeries(QString accountId)
{
    return favoritesLocale().remove(_key(seriesKind, accountId));
}
