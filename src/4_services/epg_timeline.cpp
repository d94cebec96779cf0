/*
 * Drives the guide grid: a time axis fixed at construction, a filtered channel list fed from a
 * catalogue source, the visible span derived from the view's position and width, and a focus made
 * of a lane and a programme row. The focus follows a time cursor: moving between lanes picks the
 * block nearest the cursor, and focusing a block moves the cursor to its start. Each lane's guide
 * comes from the bloc's lane model, and the focus settles when the focused lane's guide arrives.
 * showDetails keeps a programme's texts and catch-up kind, which playDetailCatchUp uses later.
 * Playback goes through ExternalPlayerService, and the channel is added to the recents when
 * playback starts.
 */
#include "4_services/epg_timeline.h"

#include "3_logic/epg_timeline_geometry.h"
#include "4_services/date_time_format_service.h"
#include "4_services/external_player_service.h"
#include "4_services/stream_urls.h"

#include <cmath>
#include <memory>

namespace Geometry = EpgTimelineGeometry;

EpgTimeline::EpgTimeline(QObject *parent) : EpgTimeline(QDateTime::currentDateTime(), parent) {}

EpgTimeline::EpgTimeline(const QDateTime &now, QObject *parent)
    : QObject(parent), m_axisStart(Geometry::axisStart(now)), m_cursor(now)
{
    // Rows come and go with the search: the focus follows its lane, or starts over.
    const auto refocus = [this] {
        // For example, with lane 7 focused and a search that leaves 3 rows, the focus moves to
        // lane 2. With no rows left it becomes -1. The programme is cleared, and settleFocus then
        // picks the block near the cursor.
        const int lane = m_focusLane < 0 ? -1 : std::min(m_focusLane, m_channels.count() - 1);
        setFocusState(lane, -1);
        settleFocus();
    };
    connect(&m_channels, &QAbstractItemModel::rowsRemoved, this, refocus);
    connect(&m_channels, &QAbstractItemModel::rowsInserted, this, refocus);
    connect(&m_channels, &QAbstractItemModel::modelReset, this, refocus);
}

void EpgTimeline::setBloc(EpgBloc *bloc)
{
    if (bloc == m_bloc)
        return;
    // Disconnects the old bloc's lane model from this object before the new bloc is connected.
    if (m_bloc)
        disconnect(m_bloc->lanes(), nullptr, this, nullptr);
    m_bloc = bloc;
    m_channels.setBloc(bloc);
    if (bloc) {
        // The focused lane's guide arrives: the focus lands on the block at the cursor.
        connect(bloc->lanes(), &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &topLeft) {
            // Only the first changed row is looked at, and only while no programme is focused.
            if (m_focusProgramme < 0
                && topLeft.data(EpgLaneModel::StreamIdRole).toString() == m_channels.streamIdAt(m_focusLane))
                settleFocus();
        });
    }
    Q_EMIT blocChanged();
}

void EpgTimeline::setSource(CatalogueListModel *source)
{
    if (source == m_source)
        return;
    m_source = source;
    // Only a source whose rows hold live channels feeds the grid; any other kind gives an empty
    // list.
    QList<ChannelLive> channels;
    if (source)
        if (const auto *live = std::get_if<QList<ChannelLive>>(&source->rows()))
            channels = *live;
    setChannels(channels);
    Q_EMIT sourceChanged();
}

void EpgTimeline::setChannels(const QList<ChannelLive> &channels)
{
    m_sourceChannels = channels;
    m_channels.setChannels(channels, m_initialStreamId);
    // The focus goes to the initial stream's row, else to the first row, else to -1, with no
    // programme.
    setFocusState(initialRow() >= 0 ? initialRow() : (m_channels.count() > 0 ? 0 : -1), -1);
    Q_EMIT queryChanged();
}

void EpgTimeline::setInitialStreamId(const QString &streamId)
{
    if (streamId == m_initialStreamId)
        return;
    m_initialStreamId = streamId;
    // Filters the kept channel list again, so the initial row follows the new id.
    setChannels(m_sourceChannels);
    Q_EMIT sourceChanged();
}

void EpgTimeline::setQuery(const QString &query)
{
    if (query == m_channels.query())
        return;
    m_channels.setQuery(query);
    Q_EMIT queryChanged();
}

