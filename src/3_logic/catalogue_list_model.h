#pragma once
#include "2_data/models/category_model.h"
#include "2_data/models/channel_live.h"
#include "2_data/models/channel_movie.h"
#include "2_data/models/channel_serie.h"

#include <QAbstractListModel>
#include <QQmlEngine>

#include <variant>

// One row of a catalogue list as a value. QML reads it by the list model's role names (`name`,
// `itemId`, `icon`, `categoryId`, `rating`, `num`) and hands it on whole, e.g. the channel the
// player zaps to; C++ receivers take the decoded item back out with as<T>(). A default item
// holds nothing and reads empty.
class CatalogueItem
{
    Q_GADGET
    QML_VALUE_TYPE(catalogueItem)
    Q_PROPERTY(QString name READ name)
    Q_PROPERTY(QString itemId READ itemId)
    Q_PROPERTY(QString icon READ icon)
    Q_PROPERTY(QString categoryId READ categoryId)
    Q_PROPERTY(QString rating READ rating)
    Q_PROPERTY(QVariant num READ num)
    Q_PROPERTY(bool valid READ isValid)
public:
    using Value = std::variant<std::monostate, CategoryModel, ChannelLive, ChannelMovie, ChannelSerie>;

    CatalogueItem() = default;
    explicit CatalogueItem(Value value) : m_value(std::move(value)) {}

    // What the list model's `role` holds for this item.
    QVariant data(int role) const;

    QString name() const;
    QString itemId() const;
    QString icon() const;
    QString categoryId() const;
    QString rating() const;
    QVariant num() const;
    bool isValid() const { return !std::holds_alternative<std::monostate>(m_value); }

    template<typename T>
    const T *as() const
    {
        return std::get_if<T>(&m_value);
    }

    bool operator==(const CatalogueItem &) const = default;

private:
    Value m_value;
};

// A catalogue list (categories, live channels, movies or series) as a model QML views scroll
// without copying: rows are read from the decoded values on demand.
class CatalogueListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Lists come from the state holders")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    // Role names: name, itemId (category, stream or series id), icon, categoryId, rating, num.
    enum Role { NameRole = Qt::UserRole + 1, IdRole, IconRole, CategoryIdRole, RatingRole, NumRole };
    Q_ENUM(Role)

    using Rows = std::variant<QList<CategoryModel>, QList<ChannelLive>, QList<ChannelMovie>, QList<ChannelSerie>>;

    explicit CatalogueListModel(QObject *parent = nullptr);

    void setRows(Rows rows);
    const Rows &rows() const { return m_rows; }
    int count() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The whole item of a row, for a screen that opens it or hands it on; empty out of range.
    Q_INVOKABLE CatalogueItem get(int row) const;

Q_SIGNALS:
    void countChanged();

private:
    Rows m_rows;
};
