/*
 * Builds the live category panel's rows from three holders. setSources connects to the category
 * loader, the recents and the favourites. Each loader emission runs categoriesChanged, which
 * copies the loader's state into status, message and the server list and then calls rebuild.
 * rebuild lays out m_rows as the two pseudo rows followed by the indices of the server categories
 * that match the query, and a query change runs rebuild as well. Recents and favourites emissions
 * only repaint the name of their fixed row, because that name carries the count.
 */
#include "3_logic/live_category_model.h"

#include "3_logic/blocs/category_blocs.h"
#include "3_logic/category_filter_model.h"
#include "3_logic/cubits/favorites_cubit.h"
#include "3_logic/cubits/recent_channels_cubit.h"

namespace {

// Negative markers, so they can never clash with an index into m_server; data() reports a row as
// pseudo by testing for a value below zero.
constexpr int recentsRow = -1;
constexpr int favoritesRow = -2;

} // namespace

LiveCategoryModel::LiveCategoryModel(QObject *parent) : QAbstractListModel(parent) {}

void LiveCategoryModel::setSources(LiveCatyBloc *categories, FavoritesCubit *favorites, RecentChannelsCubit *recents)
{
    // Drops every connection from the previous holders, so a replaced holder stops updating this
    // model; a holder that was already destroyed reads as null and is skipped.
    for (QObject *old : {static_cast<QObject *>(m_categories.data()), static_cast<QObject *>(m_favorites.data()),
                         static_cast<QObject *>(m_recents.data())})
        if (old)
            disconnect(old, nullptr, this, nullptr);
    m_categories = categories;
    m_favorites = favorites;
    m_recents = recents;
    if (categories)
        connect(categories, &StateHolderBase::stateEmitted, this, &LiveCategoryModel::categoriesChanged);
    // The pseudo-categories stand first, so their rows are fixed while the list shows.
    if (recents)
        connect(recents, &StateHolderBase::stateEmitted, this, [this] { pseudoChanged(0); });
    if (favorites)
        connect(favorites, &StateHolderBase::stateEmitted, this, [this] { pseudoChanged(1); });
    // Reads the new loader's current state at once instead of waiting for its next emission; a
    // null loader leaves the status at Nothing and the list empty.
    categoriesChanged();
}

void LiveCategoryModel::setQuery(const QString &query)
{
    // An unchanged query returns here, so there is no reset and no queryChanged.
    if (query == m_query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
    rebuild();
}

void LiveCategoryModel::categoriesChanged()
{
    // A missing loader, or any state other than success, failure or loading, counts as Nothing; a
    // message is kept only in the Failed state.
    Status status = Status::Nothing;
    QString message;
    QList<CategoryModel> server;
    if (m_categories) {
        if (const auto *success = m_categories->stateAs<LiveCatySuccess>()) {
            status = Status::Ready;
            server = success->categories;
        } else if (const auto *failed = m_categories->stateAs<LiveCatyFailed>()) {
            status = Status::Failed;
            message = failed->message;
        } else if (m_categories->stateAs<LiveCatyLoading>()) {
            status = Status::Loading;
        }
    }
    m_server = std::move(server);
    // message shares statusChanged with status, so a second failure with a different text still
    // emits even though the status stays Failed.
    const bool statusChange = status != m_status || message != m_message;
    m_status = status;
    m_message = message;
    // Rebuilds on every emission, even with the same status, because a new success can carry a
    // different category list.
    rebuild();
    if (statusChange)
        Q_EMIT statusChanged();
}

void LiveCategoryModel::pseudoChanged(int row)
{
    // Outside Ready the list has no rows, and the count check keeps dataChanged from naming a row
    // that does not exist; only NameRole changes, since the count sits in the name.
    if (m_status == Status::Ready && row < count())
        Q_EMIT dataChanged(index(row), index(row), {NameRole});
}

void LiveCategoryModel::rebuild()
{
    QList<int> rows;
    if (m_status == Status::Ready) {
        rows.reserve(m_server.size() + 2);
        rows << recentsRow << favoritesRow;
        for (int i = 0; i < m_server.size(); ++i) {
            // A nameless category cannot be searched for, so the live browser never hides it.
            if (CategoryFilterModel::matches(m_server[i].categoryName.value_or(QString()), m_query, true))
                rows << i;
        }
    }
    // The model always resets, but countChanged fires only on a size change: a query that narrows
    // 40 categories to 3 goes from 42 rows to 5 and emits.
    const bool countChange = rows.size() != m_rows.size();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (countChange)
        Q_EMIT countChanged();
}

int LiveCategoryModel::recentCount() const
{
    // A missing holder, or one not in its success state, counts as 0, so the row reads "Recent
    // Channels (0)".
    const auto *success = m_recents ? m_recents->stateAs<RecentChannelsSuccess>() : nullptr;
    return success ? int(success->channels.size()) : 0;
}

int LiveCategoryModel::favoriteCount() const
{
    const auto *success = m_favorites ? m_favorites->stateAs<FavoritesSuccess>() : nullptr;
    return success ? int(success->live.size()) : 0;
}

CategoryModel LiveCategoryModel::category(int row) const
{
    if (row < 0 || row >= count())
        return {};
    const int at = m_rows.at(row);
    if (at == recentsRow)
        return {recentsId, QStringLiteral("Recent Channels (%1)").arg(recentCount()), 0};
    if (at == favoritesRow)
        return {favoritesId, QStringLiteral("Favorites (%1)").arg(favoriteCount()), 0};
    return m_server.at(at);
}

CatalogueItem LiveCategoryModel::get(int row) const
{
    if (row < 0 || row >= count())
        return {};
    return CatalogueItem(category(row));
}

int LiveCategoryModel::indexOf(const QString &categoryId) const
{
    // Searches the shown rows through category(), so "recents" and "favorites" are found at rows 0
    // and 1; a server category hidden by the query yields -1, and an empty id matches a shown
    // category that has no id.
    for (int row = 0; row < count(); ++row)
        if (category(row).categoryId.value_or(QString()) == categoryId)
            return row;
    return -1;
}

int LiveCategoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant LiveCategoryModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CategoryModel c = category(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole: return c.categoryName.value_or(QStringLiteral("Unknown"));
    case IdRole: return c.categoryId.value_or(QString());
    // True only for the two negative markers.
    case PseudoRole: return m_rows.at(index.row()) < 0;
    default: return {};
    }
}

QHash<int, QByteArray> LiveCategoryModel::roleNames() const
{
    return {{NameRole, "name"}, {IdRole, "itemId"}, {PseudoRole, "pseudo"}};
}
