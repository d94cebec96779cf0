#include "4_services/player/player_engine.h"

#include "1_foundation/log.h"
#include "4_services/player/mpv_core.h"
#include "4_services/player/video_item.h"
#include "4_services/stream_headers.h"

#include <QDir>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <dlfcn.h>

#include <algorithm>
#include <clocale>
#include <vector>
#include <iterator>
#include <utility>
#include <vector>

namespace {

enum ObservedProperty : quint64 {
    PauseProperty = 1,
    TimePosProperty,
    DurationProperty,
    VolumeProperty,
    SpeedProperty,
    PausedForCacheProperty,
    TrackListProperty,
    AudioTrackProperty,
    SubtitleTrackProperty,
    VideoTrackProperty,
};

QVariant nodeToVariant(const mpv_node &node)
{
    switch (node.format) {
    case MPV_FORMAT_STRING: return QString::fromUtf8(node.u.string);
    case MPV_FORMAT_FLAG: return bool(node.u.flag);
    case MPV_FORMAT_INT64: return qlonglong(node.u.int64);
    case MPV_FORMAT_DOUBLE: return node.u.double_;
    case MPV_FORMAT_NODE_ARRAY: {
        QVariantList list;
        for (int i = 0; i < node.u.list->num; ++i)
            list.append(nodeToVariant(node.u.list->values[i]));
        return list;
    }
    case MPV_FORMAT_NODE_MAP: {
        QVariantMap map;
        for (int i = 0; i < node.u.list->num; ++i)
            map.insert(QString::fromUtf8(node.u.list->keys[i]), nodeToVariant(node.u.list->values[i]));
        return map;
    }
    default: return {};
    }
}

// libmpv's track-list entries, reduced to what the screens use.
QVariantList toTracks(const QVariant &trackList)
{
    QVariantList tracks;
    for (const QVariant &entry : trackList.toList()) {
        const QVariantMap source = entry.toMap();
        QString type = source.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("sub"))
            type = QStringLiteral("subtitle");
        tracks.append(QVariantMap{
            {QStringLiteral("id"), source.value(QStringLiteral("id")).toString()},
            {QStringLiteral("type"), type},
            {QStringLiteral("lang"), source.value(QStringLiteral("lang")).toString()},
            {QStringLiteral("title"), source.value(QStringLiteral("title")).toString()},
            {QStringLiteral("selected"), source.value(QStringLiteral("selected")).toBool()},
        });
    }
    return tracks;
}

QByteArray number(double value)
{
    return QByteArray::number(value, 'f', 6);
}

// Which hardware decoders to try. Probes whose library is missing write straight to standard
// error, past libmpv's log (libvdpau's "Failed to open VDPAU backend", the CUDA loader's
// "Cannot load libcuda.so.1"), on every player that opens. So only what this machine can run
// is tried: NVDEC with NVIDIA's CUDA driver, VA-API with a GPU render node; otherwise software
// decoding, which is what those probes fell back to. VDPAU is left out: this libmpv has no
// OpenGL interop for it, and NVDEC and VA-API cover the GPUs it served.
struct HardwareDecoding
{
    QByteArray decoders{"no"};
    // "auto" makes the render context load every interop, CUDA's included.
    QByteArray interop{"no"};
};

HardwareDecoding hardwareDecoding()
{
    static const HardwareDecoding choice = [] {
        void *cuda = dlopen("libcuda.so.1", RTLD_LAZY | RTLD_LOCAL);
        if (cuda)
            dlclose(cuda);
        const bool renderNode = !QDir(QStringLiteral("/dev/dri"))
                                     .entryList({QStringLiteral("renderD*")}, QDir::System)
                                     .isEmpty();
        HardwareDecoding result;
        QByteArrayList decoders;
        if (cuda)
            decoders << "nvdec" << "nvdec-copy";
        if (renderNode)
            decoders << "vaapi" << "vaapi-copy";
        if (!decoders.isEmpty())
            result.decoders = decoders.join(',');
        if (cuda)
            result.interop = "auto";
        else if (renderNode)
            result.interop = "vaapi";
        return result;
    }();
    return choice;
}