qreal EpgTimeline::hourWidth() { return Geometry::hourWidth; }
qreal EpgTimeline::rowHeight() { return Geometry::rowHeight; }
qreal EpgTimeline::gridWidth() { return Geometry::gridWidth; }
int EpgTimeline::hours() { return Geometry::axisHours; }

int EpgTimeline::initialRow() const
{
    return m_initialStreamId.isEmpty() ? -1 : m_channels.rowOf(m_initialStreamId);
}

QString EpgTimeline::hourTime(int hour) const
{
    return DateTimeFormatService::formatTime(m_axisStart.addSecs(hour * 3600));
}

QString EpgTimeline::hourDate(int hour) const
{
    const QDateTime t = m_axisStart.addSecs(hour * 3600);
    // Checks the hour of `t` as held, while the text goes through display-time formatting.
    return t.time().hour() == 0 ? DateTimeFormatService::formatDate(t) : QString();
}

bool EpgTimeline::isCurrentHour(int hour) const
{
    const QDateTime t = m_axisStart.addSecs(hour * 3600);
    const QDateTime now = QDateTime::currentDateTime();
    // Matches on the hour and the day of month only.
    return t.time().hour() == now.time().hour() && t.date().day() == now.date().day();
}

QRectF EpgTimeline::blockRect(const QDateTime &start, const QDateTime &end) const
{
    const auto block = Geometry::placeBlock(m_axisStart, start, end);
    // An empty rect when the programme has no place on the axis. Callers treat it as "no block"
    // through isEmpty.
    return block ? QRectF(block->x, 0, block->width, Geometry::rowHeight) : QRectF();
}

qreal EpgTimeline::nowScrollX(qreal viewportWidth) const
{
    return Geometry::nowScrollX(m_axisStart, QDateTime::currentDateTime(), viewportWidth);
}

EpgProgrammeModel *EpgTimeline::programmesAt(int row) const
{
    if (!m_bloc)
        return nullptr;
    const QString streamId = m_channels.streamIdAt(row);
    return streamId.isEmpty() ? nullptr : m_bloc->lanes()->programmesOf(streamId);
}

int EpgTimeline::programmeAtX(int lane, qreal x) const
{
    const EpgProgrammeModel *programmes = programmesAt(lane);
    if (!programmes)
        return -1;
    // Scanning from the last row means that where blocks overlap, the later row wins. Each block
    // covers [left, right).
    for (int row = programmes->count() - 1; row >= 0; --row) {
        const QRectF place = blockRect(programmes->startAt(row), programmes->endAt(row));
        if (!place.isEmpty() && place.left() <= x && x < place.right())
            return row;
    }
    return -1;
}

bool EpgTimeline::hasBlocks(const EpgProgrammeModel *programmes) const
{
    if (!programmes)
        return false;
    for (int row = 0; row < programmes->count(); ++row)
        if (hasBlock(programmes, row))
            return true;
    return false;
}

void EpgTimeline::setViewX(qreal x)
{
    // Adding 1 keeps values near zero comparable, since qFuzzyCompare cannot compare against 0.
    if (qFuzzyCompare(x + 1, m_viewX + 1))
        return;
    m_viewX = x;
    Q_EMIT viewChanged();
    updateSpan();
}

void EpgTimeline::setViewWidth(qreal width)
{
    if (qFuzzyCompare(width + 1, m_viewWidth + 1))
        return;
    m_viewWidth = width;
    Q_EMIT viewChanged();
    updateSpan();
}

void EpgTimeline::updateSpan()
{
    if (m_viewWidth <= 0)
        return;
    const qreal hour = Geometry::hourWidth;
    // The span is widened to whole hours plus one hour on each side. For example, with an hour
    // width of 300, x 450 and width 600: floor(1.5)−1 = 0 gives a start of 0, and ceil(3.5)+1 = 5
    // gives an end of 1500.
    const qreal start = (std::floor(m_viewX / hour) - 1) * hour;
    const qreal end = (std::ceil((m_viewX + m_viewWidth) / hour) + 1) * hour;
    // Scrolling within the same hours emits nothing, so lanes do not recompute their blocks.
    if (start == m_spanStart && end == m_spanEnd)
        return;
    m_spanStart = start;
    m_spanEnd = end;
    Q_EMIT spanChanged();
}

QDateTime EpgTimeline::startOf(const EpgProgrammeModel *programmes, int row) const
{
    return programmes->index(row).data(EpgProgrammeModel::StartRole).toDateTime();
}

