// The libmpv engine and its video item against real media from the demo panel, drawn in a real
// Qt Quick window (run under Xvfb).
#include "common/demo_panel_process.h"
#include "common/test_env.h"
#include "4_services/player/player_engine.h"
#include "4_services/player/video_item.h"

#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

namespace {

// Milliseconds allowed for a panel reply, an open, or playback progress; initTestCase gives
// first-time media generation a longer 120000 ms instead.
constexpr int openTimeout = 30000;

// Share of sampled pixels inside `area` (item coordinates of the window) that are not near black.
double litShare(QQuickWindow &window, const QRectF &area)
{
    const QImage image = window.grabWindow();
    const qreal scale = window.devicePixelRatio();
    // The area is in item units but the grabbed image is in device pixels, so it is scaled by the
    // pixel ratio before being clipped to the image; at ratio 2 a 640x360 item covers 1280x720
    // pixels.
    const QRect rect = QRectF(area.topLeft() * scale, area.size() * scale).toAlignedRect().intersected(image.rect());
    int lit = 0, total = 0;
    // Every third pixel in each direction is sampled; a 480x50 band at ratio 1 gives 160 x 17 =
    // 2720 samples.
    for (int y = rect.top(); y <= rect.bottom(); y += 3) {
        for (int x = rect.left(); x <= rect.right(); x += 3) {
            const QColor color = image.pixelColor(x, y);
            // A sample counts as lit when its brightest channel exceeds 48, so black bars and very
            // dark colours both count as unlit.
            lit += std::max({color.red(), color.green(), color.blue()}) > 48 ? 1 : 0;
            ++total;
        }
    }
    // An area wholly outside the window yields no samples and reads as 0, the same as fully dark.
    return total ? double(lit) / total : 0;
}

// Returns the item's own rectangle in window coordinates, the form litShare expects.
QRectF areaOf(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Keeps only the maps whose "type" matches, in the engine's own order; moviePlays relies on that
// order when it expects eng before fra.
QVariantList tracksOfType(const PlayerEngine &engine, const QString &type)
{
    QVariantList list;
    for (const QVariant &track : engine.tracks())
        if (track.toMap().value(QStringLiteral("type")) == type)
            list.append(track);
    return list;
}

// A shown window with MpvVideo items laid out in a grid, made through QML or, as C++ callers
// do, constructed with their parent.
struct Scene
{
    // Items are parented to this window or to its content item, so they are deleted with it when
    // the Scene goes.
    std::unique_ptr<QQuickWindow> window{std::make_unique<QQuickWindow>()};
    // Row-major grid order: item i sits at column i % columns and row i / columns.
    QList<VideoItem *> items;
};

} // namespace

// Each test slot builds its own window and engine and lets them go out of scope, so nothing
// playing carries over; the panel, QML engine and network manager are shared by all slots.
class TestPlayerEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void panelAnswers_data();
    void panelAnswers();
    void moviePlays_data();
    void moviePlays();
    void streamsPlay_data();
    void streamsPlay();
    void pictureModes();
    void engineMovesBetweenItems_data();
    void engineMovesBetweenItems();
    void fourEnginesAtOnce();
    void liveChannelChange();
    void liveRefused_data();
    void liveRefused();
    void disposeWhileShown();

private:
    // Plain string concatenation of the panel's base URL and the path; the "//movie" row in
    // panelAnswers checks that a doubled slash is still served.
    QString address(const QString &path) const { return m_panel->baseUrl() + path; }
    // With throughQml false the items are constructed directly in C++, the route fourEnginesAtOnce
    // takes.
    std::unique_ptr<Scene> makeScene(int columns, int rows, QSize itemSize, bool throughQml = true);
    std::unique_ptr<PlayerEngine> makeEngine();
    // A non-empty range is sent as a raw Range header such as "bytes=0-0"; the caller owns and
    // deletes the returned reply.
    QNetworkReply *get(const QString &path, const QByteArray &range = {});

