// The player on the desktop's media-player bus: a private session bus started here, playerctl
// and raw bus calls against real playback (libmpv drawing in a window under Xvfb, the demo
// panel's media).
#include "common/demo_panel_process.h"
#include "common/test_env.h"
#include "4_services/player/mpris_player.h"
#include "4_services/player/player_engine.h"
#include "4_services/player/video_item.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

namespace {

// Milliseconds allowed for an opened stream to reach playback, shared by openAndPlay and the
// Play-after-Stop check.
constexpr int openTimeout = 30000;

} // namespace

// Each test function gets a fresh window, engine and MPRIS object from init() and loses them in
// cleanup(), while the private bus daemon, the temporary environment and the demo panel live for
// the whole run.
class TestMpris : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void movieFromTheDesktop();
    void liveNextAndPrevious();
    void badCallsChangeNothing();
    void secondPlayerStaysOff();

private:
    // playerctl against our player; its output, trimmed. Waits without blocking the event loop,
    // which answers playerctl's calls.
    QString playerctl(const QStringList &arguments);
    // A raw call from another connection, as another program makes it; the reply message.
    QDBusMessage call(const QString &interface, const QString &method, const QVariantList &arguments);
    // The path is appended to the panel's base URL; live selects openLive instead of open.
    void openAndPlay(const QString &path, bool live);

    // The dbus-daemon child process; it runs from initTestCase until cleanupTestCase.
    QProcess m_bus;
    // Handed both to this process's environment and to every playerctl and caller connection, so
    // all of them meet on the same private bus.
    QString m_busAddress;
    // A plain member, so the temporary directories are set when the test object is built, before
    // any function below opens the store.
    TestEnvironment m_env;
    // Held by pointer so it can start after the bus in initTestCase and stop before it in
    // cleanupTestCase.
    std::unique_ptr<DemoPanelProcess> m_panel;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<PlayerEngine> m_engine;
    std::unique_ptr<MprisPlayer> m_mpris;
};

// The daemon must be up and its address exported before anything in this process touches the
// session bus, so the order of these steps matters.
void TestMpris::initTestCase()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    QVERIFY2(!daemon.isEmpty(), "dbus-daemon is needed (scripts/install-deps)");
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("playerctl")).isEmpty(),
             "playerctl is needed (scripts/install-deps)");
    // --print-address=1 writes the address to descriptor 1, the child's standard output, so the
    // first line read below is the address.
    m_bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    QVERIFY(m_bus.waitForStarted());
    QVERIFY(m_bus.waitForReadyRead(10000));
    m_busAddress = QString::fromUtf8(m_bus.readLine().trimmed());
    QVERIFY(!m_busAddress.isEmpty());
    // Before the first use of the session bus in this process.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_busAddress.toUtf8());
    // This first use makes Qt connect with the variable just set, so the player registers on the
    // private bus and not the desktop's.
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    m_panel = std::make_unique<DemoPanelProcess>();
    QVERIFY(m_panel->isRunning());
}

// The engine renders into a VideoItem in a shown window, and the MPRIS object claims the bus name;
// every test starts from a registered player.
void TestMpris::init()
{
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(320, 180);
    auto *item = new VideoItem(m_window->contentItem());
    item->setSize(QSizeF(320, 180));
    m_window->show();
    m_engine = std::make_unique<PlayerEngine>();
    m_engine->setAudioOutput(QStringLiteral("null"));
    item->setEngine(m_engine.get());
    m_mpris = std::make_unique<MprisPlayer>();
    m_mpris->setEngine(m_engine.get());
    m_mpris->setActive(true);
    QVERIFY(m_mpris->registered());
}

void TestMpris::cleanup()
{
    // Destroyed in reverse order of creation, so the MPRIS object is gone before the engine it
    // reads from, and the bus name is free for the next test's init.
    m_mpris.reset();
    m_engine.reset();
    m_window.reset();
}

