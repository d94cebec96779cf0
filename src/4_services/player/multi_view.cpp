/*
 * Plays several live channels side by side, with one PlayerEngine per tile, all created up front
 * and kept for the object's whole life. MultiView decides what a click on a tile means
 * (activation), opens a picked live channel from the current account, and sends sound to exactly
 * one tile by muting the others. Three engine signals drive each tile's status: opened moves
 * Opening to Playing, Refused or Unavailable; position changes reset a per-tile clock that
 * checkStalls compares with the stall timeout; and playback ending under a playing tile marks it
 * Dropped. The account's stream allowance is read once, at construction, and is used for both the
 * warning and the refusal message.
 */
#include "4_services/player/multi_view.h"

#include "1_foundation/log.h"
#include "2_data/store/locale_api.h"
#include "4_services/player/player_engine.h"
#include "4_services/stream_urls.h"

#include <algorithm>

// The tile does not own its engine; MultiView creates both, and the index never changes.
MultiViewTile::MultiViewTile(int index, PlayerEngine *player, QObject *parent)
    : QObject(parent), m_index(index), m_player(player)
{
}

void MultiViewTile::setChannel(const CatalogueItem &channel)
{
    // Equal channels emit nothing, so tilesChanged, which relays channelChanged, fires only on a
    // real change.
    if (channel == m_channel)
        return;
    m_channel = channel;
    Q_EMIT channelChanged();
}

void MultiViewTile::setStatus(Status status, const QString &message)
{
    // The message is compared too, so the same status with new text still notifies.
    if (status == m_status && message == m_message)
        return;
    m_status = status;
    m_message = message;
    Q_EMIT statusChanged();
}

void MultiViewTile::setAudible(bool audible)
{
    if (audible == m_audible)
        return;
    m_audible = audible;
    Q_EMIT audibleChanged();
}

namespace {

// The account's allowance of streams at once; 0 when it reports none or "0" (no limit).
int currentMaxConnections()
{
    std::optional<UserModel> user;
    try {
        // Any exception while reading the user is treated as no limit.
        user = LocaleApi::currentUser();
    } catch (...) {
        return 0;
    }
    if (!user || !user->userInfo || !user->userInfo->maxConnections)
        return 0;
    bool ok = false;
    // For example "2" gives 2, while "abc", "0" or "-1" give 0, meaning no limit.
    const int value = user->userInfo->maxConnections->toInt(&ok);
    return ok && value > 0 ? value : 0;
}

// The more specific channel kinds are checked before the generic catalogue item; other values fall
// back to their meta type name.
QString resultTypeName(const QVariant &result)
{
    if (!result.isValid() || result.isNull())
        return QStringLiteral("Null");
    if (result.metaType() == QMetaType::fromType<CatalogueItem>()) {
        const auto item = result.value<CatalogueItem>();
        if (item.as<ChannelLive>())
            return QStringLiteral("ChannelLive");
        if (item.as<ChannelMovie>())
            return QStringLiteral("ChannelMovie");
        if (item.as<ChannelSerie>())
            return QStringLiteral("ChannelSerie");
        if (item.as<CategoryModel>())
            return QStringLiteral("CategoryModel");
        return QStringLiteral("CatalogueItem");
    }
    return QString::fromLatin1(result.metaType().name());
}

// The result's text form; a catalogue item carries no address or password, only its ids.
QString resultText(const QVariant &result)
{
    if (!result.isValid() || result.isNull())
        return QStringLiteral("null");
    if (result.metaType() == QMetaType::fromType<CatalogueItem>()) {
        const auto item = result.value<CatalogueItem>();
        return resultTypeName(result) + QStringLiteral("(id: ") + item.itemId() + QStringLiteral(", name: ")
               + item.name() + QLatin1Char(')');
    }
    // Values that are not catalogue items are shown through QVariant's own text conversion.
    return result.toString();
}

} // namespace

// The allowance is read here only, so a change to the account is not seen by an existing
// MultiView.
MultiView::MultiView(QObject *parent) : QObject(parent), m_maxConnections(currentMaxConnections())
{
    for (int index = 0; index < tilePositions; ++index) {
        auto *player = new PlayerEngine(this);
        auto *tile = new MultiViewTile(index, player, this);
        // Handed to QML by tile(); they live exactly as long as this object.
        QJSEngine::setObjectOwnership(player, QJSEngine::CppOwnership);
        QJSEngine::setObjectOwnership(tile, QJSEngine::CppOwnership);
        m_tiles[size_t(index)] = tile;
        // The index is captured so each handler knows which tile its engine belongs to.
        connect(player, &PlayerEngine::opened, this, [this, index](bool ok) { onOpened(index, ok); });
        connect(player, &PlayerEngine::positionChanged, this, [this, index] { onProgress(index); });
        connect(player, &PlayerEngine::playingChanged, this, [this, index] { onPlayingChanged(index); });
        connect(tile, &MultiViewTile::channelChanged, this, &MultiView::tilesChanged);
    }
    // Tile 0 is made audible and all others muted from the start, so two tiles never sound
    // together.
    applyAudioSlot(0);
    // A coarse look once a second is enough for a message that comes after seconds.
    m_stallCheck.setInterval(1000);
    connect(&m_stallCheck, &QTimer::timeout, this, &MultiView::checkStalls);
}

