#include "3_logic/catalogue_search.h"

#include "1_foundation/app_error.h"
#include "1_foundation/log.h"
#include "2_data/api/ip_tv_api.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

#include <algorithm>

namespace {

// How many matches a filter collects between looks at whether a newer text has come.
constexpr int cancelCheckEvery = 512;

// Freeing a catalogue of a few hundred thousand items takes tens of milliseconds: not on the
// UI thread when it is big.
void releaseOffThread(std::shared_ptr<const SearchCatalogue> catalogue)
{
    if (!catalogue || catalogue.use_count() > 1 || catalogue->itemCount() < 1000)
        return;
    QFuture<void> freed = QtConcurrent::run([catalogue = std::move(catalogue)]() mutable { catalogue.reset(); });
    Q_UNUSED(freed);
}

} // namespace

// ---- NameIndex ---------------------------------------------------------------------------------

std::optional<QList<int>> NameIndex::find(QStringView lowerQuery, const std::function<bool()> &cancelled) const
{
    QList<int> rows;
    if (lowerQuery.isEmpty() || m_starts.size() < 2)
        return rows;
    const QStringView text(m_text);
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype at = text.indexOf(lowerQuery, from);
        if (at < 0)
            break;
        // The name the match starts in; its text ends one before the next name's start.
        const auto next = std::upper_bound(m_starts.begin(), m_starts.end(), at);
        const int row = int(next - m_starts.begin()) - 1;
        const qsizetype end = *next - 1;
        if (at + lowerQuery.size() <= end) {
            rows.append(row);
            from = *next;
            if (cancelled && rows.size() % cancelCheckEvery == 0 && cancelled())
                return std::nullopt;
        } else {
            // It ran across the end of the name (the text held the separator): no match here.
            from = at + 1;
        }
    }
    if (cancelled && cancelled())
        return std::nullopt;
    return rows;
}

// ---- SearchCatalogue, SearchMatches ------------------------------------------------------------

std::shared_ptr<const SearchCatalogue> SearchCatalogue::build(QList<ChannelLive> live, QList<ChannelMovie> movies,
                                                              QList<ChannelSerie> series)
{
    auto catalogue = std::make_shared<SearchCatalogue>();
    catalogue->liveNames = NameIndex::of(live);
    catalogue->movieNames = NameIndex::of(movies);
    catalogue->seriesNames = NameIndex::of(series);
    catalogue->live = std::move(live);
    catalogue->movies = std::move(movies);
    catalogue->series = std::move(series);
    return catalogue;
}

std::optional<SearchMatches> SearchMatches::find(const SearchCatalogue &catalogue, const QString &lowerQuery,
                                                 const std::function<bool()> &cancelled)
{
    SearchMatches matches;
    std::optional<QList<int>> rows = catalogue.liveNames.find(lowerQuery, cancelled);
    if (!rows)
        return std::nullopt;
    matches.live = std::move(*rows);
    rows = catalogue.movieNames.find(lowerQuery, cancelled);
    if (!rows)
        return std::nullopt;
    matches.movies = std::move(*rows);
    rows = catalogue.seriesNames.find(lowerQuery, cancelled);
    if (!rows)
        return std::nullopt;
    matches.series = std::move(*rows);
    return matches;
}

// ---- SearchResultModel -------------------------------------------------------------------------

SearchResultModel::SearchResultModel(TypeCategory kind, QObject *parent) : QAbstractListModel(parent), m_kind(kind) {}