    // liveRefused writes its accounts file under this environment's root.
    TestEnvironment m_env;
    std::unique_ptr<DemoPanelProcess> m_panel;
    // Knows an account that may not watch (403); made by the test that needs it.
    std::unique_ptr<DemoPanelProcess> m_expiredPanel;
    // One engine for every makeScene call, so the import path added in initTestCase reaches all
    // QML-made items.
    QQmlEngine m_qml;
    // Used only for direct requests to the panel, never by the player engine.
    QNetworkAccessManager m_network;
};

void TestPlayerEngine::initTestCase()
{
    // This single panel serves every test; address() always points at it.
    m_panel = std::make_unique<DemoPanelProcess>();
    QVERIFY(m_panel->isRunning());
    // Must come before any component can resolve "import Tessel.Player".
    m_qml.addImportPath(QStringLiteral(TESSEL_QML_IMPORT_DIR));
    // Media are made on first use; make them now, with time to spare, rather than inside a
    // player's open.
    for (const char *path : {"/movie/demo/demo/1.mp4", "/movie/demo/demo/1.mkv", "/live/demo/demo/1.m3u8",
                             "/timeshift/demo/demo/60/2024-03-07:21-05/1.m3u8"}) {
        // A one-byte range is enough to count as first use while transferring almost nothing.
        std::unique_ptr<QNetworkReply> reply(get(QString::fromLatin1(path), "bytes=0-0"));
        // Generation can take far longer than openTimeout, hence the two-minute wait here.
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 120000);
        // The path doubles as the failure message, so the medium that failed is named.
        QVERIFY2(reply->error() == QNetworkReply::NoError, path);
    }
}

QNetworkReply *TestPlayerEngine::get(const QString &path, const QByteArray &range)
{
    QNetworkRequest request{QUrl(address(path))};
    if (!range.isEmpty())
        request.setRawHeader("Range", range);
    // Returns at once; callers poll isFinished() with QTRY macros, which keep the event loop
    // running while they wait.
    return m_network.get(request);
}

std::unique_ptr<Scene> TestPlayerEngine::makeScene(int columns, int rows, QSize itemSize, bool throughQml)
{
    auto scene = std::make_unique<Scene>();
    // The window fits the grid exactly: 2x2 items of 320x180 give a 640x360 window.
    scene->window->resize(itemSize.width() * columns, itemSize.height() * rows);
    QQmlComponent component(&m_qml);
    // Compiled once and instantiated once per cell.
    component.setData("import Tessel.Player\nMpvVideo {}", QUrl());
    for (int i = 0; i < columns * rows; ++i) {
        VideoItem *item = nullptr;
        if (throughQml) {
            // qobject_cast yields null both when creation fails and when the root object is not a
            // VideoItem.
            item = qobject_cast<VideoItem *>(component.create());
            if (!item) {
                qWarning() << component.errors();
                // The partial scene is returned with the errors logged; every caller compares
                // items.size() with the count it asked for, so the test stops there.
                return scene;
            }
            // The parent item puts it on screen; the window as QObject parent ties the created
            // object's lifetime to the Scene.
            item->setParentItem(scene->window->contentItem());
            item->setParent(scene->window.get());
        } else {
            item = new VideoItem(scene->window->contentItem());
        }
        // With 2 columns of 320x180, item 3 lands at (320, 180).
        item->setPosition(QPointF((i % columns) * itemSize.width(), (i / columns) * itemSize.height()));
        item->setSize(itemSize);
        scene->items.append(item);
    }
    // Shown before returning so that frames get rendered and grabWindow has content.
    scene->window->show();
    return scene;
}

std::unique_ptr<PlayerEngine> TestPlayerEngine::makeEngine()
{
    auto engine = std::make_unique<PlayerEngine>();
    engine->setAudioOutput(QStringLiteral("null")); // no sound device here
    return engine;
}

