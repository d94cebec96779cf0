#pragma once
#include "3_logic/catalogue_list_model.h"

#include <QAbstractListModel>
#include <QList>
#include <QQmlEngine>
#include <QSet>

#include <variant>

// The poster grid of the movie and series browsers: a list of movies or series, filtered by a
// search query (the name, lower-cased, contains it; a nameless item never matches a non-empty
// query), each row knowing whether it is a favourite. A change of the favourites announces the
// rows whose heart changes, and only those.
//
// Roles: name ("" without one), itemId (stream or series id), icon (poster or cover), rating,
// isFavorite.
class VodGridModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Grids belong to a browser")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { NameRole = Qt::UserRole + 1, IdRole, IconRole, RatingRole, FavoriteRole };
    Q_ENUM(Role)

    using Rows = std::variant<QList<ChannelMovie>, QList<ChannelSerie>>;

    explicit VodGridModel(QObject *parent = nullptr);

    void setRows(Rows rows);
    // Compared as given; the browser lower-cases it.
    void setQuery(const QString &lowerQuery);
    void setFavoriteIds(const QSet<QString> &ids);
    void clear();

    int count() const { return int(m_visible.size()); }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The whole item of a row (a ChannelMovie or ChannelSerie), for the details route.
    Q_INVOKABLE CatalogueItem get(int row) const;
    // The item's name as listed; empty without one.
    QString nameAt(int row) const;

Q_SIGNALS:
    void countChanged();

private:
    int sourceSize() const;
    QString idAt(int sourceRow) const;
    void refilter();

    Rows m_rows;
    QString m_query;
    // Lower-cased names, made at the first non-empty query of a list.
    QList<QString> m_lowerNames;
    QList<int> m_visible;
    QSet<QString> m_favorites;
};