void SearchResultModel::setRows(std::shared_ptr<const SearchCatalogue> catalogue, QList<int> rows)
{
    // A keystroke often leaves a kind's results as they were: the views keep their cards.
    if (catalogue == m_catalogue && rows == m_rows)
        return;
    if (!catalogue)
        rows.clear();
    const int before = count();
    if (catalogue != m_catalogue) {
        // Rows of another catalogue say nothing about the old ones.
        beginResetModel();
        m_catalogue = std::move(catalogue);
        m_rows = std::move(rows);
        endResetModel();
    } else {
        // Changed in place: the views refill the cards they have rather than build them all
        // anew, which on a keystroke took the UI thread longer than a frame.
        const int after = int(rows.size());
        const int common = std::min(before, after);
        int firstChanged = 0;
        while (firstChanged < common && m_rows.at(firstChanged) == rows.at(firstChanged))
            ++firstChanged;
        int lastChanged = common - 1;
        while (lastChanged >= firstChanged && m_rows.at(lastChanged) == rows.at(lastChanged))
            --lastChanged;
        // Each step leaves the rows it does not announce as they were: the rows that go first,
        // then the common rows change, then the new ones come.
        if (after < before) {
            beginRemoveRows({}, after, before - 1);
            m_rows.resize(after);
            endRemoveRows();
        }
        if (firstChanged <= lastChanged) {
            std::copy(rows.cbegin() + firstChanged, rows.cbegin() + lastChanged + 1, m_rows.begin() + firstChanged);
            Q_EMIT dataChanged(index(firstChanged), index(lastChanged), {NameRole, IdRole, IconRole});
        }
        if (after > before) {
            beginInsertRows({}, before, after - 1);
            m_rows = std::move(rows);
            endInsertRows();
        }
    }
    if (count() != before)
        Q_EMIT countChanged();
}

int SearchResultModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

CatalogueItem SearchResultModel::get(int row) const
{
    if (row < 0 || row >= m_rows.size() || !m_catalogue)
        return {};
    const int at = m_rows.at(row);
    switch (m_kind) {
    case TypeCategory::live: return CatalogueItem(m_catalogue->live.at(at));
    case TypeCategory::movies: return CatalogueItem(m_catalogue->movies.at(at));
    case TypeCategory::series: break;
    }
    return CatalogueItem(m_catalogue->series.at(at));
}

QVariant SearchResultModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int at = m_rows.at(index.row());
    OptString name, id, icon;
    switch (m_kind) {
    case TypeCategory::live: {
        const ChannelLive &channel = m_catalogue->live.at(at);
        name = channel.name;
        id = channel.streamId;
        icon = channel.streamIcon;
        break;
    }
    case TypeCategory::movies: {
        const ChannelMovie &movie = m_catalogue->movies.at(at);
        name = movie.name;
        id = movie.streamId;
        icon = movie.streamIcon;
        break;
    }
    case TypeCategory::series: {
        const ChannelSerie &serie = m_catalogue->series.at(at);
        name = serie.name;
        id = serie.seriesId;
        icon = serie.cover;
        break;
    }
    }
    switch (role) {
    case Qt::DisplayRole:
    case NameRole: return name.value_or(QString());
    case IdRole: return id.value_or(QString());
    case IconRole: return icon.value_or(QString());
    default: return {};
    }
}

QHash<int, QByteArray> SearchResultModel::roleNames() const
{
    return {{NameRole, "name"}, {IdRole, "itemId"}, {IconRole, "icon"}};
}

// ---- CatalogueSearch ---------------------------------------------------------------------------

CatalogueSearch::CatalogueSearch(QObject *parent) : QObject(parent) {}

CatalogueSearch::~CatalogueSearch()
{
    // Filters still running see a newer number and stop.
    m_generation->fetch_add(1);
    m_live.setRows({}, {});
    m_movies.setRows({}, {});
    m_series.setRows({}, {});
    m_sample.setRows({}, {});
    releaseOffThread(std::move(m_catalogue));
}

void CatalogueSearch::setBackgroundFrom(int items)
{
    if (items == m_backgroundFrom)
        return;
    m_backgroundFrom = items;
    Q_EMIT backgroundFromChanged();
}

void CatalogueSearch::setStatus(Status status)
{
    m_status = status;
    Q_EMIT statusChanged();
}

void CatalogueSearch::load()
{
    if (m_fetching)
        return;
    m_fetching = true;
    m_error.clear();
    setStatus(Status::Loading);
    fetch();
}

