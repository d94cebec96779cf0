/*
 * Publishes the player on the session bus under the MPRIS names, so desktop media controls can
 * read and drive a PlayerEngine. Two adaptors sit on a helper QObject and forward each bus
 * property read and method call to MprisPlayer, which turns them into engine calls or screen
 * signals. In the other direction, engine signals and the setters call announcePlayer, which
 * re-reads the current values and sends one PropertiesChanged signal, but only while registered.
 * Registration follows `active`: setActive and the destructor call updateRegistration, which
 * creates or deletes the helper object and claims or releases the bus name.
 */
#include "4_services/player/mpris_player.h"

#include "1_foundation/log.h"
#include "4_services/player/player_engine.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>

#include <algorithm>
#include <cmath>

namespace {

const QString rootInterface = QStringLiteral("org.mpris.MediaPlayer2");
// The interface name announcePlayer puts first in every PropertiesChanged it sends, since all
// announced properties belong to the Player interface.
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// The root interface: who we are and what the desktop may ask of the window.
class MprisRootAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ none)
    Q_PROPERTY(QStringList SupportedMimeTypes READ none)
public:
    // The player pointer is not owned; the adaptor lives on the bus object that MprisPlayer
    // deletes, so it never outlives the player.
    MprisRootAdaptor(QObject *parent, MprisPlayer *player) : QDBusAbstractAdaptor(parent), m_player(player) {}
    // Leaving the application is the user's own decision, in its window.
    bool canQuit() const { return false; }
    bool canRaise() const { return true; }
    bool hasTrackList() const { return false; }
    QString identity() const { return QStringLiteral("Tessel Player"); }
    // The desktop entry's name, without ".desktop".
    QString desktopEntry() const { return QStringLiteral("example.tesselplayer.TesselPlayer"); }
    QStringList none() const { return {}; }

public Q_SLOTS:
    // Raise is handed to the screen as raiseRequested, since only the window side can bring itself
    // forward.
    void Raise() { Q_EMIT m_player->raiseRequested(); }
    void Quit() {}

private:
    MprisPlayer *m_player;
};

// Each property getter reads MprisPlayer at the moment a client asks, so nothing is cached here;
// clients hear of changes through MprisPlayer::announcePlayer. MinimumRate and MaximumRate both
// read the current rate, so clients see one allowed speed.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPlay)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)
public:
    MprisPlayerAdaptor(QObject *parent, MprisPlayer *player) : QDBusAbstractAdaptor(parent), m_player(player)
    {
        // Seeked is declared on the adaptor, so emitting it sends the bus signal; this connection
        // carries each jump reported by MprisPlayer::seeked out to clients.
        connect(player, &MprisPlayer::seeked, this, &MprisPlayerAdaptor::Seeked);
    }
    QString playbackStatus() const { return m_player->playbackStatus(); }
    double rate() const { return m_player->rate(); }
    // The speed is chosen in the player's own controls; the desktop sees it but does not set it.
    void setRate(double) {}
    QVariantMap metadata() const { return m_player->metadata(); }
    double volume() const { return m_player->volume(); }
    void setVolume(double volume) { m_player->setVolume(volume); }
    // Position is only read on demand: announcePlayer never includes it, so clients learn of jumps
    // only from Seeked.
    qlonglong position() const { return m_player->positionUs(); }
    bool canGoNext() const { return m_player->canGoNext(); }
    bool canGoPrevious() const { return m_player->canGoPrevious(); }
    bool canPlay() const { return m_player->canPlay(); }
    bool canSeek() const { return m_player->canSeek(); }
    bool canControl() const { return true; }

