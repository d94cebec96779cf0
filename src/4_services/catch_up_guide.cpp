/*
 * Loads the full guide of the chosen live channel into a programme list and plays a past programme
 * in the external player. load bumps a request counter and starts fetch, whose reply is kept only
 * if no newer load came and the guide still exists; play turns a row into a time span and builds a
 * catch-up address from the current stream account.
 */
#include "4_services/catch_up_guide.h"

#include "1_foundation/app_error.h"
#include "1_foundation/log.h"
#include "2_data/api/ip_tv_api.h"
#include "2_data/models/epg_helpers.h"
#include "4_services/date_time_format_service.h"
#include "4_services/external_player_service.h"

#include <QPointer>

CatchUpGuide::CatchUpGuide(QObject *parent) : QObject(parent)
{
    m_programmes.setTimeRangeFormatter(&DateTimeFormatService::formatTimeRange);
}

void CatchUpGuide::setChannel(const CatalogueItem &channel)
{
    if (channel == m_channel)
        return;
    m_channel = channel;
    Q_EMIT channelChanged();
}

QString CatchUpGuide::title() const
{
    const ChannelLive *live = m_channel.as<ChannelLive>();
    const QString name = live ? live->name.value_or(QString()) : QString();
    return name.isEmpty() ? QStringLiteral("Catch Up") : name;
}

QString CatchUpGuide::streamId() const
{
    const ChannelLive *live = m_channel.as<ChannelLive>();
    return live ? live->streamId.value_or(QString()) : QString();
}

void CatchUpGuide::load()
{
    // A newer load makes an older reply stale.
    const int request = ++m_request;
    const QString id = streamId();
    // The counter is bumped even here, so a reply still pending for the previous channel is
    // dropped.
    if (id.isEmpty()) {
        m_programmes.setEntries({}, QDateTime::currentDateTime());
        return;
    }
    m_programmes.setLoading();
    fetch(request, id);
}

// The stream id is taken by value so the coroutine keeps its own copy after load returns; the
// QPointer lets it notice that the guide was destroyed while waiting.
QCoro::Task<> CatchUpGuide::fetch(int request, QString streamId)
{
    QPointer<CatchUpGuide> self(this);
    QList<EpgModel> entries;
    try {
        QCoro::Task<QList<EpgModel>> reply = IpTvApi::getFullEPGbyStreamId(streamId);
        entries = co_await reply;
    } catch (...) {
        // The request yields an empty list on its own failures; anything else reads the same.
        entries.clear();
    }
    if (self && request == m_request)
        m_programmes.setEntries(entries, QDateTime::currentDateTime());
}

int CatchUpGuide::play(int row)
{
    const std::optional<EpgModel> entry = m_programmes.entry(row);
    const QString id = streamId();
    // Each missing piece along the way, from row and stream id to span, account and address,
    // returns 0 without starting the player.
    if (!entry || id.isEmpty())
        return 0;
    std::optional<CatchUpProgrammeModel::Span> span;
    // A programme whose dates throw while parsing is logged and plays nothing.
    try {
        span = CatchUpProgrammeModel::span(*entry);
    } catch (...) {
        logLine(lcPlayer(), QStringLiteral("Error parsing dates: ") + errorText(std::current_exception()));
        return 0;
    }
    if (!span)
        return 0;
    const std::optional<StreamAccount> account = StreamAccount::current();
    if (!account)
        return 0;
    const QString address = catchUpAddress(*account, id, *span);
    if (address.isEmpty())
        return 0;
    // Not added to the recent channels: a recording is not the channel.
    return ExternalPlayerService::instance()->play(decodeEpgText(entry->title) + QStringLiteral(" (Catch-up)"),
                                                   address,
                                                   {{QStringLiteral("isLive"), false}});
}

QString CatchUpGuide::catchUpAddress(const StreamAccount &account, const QString &streamId,
                                     const CatchUpProgrammeModel::Span &span)
{
    // Without a playlist store the address takes the span's length in minutes and its start in
    // epoch seconds; otherwise the archive address gets start and end times, where 90 minutes puts
    // the end 5400 seconds after the start.
    if (account.playlistStore.isEmpty())
        return StreamUrls::catchUp(account.baseUrl, QString::number(span.minutes), account.password,
                                   QString::number(span.startSeconds), streamId, account.username);
    const QDateTime start = QDateTime::fromSecsSinceEpoch(span.startSeconds);
    return StreamUrls::archive(account, streamId, start, start.addSecs(span.minutes * 60)).value_or(QString());
}
