// The player's decisions as tables: the key table, the duration text, speed, volume, picture
// modes and track labels; and the screen wake lock against a stand-in screen saver on a
// private session bus.
#include "4_services/screen_wake_lock.h"
#include "4_services/player/player_controls.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QtTest>

namespace {

// What a desktop's screen saver offers on the bus, recording the calls it gets.
class StandInScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    // Each call adds one line, "Inhibit" with the application or "UnInhibit" with the cookie, so
    // the test can compare the exact order of calls.
    QStringList calls;
    // Inhibit increments before returning, so the cookies given out are 42, then 43, then 44; the
    // three UnInhibit lines in wakeLockInhibitsAndReleases expect exactly these, in turn.
    quint32 nextCookie{41};

public Q_SLOTS:
    // Exported as a D-Bus method through ExportAllSlots, which takes the method name from the slot
    // name, so the capitalised names must stay as they are. The second argument is accepted and
    // not recorded.
    quint32 Inhibit(const QString &application, const QString &)
    {
        calls << QStringLiteral("Inhibit ") + application;
        return ++nextCookie;
    }
    void UnInhibit(quint32 cookie) { calls << QStringLiteral("UnInhibit %1").arg(cookie); }
};

} // namespace

class TestPlayerControls : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void keyTable_data();
    void keyTable();
    void formatDuration_data();
    void formatDuration();
    void speedSteps();
    void volumeAndMute_data();
    void volumeAndMute();
    void pictureModesCycle();
    void trackLabels_data();
    void trackLabels();
    void wakeLockInhibitsAndReleases();
    void wakeLockWithoutServiceIsSilent();
    void cleanupTestCase();

private:
    // Starts a private dbus-daemon once and points this process's session bus at it. It returns
    // false when the daemon is missing or gives no address, and the wake-lock tests then skip.
    bool startBus();
    // Kept for the whole test case, so both wake-lock tests share one bus; cleanupTestCase stops
    // it.
    QProcess m_bus;
};

using A = PlayerControls::Action;

void TestPlayerControls::keyTable_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("live");
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("consumed");

    // Media keys: the same with the overlay shown or hidden.
    for (const bool visible : {false, true}) {
        // The suffix keeps row names unique across the two passes of the loop.
        const QByteArray v = visible ? " shown" : " hidden";
        QTest::newRow("toggle" + v) << int(Qt::Key_MediaTogglePlayPause) << visible << false << int(A::TogglePlayPause) << true;
        QTest::newRow("play" + v) << int(Qt::Key_MediaPlay) << visible << false << int(A::Play) << true;
        QTest::newRow("pause" + v) << int(Qt::Key_MediaPause) << visible << false << int(A::Pause) << true;
        // The seek keys are listed with live set and still seek; the arrow keys below, with live
        // set and the overlay hidden, only show the overlay.
        QTest::newRow("fast forward" + v) << int(Qt::Key_AudioForward) << visible << true << int(A::SeekForward) << true;
        QTest::newRow("rewind" + v) << int(Qt::Key_AudioRewind) << visible << true << int(A::SeekBackward) << true;
    }
    // With the overlay hidden, Space only shows it. A second press, with the overlay up, toggles
    // play and pause.
    QTest::newRow("space hidden shows only") << int(Qt::Key_Space) << false << false << int(A::ShowOverlay) << true;
    QTest::newRow("space shown toggles") << int(Qt::Key_Space) << true << false << int(A::TogglePlayPause) << true;
    QTest::newRow("return hidden") << int(Qt::Key_Return) << false << false << int(A::ShowOverlay) << true;
    // consumed false leaves the key to the focused control; the decision itself is only
    // RestartTimer.
    QTest::newRow("return shown goes to button") << int(Qt::Key_Return) << true << false << int(A::RestartTimer) << false;
    // Escape while hidden does not close: it shows the overlay, so closing takes a second press.
    QTest::newRow("escape hidden stays") << int(Qt::Key_Escape) << false << false << int(A::ShowOverlay) << true;
    QTest::newRow("escape shown closes") << int(Qt::Key_Escape) << true << false << int(A::Close) << true;
    QTest::newRow("back shown closes") << int(Qt::Key_Back) << true << true << int(A::Close) << true;
    // With the overlay hidden, Left and Right seek on demand content, but on live they only show
    // the overlay.
    QTest::newRow("left hidden on demand") << int(Qt::Key_Left) << false << false << int(A::SeekBackward) << true;
    QTest::newRow("right hidden on demand") << int(Qt::Key_Right) << false << false << int(A::SeekForward) << true;
    QTest::newRow("left hidden live") << int(Qt::Key_Left) << false << true << int(A::ShowOverlay) << true;
    QTest::newRow("right hidden live") << int(Qt::Key_Right) << false << true << int(A::ShowOverlay) << true;
    QTest::newRow("left shown moves focus") << int(Qt::Key_Left) << true << false << int(A::RestartTimer) << false;
    // Up and Down change the volume while hidden, on live and on demand alike; once the overlay is
    // shown, they go to focus instead.
    QTest::newRow("up hidden") << int(Qt::Key_Up) << false << true << int(A::VolumeUp) << true;
    QTest::newRow("down hidden") << int(Qt::Key_Down) << false << false << int(A::VolumeDown) << true;
    QTest::newRow("up shown moves focus") << int(Qt::Key_Up) << true << false << int(A::RestartTimer) << false;
    // Any other key gets the defaults: show the overlay when hidden, or RestartTimer without
    // consuming the key when shown.
    QTest::newRow("other hidden") << int(Qt::Key_A) << false << false << int(A::ShowOverlay) << true;
    QTest::newRow("other shown") << int(Qt::Key_A) << true << false << int(A::RestartTimer) << false;
}