QCoro::Task<> CatalogueSearch::fetch()
{
    QPointer<CatalogueSearch> self(this);
    IpTvApi api;
    // The three requests run together; each is awaited, so none outlives this frame.
    QCoro::Task<QList<ChannelLive>> liveRequest = api.getLiveChannels();
    QCoro::Task<QList<ChannelMovie>> movieRequest = api.getMovieChannels();
    QCoro::Task<QList<ChannelSerie>> seriesRequest = api.getSeriesChannels();
    QList<ChannelLive> live;
    QList<ChannelMovie> movies;
    QList<ChannelSerie> series;
    QString error;
    try {
        live = co_await liveRequest;
    } catch (...) {
        error = errorText(std::current_exception());
    }
    try {
        movies = co_await movieRequest;
    } catch (...) {
        if (error.isNull())
            error = errorText(std::current_exception());
    }
    try {
        series = co_await seriesRequest;
    } catch (...) {
        if (error.isNull())
            error = errorText(std::current_exception());
    }
    if (!error.isNull()) {
        logLine(lcApi(), QStringLiteral("Search Fetch Error: ") + error);
        if (self) {
            m_fetching = false;
            setFailed(error);
        }
        co_return;
    }
    // Lower-casing a few hundred thousand names is no work for the UI thread.
    QFuture<std::shared_ptr<const SearchCatalogue>> building
        = QtConcurrent::run([live = std::move(live), movies = std::move(movies), series = std::move(series)]() mutable {
              return SearchCatalogue::build(std::move(live), std::move(movies), std::move(series));
          });
    std::shared_ptr<const SearchCatalogue> catalogue = co_await building;
    // The screen may have gone meanwhile, and this object with it.
    if (!self) {
        releaseOffThread(std::move(catalogue));
        co_return;
    }
    m_fetching = false;
    setCatalogue(std::move(catalogue));
}

void CatalogueSearch::setCatalogue(std::shared_ptr<const SearchCatalogue> catalogue)
{
    std::shared_ptr<const SearchCatalogue> old = std::exchange(m_catalogue, std::move(catalogue));
    m_error.clear();
    QList<int> first;
    for (int row = 0; row < std::min<qsizetype>(sampleSize, m_catalogue->movies.size()); ++row)
        first.append(row);
    m_sample.setRows(m_catalogue, std::move(first));
    setStatus(Status::Ready);
    // What was typed while the lists came in.
    refilter();
    releaseOffThread(std::move(old));
}

void CatalogueSearch::setFailed(const QString &error)
{
    // The lists stay as they were: a failed retry keeps what an earlier download found.
    m_error = error;
    setStatus(Status::Failed);
}

void CatalogueSearch::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
    refilter();
}

void CatalogueSearch::refilter()
{
    const int generation = m_generation->fetch_add(1) + 1;
    if (m_query.isEmpty() || !m_catalogue) {
        apply({});
        return;
    }
    const QString lowerQuery = m_query.toLower();
    if (m_catalogue->itemCount() >= m_backgroundFrom) {
        filterInBackground(generation, lowerQuery);
        return;
    }
    if (const std::optional<SearchMatches> matches = SearchMatches::find(*m_catalogue, lowerQuery))
        apply(*matches);
}

QCoro::Task<> CatalogueSearch::filterInBackground(int generation, QString lowerQuery)
{
    QPointer<CatalogueSearch> self(this);
    const std::shared_ptr<std::atomic<int>> latest = m_generation;
    QFuture<std::optional<SearchMatches>> filtering
        = QtConcurrent::run([catalogue = m_catalogue, lowerQuery, latest, generation]() {
              return SearchMatches::find(*catalogue, lowerQuery, [&] { return latest->load() != generation; });
          });
    const std::optional<SearchMatches> matches = co_await filtering;
    // A newer text, or the screen's end, makes this result stale.
    if (!self || !matches || latest->load() != generation)
        co_return;
    apply(*matches);
}

void CatalogueSearch::apply(const SearchMatches &matches)
{
    m_live.setRows(m_catalogue, matches.live);
    m_movies.setRows(m_catalogue, matches.movies);
    m_series.setRows(m_catalogue, matches.series);
    Q_EMIT resultsChanged();
}
