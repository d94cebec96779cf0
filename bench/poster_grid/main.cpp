// bench_poster_grid: the movie browser with 100,000 movies from the demo panel in one list (its
// whole movie catalogue, as the search loads it), under the real scene graph with the posters:
// - Down held on the remote (key repeat, 30 a second) from the top of the grid towards the
//   bottom: the longest time from a press to the next frame on screen (a frame that takes over
//   33 ms shows here), the longest frame on the render thread (synchronising to swap), and the
//   longest stall of the UI thread;
// - resident memory after the scroll against after the first screen of posters.
// Baseline from the same run: one ordinary category of the same panel.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" bench_poster_grid [--movies N] [--presses N]
// --presses 0 scrolls the whole list (one press per grid row; about nine minutes for 100,000).
#include "../common/bench_setup.h"
#include "../common/stall_meter.h"
#include "common/demo_panel_process.h"
#include "common/test_env.h"
#include "2_data/api/auth_api.h"
#include "3_logic/blocs/category_blocs.h"
#include "3_logic/blocs/channels_bloc.h"
#include "4_services/player/player_engine.h"
#include "4_services/vod_browser.h"
#include "5_app/app_root.h"
#include "5_app/qml_engine_setup.h"
#include "common/process_memory.h"
#include "../common/frame_clock.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QCoro/QCoroTask>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

struct Figures
{
    int movies{0};
    int presses{0};
    double longestKeyToFrameMs{0};
    double longestFrameMs{0};
    double longestStallMs{0};
    double firstScreenMb{0};
    double scrolledMb{0};
};

// Render-thread frame times (synchronising to swap) while the keys repeat.
std::atomic<qint64> g_syncNs{0};
std::atomic<qint64> g_longestFrameNs{0};
std::atomic<bool> g_measureFrames{false};