void TestPlayerControls::keyTable()
{
    QFETCH(int, key);
    QFETCH(bool, visible);
    QFETCH(bool, live);
    QFETCH(int, action);
    QFETCH(bool, consumed);
    // The decision comes back as a map, with "action" holding an Action as an int and "consumed" a
    // bool.
    const QVariantMap decision = PlayerControls::keyAction(key, visible, live);
    QCOMPARE(decision.value(QStringLiteral("action")).toInt(), action);
    QCOMPARE(decision.value(QStringLiteral("consumed")).toBool(), consumed);
}

void TestPlayerControls::formatDuration_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0.0 << QStringLiteral("0:00");
    QTest::newRow("59") << 59.0 << QStringLiteral("0:59");
    // 754 s is 12 min 34 s; below 3600 there is no hour part and the minutes have no leading zero.
    QTest::newRow("754") << 754.0 << QStringLiteral("12:34");
    QTest::newRow("3600") << 3600.0 << QStringLiteral("1:00:00");
    // 5025 = 3600 + 23 × 60 + 45; once there is an hour part, the minutes and seconds each get two
    // digits.
    QTest::newRow("5025") << 5025.0 << QStringLiteral("1:23:45");
    // Fractions are cut, not rounded: 59.99 stays at 59 seconds.
    QTest::newRow("fraction cut") << 59.99 << QStringLiteral("0:59");
    // A NaN duration shows as 0:00.
    QTest::newRow("not yet known") << qQNaN() << QStringLiteral("0:00");
}

void TestPlayerControls::formatDuration()
{
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(PlayerControls::formatDuration(seconds), text);
}

void TestPlayerControls::speedSteps()
{
    // Four steps from 1.0 walk the whole cycle and come back: 1.25, 1.5, 2.0, then 1.0. The labels
    // always carry at least one decimal, as in "2.0x".
    double rate = 1.0;
    QStringList labels;
    for (int i = 0; i < 4; ++i) {
        rate = PlayerControls::nextSpeed(rate);
        labels << PlayerControls::speedLabel(rate);
    }
    QCOMPARE(labels, (QStringList{"1.25x", "1.5x", "2.0x", "1.0x"}));
    // 0.75 is not in the cycle, and nextSpeed still answers 1.0 for it.
    QCOMPARE(PlayerControls::nextSpeed(0.75), 1.0);
}

void TestPlayerControls::volumeAndMute_data()
{
    QTest::addColumn<double>("volume");
    QTest::addColumn<double>("delta");
    QTest::addColumn<double>("stepped");
    // stepVolume keeps the result within 0 to 100: 98 + 5 gives 100, not 103.
    QTest::newRow("top stays") << 100.0 << 5.0 << 100.0;
    QTest::newRow("bottom stays") << 0.0 << -5.0 << 0.0;
    QTest::newRow("near top") << 98.0 << 5.0 << 100.0;
    QTest::newRow("middle") << 35.0 << -5.0 << 30.0;
}

void TestPlayerControls::volumeAndMute()
{
    QFETCH(double, volume);
    QFETCH(double, delta);
    QFETCH(double, stepped);
    QCOMPARE(PlayerControls::stepVolume(volume, delta), stepped);
    // Mute forgets the level: 35 -> 0 -> 100.
    const double muted = PlayerControls::toggleMuteVolume(35);
    QCOMPARE(muted, 0.0);
    // toggleMuteVolume sees only the current value, so unmuting from 0 goes to 100, not to the 35
    // before the mute.
    QCOMPARE(PlayerControls::toggleMuteVolume(muted), 100.0);
}

void TestPlayerControls::pictureModesCycle()
{
    // Five steps from index 1 pass five different modes and end on Fill again, so the cycle holds
    // five modes and nextPictureMode wraps after the last one.
    int index = 1; // the player opens in "Fill"
    QStringList announced;
    for (int i = 0; i < 5; ++i) {
        index = PlayerControls::nextPictureMode(index);
        announced << PlayerControls::pictureModes().at(index);
    }
    QCOMPARE(announced, (QStringList{"Zoom", "16:9", "4:3", "Original", "Fill"}));
}

