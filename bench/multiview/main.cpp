// Multi-view load: four live streams of the demo panel in a 2x2 grid for a while, against one
// stream filling the same window (the full-screen player) in the same run. Prints per tile the
// frames mpv dropped (decoder and output) against the frames drawn, and for both set-ups the
// process's CPU (in cores) and resident memory, with the ratios.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" bench_multiview [SECONDS]
#include "common/demo_panel_process.h"
#include "4_services/player/mpv_core.h"
#include "4_services/player/player_engine.h"
#include "4_services/player/video_item.h"
#include "common/process_memory.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickWindow>
#include <QTimer>

#include <mpv/client.h>
#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Runs the event loop until `done` is true (checked every 50 ms) or the time is up.
template<typename Done>
bool waitUntil(Done done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs) {
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// CPU seconds of the whole process (every thread) so far.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

qint64 mpvCount(PlayerEngine *engine, const char *name)
{
    int64_t value = 0;
    if (!engine->core() || mpv_get_property(engine->core()->handle(), name, MPV_FORMAT_INT64, &value) < 0)
        return 0;
    return value;
}

struct Tile
{
    PlayerEngine *engine{nullptr};
    VideoItem *item{nullptr};
    int framesAtStart{0};
    qint64 dropsAtStart{0};
};

qint64 drops(PlayerEngine *engine)
{
    return mpvCount(engine, "frame-drop-count") + mpvCount(engine, "decoder-frame-drop-count");
}

struct Figures
{
    double cores{0};
    double residentMb{0};
    std::vector<double> dropPercent;
    std::vector<std::pair<double, double>> drawnAndDropped;
    bool played{true};
};

// Plays `count` live channels in a grid over the window for `seconds` once each drew a frame.
Figures measure(QQuickWindow &window, const DemoPanelProcess &panel, int count, int seconds)
{
    Figures figures;
    std::vector<Tile> tiles;
    const int columns = count == 1 ? 1 : 2;
    const qreal width = window.width() / qreal(columns), height = window.height() / qreal(count == 1 ? 1 : 2);
    for (int index = 0; index < count; ++index) {
        Tile tile;
        tile.engine = new PlayerEngine(&window);
        tile.engine->setAudioOutput(QStringLiteral("null"));
        tile.item = new VideoItem(window.contentItem());
        tile.item->setPosition({(index % columns) * width, (index / columns) * height});
        tile.item->setSize({width, height});
        tile.item->setPictureMode(VideoItem::Zoom);
        tile.item->setEngine(tile.engine);
        tile.engine->openLive(panel.baseUrl() + QStringLiteral("/demo/demo/%1").arg(index + 1));
        tiles.push_back(tile);
    }
    const bool drawing = waitUntil([&] {
        for (const Tile &tile : tiles)
            if (tile.item->framesRendered() < 10)
                return false;
        return true;
    }, 120000);
    if (!drawing)
        figures.played = false;
    for (Tile &tile : tiles) {
        tile.framesAtStart = tile.item->framesRendered();
        tile.dropsAtStart = drops(tile.engine);
    }
    const double cpuStart = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    double peakMb = 0;
    for (int second = 0; second < seconds; ++second) {
        runFor(1000);
        peakMb = std::max(peakMb, residentMiB());
    }
    figures.cores = (cpuSeconds() - cpuStart) / (double(clock.elapsed()) / 1000.0);
    figures.residentMb = peakMb;
    for (const Tile &tile : tiles) {
        const double drawn = tile.item->framesRendered() - tile.framesAtStart;
        const double dropped = double(drops(tile.engine) - tile.dropsAtStart);
        figures.drawnAndDropped.emplace_back(drawn, dropped);
        figures.dropPercent.push_back(drawn + dropped > 0 ? 100.0 * dropped / (drawn + dropped) : 100.0);
        if (drawn <= 0)
            figures.played = false;
    }
    for (Tile &tile : tiles) {
        tile.item->setEngine(nullptr);
        delete tile.item;
        tile.engine->dispose();
        delete tile.engine;
    }
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    PlayerEngine::initialiseProcess();
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 30;

    DemoPanelProcess panel({QStringLiteral("--media-cache"), QStringLiteral(MULTIVIEW_MEDIA_CACHE)});
    if (!panel.isRunning()) {
        std::fprintf(stderr, "bench_multiview: the demo panel did not start\n");
        return 1;
    }
    {
        // The panel makes its media on first use: not while a player is measured.
        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(
            network.get(QNetworkRequest(QUrl(panel.baseUrl() + "/live/demo/demo/1.m3u8"))));
        waitUntil([&] { return reply->isFinished(); }, 120000);
    }

    QQuickWindow window;
    window.resize(1280, 720);
    window.show();

    const Figures one = measure(window, panel, 1, seconds);
    const Figures four = measure(window, panel, 4, seconds);
    if (!one.played || !four.played) {
        std::fprintf(stderr, "bench_multiview: a stream did not play\n");
        return 1;
    }

    std::printf("multi-view: four live streams of the demo panel in 2x2 against one full-screen, %d s each\n",
                seconds);
    bool dropsMet = true;
    for (size_t index = 0; index < four.dropPercent.size(); ++index) {
        std::printf("  tile %zu: %.0f frames drawn, %.0f dropped: %.2f %%\n", index, four.drawnAndDropped[index].first,
                    four.drawnAndDropped[index].second, four.dropPercent[index]);
        dropsMet = dropsMet && four.dropPercent[index] < 1.0;
    }
    std::printf("  baseline, one stream full-screen: frames dropped %.2f %%, CPU %.2f cores, resident %.0f MB\n",
                one.dropPercent[0], one.cores, one.residentMb);
    std::printf("  four tiles: CPU %.2f cores, resident %.0f MB\n", four.cores, four.residentMb);
    std::printf("  ratio four/one: CPU %.2f, resident memory %.2f\n", four.cores / std::max(one.cores, 0.01),
                four.residentMb / std::max(one.residentMb, 1.0));
    std::printf("  frames dropped per tile under 1 %%: %s\n", dropsMet ? "met" : "NOT met");
    return 0;
}
