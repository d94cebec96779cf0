/*
 * Declares the favourites cubit, its four states and the three list models it exposes to QML. The
 * status property follows the state holder's stateEmitted signal, and the live, movies and series
 * properties are fixed models whose rows are replaced on every successful load. The Q_INVOKABLE
 * wrappers let QML start the task-returning operations without awaiting them.
 */
#pragma once
#include "3_logic/catalogue_list_model.h"
#include "3_logic/state_holder.h"

#include <QQmlEngine>

// Each state type carries its name as a static string; only FavoritesSuccess holds data.
struct FavoritesInitial { static constexpr const char *name = "FavoritesInitial"; };
struct FavoritesLoading { static constexpr const char *name = "FavoritesLoading"; };
// The three lists as read from the store for the current account; the list models hold the same
// rows.
struct FavoritesSuccess
{
    static constexpr const char *name = "FavoritesSuccess";
    QList<ChannelLive> live;
    QList<ChannelMovie> movies;
    QList<ChannelSerie> series;
};
struct FavoritesFailed { static constexpr const char *name = "FavoritesFailed"; };

// The current account's favourites. Changes are stored first, then the lists reload.
class FavoritesCubit
    : public TESSEL_STATE_HOLDER(StateHolderBase,
                                 StateHolder<FavoritesInitial, FavoritesLoading, FavoritesSuccess, FavoritesFailed>)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The one FavoritesCubit lives in the application root")
    Q_PROPERTY(Status status READ status NOTIFY stateEmitted)
    Q_PROPERTY(CatalogueListModel *live READ live CONSTANT)
    Q_PROPERTY(CatalogueListModel *movies READ movies CONSTANT)
    Q_PROPERTY(CatalogueListModel *series READ series CONSTANT)
public:
    // Mirrors the four state types one to one, in name and order.
    enum class Status { FavoritesInitial, FavoritesLoading, FavoritesSuccess, FavoritesFailed };
    Q_ENUM(Status)

    explicit FavoritesCubit(QObject *parent = nullptr);

    // Reads all three lists again; each change ends by calling this.
    QCoro::Task<> initialData();
    // Each of these nine operations stores its change for the current account and then reloads,
    // and does nothing when there is no account.
    QCoro::Task<> addLive(ChannelLive channel);
    QCoro::Task<> addMovie(ChannelMovie movie);
    QCoro::Task<> addSeries(ChannelSerie series);
    QCoro::Task<> removeLive(QString streamId);
    QCoro::Task<> removeMovie(QString streamId);
    QCoro::Task<> removeSeries(QString seriesId);
    QCoro::Task<> clearLive();
    QCoro::Task<> clearMovies();
    QCoro::Task<> clearSeries();

    // QML: items are rows of a catalogue list (CatalogueListModel.get); one of another kind
    // is ignored.
    Q_INVOKABLE void load() { initialData(); }
    // Takes a row from CatalogueListModel.get, so QML can pass a list row without converting it.
    Q_INVOKABLE void addLiveItem(const CatalogueItem &channel);
    Q_INVOKABLE void addMovieItem(const CatalogueItem &movie);
    Q_INVOKABLE void addSeriesItem(const CatalogueItem &series);
    // The task is discarded, so QML gets no signal of completion apart from the later state
    // changes.
    Q_INVOKABLE void removeLiveItem(const QString &streamId) { removeLive(streamId); }
    Q_INVOKABLE void removeMovieItem(const QString &streamId) { removeMovie(streamId); }
    Q_INVOKABLE void removeSeriesItem(const QString &seriesId) { removeSeries(seriesId); }
    Q_INVOKABLE void clearLiveItems() { clearLive(); }
    Q_INVOKABLE void clearMovieItems() { clearMovies(); }
    Q_INVOKABLE void clearSeriesItems() { clearSeries(); }
    // These are true only while the state is success and the list holds an entry with that id.
    Q_INVOKABLE bool isLiveFavorite(const QString &streamId) const;
    Q_INVOKABLE bool isMovieFavorite(const QString &streamId) const;
    Q_INVOKABLE bool isSeriesFavorite(const QString &seriesId) const;

    Status status() const { return statusAs<Status>(); }
    // Returns the address of a member, so the model lives exactly as long as the cubit; this is
    // why the properties are CONSTANT.
    CatalogueListModel *live() { return &m_live; }
    CatalogueListModel *movies() { return &m_movies; }
    CatalogueListModel *series() { return &m_series; }

private:
    // Runs a store change for the current account, then reloads; nothing without an account.
    QCoro::Task<> change(std::function<QCoro::Task<>(QString accountId)> operation);

    // Filled by initialData on success only; a failure leaves their last rows in place.
    CatalogueListModel m_live, m_movies, m_series;
};
