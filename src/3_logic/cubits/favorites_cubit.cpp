/*
 * Keeps the current account's favourite live channels, movies and series, both as a state value
 * and as three list models for QML. initialData looks up the account, reads the three lists from
 * the favourites store, fills the models and then emits the success state. Each add, remove and
 * clear goes through change, which writes to the store for the account and then starts a full
 * reload through initialData. The isXFavorite queries read only the success state, so they answer
 * false while a load is under way.
 */
#include "3_logic/cubits/favorites_cubit.h"

#include "2_data/store/favorite_locale.h"
#include "2_data/store/locale_api.h"


FavoritesCubit::FavoritesCubit(QObject *parent) : StateHolderOf(FavoritesInitial{}, parent) {}

QCoro::Task<> FavoritesCubit::initialData()
{
    // Emitted before the account lookup, so QML sees loading for the whole reload, including the
    // reloads that follow each change.
    emitState(FavoritesLoading{});
    try {
        const std::optional<UserModel> user = co_await LocaleApi::getUser();
        if (!user) {
            // No account is a failure state here, whereas change silently does nothing without
            // one.
            emitState(FavoritesFailed{});
            co_return;
        }
        const QString id = user->id();
        FavoritesSuccess success;
        success.live = co_await FavoriteLocale::getChannelLive(id);
        success.movies = co_await FavoriteLocale::getMovies(id);
        success.series = co_await FavoriteLocale::getSeries(id);
        // The models are filled before the success state is emitted, so a binding that reacts to
        // the status already finds the rows. On failure the models keep their previous rows.
        m_live.setRows(success.live);
        m_movies.setRows(success.movies);
        m_series.setRows(success.series);
        emitState(std::move(success));
    } catch (...) {
        // Any exception from the lookup or from one of the three reads ends in the failed state;
        // rows read before the exception are not put into the models.
        emitState(FavoritesFailed{});
    }
}

QCoro::Task<> FavoritesCubit::change(std::function<QCoro::Task<>(QString accountId)> operation)
{
    const std::optional<UserModel> user = co_await LocaleApi::getUser();
    if (!user)
        co_return;
    const QString id = user->id();
    co_await operation(id);
    // The reload is started but not awaited, so the task returned by change can complete while the
    // reload is still pending.
    initialData();
}

QCoro::Task<> FavoritesCubit::addLive(ChannelLive channel)
{
    // The entry is captured by value, so the stored operation still holds it after the account
    // lookup is awaited. The same pattern holds for every method below.
    return change([channel](QString id) { return FavoriteLocale::saveChannelLive(channel, id); });
}
QCoro::Task<> FavoritesCubit::addMovie(ChannelMovie movie)
{
    return change([movie](QString id) { return FavoriteLocale::saveMovie(movie, id); });
}
QCoro::Task<> FavoritesCubit::addSeries(ChannelSerie series)
{
    return change([series](QString id) { return FavoriteLocale::saveSeries(series, id); });
}
QCoro::Task<> FavoritesCubit::removeLive(QString streamId)
{
    return change([streamId](QString id) { return FavoriteLocale::removeChannelLive(streamId, id); });
}
QCoro::Task<> FavoritesCubit::removeMovie(QString streamId)
{
    return change([streamId](QString id) { return FavoriteLocale::removeMovie(streamId, id); });
}
QCoro::Task<> FavoritesCubit::removeSeries(QString seriesId)
{
    return change([seriesId](QString id) { return FavoriteLocale::removeSeries(seriesId, id); });
}
QCoro::Task<> FavoritesCubit::clearLive()
{
    return change([](QString id) { return FavoriteLocale::clearLive(id); });
}
QCoro::Task<> FavoritesCubit::clearMovies()
{
    return change([](QString id) { return FavoriteLocale::clearMovies(id); });
}
QCoro::Task<> FavoritesCubit::clearSeries()
{
    return change([](QString id) { return FavoriteLocale::clearSeries(id); });
}

void FavoritesCubit::addLiveItem(const CatalogueItem &channel)
{
    // as<ChannelLive>() yields null for a row of another kind, which is then ignored; the returned
    // task is not awaited.
    if (const auto *live = channel.as<ChannelLive>())
        addLive(*live);
}
void FavoritesCubit::addMovieItem(const CatalogueItem &movie)
{
    if (const auto *item = movie.as<ChannelMovie>())
        addMovie(*item);
}
void FavoritesCubit::addSeriesItem(const CatalogueItem &series)
{
    if (const auto *item = series.as<ChannelSerie>())
        addSeries(*item);
}

namespace {
// Id allows the field to be a plain or an optional string. For an optional field, an entry without
// an id never equals the id being looked for.
template<typename T, typename Id>
bool containsId(const QList<T> &list, const QString &id, Id T::*field)
{
    return std::any_of(list.begin(), list.end(), [&](const T &item) { return (item.*field) == id; });
}
} // namespace

bool FavoritesCubit::isLiveFavorite(const QString &streamId) const
{
    // Null in every state except success, so the answer is false during the loading that follows
    // each change until the reload ends.
    const auto *success = stateAs<FavoritesSuccess>();
    return success && containsId(success->live, streamId, &ChannelLive::streamId);
}
bool FavoritesCubit::isMovieFavorite(const QString &streamId) const
{
    const auto *success = stateAs<FavoritesSuccess>();
    return success && containsId(success->movies, streamId, &ChannelMovie::streamId);
}
bool FavoritesCubit::isSeriesFavorite(const QString &seriesId) const
{
    const auto *success = stateAs<FavoritesSuccess>();
    return success && containsId(success->series, seriesId, &ChannelSerie::seriesId);
}
