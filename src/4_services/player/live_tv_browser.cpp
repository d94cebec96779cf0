/*
 * Implements the live TV browser. It feeds the blocs and cubits into the category and channel
 * models, tracks the selected category and channel, fetches the short guide for each selected
 * channel, and drives one preview PlayerEngine whose status follows the engine's signals and a
 * single-shot stall timer. Full-screen play, catch-up restart and the timeline all reuse that
 * engine, handing it to the player service as sharedEngine. Coroutines hold a QPointer because the
 * browser may be destroyed while they wait.
 */
#include "4_services/player/live_tv_browser.h"

#include "1_foundation/log.h"
#include "2_data/api/ip_tv_api.h"
#include "3_logic/blocs/category_blocs.h"
#include "3_logic/blocs/channels_bloc.h"
#include "3_logic/cubits/favorites_cubit.h"
#include "3_logic/cubits/recent_channels_cubit.h"
#include "4_services/date_time_format_service.h"
#include "4_services/external_player_service.h"
#include "4_services/player/player_engine.h"

#include <QCoro/QCoroSignal>

#include <algorithm>

LiveTvBrowser::LiveTvBrowser(QObject *parent) : QObject(parent), m_engine(new PlayerEngine(this))
{
    m_guide.setTimeRangeFormatter(&DateTimeFormatService::formatTimeRange);
    m_stallTimer.setSingleShot(true);
    // A timeout only counts while opening or playing; in any other status, such as Idle after the
    // timeline stopped the preview, a late timeout is ignored.
    connect(&m_stallTimer, &QTimer::timeout, this, [this] {
        if (m_previewStatus != PreviewStatus::Opening && m_previewStatus != PreviewStatus::Playing)
            return;
        logLine(lcPlayer(), QStringLiteral("Preview stream stalled"));
        m_engine->stop();
        setPreviewStatus(PreviewStatus::Unavailable);
    });
    // A failed open only counts while still Opening; a failure reported in another status leaves
    // it alone.
    connect(m_engine, &PlayerEngine::opened, this, [this](bool ok) {
        if (!ok && m_previewStatus == PreviewStatus::Opening) {
            m_stallTimer.stop();
            setPreviewStatus(PreviewStatus::Unavailable);
        }
    });
    // All three engine changes funnel into followEngine(), which chooses between Playing and
    // starting the stall timer.
    connect(m_engine, &PlayerEngine::playingChanged, this, &LiveTvBrowser::followEngine);
    connect(m_engine, &PlayerEngine::bufferingChanged, this, &LiveTvBrowser::followEngine);
    connect(m_engine, &PlayerEngine::pausedChanged, this, &LiveTvBrowser::followEngine);
    // The pseudo-categories' names carry counts, and the header shows the selected one's name.
    connect(&m_categoryModel, &QAbstractItemModel::dataChanged, this, &LiveTvBrowser::selectedCategoryChanged);
}

LiveTvBrowser::~LiveTvBrowser()
{
    // Disposes the preview engine this object owns; the full-screen player only borrows it.
    m_engine->dispose();
}

void LiveTvBrowser::setLiveCatyBloc(LiveCatyBloc *bloc)
{
    if (bloc == m_liveCaty)
        return;
    m_liveCaty = bloc;
    wireHolders();
}

void LiveTvBrowser::setChannelsBloc(ChannelsBloc *bloc)
{
    if (bloc == m_channelsBloc)
        return;
    m_channelsBloc = bloc;
    wireHolders();
}

void LiveTvBrowser::setFavoritesCubit(FavoritesCubit *cubit)
{
    if (cubit == m_favorites)
        return;
    m_favorites = cubit;
    wireHolders();
}

void LiveTvBrowser::setRecentChannelsCubit(RecentChannelsCubit *cubit)
{
    if (cubit == m_recents)
        return;
    m_recents = cubit;
    wireHolders();
}

// Called by every holder setter: both models get all current holders again, and one holdersChanged
// covers the four properties.
void LiveTvBrowser::wireHolders()
{
    m_categoryModel.setSources(m_liveCaty, m_favorites, m_recents);
    m_channelModel.setHolders(m_channelsBloc, m_favorites, m_recents);
    Q_EMIT holdersChanged();
}

void LiveTvBrowser::setSearchQuery(const QString &query)
{
    // The query is stored only in the category model; an unchanged query emits nothing.
    if (query == m_categoryModel.query())
        return;
    m_categoryModel.setQuery(query);
    Q_EMIT searchQueryChanged();
}

QString LiveTvBrowser::selectedCategoryId() const
{
    return m_category ? m_category->categoryId.value_or(QString()) : QString();
}