MultiView::~MultiView()
{
    for (MultiViewTile *tile : m_tiles) {
        // Closing ends the streams on purpose: no tile reports a lost stream.
        disconnect(tile->player(), nullptr, this, nullptr);
        tile->player()->dispose();
    }
}

bool MultiView::allEmpty() const
{
    return std::none_of(m_tiles.begin(), m_tiles.end(), [](const MultiViewTile *tile) { return tile->filled(); });
}

void MultiView::setAudioOutput(const QString &output)
{
    if (output == m_audioOutput)
        return;
    m_audioOutput = output;
    for (MultiViewTile *tile : m_tiles)
        tile->player()->setAudioOutput(output);
    Q_EMIT audioOutputChanged();
}

void MultiView::setStallTimeoutMs(int ms)
{
    if (ms == m_stallTimeoutMs || ms <= 0)
        return;
    m_stallTimeoutMs = ms;
    // Zero and negative values are rejected. The check runs at half the timeout, at most once a
    // second: 600 ms checks every 300 ms, 5000 ms every 1000 ms.
    m_stallCheck.setInterval(std::min(1000, ms / 2));
    Q_EMIT stallTimeoutMsChanged();
}

MultiViewTile *MultiView::tile(int index) const
{
    // Out-of-range indexes give null, which playChannel treats as nothing to do.
    return index >= 0 && index < tilePositions ? m_tiles[size_t(index)] : nullptr;
}

void MultiView::chooseLayout(int layout)
{
    // A layout is the number of tiles shown, from 2 to tilePositions; 0, set only by clearLayout,
    // means none is chosen.
    if (layout < 2 || layout > tilePositions || layout == m_layout)
        return;
    m_layout = layout;
    Q_EMIT layoutChanged();
}

void MultiView::clearLayout()
{
    // Cancels any pending sound move, so a stream still opening cannot take the sound afterwards.
    m_pendingAudio = -1;
    for (MultiViewTile *tile : m_tiles) {
        tile->player()->stop();
        // With the status no longer Opening, onOpened ignores any open result that arrives late.
        tile->setStatus(MultiViewTile::Status::Empty);
        tile->setChannel({});
    }
    if (m_layout != 0) {
        m_layout = 0;
        Q_EMIT layoutChanged();
    }
}

int MultiView::connectionsInUse(int except) const
{
    // The tile given as `except` is left out, so a tile does not count against its own
    // replacement.
    int count = 0;
    for (const MultiViewTile *tile : m_tiles)
        if (tile->index() != except && tile->holdsConnection())
            ++count;
    return count;
}

MultiView::Activation MultiView::activation(int index) const
{
    // Only tiles inside the chosen layout respond.
    if (index < 0 || index >= m_layout)
        return Activation::None;
    if (m_tiles[size_t(index)]->filled())
        return Activation::MoveAudio;
    // For example, with an allowance of 2 and two other tiles holding a stream, a pick is still
    // possible but comes after a warning; an allowance of 0 never warns.
    if (m_maxConnections > 0 && connectionsInUse(index) >= m_maxConnections)
        return Activation::WarnThenPick;
    return Activation::Pick;
}

QString MultiView::limitWarning() const
{
    const QString streams = m_maxConnections == 1 ? QStringLiteral("1 stream") : QStringLiteral("%1 streams").arg(m_maxConnections);
    return QStringLiteral("Your account allows %1 at once, and all of them are playing. Your provider may refuse "
                          "another channel.")
        .arg(streams);
}

void MultiView::setAudioSlot(int index)
{
    if (index < 0 || index >= tilePositions)
        return;
    // An explicit choice cancels the pending move, so a stream that opens later does not take the
    // sound back.
    m_pendingAudio = -1;
    applyAudioSlot(index);
}

void MultiView::applyAudioSlot(int index)
{
    // The signal fires only on a change, but volumes and audible flags are applied to every tile
    // each time.
    if (index != m_audioSlot) {
        m_audioSlot = index;
        Q_EMIT audioSlotChanged();
    }
    for (MultiViewTile *tile : m_tiles) {
        const bool audible = tile->index() == index;
        tile->player()->setVolume(audible ? 100 : 0);
        tile->setAudible(audible);
    }
}

void MultiView::pickResult(int index, const QVariant &result)
{
    logLine(lcPlayer(), QStringLiteral("DEBUG: MultiView result type: ") + resultTypeName(result));
    logLine(lcPlayer(), QStringLiteral("DEBUG: MultiView result value: ") + resultText(result));
    const bool isItem = result.metaType() == QMetaType::fromType<CatalogueItem>();
    // Anything but a live channel, including null, a movie or a category, leaves the tile
    // unchanged.
    if (!isItem || !result.value<CatalogueItem>().as<ChannelLive>()) {
        logLine(lcPlayer(), QStringLiteral("DEBUG: MultiView result is not ChannelLive or is null"));
        return;
    }
    playChannel(index, result.value<CatalogueItem>());
}

