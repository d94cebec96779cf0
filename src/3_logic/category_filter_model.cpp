/*
 * Filters a catalogue list by name: a source row is kept when its NameRole text contains the
 * query, ignoring case, and a row without a name is kept only when keepNameless is set.
 * countChanged is tied to the proxy's own row signals so a QML count follows every filter change.
 */
#include "3_logic/category_filter_model.h"

#include "3_logic/catalogue_list_model.h"

CategoryFilterModel::CategoryFilterModel(QObject *parent) : QSortFilterProxyModel(parent)
{
    setFilterRole(CatalogueListModel::NameRole);
    // Every way the row count moves: a new source, a reset source, a new query.
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(this, signal, this, &CategoryFilterModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &CategoryFilterModel::countChanged);
    connect(this, &QAbstractItemModel::layoutChanged, this, &CategoryFilterModel::countChanged);
}

bool CategoryFilterModel::matches(const QString &name, const QString &query, bool keepNameless)
{
    // An empty query keeps every row, nameless ones too, whatever keepNameless says.
    if (query.isEmpty())
        return true;
    if (name.isEmpty())
        return keepNameless;
    // Both sides are lowered on each call, so "Star" matches "the star".
    return name.toLower().contains(query.toLower());
}

void CategoryFilterModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    refilter();
    Q_EMIT queryChanged();
}

void CategoryFilterModel::setKeepNameless(bool keep)
{
    if (keep == m_keepNameless)
        return;
    m_keepNameless = keep;
    refilter();
    Q_EMIT keepNamelessChanged();
}

void CategoryFilterModel::refilter()
{
    // Qt 6.4 has no begin/endFilterChange; invalidateFilter() is the way to re-run the filter.
    invalidateFilter();
}

bool CategoryFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    return matches(sourceModel()->index(sourceRow, 0, sourceParent).data(filterRole()).toString(), m_query,
                   m_keepNameless);
}
