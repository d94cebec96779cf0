#pragma once
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>

#include <memory>

class MpvCore;
class VideoItem;
struct mpv_event_property;

// One libmpv player with a video output drawn by `MpvVideo` items.
//
// Everything observable is cached here and announced when libmpv reports a change; libmpv's
// callbacks only queue work onto this object's thread, and no getter talks to libmpv.
// Commands are sent asynchronously, so nothing here waits for the player either.
//
// The picture needs a video item: the address given to open() is loaded once an item has
// shown this engine (libmpv cannot start video without its render context). Several items may
// show the same engine; the one that took it last draws it, and when it lets go the previous
// one draws again (the live preview lends its engine to the full-screen player this way).
class PlayerEngine : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(bool paused READ paused NOTIFY pausedChanged)
    Q_PROPERTY(bool buffering READ buffering NOTIFY bufferingChanged)
    Q_PROPERTY(double position READ position NOTIFY positionChanged)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(double volume READ volume WRITE setVolume NOTIFY volumeChanged)
    Q_PROPERTY(double rate READ rate WRITE setRate NOTIFY rateChanged)
    Q_PROPERTY(QVariantList tracks READ tracks NOTIFY tracksChanged)
    Q_PROPERTY(QVariantList audioTracks READ audioTracks NOTIFY tracksChanged)
    Q_PROPERTY(QVariantList subtitleTracks READ subtitleTracks NOTIFY tracksChanged)
    Q_PROPERTY(QString selectedAudioTrack READ selectedAudioTrack NOTIFY selectedAudioTrackChanged)
    Q_PROPERTY(QString selectedSubtitleTrack READ selectedSubtitleTrack NOTIFY selectedSubtitleTrackChanged)
    Q_PROPERTY(QString audioOutput READ audioOutput WRITE setAudioOutput NOTIFY audioOutputChanged)
    Q_PROPERTY(bool disposed READ isDisposed NOTIFY disposedChanged)

public:
    explicit PlayerEngine(QObject *parent = nullptr);
    ~PlayerEngine() override;

    // Process-wide set-up after the QGuiApplication exists: the scene graph must draw with
    // OpenGL (libmpv renders through it; windows made before this call keep their back end),
    // libmpv refuses numeric locales other than "C", and the idle instance that swallows
    // FFmpeg's messages. The first engine runs it; callers that make windows earlier call it first.
    static void initialiseProcess();

    // True once the file is open and not paused.
    bool playing() const { return m_fileLoaded && !m_pause; }
    // True once the file is open and paused; both are false before libmpv has said anything.
    bool paused() const { return m_fileLoaded && m_pause; }
    bool buffering() const { return m_opening || m_pausedForCache; }
    double position() const { return m_position; }
    double duration() const { return m_duration; }
    double volume() const { return m_volume; }
    double rate() const { return m_rate; }
    // Every track of the open file: maps with "id", "type" ("video", "audio", "subtitle"),
    // "lang", "title" and "selected".
    QVariantList tracks() const { return m_tracks; }
    // The tracks of one type, after the pseudo-tracks "auto" (automatic choice) and "no" (none).
    QVariantList audioTracks() const { return tracksOfType(QStringLiteral("audio")); }
    QVariantList subtitleTracks() const { return tracksOfType(QStringLiteral("subtitle")); }
    // Track id as libmpv reports it: a number, "no", or "auto" before a file chose one.
    QString selectedAudioTrack() const { return m_audioTrack; }
    QString selectedSubtitleTrack() const { return m_subtitleTrack; }
    QString audioOutput() const { return m_audioOutput; }
    bool isDisposed() const { return !m_core; }

    // Opens an address with hardware decoding "auto"; playback starts once it is open.
    // A new open replaces the current stream; the last one wins.
    Q_INVOKABLE void open(const QString &url);
    // The same for a live channel (preview and channel changes): the stream is opened with
    // settings for a quick first picture, which hold for this stream only. Files and video on
    // demand go through open().
    Q_INVOKABLE void openLive(const QString &url);
    // Opens the last address again the way it was opened, for a stream that was lost; an
    // on-demand stream starts at `position` (seconds), as openAt() does.
    void reopen(double position = 0);
    // Whether the last address was opened with openLive().
    bool isLiveStream() const { return m_lastLive; }
    // open() starting at `startSeconds` (a film resumed where it was left); 0 or less: the start.
    Q_INVOKABLE void openAt(const QString &url, double startSeconds);
    Q_INVOKABLE void stop();
    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void togglePlayPause();
    // Absolute position in seconds.
    Q_INVOKABLE void seek(double seconds);
    // 0 to 100; values outside are brought within.
    Q_INVOKABLE void setVolume(double volume);
    Q_INVOKABLE void setRate(double rate);
    // A track id of the list, "auto", or "no" for none.
    Q_INVOKABLE void selectAudioTrack(const QString &id);
    Q_INVOKABLE void selectSubtitleTrack(const QString &id);
    // Stops playback and releases the player; the object stays, inert.
    Q_INVOKABLE void dispose();

    // An audio output for libmpv's "ao" option ("null" plays silently); empty: the default.
    void setAudioOutput(const QString &output);

    // For video items.
    std::shared_ptr<MpvCore> core() const { return m_core; }
    void attachView(VideoItem *view);
    void detachView(VideoItem *view);
    VideoItem *activeView() const;
    // Picture and subtitle settings of the item that draws the engine.
    void applyViewSettings(int pictureMode, double viewHeight);