void TestPlayerEngine::panelAnswers_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentRange");

    // Only a prefix of Content-Range is expected, since the total after "/" is the generated
    // file's size.
    QTest::newRow("movie range") << "/movie/demo/demo/7.mp4" << QByteArray("bytes=100-199") << 206 << QByteArray("bytes 100-199/");
    QTest::newRow("episode range") << "/series/demo/demo/9.mkv" << QByteArray("bytes=0-9") << 206 << QByteArray("bytes 0-9/");
    QTest::newRow("catch-up range") << "/timeshift/demo/demo/30/2024-03-07:21-05/4.ts" << QByteArray("bytes=0-187") << 206 << QByteArray("bytes 0-187/");
    // The leading "//" reproduces a base address that itself ends in a slash.
    QTest::newRow("base address ending in /") << "//movie/demo/demo/7.mkv" << QByteArray("bytes=0-0") << 206 << QByteArray("bytes 0-0/");
    QTest::newRow("movie, wrong password") << "/movie/demo/nope/7.mp4" << QByteArray() << 401 << QByteArray();
    QTest::newRow("live, unknown user") << "/live/nobody/demo/1.ts" << QByteArray() << 401 << QByteArray();
    QTest::newRow("short live, wrong password") << "/demo/nope/1" << QByteArray() << 401 << QByteArray();
    QTest::newRow("hls, wrong password") << "/live/demo/nope/1.m3u8" << QByteArray() << 401 << QByteArray();
    QTest::newRow("catch-up, wrong password") << "/timeshift/demo/nope/30/2024-03-07:21-05/4.ts" << QByteArray() << 401 << QByteArray();
    // The start segment must be a date-time; a Unix timestamp in its place gets 404.
    QTest::newRow("catch-up, start not a date") << "/timeshift/demo/demo/30/1709845500/4.ts" << QByteArray() << 404 << QByteArray();
    QTest::newRow("unknown container") << "/movie/demo/demo/7.flv" << QByteArray() << 404 << QByteArray();
}

void TestPlayerEngine::panelAnswers()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, range);
    QFETCH(int, status);
    QFETCH(QByteArray, contentRange);
    std::unique_ptr<QNetworkReply> reply(get(path, range));
    // Error statuses also finish the reply, so the wait ends for the 401 and 404 rows too.
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), openTimeout);
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
    // Only the 206 rows carry a Content-Range and body length to check.
    if (!contentRange.isEmpty()) {
        QVERIFY(reply->rawHeader("Content-Range").startsWith(contentRange));
        // mid(6) drops "bytes=", so "bytes=100-199" splits into 100 and 199 and the body must be
        // 199 - 100 + 1 = 100 bytes.
        const auto bounds = range.mid(6).split('-');
        QCOMPARE(reply->readAll().size(), bounds[1].toLongLong() - bounds[0].toLongLong() + 1);
    }
}

void TestPlayerEngine::moviePlays_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("movie mp4") << "/movie/demo/demo/101.mp4";
    QTest::newRow("episode mkv") << "/series/demo/demo/202.mkv";
}