QDateTime EpgTimeline::endOf(const EpgProgrammeModel *programmes, int row) const
{
    return programmes->index(row).data(EpgProgrammeModel::EndRole).toDateTime();
}

bool EpgTimeline::hasBlock(const EpgProgrammeModel *programmes, int row) const
{
    return Geometry::placeBlock(m_axisStart, startOf(programmes, row), endOf(programmes, row)).has_value();
}

QRectF EpgTimeline::focusRect() const
{
    const EpgProgrammeModel *programmes = programmesAt(m_focusLane);
    if (!programmes || m_focusProgramme < 0 || m_focusProgramme >= programmes->count())
        return {};
    return blockRect(startOf(programmes, m_focusProgramme), endOf(programmes, m_focusProgramme));
}

int EpgTimeline::blockNear(int lane, const QDateTime &time) const
{
    const EpgProgrammeModel *programmes = programmesAt(lane);
    if (!programmes)
        return -1;
    // Rows without a block are skipped. A block that covers `time` wins at once. Otherwise the
    // nearest edge in seconds decides, and a tie keeps the earlier row.
    int best = -1;
    qint64 bestDistance = 0;
    for (int row = 0; row < programmes->count(); ++row) {
        if (!hasBlock(programmes, row))
            continue;
        const QDateTime start = startOf(programmes, row);
        const QDateTime end = endOf(programmes, row);
        if (start <= time && time < end)
            return row;
        const qint64 distance = time < start ? time.secsTo(start) : end.secsTo(time);
        if (best < 0 || distance < bestDistance) {
            best = row;
            bestDistance = distance;
        }
    }
    return best;
}

void EpgTimeline::setFocusState(int lane, int programme)
{
    // focusChanged fires only on a real change.
    if (lane == m_focusLane && programme == m_focusProgramme)
        return;
    m_focusLane = lane;
    m_focusProgramme = programme;
    Q_EMIT focusChanged();
}

void EpgTimeline::setFocus(int lane, int programme)
{
    if (lane < 0 || lane >= m_channels.count())
        return;
    const EpgProgrammeModel *programmes = programmesAt(lane);
    if (programme >= 0 && programmes && programme < programmes->count() && hasBlock(programmes, programme)) {
        // The cursor moves to the block's start, but not before the axis start, so a programme
        // that began before the axis keeps the cursor on the axis.
        m_cursor = std::max(startOf(programmes, programme), m_axisStart);
        setFocusState(lane, programme);
    } else {
        // An unusable programme still focuses the lane.
        setFocusState(lane, -1);
    }
}

void EpgTimeline::settleFocus()
{
    if (m_focusLane >= 0 && m_focusProgramme < 0)
        setFocusState(m_focusLane, blockNear(m_focusLane, m_cursor));
}

bool EpgTimeline::moveFocus(int dx, int dy)
{
    if (m_focusLane < 0)
        return false;
    // A vertical move takes precedence. Returning false at an edge or on no move leaves the key to
    // the caller.
    if (dy != 0) {
        const int lane = m_focusLane + (dy > 0 ? 1 : -1);
        if (lane < 0 || lane >= m_channels.count())
            return false;
        setFocusState(lane, blockNear(lane, m_cursor));
        return true;
    }
    if (dx == 0)
        return false;
    const EpgProgrammeModel *programmes = programmesAt(m_focusLane);
    if (!programmes)
        return false;
    if (m_focusProgramme < 0) {
        const int near = blockNear(m_focusLane, m_cursor);
        if (near < 0)
            return false;
        setFocus(m_focusLane, near);
        return true;
    }
    // Rows without a block are skipped in the direction of travel.
    for (int row = m_focusProgramme + (dx > 0 ? 1 : -1); row >= 0 && row < programmes->count(); row += dx > 0 ? 1 : -1) {
        if (hasBlock(programmes, row)) {
            setFocus(m_focusLane, row);
            return true;
        }
    }
    return false;
}

EpgTimeline::CatchUp EpgTimeline::catchUpFor(const ChannelLive &channel, const QDateTime &start,
                                             const QDateTime &end, const QDateTime &now)
{
    // Catch-up needs tvArchive equal to 1 and valid times.
    if (channel.tvArchive.value_or(0) != 1 || !start.isValid() || !end.isValid())
        return CatchUp::None;
    if (start <= now && now < end)
        return CatchUp::Restart;
    const qint64 days = channel.tvArchiveDuration.value_or(0);
    // For example, with a duration of 3 days and now Friday 12:00, a programme that ran Tuesday
    // 13:00–14:00 qualifies. One that started Tuesday 11:00 does not.
    if (end <= now && days > 0 && start >= now.addDays(-days))
        return CatchUp::WatchFromStart;
    return CatchUp::None;
}

