// Lost streams opened again: real libmpv drawing in a real window (under Xvfb) against a demo
// panel that cuts live connections, refuses reconnections and breaks files off half-way.
#include "common/demo_panel_process.h"
#include "common/test_env.h"
#include "4_services/player/player_engine.h"
#include "4_services/player/stream_reconnector.h"
#include "4_services/player/video_item.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

namespace {

constexpr int openTimeout = 30000;

// The largest number of tries a round can make: the delays must fit into the give-up time.
int mostTries(int firstMs, int maxMs, int giveUpMs)
{
    int tries = 0;
    qint64 waited = 0;
    while (waited + StreamReconnector::delayBefore(tries, firstMs, maxMs) <= giveUpMs)
        waited += StreamReconnector::delayBefore(tries++, firstMs, maxMs);
    return tries;
}

} // namespace

class TestStreamReconnect : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void delays_data();
    void delays();
    void liveComesBackAfterRefusals();
    void givesUpThenRetries();
    void flappingStreamIsSpaced();
    void onDemandResumesWhereItWas();
    void filmThatEndsIsLeftAlone();
    void channelChangeEndsTheRound();

private:
    QString address(const QString &path) const { return m_panel->baseUrl() + path; }
    // Plays `path` in a fresh engine and window until the picture runs.
    void startPlaying(const QString &path, bool live);

    TestEnvironment m_env;
    std::unique_ptr<DemoPanelProcess> m_panel;
    std::unique_ptr<QQuickWindow> m_window;
    VideoItem *m_item{nullptr};
    std::unique_ptr<PlayerEngine> m_engine;
    std::unique_ptr<StreamReconnector> m_reconnector;
};

void TestStreamReconnect::initTestCase()
{
    m_panel = std::make_unique<DemoPanelProcess>();
    QVERIFY(m_panel->isRunning());
}

void TestStreamReconnect::init()
{
    m_panel->drops(QStringLiteral("reset=1"));
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(320, 180);
    m_item = new VideoItem(m_window->contentItem());
    m_item->setSize(QSizeF(320, 180));
    m_window->show();
    m_engine = std::make_unique<PlayerEngine>();
    m_engine->setAudioOutput(QStringLiteral("null"));
    m_item->setEngine(m_engine.get());
    m_reconnector = std::make_unique<StreamReconnector>();
    m_reconnector->setProperty("firstDelayMs", 100);
    m_reconnector->setProperty("maxDelayMs", 400);
    m_reconnector->setEngine(m_engine.get());
}

void TestStreamReconnect::cleanup()
{
    m_reconnector.reset();
    m_engine.reset();
    m_window.reset();
    m_panel->drops(QStringLiteral("reset=1"));
}

void TestStreamReconnect::startPlaying(const QString &path, bool live)
{
    if (live)
        m_engine->openLive(address(path));
    else
        m_engine->open(address(path));
    QTRY_VERIFY_WITH_TIMEOUT(m_engine->playing() && m_engine->position() > 0.5, openTimeout);
}

void TestStreamReconnect::delays_data()
{
    QTest::addColumn<int>("attempt");
    QTest::addColumn<int>("delay");
    QTest::newRow("first") << 0 << 500;
    QTest::newRow("second") << 1 << 1000;
    QTest::newRow("third") << 2 << 2000;
    QTest::newRow("fourth") << 3 << 4000;
    QTest::newRow("sixth") << 5 << 16000;
    QTest::newRow("seventh, capped") << 6 << 30000;
    QTest::newRow("much later, capped") << 40 << 30000;
    QTest::newRow("absurd, capped") << 100000 << 30000;
}

void TestStreamReconnect::delays()
{
    QFETCH(int, attempt);
    QFETCH(int, delay);
    QCOMPARE(StreamReconnector::delayBefore(attempt), delay);
}

void TestStreamReconnect::liveComesBackAfterRefusals()
{
    startPlaying(QStringLiteral("/live/demo/demo/3.ts"), true);
    QSignalSpy statuses(m_reconnector.get(), &StreamReconnector::statusChanged);
    // The provider goes away: the connection breaks, and the next two reconnections are refused.
    m_panel->drops(QStringLiteral("live-after=1&refuse=2"));
    QTRY_COMPARE_WITH_TIMEOUT(m_reconnector->status(), StreamReconnector::Reconnecting, openTimeout);
    m_panel->drops(QStringLiteral("live-after=0"));
    QTRY_COMPARE_WITH_TIMEOUT(m_reconnector->status(), StreamReconnector::Idle, openTimeout);
    QCOMPARE(m_reconnector->attempts(), 3);
    QCOMPARE(m_panel->drops().value(QStringLiteral("refused")), 2);
    const double back = m_engine->position();
    QTRY_VERIFY_WITH_TIMEOUT(m_engine->playing() && m_engine->position() > back + 1, openTimeout);
    QCOMPARE(statuses.count(), 2);
}