Figures scroll(QQuickWindow &window, VodBrowser &browser, QQuickItem &grid, std::optional<QString> categoryId, int presses)
{
    Figures figures;
    ChannelsBloc &bloc = *AppRoot::instance()->channelsBloc();
    std::fprintf(stderr, "bench_poster_grid: loading %s\n", categoryId ? "one category" : "the whole catalogue");
    bloc.add(GetChannels{categoryId, TypeCategory::movies});
    spinUntil([&] {
        return bloc.status() == ChannelsBloc::Status::ChannelsSuccess && browser.content() == VodBrowser::Content::Grid;
    });
    figures.movies = grid.property("count").toInt();
    const int columns = std::max(1, grid.property("columns").toInt());
    grid.setProperty("currentIndex", 0);
    grid.forceActiveFocus();
    spinUntil([&] { return grid.hasActiveFocus(); }, 5000);
    // The first screen of posters arrives and is drawn before memory is read.
    spinUntil([] { return false; }, 3000);
    figures.firstScreenMb = residentMiB();

    const int rows = (figures.movies + columns - 1) / columns;
    presses = presses <= 0 ? rows - 1 : std::min(presses, rows - 1);
    figures.presses = presses;
    StallMeter stalls;
    stalls.start();
    qint64 longest = 0;
    g_longestFrameNs = 0;
    g_measureFrames = true;
    QElapsedTimer pace;
    pace.start();
    for (int i = 0; i < presses; ++i) {
        spinUntil([&] { return pace.elapsed() >= qint64(i) * 1000 / 30; });
        const qint64 sentNs = g_clock.nsecsElapsed();
        // The first press, then repeats, as a held key sends them.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), i > 0);
        QCoreApplication::sendEvent(&window, &press);
        longest = std::max(longest, nextSwapAfter(sentNs) - sentNs);
        if ((i + 1) % 500 == 0)
            std::fprintf(stderr, "bench_poster_grid: %d presses\n", i + 1);
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &release);
    g_measureFrames = false;
    figures.longestStallMs = stalls.stop();
    figures.longestKeyToFrameMs = ms(longest);
    figures.longestFrameMs = ms(g_longestFrameNs);
    spinUntil([] { return false; }, 3000);
    figures.scrolledMb = residentMiB();
    if (grid.property("currentIndex").toInt() < presses * columns)
        std::fprintf(stderr, "bench_poster_grid: the grid did not follow the keys (at %d)\n",
                     grid.property("currentIndex").toInt());
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    useX11OpenGL();
    QGuiApplication app(argc, argv);
    PlayerEngine::initialiseProcess();
    g_clock.start();

    int movies = 100000;
    int presses = 1500;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == u"--movies")
            movies = args[i + 1].toInt();
        else if (args[i] == u"--presses")
            presses = args[i + 1].toInt();
    }

    TestEnvironment env;
    openAllContainers();
    DemoPanelProcess panel({QStringLiteral("--movies"), QString::number(movies)});
    if (!demoLoggedIn("bench_poster_grid", panel))
        return 1;
    MovieCatyBloc &categories = *AppRoot::instance()->movieCatyBloc();
    categories.load();
    spinUntil([&] { return categories.status() != MovieCatyBloc::Status::MovieCatyLoading
                           && categories.status() != MovieCatyBloc::Status::MovieCatyInitial; });

    QQmlEngine engine;
    // As the application sets up its engine.
    setUpQmlEngine(&engine, QStringLiteral(TESSEL_QML_IMPORT_DIR));
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Tessel\nWindow { width: 1280; height: 720; visible: true\n"
                      "  MoviesScreen { objectName: \"moviesScreen\"; anchors.fill: parent } }\n",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    if (!window) {
        std::fprintf(stderr, "bench_poster_grid: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    QObject::connect(window, &QQuickWindow::beforeSynchronizing, window,
                     [] { g_syncNs.store(g_clock.nsecsElapsed()); }, Qt::DirectConnection);
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [] {
        const qint64 now = g_clock.nsecsElapsed();
        if (g_measureFrames && g_syncNs.load() > 0)
            g_longestFrameNs.store(std::max(g_longestFrameNs.load(), now - g_syncNs.load()));
        g_lastSwapNs.store(now);
    }, Qt::DirectConnection);
    auto *screen = window->findChild<QQuickItem *>(QStringLiteral("moviesScreen"));
    auto *grid = window->findChild<QQuickItem *>(QStringLiteral("posterGrid"));
    auto *browser = screen ? screen->property("browser").value<VodBrowser *>() : nullptr;
    if (!screen || !grid || !browser) {
        std::fprintf(stderr, "bench_poster_grid: the screen's parts were not found\n");
        return 1;
    }
    spinUntil([] { return g_lastSwapNs.load() > 0; });
    // The screen's own first category loads first; it is the baseline.
    spinUntil([&] { return browser->content() == VodBrowser::Content::Grid; });
    const QString first = browser->selectedCategoryId();

    const Figures baseline = scroll(*window, *browser, *grid, first, presses);
    const Figures big = scroll(*window, *browser, *grid, std::nullopt, presses);

    const auto row = [](const char *name, const Figures &f) {
        std::printf("%-10s movies %6d  presses %5d  longest key-to-frame %6.1f ms  longest frame %6.1f ms  "
                    "longest UI stall %6.1f ms  memory %6.1f -> %6.1f MB\n",
                    name, f.movies, f.presses, f.longestKeyToFrameMs, f.longestFrameMs, f.longestStallMs,
                    f.firstScreenMb, f.scrolledMb);
    };
    row("baseline", baseline);
    row("full list", big);
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("ratios (full / baseline): key-to-frame %.2f, longest frame %.2f, UI stall %.2f\n",
                ratio(big.longestKeyToFrameMs, baseline.longestKeyToFrameMs),
                ratio(big.longestFrameMs, baseline.longestFrameMs), ratio(big.longestStallMs, baseline.longestStallMs));
    printTarget("longest key-to-frame while scrolling", big.longestKeyToFrameMs, 33, "ms");
    printTarget("longest UI-thread stall while scrolling", big.longestStallMs, 33, "ms");
    printTarget("memory after scrolling / first screen", ratio(big.scrolledMb, big.firstScreenMb), 1.5, "x");
    root.reset();
    return 0;
}