Q_SIGNALS:
    void playingChanged();
    void pausedChanged();
    void bufferingChanged();
    void positionChanged();
    void durationChanged();
    void volumeChanged();
    void rateChanged();
    void tracksChanged();
    void selectedAudioTrackChanged();
    void selectedSubtitleTrackChanged();
    void audioOutputChanged();
    void disposedChanged();
    // Once per open() or openLive(): true when the stream is open, false when it could not be opened.
    void opened(bool ok);
    // A stream that was open ended by itself (its end, a dropped connection, a read error),
    // not through a new open, stop() or dispose().
    void streamLost();
    // A new video frame is ready for the item that draws the engine.
    void videoFrameReady();
    void activeViewChanged();

private Q_SLOTS:
    void processMpvEvents();
    void onVideoUpdate();
    void onRenderContextCreated();
    void onRenderContextFreed();
    void onRenderContextWanted();

private:
    void handlePropertyChange(quint64 id, const mpv_event_property *property);
    void setProperty(const char *name, const QByteArray &value);
    void command(std::initializer_list<QByteArray> args);
    void queueOpen(const QString &url, bool live, double startSeconds = 0);
    void loadPending();
    void setPlayState(bool fileLoaded, bool pause);
    void setOpening(bool opening);
    void setPausedForCache(bool pausedForCache);
    void resetObservedState();
    void updateActiveView();
    QVariantList tracksOfType(const QString &type) const;

    std::shared_ptr<MpvCore> m_core;
    QList<QPointer<VideoItem>> m_views;
    QPointer<VideoItem> m_activeView;

    QString m_pendingUrl;
    bool m_pendingLive{false};
    double m_pendingStart{0};
    bool m_hasPending{false};
    bool m_renderReady{false};
    bool m_videoLost{false};
    bool m_awaitingOpen{false};
    QString m_lastUrl;
    bool m_lastLive{false};

    bool m_fileLoaded{false};
    bool m_pause{false};
    bool m_opening{false};
    bool m_pausedForCache{false};
    double m_position{0};
    double m_duration{0};
    double m_volume{100};
    double m_rate{1};
    QVariantList m_tracks;
    QString m_audioTrack{QStringLiteral("auto")};
    QString m_subtitleTrack{QStringLiteral("auto")};
    QString m_videoTrack{QStringLiteral("auto")};
    QString m_audioOutput;

    int m_appliedPictureMode{-1};
    double m_appliedViewHeight{-1};
};