// Runs one file-based medium through the whole control surface: open, tracks, seeks, rate, pause
// and volume.
void TestPlayerEngine::moviePlays()
{
    QFETCH(QString, path);
    auto scene = makeScene(1, 1, QSize(640, 360));
    QCOMPARE(scene->items.size(), 1);
    VideoItem *item = scene->items[0];
    auto engine = makeEngine();
    item->setEngine(engine.get());
    // An item counts as active once it has an engine, before anything is opened.
    QVERIFY(item->isActive());
    QSignalSpy opened(engine.get(), &PlayerEngine::opened);
    engine->open(address(path));
    // open() sets buffering synchronously, before any reply from the panel.
    QVERIFY(engine->buffering());

    QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, openTimeout);
    // The signal's first argument reports whether the open succeeded.
    QCOMPARE(opened.at(0).at(0).toBool(), true);
    QTRY_VERIFY_WITH_TIMEOUT(engine->position() > 1.0, openTimeout);
    QVERIFY(engine->playing());
    QVERIFY(!engine->paused());
    QVERIFY(!engine->buffering());
    // The test media last 60 seconds; one second of slack covers container rounding.
    QVERIFY(qAbs(engine->duration() - 60) < 1);
    // Frames are awaited before grabbing, so the lit check sees the picture and not an empty
    // window.
    QTRY_VERIFY_WITH_TIMEOUT(item->framesRendered() > 10, openTimeout);
    // More than half of the item must be lit, so a black frame or a picture drawn elsewhere fails.
    QVERIFY(litShare(*scene->window, areaOf(item)) > 0.5);

    // Tracks as generated: two audio tracks (eng, fra) and one subtitle track.
    const QVariantList audio = tracksOfType(*engine, QStringLiteral("audio"));
    const QVariantList subtitles = tracksOfType(*engine, QStringLiteral("subtitle"));
    QCOMPARE(audio.size(), 2);
    QCOMPARE(subtitles.size(), 1);
    QCOMPARE(audio[0].toMap().value(QStringLiteral("lang")).toString(), QStringLiteral("eng"));
    QCOMPARE(audio[1].toMap().value(QStringLiteral("lang")).toString(), QStringLiteral("fra"));
    QCOMPARE(subtitles[0].toMap().value(QStringLiteral("lang")).toString(), QStringLiteral("eng"));
    // The sheets' lists start with the pseudo-tracks "auto" and "no".
    QCOMPARE(engine->audioTracks().size(), 4);
    QCOMPARE(engine->subtitleTracks().size(), 3);
    QCOMPARE(engine->subtitleTracks()[0].toMap().value(QStringLiteral("id")).toString(), QStringLiteral("auto"));
    QCOMPARE(engine->subtitleTracks()[1].toMap().value(QStringLiteral("id")).toString(), QStringLiteral("no"));
    // With nothing chosen yet, the first audio track is the selected one.
    QCOMPARE(engine->selectedAudioTrack(), audio[0].toMap().value(QStringLiteral("id")).toString());

    const QString french = audio[1].toMap().value(QStringLiteral("id")).toString();
    engine->selectAudioTrack(french);
    QTRY_COMPARE(engine->selectedAudioTrack(), french);
    // The "selected" flag in tracks() must follow the choice as well, not only
    // selectedAudioTrack().
    QTRY_VERIFY(tracksOfType(*engine, QStringLiteral("audio"))[1].toMap().value(QStringLiteral("selected")).toBool());

    engine->selectSubtitleTrack(QStringLiteral("no"));
    QTRY_COMPARE(engine->selectedSubtitleTrack(), QStringLiteral("no"));
    // Choosing "no" marks that pseudo-track itself as selected in the sheet list.
    QVERIFY(engine->subtitleTracks()[1].toMap().value(QStringLiteral("selected")).toBool());
    QTRY_VERIFY(!tracksOfType(*engine, QStringLiteral("subtitle"))[0].toMap().value(QStringLiteral("selected")).toBool());
    const QString subtitle = subtitles[0].toMap().value(QStringLiteral("id")).toString();
    engine->selectSubtitleTrack(subtitle);
    QTRY_COMPARE(engine->selectedSubtitleTrack(), subtitle);
    // Selecting a real subtitle clears the flag on the "no" entry.
    QVERIFY(!engine->subtitleTracks()[1].toMap().value(QStringLiteral("selected")).toBool());

    // Skips are absolute seeks from the current position.
    const double beforeForward = engine->position();
    engine->seek(beforeForward + 10);
    // The upper bound allows playback to run on during the wait: from 12.0, anything in [21.5, 25)
    // passes.
    QTRY_VERIFY_WITH_TIMEOUT(engine->position() >= beforeForward + 9.5 && engine->position() < beforeForward + 13, 10000);
    const double beforeBack = engine->position();
    engine->seek(beforeBack - 10);
    // The mirror check: from 20.0, the seek back passes anywhere in [9.5, 13).
    QTRY_VERIFY_WITH_TIMEOUT(engine->position() >= beforeBack - 10.5 && engine->position() < beforeBack - 7, 10000);

    engine->setRate(1.25);
    QTRY_COMPARE(engine->rate(), 1.25);

    engine->pause();
    QTRY_VERIFY(engine->paused());
    QVERIFY(!engine->playing());
    // From the paused state, the toggle resumes playback.
    engine->togglePlayPause();
    QTRY_VERIFY(engine->playing());

    // Volume stays within 0 to 100.
    engine->setVolume(35);
    QTRY_COMPARE(engine->volume(), 35.0);
    engine->setVolume(150);
    // Out-of-range volumes are clamped rather than refused: 150 reads back as 100 and -20 as 0.
    QTRY_COMPARE(engine->volume(), 100.0);
    engine->setVolume(-20);
    QTRY_COMPARE(engine->volume(), 0.0);
}