QString LiveTvBrowser::selectedCategoryName() const
{
    if (!m_category)
        return {};
    const QString id = selectedCategoryId();
    // The stored copy of a pseudo-category keeps the name it had when selected; its current row is
    // looked up instead, so the count in the name is up to date.
    if (id == LiveCategoryModel::recentsId || id == LiveCategoryModel::favoritesId) {
        const int row = m_categoryModel.indexOf(id);
        return m_categoryModel.category(row).categoryName.value_or(QString());
    }
    return m_category->categoryName.value_or(QStringLiteral("Unknown"));
}

CatalogueItem LiveTvBrowser::selectedChannel() const
{
    return m_channel ? CatalogueItem(*m_channel) : CatalogueItem();
}

QString LiveTvBrowser::channelName() const
{
    return m_channel ? LiveChannelModel::displayName(*m_channel) : QString();
}

QString LiveTvBrowser::channelLogo() const
{
    return m_channel ? m_channel->streamIcon.value_or(QString()) : QString();
}

bool LiveTvBrowser::channelHasArchive() const
{
    return m_channel && m_channel->tvArchive.value_or(0) == 1;
}

void LiveTvBrowser::setStallTimeoutMs(int ms)
{
    if (ms == m_stallTimeoutMs)
        return;
    m_stallTimeoutMs = ms;
    Q_EMIT stallTimeoutMsChanged();
}

void LiveTvBrowser::start()
{
    // Only acts when the categories have already loaded (LiveCatySuccess); otherwise nothing is
    // selected here and selectFirstIfNone() picks the first row later.
    if (const auto *success = m_liveCaty ? m_liveCaty->stateAs<LiveCatySuccess>() : nullptr) {
        // The first category that opens without the PIN; when every one is locked, none (the
        // recents follow after the first frame).
        const auto open = std::find_if(success->categories.begin(), success->categories.end(), [](const CategoryModel &c) {
            return ParentalControl::access(c.categoryName.value_or(QString())) == ParentalControl::Access::Open;
        });
        if (open != success->categories.end())
            selectCategory(*open);
    }
    if (m_recents)
        m_recents->initialData();
    // The hearts and the favourites' count need the list; the home screen may not have asked.
    if (m_favorites && m_favorites->status() == FavoritesCubit::Status::FavoritesInitial)
        m_favorites->initialData();
}

void LiveTvBrowser::selectFirstIfNone()
{
    // Never replaces an existing selection, so a category chosen in start() survives.
    if (!m_category && m_categoryModel.count() > 0)
        selectCategory(0);
}

ParentalControl::Access LiveTvBrowser::categoryAccess(int row) const
{
    // Out-of-range rows answer NoAccount, so the screen neither opens anything nor asks for a PIN.
    if (row < 0 || row >= m_categoryModel.count())
        return ParentalControl::Access::NoAccount;
    // The pseudo-categories' names are ours and never restricted.
    return ParentalControl::access(m_categoryModel.category(row).categoryName.value_or(QString()));
}

ParentalControl::Access LiveTvBrowser::channelAccess(int row) const
{
    const std::optional<ChannelLive> channel = m_channelModel.channel(row);
    if (!channel)
        return ParentalControl::Access::NoAccount;
    return ParentalControl::access(channel->name.value_or(QString()));
}

ParentalControl::Access LiveTvBrowser::selectedChannelAccess() const
{
    if (!m_channel)
        return ParentalControl::Access::NoAccount;
    return ParentalControl::access(m_channel->name.value_or(QString()));
}

void LiveTvBrowser::selectCategory(int row)
{
    if (row >= 0 && row < m_categoryModel.count())
        selectCategory(m_categoryModel.category(row));
}

void LiveTvBrowser::selectCategory(const CategoryModel &category)
{
    // Favourites and recents only switch the channel model's source; a real category also asks the
    // channels bloc, when one is set, to load it.
    m_category = category;
    const QString id = category.categoryId.value_or(QString());
    if (id == LiveCategoryModel::favoritesId) {
        m_channelModel.setSource(LiveChannelModel::Source::Favorites);
    } else if (id == LiveCategoryModel::recentsId) {
        m_channelModel.setSource(LiveChannelModel::Source::Recents);
    } else {
        m_channelModel.setSource(LiveChannelModel::Source::Category);
        if (m_channelsBloc)
            m_channelsBloc->add(GetChannels{category.categoryId, TypeCategory::live});
    }
    Q_EMIT selectedCategoryChanged();
}

void LiveTvBrowser::selectChannel(int row)
{
    if (const std::optional<ChannelLive> channel = m_channelModel.channel(row))
        selectChannel(*channel);
}

