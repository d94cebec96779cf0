#pragma once
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

class PlayerEngine;

// The player on the desktop's media-player bus (MPRIS): while `active`, the session bus name
// org.mpris.MediaPlayer2.tessel with the root and Player interfaces at /org/mpris/MediaPlayer2,
// so keyboard media keys, desktop widgets and playerctl control the engine shown.
//
// Play, pause, stop, volume and, for on-demand playback, Seek and SetPosition act on the engine
// directly; Next, Previous and Raise are asked of the screen through signals, which are only
// sent while CanGoNext / CanGoPrevious allow them. Calls that do not fit (a seek past the end,
// a position for another track, an on-demand action on a live stream) do nothing, as the
// MPRIS rules say; calls with wrong argument types are refused by the bus layer. Without a
// session bus, or with the name taken, nothing is registered and nothing is reported.
class MprisPlayer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PlayerEngine *engine READ engine WRITE setEngine NOTIFY engineChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY metadataChanged)
    // The channel's logo or the poster; empty: none.
    Q_PROPERTY(QString artUrl READ artUrl WRITE setArtUrl NOTIFY metadataChanged)
    Q_PROPERTY(bool live READ live WRITE setLive NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool canGoNext READ canGoNext WRITE setCanGoNext NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool canGoPrevious READ canGoPrevious WRITE setCanGoPrevious NOTIFY capabilitiesChanged)
    // True while the bus name is held.
    Q_PROPERTY(bool registered READ registered NOTIFY registeredChanged)

public:
    static constexpr const char *serviceName = "org.mpris.MediaPlayer2.tessel";
    static constexpr const char *objectPath = "/org/mpris/MediaPlayer2";

    explicit MprisPlayer(QObject *parent = nullptr);
    ~MprisPlayer() override;

    PlayerEngine *engine() const { return m_engine; }
    void setEngine(PlayerEngine *engine);
    bool active() const { return m_active; }
    void setActive(bool active);
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QString artUrl() const { return m_artUrl; }
    void setArtUrl(const QString &url);
    bool live() const { return m_live; }
    void setLive(bool live);
    // Only while a live channel plays: on-demand playback has no next or previous.
    bool canGoNext() const { return m_live && m_canGoNext; }
    void setCanGoNext(bool can);
    bool canGoPrevious() const { return m_live && m_canGoPrevious; }
    void setCanGoPrevious(bool can);
    bool registered() const { return m_registered; }

    // What the bus interfaces read and do, in MPRIS units (microseconds, volume 0 to 1).
    QString playbackStatus() const;
    QVariantMap metadata() const;
    qlonglong positionUs() const;
    double volume() const;
    void setVolume(double volume);
    double rate() const;
    bool canSeek() const;
    bool canPlay() const;
    void play();
    void pause();
    void playPause();
    void stop();
    void next();
    void previous();
    void seekBy(qlonglong offsetUs);
    void setPosition(const QString &trackId, qlonglong positionUs);
    QString trackId() const;

Q_SIGNALS:
    void engineChanged();
    void activeChanged();
    void metadataChanged();
    void capabilitiesChanged();
    void registeredChanged();
    void nextRequested();
    void previousRequested();
    void raiseRequested();
    // For the bus: a jump in position (microseconds).
    void seeked(qlonglong positionUs);

private:
    void updateRegistration();
    void announce(const QString &interface, const QVariantMap &changed);
    void announcePlayer(std::initializer_list<const char *> names);

    QPointer<PlayerEngine> m_engine;
    QList<QMetaObject::Connection> m_connections;
    bool m_active{false};
    bool m_registered{false};
    QString m_title;
    QString m_artUrl;
    bool m_live{false};
    bool m_canGoNext{false};
    bool m_canGoPrevious{false};
    // Changes with every title, so a client can tell one channel from the next.
    int m_track{0};
    // Carries the bus adaptors while registered.
    QObject *m_busObject{nullptr};
};
