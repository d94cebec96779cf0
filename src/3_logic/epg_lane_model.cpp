/*
 * Keeps one EpgProgrammeModel per channel whose guide was requested, appended in the order of the
 * first request, with a hash from stream id to row. markLoading creates or reuses the lane, and
 * setGuide or markFailed then update it. Each update is reported as a dataChanged of that single
 * row for its status roles. Rows are never removed, so a stored row number and the pointer
 * returned by programmesOf stay valid for the life of the model.
 */
#include "3_logic/epg_lane_model.h"

EpgLaneModel::EpgLaneModel(QObject *parent) : QAbstractListModel(parent) {}

void EpgLaneModel::markLoading(const QString &streamId)
{
    // A repeated request reuses the existing lane and only flags it as loading again; its earlier
    // entries stay.
    if (const int row = rowOf(streamId); row >= 0) {
        m_lanes.at(row)->setLoading(true);
        laneChanged(row);
        return;
    }
    const int row = count();
    // Parented to this model, which therefore owns it and deletes it along with itself.
    auto *lane = new EpgProgrammeModel(streamId, this);
    // Handed to QML through programmesOf(); the parent owns it, never the garbage collector.
    QQmlEngine::setObjectOwnership(lane, QQmlEngine::CppOwnership);
    lane->setLoading(true);
    beginInsertRows({}, row, row);
    m_lanes << lane;
    // The row is recorded before endInsertRows, so slots that react to the insertion already find
    // it through rowOf.
    m_rows.insert(streamId, row);
    endInsertRows();
    Q_EMIT countChanged();
}

void EpgLaneModel::setGuide(const QString &streamId, const QList<EpgModel> &guide)
{
    const int row = rowOf(streamId);
    // A guide for a channel that was never marked as loading is dropped.
    if (row < 0)
        return;
    m_lanes.at(row)->setEntries(guide);
    laneChanged(row);
}

void EpgLaneModel::markFailed(const QString &streamId)
{
    const int row = rowOf(streamId);
    if (row < 0)
        return;
    // Only the loading flag is cleared; the entries and the loaded flag from an earlier guide
    // remain.
    m_lanes.at(row)->setLoading(false);
    laneChanged(row);
}

void EpgLaneModel::laneChanged(int row)
{
    const QModelIndex changed = index(row);
    // StreamIdRole and ProgrammesRole are left out because a lane's stream id and object never
    // change.
    Q_EMIT dataChanged(changed, changed, {LoadingRole, LoadedRole, EntryCountRole});
}

int EpgLaneModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant EpgLaneModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const EpgProgrammeModel *lane = m_lanes.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case StreamIdRole: return lane->streamId();
    case LoadingRole: return lane->loading();
    case LoadedRole: return lane->loaded();
    case EntryCountRole: return lane->entryCount();
    // Hands out the lane object itself; its C++ ownership keeps QML from deleting it.
    case ProgrammesRole: return QVariant::fromValue(m_lanes.at(index.row()));
    default: return {};
    }
}

QHash<int, QByteArray> EpgLaneModel::roleNames() const
{
    return {{StreamIdRole, "streamId"}, {LoadingRole, "loading"}, {LoadedRole, "loaded"},
            {EntryCountRole, "entryCount"}, {ProgrammesRole, "programmes"}};
}

EpgProgrammeModel *EpgLaneModel::programmesOf(const QString &streamId) const
{
    const int row = rowOf(streamId);
    // Null until markLoading has been called for the stream id.
    return row < 0 ? nullptr : m_lanes.at(row);
}