public Q_SLOTS:
    void Next() { m_player->next(); }
    void Previous() { m_player->previous(); }
    void Pause() { m_player->pause(); }
    void PlayPause() { m_player->playPause(); }
    void Stop() { m_player->stop(); }
    void Play() { m_player->play(); }
    // Offset is in microseconds and relative to the current position; a negative value goes back.
    void Seek(qlonglong Offset) { m_player->seekBy(Offset); }
    void SetPosition(const QDBusObjectPath &TrackId, qlonglong Position)
    {
        // The object path travels as a plain string so setPosition can compare it with the current
        // trackId.
        m_player->setPosition(TrackId.path(), Position);
    }
    // Addresses carry passwords and come from the catalogue, never from other programs.
    void OpenUri(const QString &) {}

Q_SIGNALS:
    void Seeked(qlonglong Position);

private:
    MprisPlayer *m_player;
};

// Converts seconds to rounded microseconds, for example 12.5 s to 12500000; NaN or infinity gives
// 0 instead of passing a non-finite value to llround.
qlonglong toMicroseconds(double seconds)
{
    return std::isfinite(seconds) ? qlonglong(std::llround(seconds * 1e6)) : 0;
}

} // namespace

MprisPlayer::MprisPlayer(QObject *parent) : QObject(parent) {}

MprisPlayer::~MprisPlayer()
{
    // Clearing m_active first makes updateRegistration take its unregister path, releasing the bus
    // name and deleting the adaptors while this object is still whole.
    m_active = false;
    updateRegistration();
}

void MprisPlayer::setEngine(PlayerEngine *engine)
{
    // Dropping the old connections before switching keeps a previous engine from announcing values
    // after it is replaced.
    if (engine == m_engine)
        return;
    for (const auto &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_engine = engine;
    if (engine) {
        // Playing, paused and disposed all feed both the status text and canPlay, so one lambda
        // announces all four affected properties.
        const auto status = [this] { announcePlayer({"PlaybackStatus", "CanPlay", "CanPause", "CanSeek"}); };
        m_connections << connect(engine, &PlayerEngine::playingChanged, this, status)
                      << connect(engine, &PlayerEngine::pausedChanged, this, status)
                      << connect(engine, &PlayerEngine::disposedChanged, this, status)
                      << connect(engine, &PlayerEngine::volumeChanged, this, [this] { announcePlayer({"Volume"}); })
                      << connect(engine, &PlayerEngine::rateChanged, this, [this] { announcePlayer({"Rate"}); })
                      << connect(engine, &PlayerEngine::durationChanged, this,
                                 [this] { announcePlayer({"Metadata", "CanSeek"}); });
    }
    Q_EMIT engineChanged();
    // A new engine, or none, can change every engine-backed value at once, so they are all
    // announced together.
    announcePlayer({"PlaybackStatus", "Metadata", "Volume", "CanPlay", "CanPause", "CanSeek"});
}

void MprisPlayer::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    updateRegistration();
    Q_EMIT activeChanged();
}

void MprisPlayer::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    // Each new title gets a new track id, for example /track/3 becomes /track/4, so a SetPosition
    // aimed at the previous channel is refused.
    ++m_track;
    Q_EMIT metadataChanged();
    announcePlayer({"Metadata"});
}

void MprisPlayer::setArtUrl(const QString &url)
{
    if (url == m_artUrl)
        return;
    m_artUrl = url;
    Q_EMIT metadataChanged();
    announcePlayer({"Metadata"});
}

void MprisPlayer::setLive(bool live)
{
    if (live == m_live)
        return;
    m_live = live;
    Q_EMIT capabilitiesChanged();
    // Live mode gates next, previous and seeking and removes mpris:length from the metadata, so
    // all of these are re-announced.
    announcePlayer({"CanGoNext", "CanGoPrevious", "CanSeek", "Metadata"});
}

void MprisPlayer::setCanGoNext(bool can)
{
    if (can == m_canGoNext)
        return;
    m_canGoNext = can;
    Q_EMIT capabilitiesChanged();
    // While not live, canGoNext() stays false whatever is stored, so the announced value does not
    // change until live is set.
    announcePlayer({"CanGoNext"});
}