// Per-file options of a live stream, for a quick first picture on a channel change:
// - stream analysis ends after 0.2 s of stream instead of FFmpeg's ceiling of 5 s: a live
//   stream comes in real time, so each tenth of a second analysed is a tenth waited for;
// - the stream being replaced is cut off at once instead of being given 0.1 s to end by
//   itself, which a live stream never does;
// - software decoding on two threads instead of one per core: each thread past the first holds
//   back one frame before the first comes out, and a live stream delivers frames in real time
//   (two still decode about twice as fast as one, for HD channels).
// Not fflags=+nobuffer: it drops the packets read during analysis, key frame included, and the
// picture then waits for the next key frame.
constexpr std::pair<const char *, const char *> liveOptions[] = {
    {"demuxer-lavf-analyzeduration", "0.2"},
    {"demuxer-termination-timeout", "0"},
    {"vd-lavc-threads", "2"},
};

} // namespace

void PlayerEngine::initialiseProcess()
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    std::setlocale(LC_NUMERIC, "C");
    // FFmpeg's own messages go through the first libmpv instance that is alive, and straight to
    // standard error once that one is gone, and some of them quote the stream address. An idle
    // instance that lives for the whole run keeps that role; it drops them, since nothing asks
    // for its log.
    static mpv_handle *const messageSink = [] {
        mpv_handle *handle = mpv_create();
        if (handle) {
            mpv_set_option_string(handle, "terminal", "no");
            if (mpv_initialize(handle) < 0) {
                mpv_terminate_destroy(handle);
                handle = nullptr;
            }
        }
        return handle;
    }();
    if (!messageSink)
        logLine(lcPlayer(), QStringLiteral("Player: cannot start the media engine"));
}

