#pragma once
#include "3_logic/blocs/epg_bloc.h"
#include "3_logic/catalogue_list_model.h"
#include "3_logic/cubits/recent_channels_cubit.h"
#include "3_logic/epg_channel_model.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QRectF>

// What the guide grid ("TV Guide") decides: its fixed time axis and hour labels, where each
// programme's block stands, the opening position, which block the remote's arrows reach, the
// programme details with their catch-up choice, and how a channel or a recording is played.
// One per guide screen; the screen draws it.
//
// QML: `EpgTimeline { bloc: AppRoot.createEpgBloc(screen); source: ...; initialStreamId: ... }`
class EpgTimeline : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(EpgBloc *bloc READ bloc WRITE setBloc NOTIFY blocChanged)
    // The channels, copied when set; later changes of the source do not reach the guide.
    Q_PROPERTY(CatalogueListModel *source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QString initialStreamId READ initialStreamId WRITE setInitialStreamId NOTIFY sourceChanged)
    Q_PROPERTY(RecentChannelsCubit *recentChannelsCubit READ recentChannelsCubit WRITE setRecentChannelsCubit
                   NOTIFY blocChanged)
    Q_PROPERTY(EpgChannelModel *channels READ channels CONSTANT)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)

    Q_PROPERTY(QDateTime axisStart READ axisStart CONSTANT)
    Q_PROPERTY(qreal hourWidth READ hourWidth CONSTANT)
    Q_PROPERTY(qreal rowHeight READ rowHeight CONSTANT)
    Q_PROPERTY(qreal gridWidth READ gridWidth CONSTANT)
    Q_PROPERTY(int hours READ hours CONSTANT)
    // The row of the initial channel in the displayed list; -1 when not shown.
    Q_PROPERTY(int initialRow READ initialRow NOTIFY queryChanged)

    // The time area's horizontal position and width, from the grid; lanes build the blocks of
    // the span: the whole hours in view and one more hour at each side (axis pixels).
    Q_PROPERTY(qreal viewX READ viewX WRITE setViewX NOTIFY viewChanged)
    Q_PROPERTY(qreal viewWidth READ viewWidth WRITE setViewWidth NOTIFY viewChanged)
    Q_PROPERTY(qreal spanStart READ spanStart NOTIFY spanChanged)
    Q_PROPERTY(qreal spanEnd READ spanEnd NOTIFY spanChanged)

    // The block the arrows move: a row of `channels` and a row of that lane's programmes (-1:
    // the lane, no block, e.g. before its guide arrived). focusRect is the block on its lane.
    Q_PROPERTY(int focusLane READ focusLane NOTIFY focusChanged)
    Q_PROPERTY(int focusProgramme READ focusProgramme NOTIFY focusChanged)
    Q_PROPERTY(QRectF focusRect READ focusRect NOTIFY focusChanged)

    // The programme the details dialog shows.
    Q_PROPERTY(QString detailTitle READ detailTitle NOTIFY detailChanged)
    Q_PROPERTY(QString detailTime READ detailTime NOTIFY detailChanged)
    Q_PROPERTY(QString detailDescription READ detailDescription NOTIFY detailChanged)
    // From an XMLTV guide; empty when it gives none.
    Q_PROPERTY(QString detailSubTitle READ detailSubTitle NOTIFY detailChanged)
    Q_PROPERTY(QString detailEpisode READ detailEpisode NOTIFY detailChanged)
    Q_PROPERTY(QString detailCategory READ detailCategory NOTIFY detailChanged)
    Q_PROPERTY(QString detailIcon READ detailIcon NOTIFY detailChanged)
    Q_PROPERTY(CatchUp detailCatchUp READ detailCatchUp NOTIFY detailChanged)
