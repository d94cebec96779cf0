/*
 * Holds a movie or series list in a variant and shows it through m_visible, the source indices
 * passing the current query, so each row lookup goes view row, then m_visible, then the item in
 * whichever list the variant holds. setRows and setQuery reset the model around refilter and
 * signal count only when it moved; favourites are read per row, so setFavoriteIds need only
 * announce the rows that changed.
 */
#include "3_logic/vod_grid_model.h"

#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace {

// Both item types carry an optional name, so one template serves either list.
template<typename T>
const OptString &nameOf(const T &item)
{
    return item.name;
}

QString idOf(const ChannelMovie &movie)
{
    return movie.streamId.value_or(QString());
}
QString idOf(const ChannelSerie &series)
{
    return series.seriesId.value_or(QString());
}
QString iconOf(const ChannelMovie &movie)
{
    return movie.streamIcon.value_or(QString());
}
QString iconOf(const ChannelSerie &series)
{
    return series.cover.value_or(QString());
}

} // namespace

VodGridModel::VodGridModel(QObject *parent) : QAbstractListModel(parent) {}

int VodGridModel::sourceSize() const
{
    return std::visit([](const auto &list) { return int(list.size()); }, m_rows);
}

QString VodGridModel::idAt(int sourceRow) const
{
    return std::visit([sourceRow](const auto &list) { return idOf(list.at(sourceRow)); }, m_rows);
}

void VodGridModel::setRows(Rows rows)
{
    const int before = count();
    beginResetModel();
    // The name cache is cleared with the swap, so refilter rebuilds it for the new list even when
    // the sizes match.
    Rows old = std::exchange(m_rows, std::move(rows));
    m_lowerNames.clear();
    m_visible.clear();
    refilter();
    endResetModel();
    if (count() != before)
        Q_EMIT countChanged();
    // Freeing a list of 100,000 movies takes a while: not on the UI thread.
    if (std::visit([](const auto &list) { return list.size() > 1000; }, old)) {
        // The lambda owns the old list and frees it on the thread pool; the future is not waited
        // on, and lists of 1000 or fewer are freed here when old leaves scope.
        QFuture<void> freed = QtConcurrent::run([old = std::move(old)]() mutable { old = Rows{}; });
        Q_UNUSED(freed);
    }
}

void VodGridModel::clear()
{
    setRows(Rows{});
}

void VodGridModel::setQuery(const QString &lowerQuery)
{
    // An unchanged query returns before any reset.
    if (lowerQuery == m_query)
        return;
    const int before = count();
    beginResetModel();
    m_query = lowerQuery;
    refilter();
    endResetModel();
    if (count() != before)
        Q_EMIT countChanged();
}

void VodGridModel::refilter()
{
    const int size = sourceSize();
    m_visible.clear();
    if (m_query.isEmpty()) {
        m_visible.reserve(size);
        for (int i = 0; i < size; ++i)
            m_visible.append(i);
        return;
    }
    // Built at the first non-empty query; a nameless item gets a null string, which the test below
    // skips, so it never matches.
    if (m_lowerNames.size() != size) {
        m_lowerNames.clear();
        m_lowerNames.reserve(size);
        std::visit(
            [this](const auto &list) {
                for (const auto &item : list)
                    m_lowerNames.append(nameOf(item) ? nameOf(item)->toLower() : QString());
            },
            m_rows);
    }
    for (int i = 0; i < size; ++i)
        if (!m_lowerNames.at(i).isNull() && m_lowerNames.at(i).contains(m_query))
            m_visible.append(i);
}

void VodGridModel::setFavoriteIds(const QSet<QString> &ids)
{
    if (ids == m_favorites)
        return;
    // The symmetric difference of old and new ids: old {a, b} and new {b, c} give {a, c};
    // intersect runs on a copy because it changes its receiver.
    QSet<QString> changed = ids;
    changed.unite(m_favorites);
    changed.subtract(QSet<QString>(ids).intersect(m_favorites));
    m_favorites = ids;
    // Hidden rows need no signal: data reads m_favorites whenever they are shown again.
    for (int row = 0; row < count(); ++row) {
        if (changed.contains(idAt(m_visible.at(row)))) {
            const QModelIndex at = index(row);
            Q_EMIT dataChanged(at, at, {FavoriteRole});
        }
    }
}

int VodGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant VodGridModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // The view row is mapped to its source index before the item is read.
    const int source = m_visible.at(index.row());
    return std::visit(
        [&](const auto &list) -> QVariant {
            const auto &item = list.at(source);
            switch (role) {
            case Qt::DisplayRole:
            case NameRole: return item.name.value_or(QString());
            case IdRole: return idOf(item);
            case IconRole: return iconOf(item);
            case RatingRole: return item.rating.value_or(QString());
            case FavoriteRole: return m_favorites.contains(idOf(item));
            default: return {};
            }
        },
        m_rows);
}

QHash<int, QByteArray> VodGridModel::roleNames() const
{
    return {{NameRole, "name"}, {IdRole, "itemId"}, {IconRole, "icon"}, {RatingRole, "rating"},
            {FavoriteRole, "isFavorite"}};
}

CatalogueItem VodGridModel::get(int row) const
{
    if (row < 0 || row >= count())
        return {};
    const int source = m_visible.at(row);
    return std::visit([source](const auto &list) { return CatalogueItem(list.at(source)); }, m_rows);
}

QString VodGridModel::nameAt(int row) const
{
    if (row < 0 || row >= count())
        return {};
    const int source = m_visible.at(row);
    return std::visit([source](const auto &list) { return list.at(source).name.value_or(QString()); }, m_rows);
}