bool EpgTimeline::showDetails(int lane, int programme)
{
    const EpgProgrammeModel *programmes = programmesAt(lane);
    if (!programmes || programme < 0 || programme >= programmes->count())
        return false;
    const QModelIndex row = programmes->index(programme);
    const QDateTime start = row.data(EpgProgrammeModel::StartRole).toDateTime();
    const QDateTime end = row.data(EpgProgrammeModel::EndRole).toDateTime();
    // Lane and row are kept for playDetailCatchUp, which checks the row against the guide's count
    // again.
    m_detailLane = lane;
    m_detailProgramme = programme;
    m_detailTitle = row.data(EpgProgrammeModel::TitleRole).toString();
    m_detailTime = DateTimeFormatService::formatTimeRange(start, end);
    m_detailDescription = row.data(EpgProgrammeModel::DescriptionRole).toString();
    m_detailEpisode = row.data(EpgProgrammeModel::EpisodeRole).toString();
    m_detailSubTitle = row.data(EpgProgrammeModel::SubTitleRole).toString();
    // Guides often repeat the episode as the sub-title: shown once.
    if (m_detailSubTitle.trimmed().compare(m_detailEpisode.trimmed(), Qt::CaseInsensitive) == 0)
        m_detailSubTitle.clear();
    m_detailCategory = row.data(EpgProgrammeModel::CategoryRole).toString();
    m_detailIcon = row.data(EpgProgrammeModel::IconRole).toString();
    // Computed once here; the kind does not change while the details stay open.
    m_detailCatchUp = catchUpFor(m_channels.channelAt(lane), start, end, QDateTime::currentDateTime());
    Q_EMIT detailChanged();
    return true;
}

int EpgTimeline::play(const ChannelLive &channel, const QString &title, const QString &address, bool live,
                      int replacesRequest)
{
    ExternalPlayerService *service = ExternalPlayerService::instance();
    const int request = service->play(title, address,
                                      {{QStringLiteral("isLive"), live},
                                       {QStringLiteral("channel"), QVariant::fromValue(CatalogueItem(channel))},
                                       {QStringLiteral("replacesRequest"), replacesRequest}});
    // Played in either player: the channel joins the recents. The guide may be gone by then.
    const QPointer<RecentChannelsCubit> recents = m_recents;
    service->whenStarting(request, service, [recents, channel] {
        if (recents)
            recents->addLive(channel);
    });
    return request;
}

int EpgTimeline::playChannel(int row, int replacesRequest)
{
    // Returns 0 for an invalid row, no account, or no live address.
    if (row < 0 || row >= m_channels.count())
        return 0;
    const std::optional<StreamAccount> account = StreamAccount::current();
    const ChannelLive &channel = m_channels.channelAt(row);
    if (!account)
        return 0;
    const std::optional<QString> address = StreamUrls::liveWithKind(*account, channel.streamId);
    if (!address)
        return 0;
    const QString name = channel.name.value_or(QString());
    return play(channel, name.isEmpty() ? QStringLiteral("Live Stream") : name, *address, true, replacesRequest);
}

int EpgTimeline::playDetailCatchUp(int replacesRequest)
{
    const EpgProgrammeModel *programmes = programmesAt(m_detailLane);
    // Uses the catch-up kind decided at showDetails, and reads the programme's times now.
    if (m_detailCatchUp == CatchUp::None || !programmes || m_detailProgramme >= programmes->count())
        return 0;
    const std::optional<StreamAccount> account = StreamAccount::current();
    const ChannelLive &channel = m_channels.channelAt(m_detailLane);
    if (!account || !channel.streamId)
        return 0;
    const QDateTime start = startOf(programmes, m_detailProgramme);
    const QDateTime end = endOf(programmes, m_detailProgramme);
    const std::optional<QString> address = StreamUrls::archive(*account, *channel.streamId, start, end);
    if (!address)
        return 0;
    return play(channel, m_detailTitle + QStringLiteral(" (Catch-up)"), *address, false, replacesRequest);
}
