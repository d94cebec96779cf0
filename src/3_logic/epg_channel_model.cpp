/*
 * Filters a channel list by a search query into visible rows, each an index into the full list,
 * and keeps the rows in ascending order. A channel matches by its lower-cased name, or by a
 * programme title once its lane in the bloc's EpgLaneModel has loaded. refilter compares the new
 * set of matches with the current rows and emits removals and insertions only, so the rows that
 * stay keep their delegates. A lane update that arrives during a search refilters only when it
 * could add a channel that is not shown yet.
 */
#include "3_logic/epg_channel_model.h"

#include "3_logic/blocs/epg_bloc.h"

#include <climits>

EpgChannelModel::EpgChannelModel(QObject *parent) : QAbstractListModel(parent) {}

void EpgChannelModel::setChannels(QList<ChannelLive> channels, const QString &initialStreamId)
{
    // The reset leaves no rows; refilter then inserts the matching rows as ordinary insertions.
    beginResetModel();
    m_channels = std::move(channels);
    m_initialStreamId = initialStreamId;
    m_rows.clear();
    endResetModel();
    refilter();
}

void EpgChannelModel::setBloc(EpgBloc *bloc)
{
    // Only the old bloc's lanes connection to this model is dropped, so repeated calls do not
    // stack handlers.
    if (m_bloc)
        disconnect(m_bloc->lanes(), nullptr, this, nullptr);
    m_bloc = bloc;
    if (!bloc)
        return;
    // Only topLeft is read, which is enough because EpgLaneModel announces one lane per
    // dataChanged.
    connect(bloc->lanes(), &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &topLeft) {
        // With a blank query every channel is already shown, so no guide can add a row.
        if (m_query.trimmed().isEmpty())
            return;
        const QString streamId = topLeft.data(EpgLaneModel::StreamIdRole).toString();
        const EpgProgrammeModel *lane = m_bloc->lanes()->programmesOf(streamId);
        // Only a channel not shown yet can be added by its guide.
        if (lane && lane->loaded() && rowOf(streamId) < 0 && lane->titleContains(m_query))
            refilter();
    });
    refilter();
}

void EpgChannelModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    refilter();
}

QString EpgChannelModel::streamIdAt(int row) const
{
    // Returns an empty string for a row out of range or for a channel without a stream id.
    return row >= 0 && row < count() ? channelAt(row).streamId.value_or(QString()) : QString();
}

// Scans the visible rows linearly and returns -1 for a channel that is filtered out.
int EpgChannelModel::rowOf(const QString &streamId) const
{
    for (int row = 0; row < count(); ++row)
        if (channelAt(row).streamId == streamId)
            return row;
    return -1;
}

// needle has already been trimmed and lower-cased by refilter, so lower-casing the name is enough
// for a case-insensitive match.
bool EpgChannelModel::matches(const ChannelLive &channel, const QString &needle) const
{
    if (needle.isEmpty())
        return true;
    if (channel.name.value_or(QString()).toLower().contains(needle))
        return true;
    // Without a bloc or a stream id there is no guide to search, so only the name counts.
    if (!m_bloc || !channel.streamId)
        return false;
    const EpgProgrammeModel *lane = m_bloc->lanes()->programmesOf(*channel.streamId);
    return lane && lane->loaded() && lane->titleContains(needle);
}

void EpgChannelModel::refilter()
{
    const QString needle = m_query.trimmed().toLower();
    // wanted[i] marks whether source channel i matches; next holds the matching indexes in
    // ascending order.
    std::vector<char> wanted(m_channels.size(), 0);
    std::vector<int> next;
    for (int i = 0; i < m_channels.size(); ++i) {
        if (matches(m_channels.at(i), needle)) {
            wanted[i] = 1;
            next.push_back(i);
        }
    }
    const int before = count();
    // Rows that go, as runs from the end; then rows that come, as runs in order. Rows that
    // stay keep their delegates (and lanes their state).
    for (int i = int(m_rows.size()) - 1; i >= 0;) {
        if (wanted[m_rows[i]]) {
            --i;
            continue;
        }
        const int last = i;
        // Extends the run backwards over the consecutive unwanted rows, so each run is a single
        // removal.
        while (i >= 0 && !wanted[m_rows[i]])
            --i;
        beginRemoveRows({}, i + 1, last);
        m_rows.erase(m_rows.begin() + i + 1, m_rows.begin() + last + 1);
        endRemoveRows();
    }
    // After the removals the rows are a subsequence of next, so one forward merge is enough. With
    // [0,3] and next [0,1,3,4], channel 1 is inserted at row 1 and channel 4 at row 3.
    for (int j = 0; j < int(next.size());) {
        if (j < int(m_rows.size()) && m_rows[j] == next[j]) {
            ++j;
            continue;
        }
        // Past the end of the current rows there is no bound, so the remaining entries of next are
        // inserted as one run.
        const int bound = j < int(m_rows.size()) ? m_rows[j] : INT_MAX;
        int end = j;
        while (end < int(next.size()) && next[end] < bound)
            ++end;
        beginInsertRows({}, j, end - 1);
        m_rows.insert(m_rows.begin() + j, next.begin() + j, next.begin() + end);
        endInsertRows();
        j = end;
    }
    if (count() != before) {
        Q_EMIT countChanged();
        // Unnamed channels are named by their row, which may have moved.
        if (count() > 0)
            Q_EMIT dataChanged(index(0), index(count() - 1), {NameRole});
    }
}

int EpgChannelModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: an index with a valid parent has no children.
    return parent.isValid() ? 0 : count();
}

QVariant EpgChannelModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ChannelLive &channel = channelAt(index.row());
    switch (role) {
    case StreamIdRole: return channel.streamId.value_or(QString());
    case Qt::DisplayRole:
    case NameRole: {
        const QString name = channel.name.value_or(QString());
        // The fallback uses the visible row, so an unnamed channel's shown name changes when rows
        // above it come or go.
        return name.isEmpty() ? QStringLiteral("Channel %1").arg(index.row() + 1) : name;
    }
    case IconRole: return channel.streamIcon.value_or(QString());
    // An empty initial stream id marks no channel.
    case InitialRole: return !m_initialStreamId.isEmpty() && channel.streamId == m_initialStreamId;
    // A missing tv_archive reads as 0, so only an explicit 1 counts.
    case ArchiveRole: return channel.tvArchive.value_or(0) == 1;
    default: return {};
    }
}

QHash<int, QByteArray> EpgChannelModel::roleNames() const
{
    return {{StreamIdRole, "streamId"}, {NameRole, "name"}, {IconRole, "icon"},
            {InitialRole, "initial"}, {ArchiveRole, "archive"}};
}