void TestMpris::cleanupTestCase()
{
    // The panel stops before the bus; if the daemon ignores terminate for five seconds it is
    // killed.
    m_panel.reset();
    if (m_bus.state() == QProcess::Running) {
        m_bus.terminate();
        if (!m_bus.waitForFinished(5000))
            m_bus.kill();
    }
}

QString TestMpris::playerctl(const QStringList &arguments)
{
    QProcess process;
    // A copy of this process's environment with the private address put in, so playerctl talks to
    // this test's bus.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("playerctl"), QStringList{QStringLiteral("--player=tessel")} + arguments);
    if (!process.waitForStarted())
        return QStringLiteral("(not started)");
    (void)QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; }, 20000);
    // Still running after 20 seconds: it is killed and reaped, and the marker text makes the
    // failing QCOMPARE show why.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return QStringLiteral("(timed out)");
    }
    // Trimmed so that output such as "Playing" followed by a newline compares equal to "Playing".
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QDBusMessage TestMpris::call(const QString &interface, const QString &method, const QVariantList &arguments)
{
    // A second connection has its own unique bus name, so the player sees the message arrive from
    // outside; connectToBus hands back the connection already named "caller" on later calls.
    QDBusConnection caller = QDBusConnection::connectToBus(m_busAddress, QStringLiteral("caller"));
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(MprisPlayer::serviceName),
                                                          QString::fromLatin1(MprisPlayer::objectPath), interface, method);
    message.setArguments(arguments);
    // Sent asynchronously and waited for with the event loop running, because the player answering
    // it lives in this same process.
    QDBusPendingCallWatcher watcher(caller.asyncCall(message));
    (void)QTest::qWaitFor([&watcher] { return watcher.isFinished(); }, 20000);
    // Error replies come back as messages, not exceptions, so callers check type().
    return watcher.reply();
}

void TestMpris::openAndPlay(const QString &path, bool live)
{
    if (live)
        m_engine->openLive(m_panel->baseUrl() + path);
    else
        m_engine->open(m_panel->baseUrl() + path);
    // A position past half a second shows decoded playback, not only that the playing flag was
    // set.
    QTRY_VERIFY_WITH_TIMEOUT(m_engine->playing() && m_engine->position() > 0.5, openTimeout);
}