PlayerEngine::PlayerEngine(QObject *parent) : QObject(parent)
{
    // The media engine loads with the first screen that plays, so its process-wide set-up
    // happens here, once, before the first player exists.
    static const bool processReady = (initialiseProcess(), true);
    Q_UNUSED(processReady);
    mpv_handle *handle = mpv_create();
    if (!handle) {
        logLine(lcPlayer(), QStringLiteral("Player: cannot create the media engine"));
        return;
    }
    const auto option = [handle](const char *name, const char *value) {
        mpv_set_option_string(handle, name, value);
    };
    option("vo", "libmpv");
    const HardwareDecoding decoding = hardwareDecoding();
    option("hwdec", decoding.decoders.constData());
    option("gpu-hwdec-interop", decoding.interop.constData());
    // An embedded player: no terminal output, no key bindings, no scripts. libmpv's log
    // messages are never requested, since they can quote the stream address.
    option("terminal", "no");
    option("input-default-bindings", "no");
    option("input-vo-keyboard", "no");
    option("load-scripts", "no");
    option("ytdl", "no");
    // Frames are drawn without waiting for their display time (the render thread must not
    // block), so libmpv should not plan for such a wait either.
    option("video-timing-offset", "0");
    option("network-timeout", "15");
    // Live streams never end: bound what each player keeps, since multi-view runs four.
    option("demuxer-max-bytes", "32MiB");
    option("demuxer-max-back-bytes", "8MiB");
    // Subtitle look: white, normal weight, centred, on a black box of alpha 0xAA. Size and
    // margins follow the height of the item that draws the engine (applyViewSettings).
    option("sub-font", "Inter");
    option("sub-color", "#FFFFFFFF");
    option("sub-back-color", "#AA000000");
    option("sub-bold", "no");
    option("sub-border-size", "2");
    option("sub-shadow-offset", "0");
    option("sub-align-x", "center");
    option("sub-align-y", "bottom");
    option("sub-justify", "center");
    option("sub-ass-override", "force");
    if (mpv_initialize(handle) < 0) {
        logLine(lcPlayer(), QStringLiteral("Player: cannot start the media engine"));
        mpv_terminate_destroy(handle);
        return;
    }
    m_core = std::make_shared<MpvCore>(handle);
    m_core->setReceiver(this);
    mpv_observe_property(handle, PauseProperty, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(handle, TimePosProperty, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(handle, DurationProperty, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(handle, VolumeProperty, "volume", MPV_FORMAT_DOUBLE);
    mpv_observe_property(handle, SpeedProperty, "speed", MPV_FORMAT_DOUBLE);
    mpv_observe_property(handle, PausedForCacheProperty, "paused-for-cache", MPV_FORMAT_FLAG);
    mpv_observe_property(handle, TrackListProperty, "track-list", MPV_FORMAT_NODE);
    mpv_observe_property(handle, AudioTrackProperty, "aid", MPV_FORMAT_STRING);
    mpv_observe_property(handle, SubtitleTrackProperty, "sid", MPV_FORMAT_STRING);
    mpv_observe_property(handle, VideoTrackProperty, "vid", MPV_FORMAT_STRING);
}

PlayerEngine::~PlayerEngine()
{
    // Items learn of the end through destroyed(); nothing should react to a half-gone object.
    blockSignals(true);
    dispose();
}

void PlayerEngine::setProperty(const char *name, const QByteArray &value)
{
    if (!m_core)
        return;
    const char *data = value.constData();
    mpv_set_property_async(m_core->handle(), 0, name, MPV_FORMAT_STRING, &data);
}

void PlayerEngine::command(std::initializer_list<QByteArray> args)
{
    if (!m_core)
        return;
    std::vector<const char *> argv;
    for (const QByteArray &arg : args)
        argv.push_back(arg.constData());
    argv.push_back(nullptr);
    mpv_command_async(m_core->handle(), 0, argv.data());
}

void PlayerEngine::open(const QString &url)
{
    queueOpen(url, false);
}

void PlayerEngine::openLive(const QString &url)
{
    queueOpen(url, true);
}

void PlayerEngine::openAt(const QString &url, double startSeconds)
{
    queueOpen(url, false, startSeconds);
}

void PlayerEngine::queueOpen(const QString &url, bool live, double startSeconds)
{
    if (!m_core)
        return;
    m_pendingUrl = url;
    m_pendingLive = live;
    m_lastUrl = url;
    m_lastLive = live;
    m_pendingStart = startSeconds;
    m_hasPending = true;
    m_awaitingOpen = false;
    setOpening(true);
    if (m_renderReady)
        loadPending();
}

void PlayerEngine::loadPending()
{
    if (!m_hasPending)
        return;
    const QByteArray url = m_pendingUrl.toUtf8();
    // Per-file options: they end with this stream, so a later open() is not affected.
    std::vector<std::pair<QByteArray, QByteArray>> options;
    if (m_pendingLive)
        for (const auto &[key, value] : liveOptions)
            options.emplace_back(key, value);
    if (!m_pendingLive && m_pendingStart > 0)
        options.emplace_back("start", QByteArray::number(m_pendingStart, 'f', 3));
    // A playlist entry may ask for its own user agent, referrer and further request headers.
    const StreamHeaders::Headers headers = StreamHeaders::forAddress(m_pendingUrl);
    if (!headers.userAgent.isEmpty())
        options.emplace_back("user-agent", headers.userAgent.toUtf8());
    if (!headers.referrer.isEmpty())
        options.emplace_back("referrer", headers.referrer.toUtf8());
    if (!headers.fields.isEmpty()) {
        // A string list: commas inside a header's value are escaped, not taken as separators.
        QByteArray list;
        for (const QString &field : headers.fields.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            QByteArray escaped = field.toUtf8();
            escaped.replace("\\", "\\\\").replace(",", "\\,");
            if (!list.isEmpty())
                list += ',';
            list += escaped;
        }
        options.emplace_back("http-header-fields", list);
    }
    if (!options.empty()) {
        const std::size_t count = options.size();
        std::vector<mpv_node> values(count, mpv_node{});
        std::vector<char *> keys(count, nullptr);
        for (std::size_t i = 0; i < count; ++i) {
            keys[i] = options[i].first.data();
            values[i].format = MPV_FORMAT_STRING;
            values[i].u.string = options[i].second.data();
        }
        mpv_node_list optionList{int(count), values.data(), keys.data()};
        const char *argNames[] = {"name", "url", "flags", "options"};
        mpv_node args[4];
        args[0].format = args[1].format = args[2].format = MPV_FORMAT_STRING;
        args[0].u.string = const_cast<char *>("loadfile");
        args[1].u.string = const_cast<char *>(url.constData());
        args[2].u.string = const_cast<char *>("replace");
        args[3].format = MPV_FORMAT_NODE_MAP;
        args[3].u.list = &optionList;
        mpv_node_list argList{4, args, const_cast<char **>(argNames)};
        mpv_node command;
        command.format = MPV_FORMAT_NODE_MAP;
        command.u.list = &argList;
        // libmpv parses the command before this returns, so the nodes may live on the stack.
        mpv_command_node_async(m_core->handle(), 0, &command);
    } else {
        command({"loadfile", url, "replace"});
    }
    m_hasPending = false;
    m_pendingUrl.clear();
    m_awaitingOpen = true;
}

void PlayerEngine::reopen(double position)
{
    if (m_lastUrl.isEmpty())
        return;
    queueOpen(m_lastUrl, m_lastLive, m_lastLive ? 0 : position);
}

void PlayerEngine::stop()
{
    m_hasPending = false;
    m_pendingUrl.clear();
    m_awaitingOpen = false;
    command({"stop"});
    setOpening(false);
}

void PlayerEngine::play()
{
    setProperty("pause", "no");
}

void PlayerEngine::pause()
{
    setProperty("pause", "yes");
}

void PlayerEngine::togglePlayPause()
{
    command({"cycle", "pause"});
}

void PlayerEngine::seek(double seconds)
{
    command({"seek", number(std::max(0.0, seconds)), "absolute"});
}

void PlayerEngine::setVolume(double volume)
{
    setProperty("volume", number(std::clamp(volume, 0.0, 100.0)));
}

void PlayerEngine::setRate(double rate)
{
    setProperty("speed", number(rate));
}

void PlayerEngine::selectAudioTrack(const QString &id)
{
    setProperty("aid", id.toUtf8());
}

void PlayerEngine::selectSubtitleTrack(const QString &id)
{
    setProperty("sid", id.toUtf8());
}

void PlayerEngine::setAudioOutput(const QString &output)
{
    if (output == m_audioOutput)
        return;
    m_audioOutput = output;
    setProperty("ao", output.toUtf8());
    Q_EMIT audioOutputChanged();
}

void PlayerEngine::dispose()
{
    if (!m_core)
        return;
    m_core->setReceiver(nullptr);
    // Stop at once: a video item may keep the player alive a little longer, until its
    // render thread has freed the render context.
    command({"stop"});
    m_core->markDisposed();
    m_core.reset();
    m_hasPending = false;
    m_pendingUrl.clear();
    m_renderReady = false;
    m_awaitingOpen = false;
    const auto views = m_views;
    m_views.clear();
    m_activeView = nullptr;
    for (const auto &view : views) {
        if (view)
            view->update();
    }
    Q_EMIT activeViewChanged();
    resetObservedState();
    Q_EMIT disposedChanged();
}

void PlayerEngine::resetObservedState()
{
    setPlayState(false, false);
    setOpening(false);
    setPausedForCache(false);
    if (m_position != 0) {
        m_position = 0;
        Q_EMIT positionChanged();
    }
    if (m_duration != 0) {
        m_duration = 0;
        Q_EMIT durationChanged();
    }
    if (!m_tracks.isEmpty()) {
        m_tracks.clear();
        Q_EMIT tracksChanged();
    }
}

void PlayerEngine::setPlayState(bool fileLoaded, bool pause)
{
    const bool wasPlaying = playing();
    const bool wasPaused = paused();
    m_fileLoaded = fileLoaded;
    m_pause = pause;
    if (playing() != wasPlaying)
        Q_EMIT playingChanged();
    if (paused() != wasPaused)
        Q_EMIT pausedChanged();
}

void PlayerEngine::setOpening(bool opening)
{
    const bool was = buffering();
    m_opening = opening;
    if (buffering() != was)
        Q_EMIT bufferingChanged();
}

void PlayerEngine::setPausedForCache(bool pausedForCache)
{
    const bool was = buffering();
    m_pausedForCache = pausedForCache;
    if (buffering() != was)
        Q_EMIT bufferingChanged();
}

void PlayerEngine::processMpvEvents()
{
    // Emitted signals may dispose the engine, so the core is checked on every turn.
    while (m_core) {
        mpv_event *event = mpv_wait_event(m_core->handle(), 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        switch (event->event_id) {
        case MPV_EVENT_START_FILE:
            setOpening(true);
            break;
        case MPV_EVENT_FILE_LOADED:
            setPlayState(true, m_pause);
            if (m_awaitingOpen) {
                m_awaitingOpen = false;
                Q_EMIT opened(true);
            }
            break;
        case MPV_EVENT_PLAYBACK_RESTART:
            setOpening(false);
            break;
        case MPV_EVENT_END_FILE: {
            const auto *end = static_cast<const mpv_event_end_file *>(event->data);
            const bool wasLoaded = m_fileLoaded;
            setPlayState(false, m_pause);
            if (!m_hasPending)
                setOpening(false);
            if (end->reason == MPV_END_FILE_REASON_ERROR && m_awaitingOpen) {
                m_awaitingOpen = false;
                Q_EMIT opened(false);
            } else if (wasLoaded && !m_hasPending && !m_awaitingOpen
                       && (end->reason == MPV_END_FILE_REASON_EOF || end->reason == MPV_END_FILE_REASON_ERROR)) {
                Q_EMIT streamLost();
            }
            break;
        }
        case MPV_EVENT_PROPERTY_CHANGE:
            handlePropertyChange(event->reply_userdata, static_cast<const mpv_event_property *>(event->data));
            break;
        default:
            break;
        }
    }
}

void PlayerEngine::handlePropertyChange(quint64 id, const mpv_event_property *property)
{
    const bool known = property->format != MPV_FORMAT_NONE && property->data;
    const auto flag = [&] { return known && *static_cast<const int *>(property->data) != 0; };
    const auto real = [&](double fallback) { return known ? *static_cast<const double *>(property->data) : fallback; };
    const auto text = [&](const char *fallback) {
        return QString::fromUtf8(known ? *static_cast<const char *const *>(property->data) : fallback);
    };
    switch (id) {
    case PauseProperty:
        setPlayState(m_fileLoaded, flag());
        break;
    case TimePosProperty: {
        const double position = real(0);
        if (position != m_position) {
            m_position = position;
            Q_EMIT positionChanged();
        }
        break;
    }
    case DurationProperty: {
        const double duration = real(0);
        if (duration != m_duration) {
            m_duration = duration;
            Q_EMIT durationChanged();
        }
        break;
    }
    case VolumeProperty: {
        const double volume = real(m_volume);
        if (volume != m_volume) {
            m_volume = volume;
            Q_EMIT volumeChanged();
        }
        break;
    }
    case SpeedProperty: {
        const double rate = real(m_rate);
        if (rate != m_rate) {
            m_rate = rate;
            Q_EMIT rateChanged();
        }
        break;
    }
    case PausedForCacheProperty:
        setPausedForCache(flag());
        break;
    case TrackListProperty: {
        const QVariantList tracks = known ? toTracks(nodeToVariant(*static_cast<const mpv_node *>(property->data)))
                                          : QVariantList{};
        if (tracks != m_tracks) {
            m_tracks = tracks;
            Q_EMIT tracksChanged();
        }
        break;
    }
    case AudioTrackProperty: {
        const QString track = text("no");
        if (track != m_audioTrack) {
            m_audioTrack = track;
            Q_EMIT selectedAudioTrackChanged();
        }
        break;
    }
    case VideoTrackProperty:
        m_videoTrack = text("auto");
        break;
    case SubtitleTrackProperty: {
        const QString track = text("no");
        if (track != m_subtitleTrack) {
            m_subtitleTrack = track;
            Q_EMIT selectedSubtitleTrackChanged();
        }
        break;
    }
    default:
        break;
    }
}

QVariantList PlayerEngine::tracksOfType(const QString &type) const
{
    QVariantList list{
        QVariantMap{{QStringLiteral("id"), QStringLiteral("auto")}, {QStringLiteral("type"), type},
                    {QStringLiteral("lang"), QString()}, {QStringLiteral("title"), QString()},
                    {QStringLiteral("selected"), false}},
        QVariantMap{{QStringLiteral("id"), QStringLiteral("no")}, {QStringLiteral("type"), type},
                    {QStringLiteral("lang"), QString()}, {QStringLiteral("title"), QString()},
                    {QStringLiteral("selected"), (type == QLatin1String("audio") ? m_audioTrack : m_subtitleTrack)
                                                     == QLatin1String("no")}},
    };
    for (const QVariant &track : m_tracks) {
        if (track.toMap().value(QStringLiteral("type")).toString() == type)
            list.append(track);
    }
    return list;
}

void PlayerEngine::onVideoUpdate()
{
    Q_EMIT videoFrameReady();
}

void PlayerEngine::onRenderContextCreated()
{
    m_renderReady = true;
    if (m_hasPending) {
        loadPending();
    } else if (m_videoLost && m_fileLoaded) {
        // The video chain went down with the previous render context but the track is still
        // chosen; choosing it again rebuilds the chain on the stream that is already open.
        const QByteArray track = m_videoTrack == QLatin1String("no") ? QByteArray("auto") : m_videoTrack.toUtf8();
        setProperty("vid", "no");
        setProperty("vid", track);
    }
    m_videoLost = false;
}

void PlayerEngine::onRenderContextFreed()
{
    m_renderReady = false;
    if (m_fileLoaded)
        m_videoLost = true;
    for (const auto &view : std::as_const(m_views)) {
        if (view)
            view->update();
    }
}

void PlayerEngine::onRenderContextWanted()
{
    for (const auto &view : std::as_const(m_views)) {
        if (view)
            view->update();
    }
}

void PlayerEngine::attachView(VideoItem *view)
{
    if (!m_core || !view)
        return;
    m_views.removeAll(view);
    m_views.append(view);
    updateActiveView();
}

void PlayerEngine::detachView(VideoItem *view)
{
    m_views.removeAll(view);
    updateActiveView();
}

VideoItem *PlayerEngine::activeView() const
{
    return m_activeView;
}

void PlayerEngine::updateActiveView()
{
    m_views.removeAll(nullptr);
    VideoItem *active = m_views.isEmpty() ? nullptr : m_views.constLast().data();
    for (const auto &view : std::as_const(m_views))
        view->update();
    if (active == m_activeView)
        return;
    m_activeView = active;
    m_appliedPictureMode = -1;
    m_appliedViewHeight = -1;
    Q_EMIT activeViewChanged();
}

void PlayerEngine::applyViewSettings(int pictureMode, double viewHeight)
{
    if (pictureMode != m_appliedPictureMode) {
        m_appliedPictureMode = pictureMode;
        // keepaspect no stretches to the item; panscan 1 crops to cover it; an aspect
        // override stretches the frame into a box of that shape.
        QByteArray keepAspect = "yes", panscan = "0", aspect = "-1";
        switch (VideoItem::PictureMode(pictureMode)) {
        case VideoItem::Original: break;
        case VideoItem::Fill: keepAspect = "no"; break;
        case VideoItem::Zoom: panscan = "1"; break;
        case VideoItem::Ratio16x9: aspect = "16:9"; break;
        case VideoItem::Ratio4x3: aspect = "4:3"; break;
        }
        setProperty("keepaspect", keepAspect);
        setProperty("panscan", panscan);
        setProperty("video-aspect-override", aspect);
    }
    if (viewHeight >= 1 && viewHeight != m_appliedViewHeight) {
        m_appliedViewHeight = viewHeight;
        // libmpv sizes subtitles in pixels of a 720-high picture, scaled to the output: these
        // values give 32 px text kept 16 px from the sides and 24 px from the bottom.
        const double scale = 720.0 / viewHeight;
        setProperty("sub-font-size", number(std::min(32 * scale, 9000.0)));
        setProperty("sub-margin-x", QByteArray::number(std::min(qRound(16 * scale), 300)));
        setProperty("sub-margin-y", QByteArray::number(std::min(qRound(24 * scale), 600)));
    }
}
