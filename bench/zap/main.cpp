// Zapping: the time from opening a live address of the demo panel to the first frame on screen,
// for our engine and, in the same run, for the mpv player opening the same kind of address.
// Then channel changes: an engine that already plays a live channel in a window opens the next
// one, timed to the first frame of the new channel, against a fresh mpv opening the same
// address (default options, and with a shorter stream analysis as a second reference).
// Last the resident memory of this process with one and with four engines playing.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" bench_zap [RUNS] [--channel-change-only]
#include "common/demo_panel_process.h"
#include "4_services/player/player_engine.h"
#include "4_services/player/video_item.h"
#include "common/process_memory.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int giveUpMs = 30000;

// Runs the event loop until `done` returns true after one of the signals, or the time is up.
template<typename Object, typename Signal, typename Done>
bool waitFor(Object *object, Signal signal, Done done, int timeoutMs = giveUpMs)
{
    if (done())
        return true;
    QEventLoop loop;
    const auto connection = QObject::connect(object, signal, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(connection);
    return done();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double spread(const std::vector<double> &values)
{
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return values.empty() ? 0 : *high - *low;
}

QString list(const std::vector<double> &values)
{
    QStringList parts;
    for (double value : values)
        parts << QString::number(value, 'f', 0);
    return parts.join(QLatin1Char(' '));
}

struct Grid
{
    QQuickWindow window;
    std::vector<VideoItem *> items;

    Grid(int columns, int rows, QSize itemSize)
    {
        window.resize(itemSize.width() * columns, itemSize.height() * rows);
        for (int i = 0; i < columns * rows; ++i) {
            auto *item = new VideoItem(window.contentItem());
            item->setPosition(QPointF((i % columns) * itemSize.width(), (i / columns) * itemSize.height()));
            item->setSize(itemSize);
            items.push_back(item);
        }
        window.show();
    }
};

std::unique_ptr<PlayerEngine> newEngine()
{
    auto engine = std::make_unique<PlayerEngine>();
    engine->setAudioOutput(QStringLiteral("null"));
    return engine;
}

// From creating an engine and opening the address to the first video frame swapped on screen.
double engineZap(VideoItem *item, const QString &url)
{
    QElapsedTimer timer;
    timer.start();
    auto engine = newEngine();
    item->setEngine(engine.get());
    const int before = item->framesRendered();
    engine->open(url);
    double elapsed = -1;
    waitFor(item, &VideoItem::framesRenderedChanged, [&] {
        if (elapsed < 0 && item->framesRendered() > before)
            elapsed = double(timer.nsecsElapsed()) / 1e6;
        return elapsed >= 0;
    });
    item->setEngine(nullptr);
    return elapsed;
}

// From starting mpv to its report of the first video frame shown, in a window of the same size
// and with the same hardware decoding choice. The OpenGL context is named because mpv's own
// probing passes over a software renderer, which is all a virtual display has.
double mpvZap(const QString &url, const QStringList &extra = {})
{
    QProcess mpv;
    mpv.setProgram(QStringLiteral("mpv"));
    mpv.setArguments(QStringList{QStringLiteral("--no-config"), QStringLiteral("--vo=gpu"),
                                 QStringLiteral("--gpu-context=x11egl"), QStringLiteral("--ao=null"),
                                 QStringLiteral("--hwdec=auto"), QStringLiteral("--geometry=640x360"),
                                 QStringLiteral("--msg-level=all=no,cplayer=v")}
                     + extra + QStringList{url});
    mpv.setProcessChannelMode(QProcess::MergedChannels);
    double elapsed = -1;
    QElapsedTimer timer;
    QObject::connect(&mpv, &QProcess::readyRead, [&] {
        while (mpv.canReadLine()) {
            // Lines may quote the address: only the marker is looked at, nothing is printed.
            const QByteArray line = mpv.readLine();
            if (elapsed < 0 && line.contains("first video frame after restart shown"))
                elapsed = double(timer.nsecsElapsed()) / 1e6;
        }
    });
    timer.start();
    mpv.start();
    waitFor(&mpv, &QProcess::readyRead, [&] { return elapsed >= 0 || mpv.state() == QProcess::NotRunning; });
    mpv.terminate();
    if (!mpv.waitForFinished(5000))
        mpv.kill();
    mpv.waitForFinished(5000);
    return elapsed;
}

// An engine in a window that plays one live channel after another, as the live preview does.
class ChannelHopper
{
public:
    ChannelHopper(VideoItem *item, bool live) : m_item(item), m_live(live)
    {
        m_engine = newEngine();
        m_item->setEngine(m_engine.get());
        QObject::connect(m_engine.get(), &PlayerEngine::opened, [this](bool ok) {
            // Frames counted until here may be the old channel's; a frame drawn after the new
            // file is loaded can only be the new channel's (libmpv drops the old one's queued
            // frames when it ends it, and a redraw is not counted as a new frame).
            if (ok && m_loadedAt < 0)
                m_loadedAt = m_item->framesRendered();
            m_failed = !ok;
        });
    }
    ~ChannelHopper() { m_item->setEngine(nullptr); }

    // From asking for the channel to its first frame swapped on screen; -1 when none came.
    double change(const QString &url)
    {
        m_loadedAt = -1;
        m_failed = false;
        QElapsedTimer timer;
        timer.start();
        if (m_live)
            m_engine->openLive(url);
        else
            m_engine->open(url);
        double elapsed = -1;
        waitFor(m_item, &VideoItem::framesRenderedChanged, [&] {
            if (elapsed < 0 && m_loadedAt >= 0 && m_item->framesRendered() > m_loadedAt)
                elapsed = double(timer.nsecsElapsed()) / 1e6;
            return elapsed >= 0 || m_failed;
        });
        return elapsed;
    }

    // Lets the channel play a while, so the next change starts from steady playback.
    bool settle(double seconds)
    {
        const double from = m_engine->position();
        return waitFor(m_engine.get(), &PlayerEngine::positionChanged,
                       [&] { return m_engine->position() > from + seconds; });
    }

private:
    VideoItem *m_item;
    bool m_live;
    std::unique_ptr<PlayerEngine> m_engine;
    int m_loadedAt{-1};
    bool m_failed{false};
};

void report(const char *name, const std::vector<double> &values)
{
    std::printf("  %-34s median %6.0f ms  spread %5.0f ms  (%s)\n", name, median(values), spread(values),
                qPrintable(list(values)));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    PlayerEngine::initialiseProcess();
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    const bool all = !(argc > 2 && qstrcmp(argv[2], "--channel-change-only") == 0);

    DemoPanelProcess panel({QStringLiteral("--media-cache"), QStringLiteral(ZAP_MEDIA_CACHE)});
    if (!panel.isRunning()) {
        std::fprintf(stderr, "bench_zap: the demo panel did not start\n");
        return 1;
    }
    const auto liveUrl = [&](int id) { return panel.baseUrl() + QStringLiteral("/live/demo/demo/%1.ts").arg(id); };
    {
        // The panel makes its media on first use: not while a player is timed.
        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(panel.baseUrl() + "/live/demo/demo/1.m3u8"))));
        waitFor(reply.get(), &QNetworkReply::finished, [&] { return reply->isFinished(); }, 120000);
        // Its live feed goes on the air with the first viewer, as a channel that is on the air
        // already: also not while a player is timed.
        std::unique_ptr<QNetworkReply> live(network.get(QNetworkRequest(QUrl(liveUrl(1)))));
        waitFor(live.get(), &QNetworkReply::readyRead, [&] { return live->bytesAvailable() > 0 || live->isFinished(); });
        live->abort();
    }

    // Memory first, while the process has not played anything yet.
    double idle = 0, one = 0, four = 0;
    if (all) {
        Grid grid(2, 2, QSize(320, 180));
        QEventLoop settle;
        QTimer::singleShot(1000, &settle, &QEventLoop::quit);
        settle.exec();
        idle = residentMiB();
        std::vector<std::unique_ptr<PlayerEngine>> engines;
        const auto playingFor = [&](double seconds) {
            return [&engines, seconds] {
                return std::all_of(engines.begin(), engines.end(),
                                   [seconds](const auto &engine) { return engine->position() > seconds; });
            };
        };
        for (int i = 0; i < 4; ++i) {
            engines.push_back(newEngine());
            grid.items[size_t(i)]->setEngine(engines.back().get());
            engines.back()->open(liveUrl(100 + i));
            if (i == 0) {
                waitFor(engines[0].get(), &PlayerEngine::positionChanged, playingFor(5));
                one = residentMiB();
            }
        }
        for (const auto &engine : engines)
            waitFor(engine.get(), &PlayerEngine::positionChanged, playingFor(5));
        four = residentMiB();
    }

    Grid grid(1, 1, QSize(640, 360));
    std::vector<double> ours, theirs;
    for (int run = 0; all && run < runs; ++run) {
        // Alternating, so both see the same machine load; each opens a channel of its own.
        const double engineMs = engineZap(grid.items[0], liveUrl(200 + run));
        const double mpvMs = mpvZap(liveUrl(300 + run));
        if (engineMs < 0 || mpvMs < 0) {
            std::fprintf(stderr, "bench_zap: no first frame in run %d (engine %s, mpv %s)\n", run + 1,
                         engineMs < 0 ? "failed" : "ok", mpvMs < 0 ? "failed" : "ok");
            return 1;
        }
        ours.push_back(engineMs);
        theirs.push_back(mpvMs);
    }

    // Channel changes. Each engine plays a first channel, then hops; every open is of a channel
    // nobody else opened in this run. The mpv runs interleave with the hops.
    std::vector<double> hopsOpen, hopsLive, mpvDefault, mpvShortProbe;
    {
        ChannelHopper viaOpen(grid.items[0], false);
        int channel = 500;
        if (viaOpen.change(liveUrl(channel++)) < 0 || !viaOpen.settle(1.5)) {
            std::fprintf(stderr, "bench_zap: the first channel did not play (open)\n");
            return 1;
        }
        for (int run = 0; run < runs; ++run) {
            const double ms = viaOpen.change(liveUrl(channel++));
            if (ms < 0 || !viaOpen.settle(1.5)) {
                std::fprintf(stderr, "bench_zap: channel change %d failed (open)\n", run + 1);
                return 1;
            }
            hopsOpen.push_back(ms);
        }
    }
    {
        ChannelHopper viaLive(grid.items[0], true);
        int channel = 600;
        if (viaLive.change(liveUrl(channel++)) < 0 || !viaLive.settle(1.5)) {
            std::fprintf(stderr, "bench_zap: the first channel did not play (openLive)\n");
            return 1;
        }
        for (int run = 0; run < runs; ++run) {
            const double ms = viaLive.change(liveUrl(channel++));
            if (ms < 0 || !viaLive.settle(1.5)) {
                std::fprintf(stderr, "bench_zap: channel change %d failed (openLive)\n", run + 1);
                return 1;
            }
            hopsLive.push_back(ms);
            const double plain = mpvZap(liveUrl(700 + run));
            const double shortProbe = mpvZap(liveUrl(800 + run), {QStringLiteral("--demuxer-lavf-analyzeduration=0.2")});
            if (plain < 0 || shortProbe < 0) {
                std::fprintf(stderr, "bench_zap: mpv showed no first frame in run %d\n", run + 1);
                return 1;
            }
            mpvDefault.push_back(plain);
            mpvShortProbe.push_back(shortProbe);
            // The engine's channel has played on meanwhile; the next change starts from there.
        }
    }

    if (all) {
        const double ratio = median(ours) / median(theirs);
        std::printf("zap: open -> first frame on screen, live MPEG-TS from the demo panel, %d runs each\n", runs);
        std::printf("  engine: median %6.0f ms   (%s)\n", median(ours), qPrintable(list(ours)));
        std::printf("  mpv:    median %6.0f ms   (%s)\n", median(theirs), qPrintable(list(theirs)));
        std::printf("  ratio engine/mpv: %.2f   target <= 1.20: %s\n", ratio, ratio <= 1.2 ? "met" : "NOT met");
    }
    const double hopRatio = median(hopsLive) / median(mpvDefault);
    const double hopRatioShort = median(hopsLive) / median(mpvShortProbe);
    std::printf("channel change: running engine opens the next live channel -> its first frame on screen, %d runs\n",
                runs);
    report("engine, open():", hopsOpen);
    report("engine, openLive():", hopsLive);
    report("mpv, fresh process, defaults:", mpvDefault);
    report("mpv, analyzeduration 0.2:", mpvShortProbe);
    std::printf("  ratio openLive/mpv defaults: %.2f   target <= 0.60: %s\n", hopRatio,
                hopRatio <= 0.6 ? "met" : "NOT met");
    std::printf("  ratio openLive/mpv analyzeduration 0.2: %.2f   (second reference)\n", hopRatioShort);
    if (all)
        std::printf("resident memory: %.0f MB idle, %.0f MB with one engine playing, %.0f MB with four\n", idle, one,
                    four);
    return 0;
}
