// bench_search: the search screen with the demo panel's whole catalogue (200,000 live channels,
// 100,000 movies, 20,000 series by default), under the real scene graph:
// - per keystroke, typing a six-letter word and deleting it again (several rounds), the time
//   from the key to the frame that shows the updated counts and first results; the longest
//   stall of the UI thread meanwhile;
// - the same texts through a plain substring filter of the same lists on the UI thread (lower-
//   casing every name each time), as baseline;
// - resident memory the screen holds once loaded, against the same three lists decoded alone.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" bench_search [--live N] [--movies N] [--series N]
//                                                         [--word WORD] [--rounds N]
//                                                         [--driver-cache DIR]
//
// Each run has a fresh cache directory, so the graphics driver compiles its shaders anew: the
// first start after installing. --driver-cache keeps Mesa's shader cache in DIR instead; a
// second run with the same DIR measures every later start.
#include "../common/bench_setup.h"
#include "../common/frame_clock.h"
#include "../common/stall_meter.h"
#include "common/demo_panel_process.h"
#include "common/process_memory.h"
#include "common/test_env.h"
#include "2_data/api/auth_api.h"
#include "2_data/api/ip_tv_api.h"
#include "3_logic/catalogue_search.h"
#include "4_services/player/player_engine.h"
#include "5_app/qml_engine_setup.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QCoro/QCoroTask>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t at = std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5));
    return values[at];
}

double trimmedMiB()
{
    malloc_trim(0);
    return residentMiB();
}

// The baseline: what a search without an index does on every keystroke.
template<typename T>
int plainFilter(const QList<T> &items, const QString &text)
{
    const QString query = text.toLower();
    int found = 0;
    for (const T &item : items)
        if (item.name && item.name->toLower().contains(query))
            ++found;
    return found;
}

// The texts of one round: the word typed letter by letter, then deleted letter by letter.
QStringList roundTexts(const QString &word)
{
    QStringList texts;
    for (int i = 1; i <= word.size(); ++i)
        texts << word.left(i);
    for (int i = word.size() - 1; i >= 0; --i)
        texts << word.left(i);
    return texts;
}

} // namespace

