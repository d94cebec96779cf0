// bench_live_browse: the live browser with a 20,000-channel list from the demo panel (its whole
// live catalogue), under the real scene graph with the channels' logos:
// - from the list's arrival in the channel holder to the first frame showing its rows;
// - 600 Down presses at 30 a second through the list: the longest time from a press to the
//   next frame on screen, and the longest stall of the UI thread;
// - resident memory after the scrolling against right after the list arrived.
// Baseline from the same run: one ordinary category of the same panel (a few hundred channels).
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" bench_live_browse [--live N] [--presses N]
#include "../common/bench_setup.h"
#include "../common/stall_meter.h"
#include "common/demo_panel_process.h"
#include "common/test_env.h"
#include "2_data/api/auth_api.h"
#include "3_logic/blocs/channels_bloc.h"
#include "4_services/player/live_tv_browser.h"
#include "4_services/player/player_engine.h"
#include "5_app/app_root.h"
#include "5_app/qml_engine_setup.h"
#include "common/process_memory.h"
#include "../common/frame_clock.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMutex>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QCoro/QCoroTask>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

struct Figures
{
    int rows{0};
    int presses{0};
    double firstRowsMs{0};
    double longestKeyToFrameMs{0};
    double longestStallMs{0};
    double arrivedMb{0};
    double scrolledMb{0};
};

// The list has rows and the view has made items for some of them.
bool delegatesShown(QQuickItem *list)
{
    if (list->property("count").toInt() == 0)
        return false;
    auto *content = list->property("contentItem").value<QQuickItem *>();
    if (!content)
        return false;
    const QList<QQuickItem *> children = content->childItems();
    return std::any_of(children.begin(), children.end(), [](QQuickItem *item) { return item->isVisible(); });
}

