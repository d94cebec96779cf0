#pragma once
#include "3_logic/epg_programme_model.h"

#include <QAbstractListModel>
#include <QHash>
#include <QQmlEngine>

// The guide lanes of one screen: one row per channel whose guide was asked for, in the order
// of the first request. A lane changes alone: a guide that arrives is one dataChanged of its
// row (and one reset of its own programme model), so a grid of thousands of lanes redraws
// only the lane concerned.
class EpgLaneModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Lanes come from EpgBloc.lanes")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        StreamIdRole = Qt::UserRole + 1,
        LoadingRole,
        LoadedRole,
        EntryCountRole,
        ProgrammesRole, // the lane's EpgProgrammeModel
    };
    Q_ENUM(Role)

    explicit EpgLaneModel(QObject *parent = nullptr);

    int count() const { return int(m_lanes.size()); }

    // A fetch for the channel starts; its lane is appended when it is new.
    void markLoading(const QString &streamId);
    // The channel's guide arrived (possibly empty).
    void setGuide(const QString &streamId, const QList<EpgModel> &guide);
    // The fetch ended without a guide; a later request may fetch again.
    void markFailed(const QString &streamId);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The lane of a channel, for a delegate that is driven by a channel list rather than by
    // this model; null until the channel's guide was asked for. The lane lives as long as
    // this model.
    Q_INVOKABLE EpgProgrammeModel *programmesOf(const QString &streamId) const;
    Q_INVOKABLE int rowOf(const QString &streamId) const { return m_rows.value(streamId, -1); }

Q_SIGNALS:
    void countChanged();

private:
    void laneChanged(int row);

    QList<EpgProgrammeModel *> m_lanes;
    QHash<QString, int> m_rows;
};
