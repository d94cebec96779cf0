/*
 * Turns one channel's raw guide entries into rows ready to draw, sorted by start, and carries the
 * lane's loading and loaded flags. setEntries decodes every title into a title list and keeps as
 * rows only the entries whose window could be parsed. The model is then reset once and emits one
 * statusChanged. titleContains searches the full title list, and indexOfCurrent depends on the
 * ordering by start.
 */
#include "3_logic/epg_programme_model.h"

#include "2_data/models/epg_helpers.h"

#include <algorithm>

EpgProgrammeModel::EpgProgrammeModel(QString streamId, QObject *parent)
    : QAbstractListModel(parent), m_streamId(std::move(streamId))
{
}

void EpgProgrammeModel::setEntries(const QList<EpgModel> &entries)
{
    QList<Programme> rows;
    QStringList titles;
    rows.reserve(entries.size());
    titles.reserve(entries.size());
    for (const EpgModel &entry : entries) {
        // Every entry's title is kept, including entries without a readable window, so searching
        // still finds them and entryCount counts them.
        titles << decodeEpgText(entry.title);
        // An entry whose window cannot be parsed is skipped as a row, but its title stays in
        // titles.
        if (const auto window = parseEpgWindow(entry.end, entry.start, entry.startTimestamp, entry.stopTimestamp))
            rows << Programme{titles.last(),
                              decodeEpgText(entry.description),
                              window->start,
                              window->end,
                              entry.subTitle.value_or(QString()),
                              entry.category.value_or(QString()),
                              entry.icon.value_or(QString()),
                              entry.episodeNum.value_or(QString())};
    }
    // Stable, so programmes that start together keep the panel's order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Programme &a, const Programme &b) { return a.start < b.start; });

    // A single reset replaces all rows at once; views of other lanes are not touched.
    beginResetModel();
    m_rows = std::move(rows);
    m_titles = std::move(titles);
    endResetModel();
    // The flags change after the reset, and one statusChanged covers loading, loaded, entryCount
    // and count together.
    m_loading = false;
    m_loaded = true;
    Q_EMIT statusChanged();
}

void EpgProgrammeModel::setLoading(bool loading)
{
    // Nothing is emitted when the flag already has that value; m_loaded is never changed here.
    if (m_loading == loading)
        return;
    m_loading = loading;
    Q_EMIT statusChanged();
}

int EpgProgrammeModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant EpgProgrammeModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Programme &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole: return row.title;
    case DescriptionRole: return row.description;
    case StartRole: return row.start;
    case EndRole: return row.end;
    case SubTitleRole: return row.subTitle;
    case CategoryRole: return row.category;
    case IconRole: return row.icon;
    case EpisodeRole: return row.episode;
    // secsTo gives seconds, and integer division truncates, so 5399 seconds reads as 89 minutes.
    case DurationMinutesRole: return int(row.start.secsTo(row.end) / 60);
    case RunningRole: {
        // Computed on every read; nothing in this model re-emits it as time passes.
        const QDateTime now = QDateTime::currentDateTime();
        return row.start <= now && now < row.end;
    }
    default: return {};
    }
}

QHash<int, QByteArray> EpgProgrammeModel::roleNames() const
{
    return {{TitleRole, "title"}, {DescriptionRole, "description"}, {StartRole, "start"},
            {EndRole, "end"}, {DurationMinutesRole, "durationMinutes"}, {RunningRole, "running"},
            {SubTitleRole, "subTitle"}, {CategoryRole, "category"}, {IconRole, "icon"}, {EpisodeRole, "episode"}};
}

// Example: rows 10:00–11:00 and 11:00–12:00 at 11:30; row 0 has ended, and row 1 ends after now,
// so the result is 1.
int EpgProgrammeModel::indexOfCurrent(const QDateTime &now) const
{
    // Rows are ordered by start, so the first that has not ended is running or next.
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).end > now)
            return row;
    }
    return -1;
}

bool EpgProgrammeModel::titleContains(const QString &query) const
{
    // A blank or whitespace-only query returns false rather than matching every title.
    const QString needle = query.trimmed();
    if (needle.isEmpty())
        return false;
    return std::any_of(m_titles.cbegin(), m_titles.cend(),
                       [&](const QString &title) { return title.contains(needle, Qt::CaseInsensitive); });
}