void MprisPlayer::setCanGoPrevious(bool can)
{
    if (can == m_canGoPrevious)
        return;
    m_canGoPrevious = can;
    Q_EMIT capabilitiesChanged();
    announcePlayer({"CanGoPrevious"});
}

void MprisPlayer::updateRegistration()
{
    const bool want = m_active;
    // Nothing to do when the bus state already matches the wish; this also makes repeated calls
    // harmless.
    if (want == m_registered)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!want) {
        if (bus.isConnected()) {
            // The name is released before the object, so clients never find the name without its
            // interfaces.
            bus.unregisterService(QString::fromLatin1(serviceName));
            bus.unregisterObject(QString::fromLatin1(objectPath));
        }
        delete m_busObject;
        m_busObject = nullptr;
        m_registered = false;
        Q_EMIT registeredChanged();
        return;
    }
    // Without a session bus the player stays unregistered; since m_registered stays false, the
    // next call with active true tries again.
    if (!bus.isConnected())
        return;
    m_busObject = new QObject(this);
    // Both adaptors are children of m_busObject, so deleting that one object removes both
    // interfaces.
    new MprisRootAdaptor(m_busObject, this);
    new MprisPlayerAdaptor(m_busObject, this);
    if (!bus.registerObject(QString::fromLatin1(objectPath), m_busObject, QDBusConnection::ExportAdaptors)
        || !bus.registerService(QString::fromLatin1(serviceName))) {
        // Another player of ours holds it; media keys go to that one.
        logLine(lcPlayer(), QStringLiteral("Player: media keys not available (the bus name is taken)"));
        // Undoes the object registration when only the name failed, so the path does not point at
        // the object deleted next.
        bus.unregisterObject(QString::fromLatin1(objectPath));
        delete m_busObject;
        m_busObject = nullptr;
        return;
    }
    m_registered = true;
    Q_EMIT registeredChanged();
}

void MprisPlayer::announcePlayer(std::initializer_list<const char *> names)
{
    // Nothing is sent while unregistered, so setters may call this at any time.
    if (!m_registered)
        return;
    QVariantMap changed;
    for (const char *name : names) {
        const QString key = QString::fromLatin1(name);
        // Each name is re-read from the current state. CanPlay and CanPause both map to canPlay();
        // an unknown name is skipped; a repeated name only overwrites its own key.
        if (key == QLatin1String("PlaybackStatus")) changed.insert(key, playbackStatus());
        else if (key == QLatin1String("Metadata")) changed.insert(key, metadata());
        else if (key == QLatin1String("Volume")) changed.insert(key, volume());
        else if (key == QLatin1String("Rate")) changed.insert(key, rate());
        else if (key == QLatin1String("CanGoNext")) changed.insert(key, canGoNext());
        else if (key == QLatin1String("CanGoPrevious")) changed.insert(key, canGoPrevious());
        else if (key == QLatin1String("CanSeek")) changed.insert(key, canSeek());
        else if (key == QLatin1String("CanPlay") || key == QLatin1String("CanPause")) changed.insert(key, canPlay());
    }
    announce(playerInterface, changed);
}

void MprisPlayer::announce(const QString &interface, const QVariantMap &changed)
{
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(objectPath),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // The arguments are the interface, the changed values and an empty invalidated list, so
    // clients receive the new values directly.
    signal << interface << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

QString MprisPlayer::playbackStatus() const
{
    // Playing takes precedence over paused; without an engine the status is Stopped.
    if (m_engine && m_engine->playing())
        return QStringLiteral("Playing");
    if (m_engine && m_engine->paused())
        return QStringLiteral("Paused");
    return QStringLiteral("Stopped");
}

QString MprisPlayer::trackId() const
{
    return QStringLiteral("/org/mpris/MediaPlayer2/tessel/track/%1").arg(m_track);
}

QVariantMap MprisPlayer::metadata() const
{
    QVariantMap map{
        {QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(trackId()))},
        {QStringLiteral("xesam:title"), m_title},
    };
    if (!m_artUrl.isEmpty())
        map.insert(QStringLiteral("mpris:artUrl"), m_artUrl);
    // Length appears only for on-demand playback with a known positive duration, for example
    // 5400.0 s giving 5400000000.
    if (!m_live && m_engine && m_engine->duration() > 0)
        map.insert(QStringLiteral("mpris:length"), toMicroseconds(m_engine->duration()));
    return map;
}

