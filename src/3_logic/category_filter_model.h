#pragma once
#include <QQmlEngine>
#include <QSortFilterProxyModel>
#include <QString>

// The category lists of the browsers filtered by a search query, in the source's order: with an
// empty query every row; otherwise the rows whose name, lower-cased, contains the query,
// lower-cased. A row without a name is dropped by a non-empty query, unless keepNameless (the
// live browser keeps such categories). Roles are the source's (a CatalogueListModel's `name`,
// `categoryId`, ...).
//
// QML: CategoryFilterModel { sourceModel: MovieCatyBloc.categories; query: field.text }
class CategoryFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(bool keepNameless READ keepNameless WRITE setKeepNameless NOTIFY keepNamelessChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    explicit CategoryFilterModel(QObject *parent = nullptr);

    // The rule itself, for one name (a missing name reads as empty).
    static bool matches(const QString &name, const QString &query, bool keepNameless = false);

    QString query() const { return m_query; }
    void setQuery(const QString &query);
    bool keepNameless() const { return m_keepNameless; }
    void setKeepNameless(bool keep);
    int count() const { return rowCount(); }

Q_SIGNALS:
    void queryChanged();
    void keepNamelessChanged();
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    void refilter();

    QString m_query;
    bool m_keepNameless{false};
};
