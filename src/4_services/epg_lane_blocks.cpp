/*
 * Keeps the list of one lane's guide rows whose block on the timeline overlaps the timeline's
 * span. Setting either source, or a reset of the guide, resets the model through rebuild. A
 * spanChanged signal goes to follow, which compares the old and new ascending row lists and emits
 * row removals and insertions, so rows present in both lists keep their delegates. data reads
 * every role live from the guide and the timeline.
 */
#include "4_services/epg_lane_blocks.h"

#include "4_services/date_time_format_service.h"
#include "4_services/epg_timeline.h"

#include <climits>

EpgLaneBlocks::EpgLaneBlocks(QObject *parent) : QAbstractListModel(parent) {}

void EpgLaneBlocks::setTimeline(EpgTimeline *timeline)
{
    if (timeline == m_timeline)
        return;
    // Drops every connection from the old timeline to this model before connecting the new one.
    if (m_timeline)
        disconnect(m_timeline, nullptr, this, nullptr);
    m_timeline = timeline;
    if (timeline)
        connect(timeline, &EpgTimeline::spanChanged, this, &EpgLaneBlocks::follow);
    rebuild();
    Q_EMIT timelineChanged();
}

void EpgLaneBlocks::setProgrammes(EpgProgrammeModel *programmes)
{
    if (programmes == m_programmes)
        return;
    if (m_programmes)
        disconnect(m_programmes, nullptr, this, nullptr);
    m_programmes = programmes;
    if (programmes) {
        // A guide's rows are only ever replaced whole (its arrival).
        connect(programmes, &QAbstractItemModel::modelReset, this, &EpgLaneBlocks::rebuild);
        // Rebuilding when the guide is destroyed drops rows that point into it.
        connect(programmes, &QObject::destroyed, this, &EpgLaneBlocks::rebuild);
    }
    rebuild();
    Q_EMIT programmesChanged();
}

// Rows come out ascending because the loop walks the guide in order. An empty rect means the
// programme has no place on the axis. The overlap test is strict, so a block whose left edge
// equals the span's end is left out.
std::vector<int> EpgLaneBlocks::wantedRows() const
{
    std::vector<int> rows;
    if (!m_timeline || !m_programmes)
        return rows;
    const qreal from = m_timeline->spanStart();
    const qreal to = m_timeline->spanEnd();
    for (int row = 0; row < m_programmes->count(); ++row) {
        const QRectF place = m_timeline->blockRect(m_programmes->startAt(row), m_programmes->endAt(row));
        if (!place.isEmpty() && place.left() < to && place.right() > from)
            rows.push_back(row);
    }
    return rows;
}

void EpgLaneBlocks::rebuild()
{
    const int before = count();
    beginResetModel();
    m_rows = wantedRows();
    endResetModel();
    // countChanged fires only when the size differs.
    if (count() != before)
        Q_EMIT countChanged();
}

void EpgLaneBlocks::follow()
{
    const std::vector<int> next = wantedRows();
    if (next == m_rows)
        return;
    const int before = count();
    // Indexed by guide row. Every row in m_rows belongs to this same guide, because any guide
    // change goes through rebuild.
    std::vector<char> wanted(m_programmes ? size_t(m_programmes->count()) : 0, 0);
    for (int row : next)
        wanted[size_t(row)] = 1;
    // Rows that go, as runs from the end; then rows that come, as runs in order.
    for (int i = int(m_rows.size()) - 1; i >= 0;) {
        if (wanted[size_t(m_rows[size_t(i)])]) {
            --i;
            continue;
        }
        const int last = i;
        while (i >= 0 && !wanted[size_t(m_rows[size_t(i)])])
            --i;
        beginRemoveRows({}, i + 1, last);
        m_rows.erase(m_rows.begin() + i + 1, m_rows.begin() + last + 1);
        endRemoveRows();
    }
    // After removal, m_rows holds only values also in next, both ascending. Each gap is therefore
    // the run of next values below the row now at j. In the example, rows 0 and 1 match, then 7
    // and 8 go in at rows 2–3.
    for (int j = 0; j < int(next.size());) {
        if (j < int(m_rows.size()) && m_rows[size_t(j)] == next[size_t(j)]) {
            ++j;
            continue;
        }
        // INT_MAX past the end, so the rest of next goes in as one run.
        const int bound = j < int(m_rows.size()) ? m_rows[size_t(j)] : INT_MAX;
        int end = j;
        while (end < int(next.size()) && next[size_t(end)] < bound)
            ++end;
        beginInsertRows({}, j, end - 1);
        m_rows.insert(m_rows.begin() + j, next.begin() + j, next.begin() + end);
        endInsertRows();
        j = end;
    }
    if (count() != before)
        Q_EMIT countChanged();
}

int EpgLaneBlocks::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant EpgLaneBlocks::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || !m_programmes
        || !m_timeline)
        return {};
    // Maps the list row to the row in the guide.
    const int row = m_rows.at(size_t(index.row()));
    const QDateTime start = m_programmes->startAt(row);
    const QDateTime end = m_programmes->endAt(row);
    switch (role) {
    case ProgrammeRole: return row;
    case Qt::DisplayRole:
    case TitleRole: return m_programmes->index(row).data(EpgProgrammeModel::TitleRole);
    case StartRole: return start;
    case EndRole: return end;
    case TimeTextRole: return DateTimeFormatService::formatTimeRange(start, end);
    case RunningRole: {
        // Evaluated only when read. The model emits no change when a programme starts or ends.
        const QDateTime now = QDateTime::currentDateTime();
        return start <= now && now < end;
    }
    case BlockXRole: return m_timeline->blockRect(start, end).x();
    case BlockWidthRole: return m_timeline->blockRect(start, end).width();
    default: return {};
    }
}

QHash<int, QByteArray> EpgLaneBlocks::roleNames() const
{
    return {{ProgrammeRole, "programme"}, {TitleRole, "title"}, {StartRole, "start"},   {EndRole, "end"},
            {TimeTextRole, "timeText"},   {RunningRole, "running"}, {BlockXRole, "blockX"}, {BlockWidthRole, "blockWidth"}};
}