int main(int argc, char **argv)
{
    useX11OpenGL();
    // Read by the driver when it loads, before the application exists.
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], "--driver-cache") == 0)
            qputenv("MESA_SHADER_CACHE_DIR", argv[i + 1]);
    QGuiApplication app(argc, argv);
    PlayerEngine::initialiseProcess();
    g_clock.start();

    int live = 200000;
    int movies = 100000;
    int series = 20000;
    int rounds = 5;
    QString word = QStringLiteral("golden");
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == u"--live")
            live = args[i + 1].toInt();
        else if (args[i] == u"--movies")
            movies = args[i + 1].toInt();
        else if (args[i] == u"--series")
            series = args[i + 1].toInt();
        else if (args[i] == u"--word")
            word = args[i + 1];
        else if (args[i] == u"--rounds")
            rounds = args[i + 1].toInt();
    }

    TestEnvironment env;
    openAllContainers();
    DemoPanelProcess panel({QStringLiteral("--live"), QString::number(live), QStringLiteral("--movies"),
                            QString::number(movies), QStringLiteral("--series"), QString::number(series)});
    if (!demoLoggedIn("bench_search", panel))
        return 1;

    QQmlEngine engine;
    // As the application sets up its engine.
    setUpQmlEngine(&engine, QStringLiteral(TESSEL_QML_IMPORT_DIR));

    // The three lists decoded alone, as the catalogue client hands them over.
    std::fprintf(stderr, "bench_search: decoding the lists alone\n");
    double decodedMb = 0;
    {
        const double before = trimmedMiB();
        IpTvApi api;
        QList<ChannelLive> liveList = waitForOrThrow(api.getLiveChannels());
        QList<ChannelMovie> movieList = waitForOrThrow(api.getMovieChannels());
        QList<ChannelSerie> seriesList = waitForOrThrow(api.getSeriesChannels());
        decodedMb = trimmedMiB() - before;
        std::fprintf(stderr, "bench_search: %lld + %lld + %lld items\n", qlonglong(liveList.size()),
                     qlonglong(movieList.size()), qlonglong(seriesList.size()));
    }

    // The window and its scene graph first, so that the screen's own memory is what it adds.
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Tessel\nWindow { width: 1280; height: 720; visible: true\n"
                      "  Loader { objectName: \"screenLoader\"; anchors.fill: parent } }\n",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    if (!window) {
        std::fprintf(stderr, "bench_search: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    QObject::connect(window, &QQuickWindow::frameSwapped, window,
                     [] { g_lastSwapNs.store(g_clock.nsecsElapsed()); }, Qt::DirectConnection);
    spinUntil([] { return g_lastSwapNs.load() > 0; });
    spinUntil([] { return false; }, 500);
    const double beforeScreenMb = trimmedMiB();
    auto *loader = window->findChild<QQuickItem *>(QStringLiteral("screenLoader"));
    loader->setProperty("source", QStringLiteral("qrc:/Tessel/screens/user/SearchScreen.qml"));
    auto *screen = window->findChild<QQuickItem *>(QStringLiteral("searchScreen"));
    auto *field = window->findChild<QQuickItem *>(QStringLiteral("searchField"));
    auto *search = screen ? screen->property("search").value<CatalogueSearch *>() : nullptr;
    if (!screen || !field || !search) {
        std::fprintf(stderr, "bench_search: the screen's parts were not found\n");
        return 1;
    }
    std::fprintf(stderr, "bench_search: downloading through the screen\n");
    QElapsedTimer loading;
    loading.start();
    if (!spinUntil([&] { return search->status() != CatalogueSearch::Status::Loading; }, 600000)
        || search->status() != CatalogueSearch::Status::Ready) {
        std::fprintf(stderr, "bench_search: the catalogue did not load\n");
        return 1;
    }
    const double loadSeconds = double(loading.elapsed()) / 1000;
    spinUntil([] { return false; }, 1000);
    const double screenMb = trimmedMiB() - beforeScreenMb;

    QMetaObject::invokeMethod(field, "startEditing", Q_ARG(QVariant, false));
    if (!spinUntil([&] {
            return window->activeFocusItem() && window->activeFocusItem()->objectName() == u"input";
        }, 5000)) {
        std::fprintf(stderr, "bench_search: the field did not take the keys\n");
        return 1;
    }

    // When the result models last took new results, and for which text.
    qint64 appliedNs = 0;
    QString appliedText;
    QObject::connect(search, &CatalogueSearch::resultsChanged, search, [&] {
        appliedNs = g_clock.nsecsElapsed();
        appliedText = search->query();
    });

    std::vector<double> keyToFrame;
    std::vector<double> plain;
    // The longest stall so far after each keystroke: where in the typing the worst one was.
    std::vector<double> stallSoFar;
    int mostResults = 0;
    StallMeter stalls;
    stalls.start();
    for (int round = 0; round < rounds; ++round) {
        for (const QString &text : roundTexts(word)) {
            // A typist's pace: the previous keystroke's frame is out.
            spinUntil([] { return false; }, 120);
            const bool typing = text.size() > search->query().size();
            const int key = typing ? int(text.back().toUpper().unicode()) : int(Qt::Key_Backspace);
            const QString keyText = typing ? QString(text.back()) : QString();
            const qint64 sentNs = g_clock.nsecsElapsed();
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, keyText);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, keyText);
            QCoreApplication::sendEvent(window, &press);
            QCoreApplication::sendEvent(window, &release);
            if (!spinUntil([&] { return appliedNs > sentNs && appliedText == text; }, 10000)) {
                std::fprintf(stderr, "bench_search: no results for \"%s\" (query \"%s\")\n", qPrintable(text),
                             qPrintable(search->query()));
                return 1;
            }
            // Results that did not change draw nothing new: the frame asked for here is the
            // one that shows them as they are.
            window->update();
            keyToFrame.push_back(ms(nextSwapAfter(appliedNs) - sentNs));
            stallSoFar.push_back(stalls.longestMs());
            mostResults = std::max(mostResults, search->live()->count() + search->movies()->count()
                                                    + search->series()->count());
        }
    }
    const double longestStallMs = stalls.stop();

    // The baseline over the very same lists and texts.
    const std::shared_ptr<const SearchCatalogue> catalogue = search->catalogue();
    for (int round = 0; round < rounds; ++round) {
        for (const QString &text : roundTexts(word)) {
            QElapsedTimer timer;
            timer.start();
            int found = 0;
            if (!text.isEmpty())
                found = plainFilter(catalogue->live, text) + plainFilter(catalogue->movies, text)
                    + plainFilter(catalogue->series, text);
            plain.push_back(double(timer.nsecsElapsed()) / 1e6);
            Q_UNUSED(found);
        }
    }

    std::fprintf(stderr, "bench_search: key to frame, in order (ms):");
    for (const double value : keyToFrame)
        std::fprintf(stderr, " %.0f", value);
    std::fprintf(stderr, "\n");
    std::fprintf(stderr, "bench_search: longest UI stall so far, after each keystroke (ms):");
    for (const double value : stallSoFar)
        std::fprintf(stderr, " %.0f", value);
    std::fprintf(stderr, "\n");
    const double ourP95 = percentile(keyToFrame, 0.95);
    const double plainP95 = percentile(plain, 0.95);
    std::printf("catalogue  %d live, %d movies, %d series; loaded in %.1f s; word \"%s\", %d rounds, %zu keystrokes, "
                "at most %d results\n",
                live, movies, series, loadSeconds, qPrintable(word), rounds, keyToFrame.size(), mostResults);
    std::printf("driver     shader cache %s\n",
                qEnvironmentVariableIsSet("MESA_SHADER_CACHE_DIR")
                    ? "kept by --driver-cache (from its second run: a later start)"
                    : "fresh (a first start after installing: the driver compiles every shader anew)");
    std::printf("search     key to drawn results: median %7.2f ms  p95 %7.2f ms  max %7.2f ms; longest UI stall %6.2f ms\n",
                percentile(keyToFrame, 0.5), ourP95, percentile(keyToFrame, 1.0), longestStallMs);
    std::printf("baseline   plain filter on the UI thread, filtering alone: median %7.2f ms  p95 %7.2f ms  max %7.2f ms\n",
                percentile(plain, 0.5), plainP95, percentile(plain, 1.0));
    std::printf("memory     screen %.1f MB, decoded lists alone %.1f MB\n", screenMb, decodedMb);
    std::printf("ratios     key-to-frame p95 / plain filter p95 %.2f; screen memory / decoded lists %.2f\n",
                plainP95 > 0 ? ourP95 / plainP95 : 0.0, decodedMb > 0 ? screenMb / decodedMb : 0.0);
    printTarget("key to updated counts and results drawn, p95", ourP95, 50, "ms");
    printTarget("longest UI-thread stall while typing", longestStallMs, 33, "ms");
    printTarget("screen memory / decoded lists", decodedMb > 0 ? screenMb / decodedMb : 0.0, 1.5, "x");
    root.reset();
    return 0;
}