void TestPlayerEngine::streamsPlay_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("live ts") << "/live/demo/demo/5.ts";
    // This form has neither the /live prefix nor an extension.
    QTest::newRow("live, short and bare") << "/demo/demo/5";
    QTest::newRow("live hls") << "/live/demo/demo/5.m3u8";
    QTest::newRow("catch-up ts") << "/timeshift/demo/demo/60/2024-03-07:21-05/5.ts";
    QTest::newRow("catch-up hls") << "/timeshift/demo/demo/60/2024-03-07:21-05/5.m3u8";
}

// Each stream form must keep both its clock and its drawing going beyond the first seconds.
void TestPlayerEngine::streamsPlay()
{
    QFETCH(QString, path);
    auto scene = makeScene(1, 1, QSize(480, 270));
    QCOMPARE(scene->items.size(), 1);
    auto engine = makeEngine();
    scene->items[0]->setEngine(engine.get());
    engine->open(address(path));
    QTRY_VERIFY_WITH_TIMEOUT(engine->playing(), openTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(scene->items[0]->framesRendered() > 0, openTimeout);
    // Baselines are taken once drawing has begun, so the later checks measure continued progress
    // and not the opening.
    const double start = engine->position();
    const int frames = scene->items[0]->framesRendered();
    // Well past one repeat of the 6-second live loop and across several HLS segments.
    QTRY_VERIFY_WITH_TIMEOUT(engine->position() > start + 8, openTimeout);
    // More than 100 new frames over those 8 seconds shows that drawing kept pace with the clock
    // rather than stalling.
    QVERIFY(scene->items[0]->framesRendered() > frames + 100);
    QVERIFY(engine->playing());
    QVERIFY(litShare(*scene->window, areaOf(scene->items[0])) > 0.5);
}

void TestPlayerEngine::pictureModes()
{
    // A 16:9 picture in a square item: which horizontal bands are drawn tells the modes apart.
    auto scene = makeScene(1, 1, QSize(480, 480));
    QCOMPARE(scene->items.size(), 1);
    VideoItem *item = scene->items[0];
    auto engine = makeEngine();
    item->setEngine(engine.get());
    engine->open(address(QStringLiteral("/live/demo/demo/8.ts")));
    // Modes are switched only after frames are drawn, so an unlit band can only mean that the mode
    // left it empty.
    QTRY_VERIFY_WITH_TIMEOUT(item->framesRendered() > 5, openTimeout);

    struct Case
    {
        VideoItem::PictureMode mode;
        bool edgeLit;   // rows 0-50: only a picture that fills the height reaches them
        bool middleLit; // rows 70-100: inside a 4:3 box (480x360), outside a 16:9 one (480x270)
    };
    // Fill and Zoom both reach the full height of the square, Original and 16:9 leave both bands
    // dark, and 4:3 reaches the middle band but not the edge.
    const Case cases[] = {
        {VideoItem::Fill, true, true},       {VideoItem::Original, false, false}, {VideoItem::Zoom, true, true},
        {VideoItem::Ratio16x9, false, false}, {VideoItem::Ratio4x3, false, true},
    };
    for (const Case &c : cases) {
        item->setPictureMode(c.mode);
        // The mode's enum key labels a failure.
        const char *name = QMetaEnum::fromType<VideoItem::PictureMode>().valueToKey(c.mode);
        // Both bands are grabbed again until they match, since a mode change shows only on a later
        // frame.
        QTRY_VERIFY2_WITH_TIMEOUT((litShare(*scene->window, QRectF(0, 0, 480, 50)) > 0.5) == c.edgeLit
                                      && (litShare(*scene->window, QRectF(0, 70, 480, 30)) > 0.5) == c.middleLit,
                                  name, 10000);
    }
}

void TestPlayerEngine::engineMovesBetweenItems_data()
{
    QTest::addColumn<bool>("otherWindow");
    QTest::newRow("same window") << false; // the live preview lending its engine to the player
    QTest::newRow("another window") << true;
}

void TestPlayerEngine::engineMovesBetweenItems()
{
    QFETCH(bool, otherWindow);
    auto scene = makeScene(2, 1, QSize(320, 180));
    // In the same-window row no second scene is made, and it stays null.
    auto second = otherWindow ? makeScene(1, 1, QSize(320, 180)) : nullptr;
    QCOMPARE(scene->items.size(), 2);
    VideoItem *first = scene->items[0];
    // value(0) gives null instead of indexing past the end if the second scene made no item, so
    // QVERIFY fails cleanly.
    VideoItem *taker = otherWindow ? second->items.value(0) : scene->items[1];
    QVERIFY(taker);
    QQuickWindow &takerWindow = otherWindow ? *second->window : *scene->window;

    auto engine = makeEngine();
    first->setEngine(engine.get());
    engine->open(address(QStringLiteral("/live/demo/demo/6.ts")));
    // Waits for both drawing and clock progress, so that "before" is taken from a running stream.
    QTRY_VERIFY_WITH_TIMEOUT(first->framesRendered() > 10 && engine->position() > 1, openTimeout);
    // Created after the open, the spy counts only reopenings caused by moving the engine.
    QSignalSpy opened(engine.get(), &PlayerEngine::opened);
    const double before = engine->position();

    taker->setEngine(engine.get());
    // Taking the engine deactivates its previous item at once.
    QVERIFY(taker->isActive());
    QVERIFY(!first->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(taker->framesRendered() > 25, openTimeout);
    QVERIFY(litShare(takerWindow, areaOf(taker)) > 0.5);
    // Not reopened: the stream goes on from where it was (25 drawn frames can take less than a
    // second of stream time on a busy machine, so the position is awaited).
    QTRY_VERIFY_WITH_TIMEOUT(engine->position() > before + 1, 5000);
    QCOMPARE(opened.count(), 0);

    // Giving it up hands the picture back.
    const int firstFrames = first->framesRendered();
    const double handedBack = engine->position();
    // Releasing the engine returns it to the item that had it before, which becomes active again
    // without a reopen.
    taker->setEngine(nullptr);
    QVERIFY(first->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(first->framesRendered() > firstFrames + 25, openTimeout);
    // A position still rising after the handback shows that the same stream went on.
    QVERIFY(engine->position() > handedBack);
    QCOMPARE(opened.count(), 0);
    QVERIFY(engine->playing());
}

void TestPlayerEngine::fourEnginesAtOnce()
{
    // Items are constructed in C++ rather than through QML, covering that route with four players.
    auto scene = makeScene(2, 2, QSize(320, 180), false);
    QCOMPARE(scene->items.size(), 4);
    std::vector<std::unique_ptr<PlayerEngine>> engines;
    for (int i = 0; i < 4; ++i) {
        engines.push_back(makeEngine());
        scene->items[i]->setEngine(engines.back().get());
        // The multi-view form: short, never an extension.
        engines.back()->open(address(QStringLiteral("/demo/demo/%1").arg(11 + i)));
    }
    // True only once every engine is past the clock time and every item past the frame count; one
    // stalled player keeps the wait going.
    const auto allPast = [&](double seconds, int frames) {
        for (int i = 0; i < 4; ++i)
            if (engines[i]->position() <= seconds || scene->items[i]->framesRendered() <= frames)
                return false;
        return true;
    };
    // Engines play channels 11 to 14; each must pass 3 seconds and 50 frames.
    QTRY_VERIFY_WITH_TIMEOUT(allPast(3, 50), openTimeout);
    for (VideoItem *item : std::as_const(scene->items))
        QVERIFY(litShare(*scene->window, areaOf(item)) > 0.5);
}

void TestPlayerEngine::liveChannelChange()
{
    auto scene = makeScene(1, 1, QSize(320, 180));
    QCOMPARE(scene->items.size(), 1);
    VideoItem *item = scene->items[0];
    auto engine = makeEngine();
    item->setEngine(engine.get());
    QSignalSpy opened(engine.get(), &PlayerEngine::opened);
    engine->openLive(address(QStringLiteral("/live/demo/demo/21.ts")));
    QTRY_VERIFY_WITH_TIMEOUT(engine->position() > 1 && item->framesRendered() > 10, openTimeout);
    QCOMPARE(opened.count(), 1);
    QCOMPARE(opened.at(0).at(0).toBool(), true);

    // The next channel on the same engine and item: opened, drawn, and its clock runs.
    for (int channel : {22, 23}) {
        // Clears the earlier signals so that count() and at(0) refer to this channel alone.
        opened.clear();
        engine->openLive(address(QStringLiteral("/live/demo/demo/%1.ts").arg(channel)));
        // Switching channels reports buffering at once, before the new stream has opened.
        QVERIFY(engine->buffering());
        QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, openTimeout);
        QCOMPARE(opened.at(0).at(0).toBool(), true);
        const int frames = item->framesRendered();
        // The position is awaited above zero before it is read, so the baseline belongs to the new
        // channel.
        QTRY_VERIFY_WITH_TIMEOUT(engine->position() > 0, openTimeout);
        const double start = engine->position();
        QTRY_VERIFY_WITH_TIMEOUT(engine->position() > start + 2, openTimeout);
        // Over two seconds of the new channel, more than 25 frames must be drawn.
        QVERIFY(item->framesRendered() > frames + 25);
        QVERIFY(engine->playing());
        QVERIFY(!engine->buffering());
        QVERIFY(litShare(*scene->window, areaOf(item)) > 0.5);
    }

    // The live settings are the stream's own: a movie opened next still has its length and seeks.
    opened.clear();
    engine->open(address(QStringLiteral("/movie/demo/demo/31.mp4")));
    QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, openTimeout);
    QCOMPARE(opened.at(0).at(0).toBool(), true);
    // Polled, because the length may arrive only after the opened signal.
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(engine->duration() - 60) < 1, openTimeout);
    engine->seek(30);
    // From the seek to 30, anything in [29.5, 33) passes.
    QTRY_VERIFY_WITH_TIMEOUT(engine->position() >= 29.5 && engine->position() < 33, 10000);
}

