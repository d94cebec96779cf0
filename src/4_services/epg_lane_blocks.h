#pragma once
#include "3_logic/epg_programme_model.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlEngine>

#include <vector>

class EpgTimeline;

// The programme blocks of one guide lane that stand in the grid's visible hours (the
// timeline's span), ready to draw: place, texts and running mark. A lane draws these rather
// than its whole guide, so scrolling into a lane builds a handful of blocks, not thirty, and
// scrolling sideways adds and drops blocks at the ends of the span instead of rebuilding the
// lane. Rows keep the guide's order; `programme` is the row in the lane's EpgProgrammeModel.
//
// QML: `EpgLaneBlocks { timeline: screen.guide; programmes: lane.programmes }`
class EpgLaneBlocks : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("4_services/epg_timeline.h")
    Q_PROPERTY(EpgTimeline *timeline READ timeline WRITE setTimeline NOTIFY timelineChanged)
    Q_PROPERTY(EpgProgrammeModel *programmes READ programmes WRITE setProgrammes NOTIFY programmesChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        ProgrammeRole = Qt::UserRole + 1, // the row in `programmes`
        TitleRole,
        StartRole,
        EndRole,
        TimeTextRole, // the time range as the guide shows it
        RunningRole,  // running when the row is read
        BlockXRole,     // the block's place on the lane, in axis pixels
        BlockWidthRole, // its width
    };
    Q_ENUM(Role)

    explicit EpgLaneBlocks(QObject *parent = nullptr);

    EpgTimeline *timeline() const { return m_timeline; }
    void setTimeline(EpgTimeline *timeline);
    EpgProgrammeModel *programmes() const { return m_programmes; }
    void setProgrammes(EpgProgrammeModel *programmes);
    int count() const { return int(m_rows.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void timelineChanged();
    void programmesChanged();
    void countChanged();

private:
    // Everything again (another guide, or the guide's rows were replaced).
    void rebuild();
    // The span moved: rows leave and come at their places, the others stay.
    void follow();
    std::vector<int> wantedRows() const;

    QPointer<EpgTimeline> m_timeline;
    QPointer<EpgProgrammeModel> m_programmes;
    std::vector<int> m_rows; // rows of m_programmes, ascending
};
