#pragma once
#include "3_logic/catalogue_list_model.h"
#include "3_logic/cubits/favorites_cubit.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

// Which kind of item a favourite control stands for.
namespace FavoriteItemType {
Q_NAMESPACE
QML_ELEMENT
enum Type { Movie, Series };
Q_ENUM_NS(Type)
} // namespace FavoriteItemType

// The decision behind the favourite controls of the movie and series pages and posters:
// whether the item is listed (same "stream_id" among the favourite movies, same "series_id"
// among the favourite series; an item without id compares as "") and which change a toggle
// makes. `listed` follows the favourites holder.
//
// QML: FavoriteToggle { favoritesCubit: AppRoot.favoritesCubit; type: FavoriteItemType.Movie; item: movie }
class FavoriteToggle : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(FavoritesCubit *favoritesCubit READ favoritesCubit WRITE setFavoritesCubit NOTIFY favoritesCubitChanged)
    Q_PROPERTY(int type READ type WRITE setType NOTIFY listedChanged)
    Q_PROPERTY(CatalogueItem item READ item WRITE setItem NOTIFY listedChanged)
    Q_PROPERTY(bool listed READ listed NOTIFY listedChanged)
public:
    explicit FavoriteToggle(QObject *parent = nullptr);

    FavoritesCubit *favoritesCubit() const { return m_cubit; }
    void setFavoritesCubit(FavoritesCubit *cubit);
    int type() const { return m_type; }
    void setType(int type);
    CatalogueItem item() const { return m_item; }
    void setItem(const CatalogueItem &item);
    bool listed() const { return m_listed; }

    // Removes the item when `isFavorite`, adds it otherwise. Returns true when it added.
    Q_INVOKABLE bool toggle(bool isFavorite);

Q_SIGNALS:
    void favoritesCubitChanged();
    void listedChanged();

private:
    void update();
    QString id() const;

    QPointer<FavoritesCubit> m_cubit;
    QMetaObject::Connection m_connection;
    int m_type{FavoriteItemType::Movie};
    CatalogueItem m_item;
    bool m_listed{false};
};
