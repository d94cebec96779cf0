#pragma once
#include "2_data/models/channel_live.h"
#include "2_data/models/channel_movie.h"
#include "2_data/models/channel_serie.h"
#include "2_data/models/type_category.h"
#include "3_logic/catalogue_list_model.h"

#include <QAbstractListModel>
#include <QQmlEngine>
#include <QCoro/QCoroTask>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The lower-cased names of one list, joined into one text, so that a search is one substring
// scan rather than one lower-casing and one test per item. Built once per download.
class NameIndex
{
public:
    NameIndex() = default;

    // Items without a name are indexed as empty and so are never found.
    template<typename T>
    static NameIndex of(const QList<T> &items)
    {
        NameIndex index;
        index.m_starts.reserve(std::size_t(items.size()) + 1);
        for (const T &item : items) {
            index.m_starts.push_back(index.m_text.size());
            if (item.name)
                index.m_text += item.name->toLower();
            index.m_text += separator;
        }
        index.m_starts.push_back(index.m_text.size());
        index.m_text.squeeze();
        return index;
    }

    // The rows whose lower-cased name contains `lowerQuery` (non-empty, already lower case), in
    // list order; none when `cancelled` says so midway.
    std::optional<QList<int>> find(QStringView lowerQuery, const std::function<bool()> &cancelled = {}) const;

    qsizetype count() const { return m_starts.empty() ? 0 : qsizetype(m_starts.size()) - 1; }
    // What the index itself holds, in bytes.
    qsizetype byteSize() const { return m_text.capacity() * qsizetype(sizeof(QChar)) + qsizetype(m_starts.capacity() * sizeof(qsizetype)); }

private:
    static constexpr QChar separator{u'\n'};
    QString m_text;
    // Where each name starts in m_text, and one past the end.
    std::vector<qsizetype> m_starts;
};

// The whole catalogue search looks through, with its indexes. Never changed once built, so a
// filter on the thread pool and the result models on the UI thread read it at once.
struct SearchCatalogue
{
    QList<ChannelLive> live;
    QList<ChannelMovie> movies;
    QList<ChannelSerie> series;
    NameIndex liveNames;
    NameIndex movieNames;
    NameIndex seriesNames;

    static std::shared_ptr<const SearchCatalogue> build(QList<ChannelLive> live, QList<ChannelMovie> movies,
                                                        QList<ChannelSerie> series);
    qsizetype itemCount() const { return live.size() + movies.size() + series.size(); }
};

// The matches of one text in the three lists, as rows of the catalogue.
struct SearchMatches
{
    QList<int> live;
    QList<int> movies;
    QList<int> series;

    // None when `cancelled` says so midway (a newer text has come).
    static std::optional<SearchMatches> find(const SearchCatalogue &catalogue, const QString &lowerQuery,
                                             const std::function<bool()> &cancelled = {});
};

// The results of one kind: rows of the catalogue, read on demand. Role names as the catalogue
// lists': name ("" without one), itemId, icon (logo, poster or cover).
class SearchResultModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Results come from CatalogueSearch")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { NameRole = Qt::UserRole + 1, IdRole, IconRole };
    Q_ENUM(Role)

    explicit SearchResultModel(TypeCategory kind, QObject *parent = nullptr);

    void setRows(std::shared_ptr<const SearchCatalogue> catalogue, QList<int> rows);
    int count() const { return int(m_rows.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The whole item of a row (a live channel, a movie or a series), for opening it; empty out
    // of range.
    Q_INVOKABLE CatalogueItem get(int row) const;

Q_SIGNALS:
    void countChanged();

private:
    TypeCategory m_kind;
    std::shared_ptr<const SearchCatalogue> m_catalogue;
    QList<int> m_rows;
};

// The global search: downloads every live channel, movie and series of the current account
// (load(), again after a failure), then filters them by name on every change of `query`.
// Large catalogues are filtered on the thread pool; a result that a newer text has overtaken is
// dropped, and the older filter stops early.
//
// QML: `CatalogueSearch { id: search }`, `search.load()`, `search.query = text`,
//      `search.live.count`, `search.movies.get(row)`.
class CatalogueSearch : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    // The failed download's error text; empty otherwise.
    Q_PROPERTY(QString error READ error NOTIFY statusChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(SearchResultModel *live READ live CONSTANT)
    Q_PROPERTY(SearchResultModel *movies READ movies CONSTANT)
    Q_PROPERTY(SearchResultModel *series READ series CONSTANT)
    // The first few movies of the catalogue, whatever the text: cards the screen can draw out of
    // sight before the first keystroke, so that the first results draw nothing new.
    Q_PROPERTY(SearchResultModel *sample READ sample CONSTANT)
    // From this many catalogue items on, the filter runs off the UI thread.
    Q_PROPERTY(int backgroundFrom READ backgroundFrom WRITE setBackgroundFrom NOTIFY backgroundFromChanged)
public:
    enum class Status { Idle, Loading, Ready, Failed };
    Q_ENUM(Status)

    explicit CatalogueSearch(QObject *parent = nullptr);
    ~CatalogueSearch() override;

    Status status() const { return m_status; }
    QString error() const { return m_error; }
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    SearchResultModel *live() { return &m_live; }
    SearchResultModel *movies() { return &m_movies; }
    SearchResultModel *series() { return &m_series; }
    SearchResultModel *sample() { return &m_sample; }
    // How many items the sample holds at most.
    static constexpr int sampleSize = 6;
    int backgroundFrom() const { return m_backgroundFrom; }
    void setBackgroundFrom(int items);

    // Downloads the three lists together; ignored while a download runs.
    Q_INVOKABLE void load();

    // The ends of a download (load() calls them).
    void setCatalogue(std::shared_ptr<const SearchCatalogue> catalogue);
    void setFailed(const QString &error);

    std::shared_ptr<const SearchCatalogue> catalogue() const { return m_catalogue; }

Q_SIGNALS:
    void statusChanged();
    void queryChanged();
    void backgroundFromChanged();
    // The result models now show the matches of `query` (after every change of the text).
    void resultsChanged();

private:
    QCoro::Task<> fetch();
    QCoro::Task<> filterInBackground(int generation, QString lowerQuery);
    void refilter();
    void apply(const SearchMatches &matches);
    void setStatus(Status status);

    Status m_status{Status::Idle};
    QString m_error;
    QString m_query;
    std::shared_ptr<const SearchCatalogue> m_catalogue;
    SearchResultModel m_live{TypeCategory::live};
    SearchResultModel m_movies{TypeCategory::movies};
    SearchResultModel m_series{TypeCategory::series};
    SearchResultModel m_sample{TypeCategory::movies};
    int m_backgroundFrom{20000};
    // The newest text's number: a filter that sees a higher one stops, its result is dropped.
    std::shared_ptr<std::atomic<int>> m_generation{std::make_shared<std::atomic<int>>(0)};
    bool m_fetching{false};
};