void TestStreamReconnect::givesUpThenRetries()
{
    m_reconnector->setProperty("giveUpMs", 2500);
    startPlaying(QStringLiteral("/live/demo/demo/4.ts"), true);
    m_panel->drops(QStringLiteral("live-after=1&refuse=1000"));
    QTRY_COMPARE_WITH_TIMEOUT(m_reconnector->status(), StreamReconnector::Failed, openTimeout);
    const int refused = m_panel->drops(QStringLiteral("live-after=0&refuse=0")).value(QStringLiteral("refused"));
    // Every try reached the panel, and no more than the delays allow in the time given.
    QVERIFY2(refused >= 2 && refused <= mostTries(100, 400, 2500), qPrintable(QString::number(refused)));
    QVERIFY(!m_engine->playing());
    // Nothing more is tried once given up.
    QTest::qWait(1000);
    QCOMPARE(m_panel->drops().value(QStringLiteral("refused")), refused);

    m_reconnector->retry();
    QCOMPARE(m_reconnector->status(), StreamReconnector::Reconnecting);
    QTRY_COMPARE_WITH_TIMEOUT(m_reconnector->status(), StreamReconnector::Idle, openTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(m_engine->playing() && m_engine->position() > 0.5, openTimeout);
}

void TestStreamReconnect::flappingStreamIsSpaced()
{
    // Every connection breaks a second after it opens; the stream never plays steadily.
    m_reconnector->setProperty("giveUpMs", 6000);
    m_reconnector->setProperty("maxDelayMs", 800);
    m_panel->drops(QStringLiteral("live-after=1"));
    startPlaying(QStringLiteral("/live/demo/demo/5.ts"), true);
    QTRY_COMPARE_WITH_TIMEOUT(m_reconnector->status(), StreamReconnector::Failed, openTimeout);
    // One round throughout: the delays kept growing instead of starting over at each comeback.
    QVERIFY2(m_reconnector->attempts() >= 2 && m_reconnector->attempts() <= mostTries(100, 800, 6000),
             qPrintable(QString::number(m_reconnector->attempts())));
}

void TestStreamReconnect::onDemandResumesWhereItWas()
{
    // The film's connection breaks half-way, and so does every new one while the fault is on.
    m_panel->drops(QStringLiteral("cut-files=1"));
    QSignalSpy lost(m_engine.get(), &PlayerEngine::streamLost);
    startPlaying(QStringLiteral("/movie/demo/demo/2.mkv"), false);
    // Close to the break, so it comes soon.
    m_engine->seek(22);
    // Where it was when the stream broke off.
    double before = 0;
    QObject watch;
    connect(m_engine.get(), &PlayerEngine::positionChanged, &watch, [this, &before, &lost] {
        if (lost.isEmpty() && m_engine->playing() && m_engine->position() > 0)
            before = m_engine->position();
    });
    QTRY_VERIFY_WITH_TIMEOUT(lost.count() >= 1, 120000);
    m_panel->drops(QStringLiteral("cut-files=0"));
    QVERIFY(m_panel->drops().value(QStringLiteral("files-cut")) >= 1);
    QVERIFY2(before > 22 && before < 50, qPrintable(QString::number(before)));
    QTRY_COMPARE_WITH_TIMEOUT(m_reconnector->status(), StreamReconnector::Idle, openTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(m_engine->playing() && m_engine->position() > 0, openTimeout);
    // Once the seek to the old place is done, it plays on from there.
    QTRY_VERIFY_WITH_TIMEOUT(m_engine->position() > before - 2, openTimeout);
    QVERIFY2(qAbs(m_engine->position() - before) < 2,
             qPrintable(QStringLiteral("%1 then %2").arg(before).arg(m_engine->position())));
}

void TestStreamReconnect::filmThatEndsIsLeftAlone()
{
    startPlaying(QStringLiteral("/movie/demo/demo/6.mkv"), false);
    QSignalSpy lost(m_engine.get(), &PlayerEngine::streamLost);
    m_engine->seek(m_engine->duration() - 1);
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, openTimeout);
    QCOMPARE(m_reconnector->status(), StreamReconnector::Idle);
    QCOMPARE(m_reconnector->attempts(), 0);
}

void TestStreamReconnect::channelChangeEndsTheRound()
{
    startPlaying(QStringLiteral("/live/demo/demo/7.ts"), true);
    m_panel->drops(QStringLiteral("live-after=1&refuse=1000"));
    QTRY_VERIFY_WITH_TIMEOUT(m_reconnector->attempts() >= 1, openTimeout);
    m_panel->drops(QStringLiteral("reset=1"));
    m_reconnector->cancel();
    m_engine->openLive(address(QStringLiteral("/live/demo/demo/8.ts")));
    QCOMPARE(m_reconnector->status(), StreamReconnector::Idle);
    QTRY_VERIFY_WITH_TIMEOUT(m_engine->playing() && m_engine->position() > 1, openTimeout);
    // The new channel plays on; the cancelled round tries nothing behind it.
    QCOMPARE(m_reconnector->attempts(), 0);
    QCOMPARE(m_reconnector->status(), StreamReconnector::Idle);
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    PlayerEngine::initialiseProcess();
    TestStreamReconnect test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_stream_reconnect.moc"