void TestMpris::movieFromTheDesktop()
{
    // Set before playback, so the metadata playerctl reads below already holds them.
    m_mpris->setTitle(QStringLiteral("Demo Movie"));
    m_mpris->setArtUrl(QStringLiteral("http://127.0.0.1/poster.png"));
    QSignalSpy next(m_mpris.get(), &MprisPlayer::nextRequested);
    openAndPlay(QStringLiteral("/movie/demo/demo/3.mkv"), false);

    QCOMPARE(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"));
    QCOMPARE(playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:title")}), QStringLiteral("Demo Movie"));
    QCOMPARE(playerctl({QStringLiteral("metadata"), QStringLiteral("mpris:artUrl")}),
             QStringLiteral("http://127.0.0.1/poster.png"));
    // mpris:length is in microseconds: 60000000 is 60 seconds, and the check allows one second
    // either way.
    const qlonglong length = playerctl({QStringLiteral("metadata"), QStringLiteral("mpris:length")}).toLongLong();
    QVERIFY2(qAbs(length - 60000000) < 1000000, qPrintable(QString::number(length)));

    // play-pause toggles: the first call pauses, the second at 583 resumes.
    playerctl({QStringLiteral("play-pause")});
    QTRY_VERIFY(m_engine->paused());
    QCOMPARE(playerctl({QStringLiteral("status")}), QStringLiteral("Paused"));
    playerctl({QStringLiteral("play-pause")});
    QTRY_VERIFY(m_engine->playing());

    // SetPosition, then a relative Seek.
    playerctl({QStringLiteral("position"), QStringLiteral("30")});
    // Position 30 sets an absolute time in seconds; the window up to 34 leaves room for playback
    // going on while the check waits.
    QTRY_VERIFY_WITH_TIMEOUT(m_engine->position() >= 29.5 && m_engine->position() < 34, 10000);
    // "10+" is a relative seek: from about 30 it lands near 40, checked as 39.5 to 45.
    playerctl({QStringLiteral("position"), QStringLiteral("10+")});
    QTRY_VERIFY_WITH_TIMEOUT(m_engine->position() >= 39.5 && m_engine->position() < 45, 10000);
    // Past the end: nothing happens (it would be Next, which a film does not have).
    const double before = m_engine->position();
    // 500 seconds and 40 + 100 = 140 seconds both lie past the film's 60: the player stays where
    // it was, give or take five seconds of playing.
    playerctl({QStringLiteral("position"), QStringLiteral("500")});
    playerctl({QStringLiteral("position"), QStringLiteral("100+")});
    QVERIFY(m_engine->playing());
    QVERIFY2(m_engine->position() >= before && m_engine->position() < before + 5, qPrintable(QString::number(m_engine->position())));

    // MPRIS volume runs from 0 to 1 and the engine's from 0 to 100, so 0.4 arrives as 40.0.
    playerctl({QStringLiteral("volume"), QStringLiteral("0.4")});
    QTRY_COMPARE(m_engine->volume(), 40.0);

    playerctl({QStringLiteral("next")});
    // No setCanGoNext here, so Next on a film emits nothing.
    QCOMPARE(next.count(), 0);

    playerctl({QStringLiteral("stop")});
    // Stopped means neither playing nor paused, which the status query then reports.
    QTRY_VERIFY(!m_engine->playing() && !m_engine->paused());
    QCOMPARE(playerctl({QStringLiteral("status")}), QStringLiteral("Stopped"));
    // Play after Stop starts the film again.
    playerctl({QStringLiteral("play")});
    // The longer timeout because Play after Stop opens the stream again.
    QTRY_VERIFY_WITH_TIMEOUT(m_engine->playing(), openTimeout);
}

void TestMpris::liveNextAndPrevious()
{
    m_mpris->setLive(true);
    m_mpris->setTitle(QStringLiteral("Channel 1"));
    QSignalSpy next(m_mpris.get(), &MprisPlayer::nextRequested);
    QSignalSpy previous(m_mpris.get(), &MprisPlayer::previousRequested);
    openAndPlay(QStringLiteral("/live/demo/demo/1.ts"), true);

    // Without channels to go to, nothing is asked of the screen.
    playerctl({QStringLiteral("next")});
    // canGoNext is still off: the call is answered but no signal reaches the screen.
    QCOMPARE(next.count(), 0);
    m_mpris->setCanGoNext(true);
    m_mpris->setCanGoPrevious(true);
    playerctl({QStringLiteral("next")});
    QTRY_COMPARE(next.count(), 1);
    playerctl({QStringLiteral("previous")});
    QTRY_COMPARE(previous.count(), 1);
    // A channel change shows as a new title.
    m_mpris->setTitle(QStringLiteral("Channel 2"));
    // Read again over the bus: a new title shows without reopening the stream.
    QCOMPARE(playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:title")}), QStringLiteral("Channel 2"));
    // The desktop finds our entry (name and icon) by this name.
    const QDBusMessage entry = call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                    {QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("DesktopEntry")});
    QCOMPARE(entry.arguments().value(0).value<QDBusVariant>().variant().toString(),
             QStringLiteral("example.tesselplayer.TesselPlayer"));
    // A live stream cannot be sought.
    const QDBusMessage canSeek = call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                      {QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("CanSeek")});
    // Checked first because an error reply has no arguments, and toBool on the missing value would
    // also give false.
    QCOMPARE(canSeek.type(), QDBusMessage::ReplyMessage);
    QCOMPARE(canSeek.arguments().value(0).value<QDBusVariant>().variant().toBool(), false);
}

void TestMpris::badCallsChangeNothing()
{
    openAndPlay(QStringLiteral("/movie/demo/demo/4.mkv"), false);
    // A known volume, so the clamped 7.5 below shows as a change from 70 to 100.
    m_engine->setVolume(70);
    QTRY_COMPARE(m_engine->volume(), 70.0);
    const QString player = QStringLiteral("org.mpris.MediaPlayer2.Player");
    const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");

    struct Case
    {
        const char *name;
        QString interface;
        QString method;
        QVariantList arguments;
    };
    // Each case breaks the expected signature or asks for something absent; every one must come
    // back as an error message.
    const QList<Case> cases{
        {"Seek with a text", player, QStringLiteral("Seek"), {QStringLiteral("ten")}},
        {"Seek without an offset", player, QStringLiteral("Seek"), {}},
        {"SetPosition with numbers only", player, QStringLiteral("SetPosition"), {1, qlonglong(5000000)}},
        {"Volume as a text", properties, QStringLiteral("Set"),
         {player, QStringLiteral("Volume"), QVariant::fromValue(QDBusVariant(QStringLiteral("loud")))}},
        {"a read-only property", properties, QStringLiteral("Set"),
         {player, QStringLiteral("PlaybackStatus"), QVariant::fromValue(QDBusVariant(QStringLiteral("Stopped")))}},
        {"no such method", player, QStringLiteral("Explode"), {}},
    };
    for (const Case &c : cases) {
        const QDBusMessage reply = call(c.interface, c.method, c.arguments);
        QVERIFY2(reply.type() == QDBusMessage::ErrorMessage, c.name);
    }
    // A position for another track, a negative one, or one past the end: nothing happens.
    const double before = m_engine->position();
    // Three well-formed calls that are answered but ignored: another track's id, -5 microseconds,
    // and 999000000 microseconds, which is 999 seconds.
    for (const auto &arguments : {QVariantList{QVariant::fromValue(QDBusObjectPath(QStringLiteral("/not/this/one"))), qlonglong(20000000)},
                                  QVariantList{QVariant::fromValue(QDBusObjectPath(m_mpris->trackId())), qlonglong(-5)},
                                  QVariantList{QVariant::fromValue(QDBusObjectPath(m_mpris->trackId())), qlonglong(999000000)}})
        QCOMPARE(call(player, QStringLiteral("SetPosition"), arguments).type(), QDBusMessage::ReplyMessage);
    // Out of range is brought within 0 to 1.
    QCOMPARE(call(properties, QStringLiteral("Set"), {player, QStringLiteral("Volume"), QVariant::fromValue(QDBusVariant(7.5))}).type(),
             QDBusMessage::ReplyMessage);
    // 7.5 is clamped to 1.0, which the engine shows as 100.0.
    QTRY_COMPARE(m_engine->volume(), 100.0);
    QVERIFY(m_engine->playing());
    // None of the calls above may have moved playback by more than five seconds of normal playing.
    QVERIFY2(m_engine->position() >= before && m_engine->position() < before + 5, qPrintable(QString::number(m_engine->position())));
    QCOMPARE(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"));
}

void TestMpris::secondPlayerStaysOff()
{
    // A second object with no engine, trying for the name the first already owns.
    MprisPlayer second;
    second.setActive(true);
    // Refused; the first keeps the name.
    QVERIFY(!second.registered());
    QVERIFY(m_mpris->registered());
    // The first one goes: the name is free for the next player.
    m_mpris->setActive(false);
    QVERIFY(!m_mpris->registered());
    // Switched off and on again so that it asks for the name afresh, now that it is free.
    second.setActive(false);
    second.setActive(true);
    QVERIFY(second.registered());
    m_mpris->setActive(true);
    // Now the first is refused in turn; the second lets go at 702, before cleanup.
    QVERIFY(!m_mpris->registered());
    second.setActive(false);
}

int main(int argc, char **argv)
{
    // Real X11 windows, so libmpv renders into them.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    // Called once, after the application object exists and before any engine is made, which is why
    // this file has its own main.
    PlayerEngine::initialiseProcess();
    TestMpris test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mpris.moc"
