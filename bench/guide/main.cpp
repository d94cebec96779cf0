// bench_guide: the guide grid ("TV Guide") with 5,000 channels from the demo panel, each with
// a guide, under the real scene graph:
// - from pushing the screen to its first complete frame (channel rows, hour labels and lanes);
// - scrolling vertically through every row and horizontally across the 24 hours, one step per
//   frame: the longest time from a step to the frame that shows it;
// - the most guide requests in flight meanwhile (the bloc's count and the panel's);
// - resident memory after the scrolling against right after the first frame.
// Baseline from the same run: the same screen with 50 channels.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" bench_guide [--live N]
#include "common/demo_panel_process.h"
#include "common/test_env.h"
#include "2_data/api/auth_api.h"
#include "2_data/api/ip_tv_api.h"
#include "3_logic/blocs/epg_bloc.h"
#include "3_logic/catalogue_list_model.h"
#include "4_services/epg_timeline.h"
#include "4_services/player/player_engine.h"
#include "5_app/qml_engine_setup.h"
#include "common/process_memory.h"
#include "../common/bench_setup.h"
#include "../common/frame_clock.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QCoro/QCoroTask>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

bool hasVisibleDelegates(QQuickItem *list)
{
    if (!list || list->property("count").toInt() == 0)
        return false;
    auto *content = list->property("contentItem").value<QQuickItem *>();
    if (!content)
        return false;
    const QList<QQuickItem *> children = content->childItems();
    return std::any_of(children.begin(), children.end(), [](QQuickItem *item) { return item->isVisible(); });
}

struct Figures
{
    int rows{0};
    double firstFrameMs{0};
    int steps{0};
    double longestStepMs{0};
    // The longest of each direction, the 95th percentile and the steps over a frame's budget:
    // on a loaded machine one stall says little on its own.
    double longestDownMs{0};
    double longestAcrossMs{0};
    double p95StepMs{0};
    int slowSteps{0};
    int maxInFlight{0};
    int panelMaxInFlight{0};
    int requests{0};
    double firstFrameMb{0};
    double scrolledMb{0};
};