void TestPlayerEngine::liveRefused_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("expiredAccount");
    QTest::newRow("wrong password (401)") << "/live/demo/nope/24.ts" << false;
    QTest::newRow("no such stream (404)") << "/live/demo/demo/none.ts" << false;
    QTest::newRow("account may not watch (403)") << "/live/expired/expired/24.ts" << true;
}

void TestPlayerEngine::liveRefused()
{
    QFETCH(QString, path);
    QFETCH(bool, expiredAccount);
    // Only the 403 row swaps this base for the second panel; the other rows use the main one.
    QString base = m_panel->baseUrl();
    if (expiredAccount) {
        // The second panel is started on first need and kept for any later row.
        if (!m_expiredPanel) {
            const QString accounts = m_env.root() + QStringLiteral("/accounts.json");
            QFile file(accounts);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Only the "expired" account carries an exp_date; the direct request below confirms
            // the panel answers 403 for it.
            file.write(R"([{"username": "demo", "password": "demo", "status": "Active"},
                          {"username": "expired", "password": "expired", "status": "Active", "exp_date": 1000000000}])");
            file.close();
            m_expiredPanel = std::make_unique<DemoPanelProcess>(QStringList{QStringLiteral("--accounts"), accounts});
        }
        QVERIFY(m_expiredPanel->isRunning());
        base = m_expiredPanel->baseUrl();
        QNetworkRequest request{QUrl(base + path)};
        std::unique_ptr<QNetworkReply> reply(m_network.get(request));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), openTimeout);
        // Checked before the player is involved, so a failure here points at the panel setup and
        // not at the engine.
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 403);
    }

    auto scene = makeScene(1, 1, QSize(320, 180));
    QCOMPARE(scene->items.size(), 1);
    VideoItem *item = scene->items[0];
    auto engine = makeEngine();
    item->setEngine(engine.get());
    // The first channel always comes from the main panel, even in the 403 row.
    engine->openLive(address(QStringLiteral("/live/demo/demo/24.ts")));
    QTRY_VERIFY_WITH_TIMEOUT(engine->position() > 1, openTimeout);

    // Refused while a channel plays: an answer well within the network timeout, not a hang.
    QSignalSpy opened(engine.get(), &PlayerEngine::opened);
    engine->openLive(base + path);
    // 10 s, well under openTimeout, so a refusal that only ends when the network times out would
    // fail here.
    QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 10000);
    // false marks the refused open.
    QCOMPARE(opened.at(0).at(0).toBool(), false);
    QTRY_VERIFY(!engine->buffering());
    // After the refusal the engine is stopped, not still playing the earlier channel.
    QVERIFY(!engine->playing());

    // The engine is not left stuck: the next channel plays.
    engine->openLive(address(QStringLiteral("/live/demo/demo/25.ts")));
    QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 2, openTimeout);
    // Entry 1 is this second open; it must succeed.
    QCOMPARE(opened.at(1).at(0).toBool(), true);
    QTRY_VERIFY_WITH_TIMEOUT(engine->position() > 1, openTimeout);
}