// Loads `categoryId` (none: the whole catalogue) into the browser's channel panel and scrolls it.
Figures browse(QQuickWindow &window, LiveTvBrowser &browser, QQuickItem &list, std::optional<QString> categoryId,
               int presses)
{
    Figures figures;
    std::fprintf(stderr, "bench_live_browse: loading %s\n", categoryId ? "one category" : "the whole catalogue");
    ChannelsBloc &bloc = *AppRoot::instance()->channelsBloc();
    // An empty list first, so the timed arrival replaces nothing big.
    browser.selectCategory(CategoryModel{QStringLiteral("-1"), QStringLiteral("Bench"), 0});
    spinUntil([&] { return bloc.status() == ChannelsBloc::Status::ChannelsSuccess; });
    spinUntil([&] { return list.property("count").toInt() == 0; });

    qint64 arrivedNs = 0;
    // Subscribers hear a state before the holder's signal reaches the list model, so the clock
    // starts before any of the list's own work.
    const int subscription = bloc.subscribe([&](const ChannelsBloc::State &state) {
        if (std::holds_alternative<ChannelsSuccess>(state))
            arrivedNs = g_clock.nsecsElapsed();
    });
    bloc.add(GetChannels{categoryId, TypeCategory::live});
    if (!spinUntil([&] { return arrivedNs > 0 && delegatesShown(&list); }))
        std::fprintf(stderr, "bench_live_browse: the list never showed (status %d, rows %d)\n", int(bloc.status()),
                     list.property("count").toInt());
    std::fprintf(stderr, "bench_live_browse: %d rows shown\n", list.property("count").toInt());
    bloc.unsubscribe(subscription);
    const qint64 drawnNs = nextSwapAfter(g_clock.nsecsElapsed());
    figures.rows = list.property("count").toInt();
    figures.firstRowsMs = ms(drawnNs - arrivedNs);
    // The logos of the first rows come in before memory is read.
    spinUntil([] { return false; }, 1500);
    figures.arrivedMb = residentMiB();

    list.setProperty("currentIndex", 0);
    list.forceActiveFocus();
    spinUntil([&] { return list.hasActiveFocus(); }, 5000);
    // Presses past the last row change nothing on screen, so none is timed.
    presses = std::min(presses, figures.rows - 1);
    figures.presses = presses;
    StallMeter stalls;
    stalls.start();
    qint64 longest = 0;
    QElapsedTimer pace;
    pace.start();
    for (int i = 0; i < presses; ++i) {
        // 30 presses a second, each timed to the next frame that shows it.
        spinUntil([&] { return pace.elapsed() >= qint64(i) * 1000 / 30; });
        const qint64 sentNs = g_clock.nsecsElapsed();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &press);
        QCoreApplication::sendEvent(&window, &release);
        longest = std::max(longest, nextSwapAfter(sentNs) - sentNs);
        if ((i + 1) % 100 == 0)
            std::fprintf(stderr, "bench_live_browse: %d presses\n", i + 1);
    }
    figures.longestStallMs = stalls.stop();
    figures.longestKeyToFrameMs = ms(longest);
    spinUntil([] { return false; }, 1500);
    figures.scrolledMb = residentMiB();
    if (list.property("currentIndex").toInt() < std::min(presses, figures.rows - 1))
        std::fprintf(stderr, "bench_live_browse: the list did not follow the keys (at row %d)\n",
                     list.property("currentIndex").toInt());
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    useX11OpenGL();
    QGuiApplication app(argc, argv);
    PlayerEngine::initialiseProcess();
    g_clock.start();

    int live = 20000;
    int presses = 600;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == u"--live")
            live = args[i + 1].toInt();
        else if (args[i] == u"--presses")
            presses = args[i + 1].toInt();
    }

    TestEnvironment env;
    openAllContainers();
    DemoPanelProcess panel({QStringLiteral("--live"), QString::number(live)});
    if (!demoLoggedIn("bench_live_browse", panel))
        return 1;

    QQmlEngine engine;
    // As the application sets up its engine.
    setUpQmlEngine(&engine, QStringLiteral(TESSEL_QML_IMPORT_DIR));
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Tessel\nWindow { width: 1280; height: 720; visible: true\n"
                      "  LiveTvScreen { objectName: \"liveTvScreen\"; anchors.fill: parent } }\n",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    if (!window) {
        std::fprintf(stderr, "bench_live_browse: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    QObject::connect(window, &QQuickWindow::frameSwapped, window,
                     [] { g_lastSwapNs.store(g_clock.nsecsElapsed()); }, Qt::DirectConnection);
    auto *screen = window->findChild<QQuickItem *>(QStringLiteral("liveTvScreen"));
    auto *list = window->findChild<QQuickItem *>(QStringLiteral("channelList"));
    auto *browser = screen ? screen->property("browser").value<LiveTvBrowser *>() : nullptr;
    if (!screen || !list || !browser) {
        std::fprintf(stderr, "bench_live_browse: the screen's parts were not found\n");
        return 1;
    }
    spinUntil([] { return g_lastSwapNs.load() > 0; });

    const Figures baseline = browse(*window, *browser, *list, QStringLiteral("1"), presses);
    const Figures big = browse(*window, *browser, *list, std::nullopt, presses);

    const auto row = [](const char *name, const Figures &f) {
        std::printf("%-10s rows %6d  first rows %7.1f ms  presses %4d  longest key-to-frame %6.1f ms  "
                    "longest UI stall %6.1f ms  memory %6.1f -> %6.1f MB\n",
                    name, f.rows, f.firstRowsMs, f.presses, f.longestKeyToFrameMs, f.longestStallMs, f.arrivedMb,
                    f.scrolledMb);
    };
    row("baseline", baseline);
    row("full list", big);
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("ratios (full / baseline): first rows %.2f, key-to-frame %.2f, UI stall %.2f\n",
                ratio(big.firstRowsMs, baseline.firstRowsMs), ratio(big.longestKeyToFrameMs, baseline.longestKeyToFrameMs),
                ratio(big.longestStallMs, baseline.longestStallMs));
    printTarget("first rows drawn after the list arrived", big.firstRowsMs, 100, "ms");
    printTarget("longest key-to-frame while scrolling", big.longestKeyToFrameMs, 33, "ms");
    printTarget("memory after scrolling / after arrival", ratio(big.scrolledMb, big.arrivedMb), 1.5, "x");
    root.reset();
    return 0;
}
