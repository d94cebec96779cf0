// The category search of the browsers: the filter rule over a real category list.
#include "3_logic/catalogue_list_model.h"
#include "3_logic/category_filter_model.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The list a panel answers, decoded as the loaders decode it: the fourth has no name at all.
QList<CategoryModel> categories()
{
    // Row 5 has an empty name, so both forms of nameless row are covered; row 6 mixes accented
    // letters with capitals.
    const QByteArray json = R"([{"category_id":"1","category_name":"Sports"},
                                {"category_id":"2","category_name":"UK | News"},
                                {"category_id":"3","category_name":"MOTORSPORT"},
                                {"category_id":"4"},
                                {"category_id":"5","category_name":""},
                                {"category_id":"6","category_name":"Ünïcode Spórt"}])";
    QList<CategoryModel> list;
    for (const QJsonValue &value : QJsonDocument::fromJson(json).array())
        list.append(CategoryModel::fromJson(value.toObject()));
    return list;
}

// Reads CategoryIdRole of every row in row order, so comparisons check both membership and order.
QStringList idsOf(const QAbstractItemModel &model)
{
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids << model.index(row, 0).data(CatalogueListModel::CategoryIdRole).toString();
    return ids;
}

} // namespace

class TestCategoryFilter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void filters_data();
    void filters();
    void followsItsSource();
};

void TestCategoryFilter::filters_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("keepNameless");
    QTest::addColumn<QStringList>("ids");

    // An empty query keeps the nameless rows too, even when keepNameless is false.
    QTest::newRow("empty query keeps all, in order") << "" << false << QStringList{"1", "2", "3", "4", "5", "6"};
    // "sport" matches "Sports" and "MOTORSPORT" but not "Ünïcode Spórt", because ó is a different
    // letter from o.
    QTest::newRow("letter case ignored, nameless dropped") << "sport" << false << QStringList{"1", "3"};
    QTest::newRow("query in capitals") << "SPORTS" << false << QStringList{"1"};
    // The query is matched as a plain substring anywhere in the name, blanks and bars included.
    QTest::newRow("inner text with blanks") << "k | n" << false << QStringList{"2"};
    QTest::newRow("non-ASCII lower-cased") << "SPÓRT" << false << QStringList{"6"};
    QTest::newRow("nothing matches") << "cinema" << false << QStringList{};
    // With keepNameless set, rows 4 and 5 stay whatever the query is.
    QTest::newRow("live browser keeps nameless") << "sport" << true << QStringList{"1", "3", "4", "5"};
}

void TestCategoryFilter::filters()
{
    QFETCH(QString, query);
    QFETCH(bool, keepNameless);
    QFETCH(QStringList, ids);

    CatalogueListModel source;
    source.setRows(categories());
    CategoryFilterModel filter;
    QAbstractItemModelTester tester(&filter, QAbstractItemModelTester::FailureReportingMode::QtTest);
    filter.setSourceModel(&source);
    filter.setKeepNameless(keepNameless);
    // The spy is attached after the source is in place, so only the query change is counted.
    QSignalSpy countChanged(&filter, &CategoryFilterModel::countChanged);
    filter.setQuery(query);

    QCOMPARE(idsOf(filter), ids);
    QCOMPARE(filter.count(), ids.size());
    // Narrowing from six rows must emit countChanged; when all six stay, no emission is required.
    if (ids.size() != 6)
        QVERIFY(countChanged.count() > 0);
    // The rule on its own says the same for each name.
    for (int row = 0; row < source.rowCount(); ++row) {
        const QModelIndex index = source.index(row, 0);
        // The static matches rule is checked against every source row, so the proxy's filtering
        // and the standalone rule cannot disagree.
        QCOMPARE(CategoryFilterModel::matches(index.data(CatalogueListModel::NameRole).toString(), query, keepNameless),
                 ids.contains(index.data(CatalogueListModel::CategoryIdRole).toString()));
    }
}

void TestCategoryFilter::followsItsSource()
{
    CatalogueListModel source;
    CategoryFilterModel filter;
    QAbstractItemModelTester tester(&filter, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // A query set before any source exists must be applied once a source is attached.
    filter.setQuery(QStringLiteral("news"));
    filter.setSourceModel(&source);
    QCOMPARE(filter.count(), 0);

    QSignalSpy countChanged(&filter, &CategoryFilterModel::countChanged);
    // A loader sets its new list: the filter applies to it at once.
    source.setRows(categories());
    QCOMPARE(idsOf(filter), QStringList{"2"});
    QCOMPARE(filter.count(), 1);
    QVERIFY(countChanged.count() > 0);

    filter.setQuery(QString());
    QCOMPARE(filter.count(), 6);
    // Names come through under the source's role names.
    QCOMPARE(filter.roleNames().value(CatalogueListModel::NameRole), QByteArray("name"));
    QCOMPARE(filter.index(0, 0).data(CatalogueListModel::NameRole).toString(), QStringLiteral("Sports"));
}

QTEST_GUILESS_MAIN(TestCategoryFilter)
#include "tst_category_filter.moc"