void TestPlayerControls::trackLabels_data()
{
    QTest::addColumn<QVariantMap>("track");
    QTest::addColumn<QString>("label");
    // The language wins when both are set. An empty language falls back to the title, and a map
    // with neither gets the fallback text passed in.
    QTest::newRow("language first") << QVariantMap{{"lang", "eng"}, {"title", "English"}} << QStringLiteral("eng");
    QTest::newRow("title without language") << QVariantMap{{"lang", ""}, {"title", "Commentary"}} << QStringLiteral("Commentary");
    QTest::newRow("pseudo-track") << QVariantMap{{"id", "auto"}} << QStringLiteral("Audio Track");
}

void TestPlayerControls::trackLabels()
{
    QFETCH(QVariantMap, track);
    QFETCH(QString, label);
    QCOMPARE(PlayerControls::trackLabel(track, QStringLiteral("Audio Track")), label);
}

bool TestPlayerControls::startBus()
{
    // Started at most once per run; the second wake-lock test reuses the same daemon.
    if (m_bus.state() == QProcess::Running)
        return true;
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        return false;
    // --print-address=1 writes the bus address to standard output, where the next lines read it.
    // --nofork keeps the daemon as this child process, so cleanupTestCase can terminate it.
    m_bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    // Waits up to ten seconds for the address line.
    if (!m_bus.waitForStarted() || !m_bus.waitForReadyRead(10000))
        return false;
    const QByteArray address = m_bus.readLine().trimmed();
    // Before the first use of the session bus in this process.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    return !address.isEmpty();
}

void TestPlayerControls::wakeLockWithoutServiceIsSilent()
{
    if (!startBus())
        QSKIP("dbus-daemon is not installed");
    // enable does not wait for an answer; held only changes once a reply has been handled.
    ScreenWakeLock lock;
    lock.enable();
    // Nobody owns the name. The bus answers in order, so once this call of ours has failed the
    // lock's own call has failed too; then let its reply be handled.
    QDBusMessage probe = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
                                                        QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                        QStringLiteral("org.freedesktop.ScreenSaver"),
                                                        QStringLiteral("Inhibit"));
    // The two strings fill Inhibit's application and reason arguments.
    probe << QStringLiteral("probe") << QStringLiteral("probe");
    // A blocking call: it returns only once the bus has answered, and with nobody owning the name
    // that answer is an error.
    QCOMPARE(QDBusConnection::sessionBus().call(probe).type(), QDBusMessage::ErrorMessage);
    QCoreApplication::processEvents();
    // A failed Inhibit leaves the lock not held, and disable still turns enabled off.
    QVERIFY(!lock.held());
    lock.disable();
    QVERIFY(!lock.enabled());
}

void TestPlayerControls::wakeLockInhibitsAndReleases()
{
    if (!startBus())
        QSKIP("dbus-daemon is not installed");
    // The stand-in lives on a connection of its own, as another process would.
    QDBusConnection desktop = QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"),
                                                            QStringLiteral("desktop"));
    // Same private bus as the lock, but a separate named connection.
    QVERIFY(desktop.isConnected());
    StandInScreenSaver saver;
    QVERIFY(desktop.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &saver, QDBusConnection::ExportAllSlots));
    QVERIFY(desktop.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));

    {
        ScreenWakeLock lock;
        lock.enable();
        QTRY_VERIFY(lock.held());
        // Only one Inhibit so far, carrying the lock's application name.
        QCOMPARE(saver.calls, QStringList{QStringLiteral("Inhibit Tessel Player")});
        lock.disable();
        QTRY_COMPARE(saver.calls.size(), 2);
        // 42 is the first cookie handed out, and disable returns exactly that one.
        QCOMPARE(saver.calls.at(1), QStringLiteral("UnInhibit 42"));
        QVERIFY(!lock.held());

        // Released before the answer came: the cookie is handed back as soon as it arrives.
        lock.enable();
        lock.disable();
        QTRY_COMPARE(saver.calls.size(), 4);
        // 43 is the cookie from the Inhibit that was answered after disable; the lock still
        // returned it.
        QCOMPARE(saver.calls.at(3), QStringLiteral("UnInhibit 43"));

        // Going away while held releases too (the player screen closing).
        lock.enable();
        QTRY_VERIFY(lock.held());
    }
    // Leaving the block destroys the lock while held, which sends UnInhibit for cookie 44 without
    // an explicit disable.
    QTRY_COMPARE(saver.calls.size(), 6);
    QCOMPARE(saver.calls.at(5), QStringLiteral("UnInhibit 44"));
    // Gives up the name before saver is destroyed at the end of the function.
    desktop.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
}

void TestPlayerControls::cleanupTestCase()
{
    if (m_bus.state() == QProcess::Running) {
        // Stops the private daemon and waits for it to exit.
        m_bus.terminate();
        m_bus.waitForFinished();
    }
}

// A core application is enough: no test here draws anything.
QTEST_GUILESS_MAIN(TestPlayerControls)
#include "tst_player_controls.moc"