void LiveTvBrowser::selectChannel(const ChannelLive &channel)
{
    m_channel = channel;
    m_channelModel.setSelectedStreamId(channel.streamId.value_or(QString()));
    Q_EMIT selectedChannelChanged();
    // A newer selection makes the older guide reply stale.
    const int request = ++m_guideRequest;
    // Without a stream id neither a guide nor a preview is requested.
    if (!channel.streamId) {
        m_guide.clear();
        return;
    }
    m_guide.setPending();
    fetchGuide(request, *channel.streamId);
    openPreview();
}

void LiveTvBrowser::selectChannelItem(const CatalogueItem &channel)
{
    if (const ChannelLive *live = channel.as<ChannelLive>())
        selectChannel(*live);
}

void LiveTvBrowser::reopenPreview()
{
    if (m_channel && m_channel->streamId)
        openPreview();
}

QCoro::Task<> LiveTvBrowser::fetchGuide(int request, QString streamId)
{
    // The browser may be destroyed during the await; the QPointer is then null and nothing is
    // touched.
    QPointer<LiveTvBrowser> self(this);
    try {
        QCoro::Task<QList<EpgModel>> fetch = IpTvApi::getEPGbyStreamId(streamId);
        const QList<EpgModel> entries = co_await fetch;
        if (self)
            guideArrived(request, entries, QDateTime::currentDateTime());
    } catch (...) {
        // A failure only marks the guide failed if no newer channel was selected meanwhile, so the
        // newer request's pending state stays.
        if (self && request == m_guideRequest)
            m_guide.setFailed();
    }
}

void LiveTvBrowser::guideArrived(int request, const QList<EpgModel> &entries, const QDateTime &now)
{
    // Replies for any older request number are dropped.
    if (request != m_guideRequest)
        return;
    m_guide.setEntries(entries, now, channelHasArchive());
}

std::optional<QString> LiveTvBrowser::liveAddress(const ChannelLive &channel)
{
    const std::optional<StreamAccount> account = StreamAccount::current();
    if (!account)
        return std::nullopt;
    return StreamUrls::live(*account, channel.streamId);
}

QString LiveTvBrowser::catchUpAddress(const StreamAccount &account, const QString &streamId,
                                      const ShortGuideModel::Programme &programme)
{
    // An archive address that cannot be formed becomes an empty string, which runRestart() treats
    // as nothing to play.
    return StreamUrls::archive(account, streamId, programme.start, programme.end).value_or(QString());
}

void LiveTvBrowser::openPreview()
{
    const std::optional<QString> address = m_channel ? liveAddress(*m_channel) : std::nullopt;
    if (!address)
        return;
    m_engine->openLive(*address);
    setPreviewStatus(PreviewStatus::Opening);
    // Each open restarts the stall timer; with no picture within m_stallTimeoutMs (15000 by
    // default), the timeout marks the preview Unavailable.
    m_stallTimer.start(m_stallTimeoutMs);
}

void LiveTvBrowser::setPreviewStatus(PreviewStatus status)
{
    if (status == m_previewStatus)
        return;
    m_previewStatus = status;
    Q_EMIT previewStatusChanged();
}

void LiveTvBrowser::followEngine()
{
    if (m_previewStatus != PreviewStatus::Opening && m_previewStatus != PreviewStatus::Playing)
        return;
    // Pausing stops the timer without changing status, so a preview paused in the full-screen
    // player keeps Opening or Playing.
    if (m_engine->paused()) {
        // Paused on purpose (in the full-screen player): no picture is expected.
        m_stallTimer.stop();
        return;
    }
    // Only playing without buffering counts as a picture. Anything else while opening or playing
    // starts the timer unless it already runs, so repeated signals do not push a stall's deadline
    // back.
    if (m_engine->playing() && !m_engine->buffering()) {
        m_stallTimer.stop();
        setPreviewStatus(PreviewStatus::Playing);
    } else if (!m_stallTimer.isActive()) {
        m_stallTimer.start(m_stallTimeoutMs);
    }
}

void LiveTvBrowser::toggleFavourite(int row)
{
    const std::optional<ChannelLive> channel = m_channelModel.channel(row);
    if (!channel || !m_favorites)
        return;
    // The heart follows the model's own favourite flag; removal goes by stream id, empty when the
    // channel has none.
    if (m_channelModel.isFavourite(row))
        m_favorites->removeLive(channel->streamId.value_or(QString()));
    else
        m_favorites->addLive(*channel);
}

