#pragma once
#include "3_logic/catalogue_list_model.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlEngine>

class LiveCatyBloc;
class FavoritesCubit;
class RecentChannelsCubit;

// The live browser's category panel: the "recents" and "favorites" pseudo-categories, then the
// server's live categories whose names contain the search query. Follows the three holders by
// itself; a pseudo-category's count changes as one row, the server rows reset only when the
// categories or the query change.
class LiveCategoryModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Comes from LiveTvBrowser")
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString message READ message NOTIFY statusChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
public:
    // What the panel shows in place of (or as) the list.
    enum class Status {
        Nothing, // the loader has no data yet
        Loading,
        Failed, // `message` is the loader's text
        Ready,
    };
    Q_ENUM(Status)

    // name: the text of the row (pseudo-categories with their counts, "Unknown" without a name);
    // itemId: the category_id ("recents" and "favorites" for the pseudo-categories).
    enum Role { NameRole = Qt::UserRole + 1, IdRole, PseudoRole };
    Q_ENUM(Role)

    static inline const QString recentsId = QStringLiteral("recents");
    static inline const QString favoritesId = QStringLiteral("favorites");

    explicit LiveCategoryModel(QObject *parent = nullptr);

    void setSources(LiveCatyBloc *categories, FavoritesCubit *favorites, RecentChannelsCubit *recents);

    Status status() const { return m_status; }
    QString message() const { return m_message; }
    int count() const { return int(m_rows.size()); }
    QString query() const { return m_query; }
    void setQuery(const QString &query);

    // The category of a row; pseudo-categories as "Recent Channels (N)" / "Favorites (N)".
    CategoryModel category(int row) const;
    Q_INVOKABLE CatalogueItem get(int row) const;
    // The row showing this category id, -1 when it is not shown.
    Q_INVOKABLE int indexOf(const QString &categoryId) const;
    // The server's categories as sent, unfiltered.
    const QList<CategoryModel> &serverCategories() const { return m_server; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void statusChanged();
    void countChanged();
    void queryChanged();

private:
    void categoriesChanged();
    void pseudoChanged(int row);
    void rebuild();
    int recentCount() const;
    int favoriteCount() const;

    QPointer<LiveCatyBloc> m_categories;
    QPointer<FavoritesCubit> m_favorites;
    QPointer<RecentChannelsCubit> m_recents;

    Status m_status{Status::Nothing};
    QString m_message;
    QString m_query;
    QList<CategoryModel> m_server;
    // Index into m_server per shown row; -1 and -2 are the pseudo-categories.
    QList<int> m_rows;
};
