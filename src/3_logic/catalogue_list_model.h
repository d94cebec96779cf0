#pragma once
#include "2_data/models/category_model.h"
#include "2_data/models/channel_live.h"
#include "2_data/models/channel_movie.h"
#include "2_data/models/channel_serie.h"

#include <QAbstractListModel>
#include <QQmlEngine>

#include <variant>

// A catalogue list (categories, live channels, movies or series) as a model QML views scroll
// without copying: rows are read from the decoded values on demand.
class CatalogueListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Lists come from the state holders")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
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

    // The whole item of a row in its JSON form, for a screen that opens it.
    Q_INVOKABLE QVariantMap get(int row) const;

Q_SIGNALS:
    void countChanged();

private:
    Rows m_rows;
};