void TestPlayerEngine::disposeWhileShown()
{
    auto scene = makeScene(1, 1, QSize(320, 180));
    QCOMPARE(scene->items.size(), 1);
    VideoItem *item = scene->items[0];
    auto engine = makeEngine();
    item->setEngine(engine.get());
    engine->open(address(QStringLiteral("/live/demo/demo/9.ts")));
    QTRY_VERIFY_WITH_TIMEOUT(item->framesRendered() > 10, openTimeout);

    QSignalSpy playing(engine.get(), &PlayerEngine::playingChanged);
    // dispose() takes effect synchronously: the engine's state and the item are checked straight
    // after.
    engine->dispose();
    QVERIFY(engine->isDisposed());
    QVERIFY(!engine->playing());
    // Exactly one playingChanged, for the move from playing to stopped.
    QCOMPARE(playing.count(), 1);
    QVERIFY(!item->isActive());
    // Waits until under 2% of the item is lit, so the last frame is no longer shown.
    QTRY_VERIFY_WITH_TIMEOUT(litShare(*scene->window, areaOf(item)) < 0.02, 10000);
    // Calls on a disposed engine do nothing.
    engine->open(address(QStringLiteral("/live/demo/demo/9.ts")));
    engine->play();
    // Buffering stays unset, showing the open above started nothing.
    QVERIFY(!engine->buffering());

    // The item takes a new engine, which is then deleted while it plays.
    auto next = makeEngine();
    // An item whose engine was disposed can take a new one.
    item->setEngine(next.get());
    next->open(address(QStringLiteral("/live/demo/demo/10.ts")));
    const int frames = item->framesRendered();
    QTRY_VERIFY_WITH_TIMEOUT(item->framesRendered() > frames + 10, openTimeout);
    // Deleting an engine while it is shown must clear the item's engine pointer, checked
    // immediately.
    next.reset();
    QCOMPARE(item->engine(), nullptr);
    QVERIFY(!item->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(litShare(*scene->window, areaOf(item)) < 0.02, 10000);
}

int main(int argc, char **argv)
{
    // Forces the X11 platform so rendering goes through the Xvfb display rather than offscreen.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    // Called once the application object exists and before any engine is made.
    PlayerEngine::initialiseProcess();
    TestPlayerEngine test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_player_engine.moc"