void MultiView::playChannel(int index, const CatalogueItem &channel)
{
    MultiViewTile *target = tile(index);
    const ChannelLive *live = channel.as<ChannelLive>();
    if (!target || !live)
        return;
    const std::optional<StreamAccount> account = StreamAccount::current();
    // Without an account or address the method returns before touching the tile, so it keeps its
    // previous channel and status.
    if (!account)
        return;
    // Multi-view addresses never carry an extension, whatever the stream-format setting says.
    const std::optional<QString> address = StreamUrls::liveBare(*account, live->streamId);
    if (!address)
        return;
    target->setChannel(channel);
    target->setStatus(MultiViewTile::Status::Opening);
    // The sound moves only when this stream opens successfully, in onOpened.
    m_pendingAudio = index;
    target->player()->openLive(*address);
}

void MultiView::onOpened(int index, bool ok)
{
    MultiViewTile *target = m_tiles[size_t(index)];
    // A stream stopped by going back to the chooser has nothing more to say.
    if (target->status() != MultiViewTile::Status::Opening)
        return;
    if (ok) {
        target->setStatus(MultiViewTile::Status::Playing);
        // The stall clock starts at the moment of opening, so a stream that never delivers
        // anything is still caught.
        m_progress[size_t(index)].start();
        m_stallCheck.start();
        // Streams open in any order; the sound goes to the tile filled last.
        if (m_pendingAudio == index) {
            m_pendingAudio = -1;
            applyAudioSlot(index);
        }
        return;
    }
    // Panels refuse a stream beyond the account's allowance with a plain HTTP error, so a
    // failure while the allowance is in use is taken for that.
    if (m_maxConnections > 0 && connectionsInUse(index) >= m_maxConnections) {
        const QString streams = m_maxConnections == 1 ? QStringLiteral("1 stream")
                                                      : QStringLiteral("%1 streams").arg(m_maxConnections);
        target->setStatus(MultiViewTile::Status::Refused,
                          QStringLiteral("Connection limit reached: your account allows %1 at once").arg(streams));
    } else {
        target->setStatus(MultiViewTile::Status::Unavailable, QStringLiteral("Stream unavailable"));
    }
    logLine(lcPlayer(), QStringLiteral("Multi-view tile %1 could not be opened").arg(index));
}

void MultiView::onProgress(int index)
{
    MultiViewTile *target = m_tiles[size_t(index)];
    // Every position change restarts this tile's clock, which is what checkStalls measures.
    m_progress[size_t(index)].start();
    if (target->status() == MultiViewTile::Status::Stalled) {
        target->setStatus(MultiViewTile::Status::Playing);
        logLine(lcPlayer(), QStringLiteral("Multi-view tile %1 plays again").arg(index));
    }
}

void MultiView::onPlayingChanged(int index)
{
    MultiViewTile *target = m_tiles[size_t(index)];
    const PlayerEngine *player = target->player();
    // Only tiles that had been playing or stalled can be marked Dropped; a tile still opening is
    // handled by onOpened.
    const bool live = target->status() == MultiViewTile::Status::Playing
                      || target->status() == MultiViewTile::Status::Stalled;
    if (live && !player->playing() && !player->paused()) {
        // The file ended under a tile that played: a live stream has no end of its own.
        target->setStatus(MultiViewTile::Status::Dropped,
                          QStringLiteral("Stream ended: the connection to the provider was lost"));
        logLine(lcPlayer(), QStringLiteral("Multi-view tile %1 lost its stream").arg(index));
    } else if (target->status() == MultiViewTile::Status::Dropped && player->playing()) {
        // Opened again (by the engine or the user): it plays.
        target->setStatus(MultiViewTile::Status::Playing);
        m_progress[size_t(index)].start();
        m_stallCheck.start();
    }
}

void MultiView::checkStalls()
{
    // The timer keeps running while any tile is Playing or Stalled and stops once none is, until
    // an open or recovery starts it again.
    bool watching = false;
    for (MultiViewTile *target : m_tiles) {
        const int index = target->index();
        if (target->status() == MultiViewTile::Status::Stalled)
            watching = true;
        if (target->status() != MultiViewTile::Status::Playing)
            continue;
        watching = true;
        // A clock that was never started is invalid and cannot trigger a stall.
        if (m_progress[size_t(index)].isValid() && m_progress[size_t(index)].elapsed() >= m_stallTimeoutMs) {
            // Rounds the timeout up to whole seconds for the message: 2500 ms gives 3 seconds and
            // 1000 ms gives 1.
            const int seconds = (m_stallTimeoutMs + 999) / 1000;
            target->setStatus(MultiViewTile::Status::Stalled,
                              seconds == 1 ? QStringLiteral("Stream stalled: nothing has arrived for 1 second")
                                           : QStringLiteral("Stream stalled: nothing has arrived for %1 seconds")
                                                 .arg(seconds));
            logLine(lcPlayer(), QStringLiteral("Multi-view tile %1 stalled").arg(index));
        }
    }
    if (!watching)
        m_stallCheck.stop();
}
