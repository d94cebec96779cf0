/*
 * Turns a catalogue item into a full-screen live playback request. It keeps only live channels,
 * builds the current account's live address and hands name, address and player properties to the
 * player service, returning that service's request number or 0.
 */
#include "4_services/live_channel_player.h"

#include "4_services/external_player_service.h"
#include "4_services/stream_urls.h"

LiveChannelPlayer *LiveChannelPlayer::instance()
{
    static LiveChannelPlayer *const player = new LiveChannelPlayer;
    return player;
}

LiveChannelPlayer *LiveChannelPlayer::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

int LiveChannelPlayer::play(const CatalogueItem &channel)
{
    const ChannelLive *live = channel.as<ChannelLive>();
    if (!live)
        return 0;
    const std::optional<StreamAccount> account = StreamAccount::current();
    if (!account)
        return 0;
    const std::optional<QString> address = StreamUrls::live(*account, live->streamId);
    if (!address)
        return 0;
    // No whenStarting action is registered, unlike LiveTvBrowser::playFullScreen, so nothing is
    // recorded when playback starts.
    return ExternalPlayerService::instance()->play(live->name.value_or(QString()), *address,
                                                   {{QStringLiteral("isLive"), true},
                                                    {QStringLiteral("channel"), QVariant::fromValue(channel)}});
}