public:
    enum class CatchUp {
        None,           // nothing recorded to offer
        WatchFromStart, // ended, and still in the channel's archive
        Restart,        // running, on a channel with an archive
    };
    Q_ENUM(CatchUp)

    explicit EpgTimeline(QObject *parent = nullptr);
    // For tests: the axis of a guide opened at `now`.
    explicit EpgTimeline(const QDateTime &now, QObject *parent = nullptr);

    EpgBloc *bloc() const { return m_bloc; }
    void setBloc(EpgBloc *bloc);
    RecentChannelsCubit *recentChannelsCubit() const { return m_recents; }
    void setRecentChannelsCubit(RecentChannelsCubit *cubit)
    {
        m_recents = cubit;
        Q_EMIT blocChanged();
    }
    CatalogueListModel *source() const { return m_source; }
    void setSource(CatalogueListModel *source);
    void setChannels(const QList<ChannelLive> &channels);
    QString initialStreamId() const { return m_initialStreamId; }
    void setInitialStreamId(const QString &streamId);
    EpgChannelModel *channels() { return &m_channels; }
    QString query() const { return m_channels.query(); }
    void setQuery(const QString &query);

    QDateTime axisStart() const { return m_axisStart; }
    static qreal hourWidth();
    static qreal rowHeight();
    static qreal gridWidth();
    static int hours();
    int initialRow() const;

    // Hour label `hour` (0 to 23): its time, the date above it at midnight (else empty), and
    // whether it is the current hour of today.
    Q_INVOKABLE QString hourTime(int hour) const;
    Q_INVOKABLE QString hourDate(int hour) const;
    Q_INVOKABLE bool isCurrentHour(int hour) const;
    // A programme's block on its lane; an empty rectangle when it gets none.
    Q_INVOKABLE QRectF blockRect(const QDateTime &start, const QDateTime &end) const;
    // The time area's horizontal offset that shows the current time near its left edge.
    Q_INVOKABLE qreal nowScrollX(qreal viewportWidth) const;
    // The programmes of a displayed row's lane; null before the lane asked for its guide.
    Q_INVOKABLE EpgProgrammeModel *programmesAt(int row) const;
    // The programme whose block is at `x` (axis pixels) on a lane; -1 for none. Of blocks that
    // overlap, the one drawn on top (the later).
    Q_INVOKABLE int programmeAtX(int lane, qreal x) const;
    // Whether any programme of a guide gets a block on this axis: a lane whose guide holds only
    // programmes that cannot be placed (zero length, long ended) says it has no programme
    // information rather than standing empty.
    Q_INVOKABLE bool hasBlocks(const EpgProgrammeModel *programmes) const;

    qreal viewX() const { return m_viewX; }
    void setViewX(qreal x);
    qreal viewWidth() const { return m_viewWidth; }
    void setViewWidth(qreal width);
    qreal spanStart() const { return m_spanStart; }
    qreal spanEnd() const { return m_spanEnd; }

    int focusLane() const { return m_focusLane; }
    int focusProgramme() const { return m_focusProgramme; }
    QRectF focusRect() const;
    // Moves the focus one block along the lane (dx) or to the next lane's block at the same
    // time (dy). False when there is nothing that way.
    Q_INVOKABLE bool moveFocus(int dx, int dy);
    Q_INVOKABLE void setFocus(int lane, int programme);
    // The focused lane has no block yet: takes the block at the cursor time once it has one.
    Q_INVOKABLE void settleFocus();

    // Fills the detail properties from a programme; false when there is no such programme.
    Q_INVOKABLE bool showDetails(int lane, int programme);
    QString detailTitle() const { return m_detailTitle; }
    QString detailTime() const { return m_detailTime; }
    QString detailDescription() const { return m_detailDescription; }
    QString detailSubTitle() const { return m_detailSubTitle; }
    QString detailEpisode() const { return m_detailEpisode; }
    QString detailCategory() const { return m_detailCategory; }
    QString detailIcon() const { return m_detailIcon; }
    CatchUp detailCatchUp() const { return m_detailCatchUp; }
    // What a programme on a channel offers from the archive at `now`.
    static CatchUp catchUpFor(const ChannelLive &channel, const QDateTime &start, const QDateTime &end,
                              const QDateTime &now);

    // Plays a displayed row's channel live; the built-in player takes the place of the screen
    // whose router request is `replacesRequest`. Returns the player request, 0 when nothing plays.
    Q_INVOKABLE int playChannel(int row, int replacesRequest);
    // Plays the detailed programme from the archive (seekable), when it offers catch-up.
    Q_INVOKABLE int playDetailCatchUp(int replacesRequest);

Q_SIGNALS:
    void blocChanged();
    void sourceChanged();
    void queryChanged();
    void focusChanged();
    void detailChanged();
    void viewChanged();
    // Only when the span takes other whole hours, not at every pixel of a scroll.
    void spanChanged();

private:
    // The lane's programme with a block at `time`, else the nearest block; -1 without blocks.
    int blockNear(int lane, const QDateTime &time) const;
    bool hasBlock(const EpgProgrammeModel *programmes, int row) const;
    QDateTime startOf(const EpgProgrammeModel *programmes, int row) const;
    QDateTime endOf(const EpgProgrammeModel *programmes, int row) const;
    void setFocusState(int lane, int programme);
    void updateSpan();
    int play(const ChannelLive &channel, const QString &title, const QString &address, bool live,
             int replacesRequest);

    QPointer<EpgBloc> m_bloc;
    QPointer<CatalogueListModel> m_source;
    QPointer<RecentChannelsCubit> m_recents;
    QString m_initialStreamId;
    QList<ChannelLive> m_sourceChannels;
    EpgChannelModel m_channels;
    QDateTime m_axisStart;
    qreal m_viewX{0};
    qreal m_viewWidth{0};
    // Before a view says where it stands, the whole axis and what sticks out of it.
    qreal m_spanStart{-1e9};
    qreal m_spanEnd{1e9};

    int m_focusLane{-1};
    int m_focusProgramme{-1};
    // The time the up and down arrows keep.
    QDateTime m_cursor;

    int m_detailLane{-1};
    int m_detailProgramme{-1};
    QString m_detailTitle;
    QString m_detailTime;
    QString m_detailDescription;
    QString m_detailSubTitle;
    QString m_detailEpisode;
    QString m_detailCategory;
    QString m_detailIcon;
    CatchUp m_detailCatchUp{CatchUp::None};
};