Figures run(QQuickWindow &, QObject &root, DemoPanelProcess &panel, const QList<ChannelLive> &channels)
{
    Figures figures;
    CatalogueListModel model;
    model.setRows(channels);
    panel.guideMeter(QStringLiteral("reset=1"));

    const qint64 pushedNs = g_clock.nsecsElapsed();
    QVariant pushed;
    QMetaObject::invokeMethod(&root, "open", Q_RETURN_ARG(QVariant, pushed),
                              Q_ARG(QVariant, QVariant::fromValue(&model)));
    QPointer<QQuickItem> screen = pushed.value<QQuickItem *>();
    auto *grid = screen ? screen->findChild<QQuickItem *>(QStringLiteral("programmeGrid")) : nullptr;
    auto *column = screen ? screen->findChild<QQuickItem *>(QStringLiteral("channelColumn")) : nullptr;
    auto *guide = screen ? screen->property("guide").value<EpgTimeline *>() : nullptr;
    if (!grid || !column || !guide || !guide->bloc()) {
        std::fprintf(stderr, "bench_guide: the screen's parts were not found\n");
        return figures;
    }
    EpgBloc *bloc = guide->bloc();
    QObject::connect(bloc, &EpgBloc::inFlightChanged, bloc,
                     [&figures, bloc] { figures.maxInFlight = std::max(figures.maxInFlight, bloc->inFlight()); });
    spinUntil([&] { return hasVisibleDelegates(grid) && hasVisibleDelegates(column); });
    const qint64 drawnNs = nextSwapAfter(g_clock.nsecsElapsed());
    figures.rows = guide->channels()->count();
    figures.firstFrameMs = ms(drawnNs - pushedNs);
    spinUntil([&] { return bloc->inFlight() == 0; }, 20000);
    figures.firstFrameMb = residentMiB();

    std::vector<qint64> stepNs;
    const auto step = [&](const char *property, double value) {
        // A step that moves nothing draws no frame.
        if (qFuzzyCompare(grid->property(property).toDouble() + 1, value + 1))
            return;
        const qint64 sentNs = g_clock.nsecsElapsed();
        grid->setProperty(property, value);
        stepNs.push_back(nextSwapAfter(sentNs) - sentNs);
        ++figures.steps;
    };
    const auto longestOf = [&](size_t from) {
        return from < stepNs.size() ? ms(*std::max_element(stepNs.begin() + qsizetype(from), stepNs.end())) : 0.0;
    };
    // Down through every row, five rows a frame.
    const double bottom = grid->property("contentHeight").toDouble() - grid->height();
    for (double y = 0; y <= bottom; y += 5 * EpgTimeline::rowHeight())
        step("contentY", y);
    figures.longestDownMs = longestOf(0);
    const size_t across = stepNs.size();
    // Across the 24 hours, 50 pixels a frame, on the last rows.
    const double right = EpgTimeline::gridWidth() - grid->width();
    for (double x = 0; x <= right; x += 50)
        step("contentX", x);
    figures.longestAcrossMs = longestOf(across);
    figures.longestStepMs = longestOf(0);
    figures.slowSteps = int(std::count_if(stepNs.begin(), stepNs.end(), [](qint64 ns) { return ms(ns) > 33; }));
    if (!stepNs.empty()) {
        std::sort(stepNs.begin(), stepNs.end());
        figures.p95StepMs = ms(stepNs[std::min(stepNs.size() - 1, stepNs.size() * 95 / 100)]);
    }
    spinUntil([&] { return bloc->inFlight() == 0; }, 30000);
    figures.scrolledMb = residentMiB();
    const QHash<QString, int> meter = panel.guideMeter();
    figures.panelMaxInFlight = meter.value(QStringLiteral("max"));
    figures.requests = meter.value(QStringLiteral("total"));
    QMetaObject::invokeMethod(&root, "close");
    // Gone before the next run, so its lanes ask for nothing more.
    spinUntil([&] { return screen.isNull(); }, 10000);
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    useX11OpenGL();
    QGuiApplication app(argc, argv);
    PlayerEngine::initialiseProcess();
    g_clock.start();

    int live = 6000;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i)
        if (args[i] == u"--live")
            live = args[i + 1].toInt();

    TestEnvironment env;
    openAllContainers();
    DemoPanelProcess panel({QStringLiteral("--live"), QString::number(live)});
    if (!demoLoggedIn("bench_guide", panel))
        return 1;
    IpTvApi api;
    QList<ChannelLive> channels = waitForOrThrow(api.getLiveChannels());
    // Only channels the panel keeps a guide for.
    channels.removeIf([](const ChannelLive &c) { return c.epgChannelId.value_or(QString()).isEmpty(); });
    if (channels.size() < 100) {
        std::fprintf(stderr, "bench_guide: too few channels with guides (%lld)\n", qlonglong(channels.size()));
        return 1;
    }

    QQmlEngine engine;
    // As the application sets up its engine.
    setUpQmlEngine(&engine, QStringLiteral(TESSEL_QML_IMPORT_DIR));
    QQmlComponent component(&engine);
    // Importing Tessel loads the module that holds the screen's file.
    component.setData("import QtQuick\nimport QtQuick.Controls\nimport Tessel\nWindow { width: 1280; height: 720; visible: true\n"
                      "  function open(model) { return stack.push(\"qrc:/Tessel/screens/live/EpgTimelineScreen.qml\",\n"
                      "      { channels: model, initialStreamId: \"\" }, StackView.Immediate) }\n"
                      "  function close() { stack.clear(StackView.Immediate) }\n"
                      "  StackView { id: stack; anchors.fill: parent } }\n",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    if (!window) {
        std::fprintf(stderr, "bench_guide: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    QObject::connect(window, &QQuickWindow::frameSwapped, window,
                     [] { g_lastSwapNs.store(g_clock.nsecsElapsed()); }, Qt::DirectConnection);
    spinUntil([] { return g_lastSwapNs.load() > 0; });

    // A first run compiles the screen's QML, which the measured runs then find ready.
    run(*window, *root, panel, channels.mid(0, 50));
    const Figures baseline = run(*window, *root, panel, channels.mid(0, 50));
    const Figures big = run(*window, *root, panel, channels.mid(0, 5000));
    if (baseline.rows == 0 || big.rows == 0 || big.steps == 0) {
        std::fprintf(stderr, "bench_guide: the guide did not show; no figures\n");
        return 1;
    }

    const auto row = [](const char *name, const Figures &f) {
        std::printf("%-9s rows %5d  first frame %7.1f ms  steps %5d  longest step-to-frame %6.1f ms  "
                    "in flight %d (panel %d)  requests %5d  memory %6.1f -> %6.1f MB\n",
                    name, f.rows, f.firstFrameMs, f.steps, f.longestStepMs, f.maxInFlight, f.panelMaxInFlight,
                    f.requests, f.firstFrameMb, f.scrolledMb);
    };
    row("baseline", baseline);
    row("5,000", big);
    const auto spread = [](const char *name, const Figures &f) {
        std::printf("%-9s longest down %6.1f ms, across %6.1f ms; 95th percentile %5.1f ms; steps over 33 ms: %d of %d\n",
                    name, f.longestDownMs, f.longestAcrossMs, f.p95StepMs, f.slowSteps, f.steps);
    };
    spread("baseline", baseline);
    spread("5,000", big);
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("ratios (5,000 / baseline): first frame %.2f, longest step-to-frame %.2f\n",
                ratio(big.firstFrameMs, baseline.firstFrameMs), ratio(big.longestStepMs, baseline.longestStepMs));
    printTarget("first complete frame after the push", big.firstFrameMs, 300, "ms");
    printTarget("longest step-to-frame while scrolling", big.longestStepMs, 33, "ms");
    printTarget("guide requests in flight (bloc)", big.maxInFlight, EpgBloc::maxInFlight, "");
    printTarget("guide requests in flight (panel)", big.panelMaxInFlight, EpgBloc::maxInFlight, "");
    printTarget("memory after scrolling / after first frame", ratio(big.scrolledMb, big.firstFrameMb), 1.5, "x");
    root.reset();
    return 0;
}
