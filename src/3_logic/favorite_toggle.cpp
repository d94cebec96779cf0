/*
 * Keeps `listed` in step with a favourites holder. Each setter that changes the holder, type or
 * item reruns update, which looks up the item's id in the holder's list for that type. toggle
 * turns the user's action into a removal by id or an addition of the whole item.
 */
#include "3_logic/favorite_toggle.h"

FavoriteToggle::FavoriteToggle(QObject *parent) : QObject(parent) {}

void FavoriteToggle::setFavoritesCubit(FavoritesCubit *cubit)
{
    if (cubit == m_cubit)
        return;
    // Dropping the old connection first stops a replaced holder from still driving update.
    disconnect(m_connection);
    m_cubit = cubit;
    if (cubit)
        m_connection = connect(cubit, &StateHolderBase::stateEmitted, this, &FavoriteToggle::update);
    Q_EMIT favoritesCubitChanged();
    update();
}

void FavoriteToggle::setType(int type)
{
    if (type == m_type)
        return;
    m_type = type;
    update();
    Q_EMIT listedChanged();
}

void FavoriteToggle::setItem(const CatalogueItem &item)
{
    if (item == m_item)
        return;
    m_item = item;
    update();
    Q_EMIT listedChanged();
}

QString FavoriteToggle::id() const
{
    // The catalogue item's id is the stream id of a movie and the series id of a series.
    return m_item.itemId();
}

void FavoriteToggle::update()
{
    bool listed = false;
    // Only a loaded list says anything; while it reloads the last answer stands.
    if (m_cubit && m_cubit->status() != FavoritesCubit::Status::FavoritesLoading) {
        listed = m_type == FavoriteItemType::Series ? m_cubit->isSeriesFavorite(id()) : m_cubit->isMovieFavorite(id());
    } else if (m_cubit) {
        // While the list loads, m_listed keeps its previous value and nothing is emitted; with no
        // holder at all, listed falls to false.
        return;
    }
    if (listed == m_listed)
        return;
    m_listed = listed;
    Q_EMIT listedChanged();
}

bool FavoriteToggle::toggle(bool isFavorite)
{
    if (!m_cubit)
        return false;
    if (isFavorite) {
        if (m_type == FavoriteItemType::Series)
            m_cubit->removeSeries(id());
        else
            m_cubit->removeMovie(id());
        return false;
    }
    if (m_type == FavoriteItemType::Series)
        m_cubit->addSeriesItem(m_item);
    else
        m_cubit->addMovieItem(m_item);
    return true;
}