qlonglong MprisPlayer::positionUs() const
{
    return m_engine ? toMicroseconds(m_engine->position()) : 0;
}

double MprisPlayer::volume() const
{
    // The engine keeps volume from 0 to 100 and MPRIS uses 0 to 1, so 75 becomes 0.75.
    return m_engine ? m_engine->volume() / 100.0 : 0;
}

void MprisPlayer::setVolume(double volume)
{
    // Non-finite values are ignored; others are clamped before scaling, so 1.5 sets 100 and -0.2
    // sets 0.
    if (m_engine && std::isfinite(volume))
        m_engine->setVolume(std::clamp(volume, 0.0, 1.0) * 100.0);
}

double MprisPlayer::rate() const
{
    // Without an engine the rate is reported as normal speed, 1.0.
    return m_engine ? m_engine->rate() : 1.0;
}

bool MprisPlayer::canSeek() const
{
    return !m_live && m_engine && m_engine->duration() > 0;
}

bool MprisPlayer::canPlay() const
{
    return m_engine && !m_engine->isDisposed();
}

void MprisPlayer::play()
{
    if (!canPlay())
        return;
    // After Stop the stream is closed: playing starts it again.
    if (!m_engine->playing() && !m_engine->paused() && !m_engine->buffering())
        m_engine->reopen();
    else
        m_engine->play();
}

void MprisPlayer::pause()
{
    if (canPlay())
        m_engine->pause();
}

void MprisPlayer::playPause()
{
    if (!canPlay())
        return;
    // Only a playing engine is paused; a paused or stopped one goes through play(), so a stopped
    // stream is opened again.
    if (m_engine->playing())
        m_engine->pause();
    else
        play();
}

void MprisPlayer::stop()
{
    // A stopped or buffering engine is left alone; only playing or paused playback is stopped.
    if (canPlay() && (m_engine->playing() || m_engine->paused()))
        m_engine->stop();
}

void MprisPlayer::next()
{
    // The request reaches the screen only when live and allowed, so the screen never receives a
    // next request during on-demand playback.
    if (canGoNext())
        Q_EMIT nextRequested();
}

void MprisPlayer::previous()
{
    if (canGoPrevious())
        Q_EMIT previousRequested();
}

void MprisPlayer::seekBy(qlonglong offsetUs)
{
    if (!canSeek())
        return;
    // For example, at 30 s an offset of -45000000 gives max(0, -15), which is 0; at 30 s with a 35
    // s duration, +10000000 gives 40 and is ignored below.
    const double target = std::max(0.0, m_engine->position() + double(offsetUs) / 1e6);
    // Past the end counts as Next, which on-demand playback does not have.
    if (target > m_engine->duration())
        return;
    m_engine->seek(target);
    // Reports the rounded target, not the engine's later position, as the new place.
    Q_EMIT seeked(toMicroseconds(target));
}

void MprisPlayer::setPosition(const QString &trackId, qlonglong positionUs)
{
    // A track id from before the last title change no longer matches, so a stale request does
    // nothing; negative positions are ignored.
    if (!canSeek() || trackId != this->trackId() || positionUs < 0)
        return;
    const double target = double(positionUs) / 1e6;
    // A target equal to the duration is still accepted; only positions past it are ignored.
    if (target > m_engine->duration())
        return;
    m_engine->seek(target);
    Q_EMIT seeked(positionUs);
}

#include "mpris_player.moc"
