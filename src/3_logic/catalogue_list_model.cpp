/*
 * Reads catalogue values for QML by role. Overloads of `field` map a role to the matching member
 * of a category, live channel, movie or series, and return an invalid QVariant for an absent value
 * or a role the type lacks. CatalogueItem and CatalogueListModel both visit their variant and call
 * these overloads, so an item and a model row give the same answer for the same role. The model
 * replaces its whole list in setRows under a reset and hands big old lists to a worker thread to
 * free.
 */
#include "3_logic/catalogue_list_model.h"

#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace {

// An absent string becomes an invalid QVariant, which QML sees as undefined rather than as an
// empty string.
QVariant text(const OptString &value)
{
    return value ? QVariant(*value) : QVariant();
}

template<typename T>
QVariant number(const std::optional<T> &value)
{
    // fromValue keeps the numeric type held by the optional.
    return value ? QVariant::fromValue(*value) : QVariant();
}

QVariant field(const CategoryModel &c, int role)
{
    switch (role) {
    case CatalogueListModel::NameRole: return text(c.categoryName);
    // A category's own id answers both IdRole and CategoryIdRole.
    case CatalogueListModel::IdRole:
    case CatalogueListModel::CategoryIdRole: return text(c.categoryId);
    default: return {};
    }
}

QVariant field(const ChannelLive &c, int role)
{
    switch (role) {
    case CatalogueListModel::NameRole: return text(c.name);
    case CatalogueListModel::IdRole: return text(c.streamId);
    case CatalogueListModel::IconRole: return text(c.streamIcon);
    case CatalogueListModel::CategoryIdRole: return text(c.categoryId);
    case CatalogueListModel::NumRole: return number(c.num);
    default: return {};
    }
}

QVariant field(const ChannelMovie &c, int role)
{
    switch (role) {
    case CatalogueListModel::NameRole: return text(c.name);
    case CatalogueListModel::IdRole: return text(c.streamId);
    case CatalogueListModel::IconRole: return text(c.streamIcon);
    case CatalogueListModel::CategoryIdRole: return text(c.categoryId);
    case CatalogueListModel::RatingRole: return text(c.rating);
    case CatalogueListModel::NumRole: return number(c.num);
    default: return {};
    }
}

QVariant field(const ChannelSerie &c, int role)
{
    switch (role) {
    case CatalogueListModel::NameRole: return text(c.name);
    case CatalogueListModel::IdRole: return text(c.seriesId);
    case CatalogueListModel::IconRole: return text(c.cover);
    case CatalogueListModel::CategoryIdRole: return text(c.categoryId);
    case CatalogueListModel::RatingRole: return text(c.rating);
    // A series' num is an optional string, unlike the numeric num of live channels and movies.
    case CatalogueListModel::NumRole: return text(c.num);
    default: return {};
    }
}

// The empty alternative of CatalogueItem reads as nothing for every role.
QVariant field(std::monostate, int)
{
    return {};
}

} // namespace

QVariant CatalogueItem::data(int role) const
{
    return std::visit([role](const auto &item) { return field(item, role); }, m_value);
}

QString CatalogueItem::name() const
{
    // An absent field converts to an empty QString here.
    return data(CatalogueListModel::NameRole).toString();
}
QString CatalogueItem::itemId() const
{
    return data(CatalogueListModel::IdRole).toString();
}
QString CatalogueItem::icon() const
{
    return data(CatalogueListModel::IconRole).toString();
}
QString CatalogueItem::categoryId() const
{
    return data(CatalogueListModel::CategoryIdRole).toString();
}
QString CatalogueItem::rating() const
{
    return data(CatalogueListModel::RatingRole).toString();
}
QVariant CatalogueItem::num() const
{
    return data(CatalogueListModel::NumRole);
}

CatalogueListModel::CatalogueListModel(QObject *parent) : QAbstractListModel(parent) {}

void CatalogueListModel::setRows(Rows rows)
{
    beginResetModel();
    // The old list is moved out so it is not destroyed between the reset's begin and end.
    Rows old = std::exchange(m_rows, std::move(rows));
    endResetModel();
    // Emitted on every call, even when the new list has the same size.
    Q_EMIT countChanged();
    // Freeing a 100,000-movie list takes tens of milliseconds: not on the UI thread.
    if (std::visit([](const auto &list) { return list.size() > 1000; }, old)) {
        // The lambda owns the list and empties it on a pool thread; the future is never awaited.
        QFuture<void> freed = QtConcurrent::run([old = std::move(old)]() mutable { old = Rows{}; });
        Q_UNUSED(freed);
    }
}

int CatalogueListModel::count() const
{
    return std::visit([](const auto &list) { return int(list.size()); }, m_rows);
}

int CatalogueListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: any valid parent has no children.
    return parent.isValid() ? 0 : count();
}

QVariant CatalogueListModel::data(const QModelIndex &index, int role) const
{
    // Indexes out of range or from another model read as invalid.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // DisplayRole is answered with the name.
    return std::visit([&](const auto &list) { return field(list.at(index.row()), role == Qt::DisplayRole ? NameRole : role); },
                      m_rows);
}

QHash<int, QByteArray> CatalogueListModel::roleNames() const
{
    return {{NameRole, "name"}, {IdRole, "itemId"}, {IconRole, "icon"},
            {CategoryIdRole, "categoryId"}, {RatingRole, "rating"}, {NumRole, "num"}};
}

CatalogueItem CatalogueListModel::get(int row) const
{
    // Out-of-range rows give a default item, whose `valid` is false.
    if (row < 0 || row >= count())
        return {};
    // The row's value is copied into the item, so the item stays usable after later setRows calls.
    return std::visit([row](const auto &list) { return CatalogueItem(list.at(row)); }, m_rows);
}