int LiveTvBrowser::playFullScreen()
{
    if (!m_channel)
        return 0;
    const std::optional<QString> address = liveAddress(*m_channel);
    if (!address)
        return 0;
    // A channel without a name, or with an empty one, plays under the title "Live TV".
    const QString title = m_channel->name && !m_channel->name->isEmpty() ? *m_channel->name : QStringLiteral("Live TV");
    ExternalPlayerService *service = ExternalPlayerService::instance();
    const int request = service->play(title, *address,
                                      {{QStringLiteral("isLive"), true},
                                       {QStringLiteral("sharedEngine"), QVariant::fromValue(m_engine)}});
    // Played in either player: the channel joins the recents.
    const ChannelLive channel = *m_channel;
    const QPointer<RecentChannelsCubit> recents = m_recents;
    // The channel and a guarded cubit pointer are captured by value because the action may run
    // after the selection changed. With `this` as context, the service drops it if the browser
    // goes first.
    service->whenStarting(request, this, [recents, channel] {
        if (recents)
            recents->addLive(channel);
    });
    return request;
}

void LiveTvBrowser::restart(int guideRow)
{
    // Needs a selected channel with a stream id and a row inside the guide.
    if (!m_channel || !m_channel->streamId || guideRow < 0 || guideRow >= m_guide.count())
        return;
    runRestart(m_guide.programmes().at(guideRow), *m_channel->streamId);
}

QCoro::Task<> LiveTvBrowser::runRestart(ShortGuideModel::Programme programme, QString streamId)
{
    const std::optional<StreamAccount> account = StreamAccount::current();
    if (!account)
        co_return;
    const QString address = catchUpAddress(*account, streamId, programme);
    if (address.isEmpty())
        co_return;
    QPointer<LiveTvBrowser> self(this);
    // The recording opens in the preview first; full-screen play starts only after the engine
    // reports a successful open.
    m_engine->open(address);
    setPreviewStatus(PreviewStatus::Opening);
    m_stallTimer.start(m_stallTimeoutMs);
    // Bounded, so a screen that goes meanwhile (and the engine with it) ends the wait.
    const std::optional<bool> ok
        = co_await qCoro(m_engine, &PlayerEngine::opened, std::chrono::milliseconds(m_stallTimeoutMs));
    // A refused recording leaves "Stream unavailable" in the preview rather than a blank
    // full-screen player.
    if (!self || !ok.value_or(false))
        co_return;
    // The full-screen player reuses the engine that already opened the archive stream. No
    // whenStarting action is registered, so catch-up does not add to the recents.
    ExternalPlayerService::instance()->play(programme.title + QStringLiteral(" (Catch-up)"), address,
                                            {{QStringLiteral("isLive"), false},
                                             {QStringLiteral("sharedEngine"), QVariant::fromValue(m_engine)}});
}

void LiveTvBrowser::openTimeline()
{
    // A second call while the fetch runs is ignored.
    if (!m_timelineBusy)
        runTimeline();
}

QCoro::Task<> LiveTvBrowser::runTimeline()
{
    QPointer<LiveTvBrowser> self(this);
    m_timelineBusy = true;
    Q_EMIT timelineBusyChanged();
    QList<ChannelLive> channels;
    try {
        IpTvApi api;
        QCoro::Task<QList<ChannelLive>> fetch = api.getLiveChannels();
        channels = co_await fetch;
    } catch (...) {
        // Remembered, not shown: the loaded category stands in below.
        channels.clear();
    }
    if (!self)
        co_return;
    m_timelineBusy = false;
    Q_EMIT timelineBusyChanged();
    // Stable, so channels with equal numbers (or none, counted as 0) keep the fetched order.
    std::stable_sort(channels.begin(), channels.end(), [](const ChannelLive &a, const ChannelLive &b) {
        return a.num.value_or(0) < b.num.value_or(0);
    });
    // Fallback: the channel list already in the bloc, only when it is a live catalogue holding
    // live channels; this list is taken after the sort and keeps its own order.
    if (channels.isEmpty() && m_channelsBloc) {
        if (const auto *success = m_channelsBloc->stateAs<ChannelsSuccess>();
            success && success->catalogue == TypeCategory::live)
            if (const auto *live = std::get_if<QList<ChannelLive>>(&success->channels))
                channels = *live;
    }
    if (channels.isEmpty()) {
        Q_EMIT notice(QStringLiteral("No channels available for timeline"), noticeMs);
        co_return;
    }
    // The preview is stopped and set to Idle before the timeline opens, so neither the stall timer
    // nor the engine signals change its status; reopenPreview() starts it again.
    m_stallTimer.stop();
    m_engine->stop();
    setPreviewStatus(PreviewStatus::Idle);
    // The timeline starts at the selected channel, else at the list's first.
    const QString initial = m_channel && m_channel->streamId ? *m_channel->streamId
                                                             : channels.first().streamId.value_or(QString());
    m_timelineChannels.setRows(std::move(channels));
    Q_EMIT timelineReady(initial);
}
