// The real player executable under the virtual display: it draws the splash, mounts the root on
// route "/", a start by the autostart entry goes on to the saved account's home, and a second
// launch on the same data directory hands over to the first and exits.
#include "common/demo_panel_process.h"
#include "common/test_env.h"
#include "2_data/api/auth_api.h"
#include "2_data/store/key_value_store.h"

#include <QProcess>
#include <QtTest>

class TestAppStart : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startsOnSplashRouteAndStaysSingle();
    void acceptsAutostartFlags();
    void unreadableStoreIsSetAsideNotLost();
};

namespace {

bool waitForLine(QProcess &process, const QByteArray &needle, QByteArray &seen, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (seen.contains(needle))
            return true;
        process.waitForReadyRead(200);
        seen += process.readAllStandardOutput();
        if (process.state() != QProcess::Running)
            return seen.contains(needle);
    }
    return seen.contains(needle);
}

} // namespace

void TestAppStart::startsOnSplashRouteAndStaysSingle()
{
    TestEnvironment env;
    QProcess first;
    first.start(QStringLiteral(TESSEL_PLAYER_PATH), {});
    QVERIFY(first.waitForStarted());
    QByteArray output;
    QVERIFY2(waitForLine(first, "Route: /\n", output), output.constData());
    // The splash picture is drawn before the shell and its screens load...
    QVERIFY2(output.indexOf("Start-up: first frame drawn") >= 0
                 && output.indexOf("Start-up: first frame drawn") < output.indexOf("Route: /\n"),
             output.constData());
    // ...and the media engine waits for the first screen that plays.
    QVERIFY2(waitForLine(first, "Route: /disclaimer", output), output.constData());
    QFile maps(QStringLiteral("/proc/%1/maps").arg(first.processId()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    QVERIFY(mapped.contains("libtessel_app"));
    QVERIFY(!mapped.contains("libmpv"));
    QVERIFY(!mapped.contains("libtessel_player"));

    QProcess second;
    second.start(QStringLiteral(TESSEL_PLAYER_PATH), {});
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(second.readAllStandardOutput().contains("already running"));
    QVERIFY(waitForLine(first, "Raise requested", output));
    QCOMPARE(first.state(), QProcess::Running);

    first.terminate();
    QVERIFY(first.waitForFinished(10000));
    // The store was created owner-only at start-up.
    QVERIFY(QFileInfo::exists(env.dataDir() + QStringLiteral("/app.gs")));
}

void TestAppStart::acceptsAutostartFlags()
{
    // A saved account on a demo panel: the autostart entry's start goes on to its home.
    TestEnvironment env;
    DemoPanelProcess panel;
    QVERIFY(panel.isRunning());
    openAllContainers();
    QVERIFY(QCoro::waitFor(AuthApi().login(QStringLiteral("demo"), QStringLiteral("demo"), panel.baseUrl())).has_value());
    StoreContainer *store = KeyValueStore::container(KeyValueStore::defaultContainer);
    QCoro::waitFor(store->write(QStringLiteral("disclaimer_accepted"), true));
    QCoro::waitFor(store->write(QStringLiteral("device_type"), QStringLiteral("tv")));
    TestEnvironment::restartStore();

    QProcess player;
    player.start(QStringLiteral(TESSEL_PLAYER_PATH),
                 {QStringLiteral("--autostart"), QStringLiteral("--scheduled-task-id=backup"),
                  QStringLiteral("--callback-handle=42")});
    QVERIFY(player.waitForStarted());
    QByteArray output;
    QVERIFY2(waitForLine(player, "Route: /home\n", output), output.constData());
    QVERIFY2(output.contains("Started by the autostart entry\n"), output.constData());
    QVERIFY(output.indexOf("Route: /\n") < output.indexOf("Route: /home\n"));
    player.terminate();
    QVERIFY(player.waitForFinished(10000));
}

void TestAppStart::unreadableStoreIsSetAsideNotLost()
{
    // Random bytes where the accounts live, and no backup: the player starts as on a first run,
    // but the bytes are kept beside the store for the user to rescue.
    TestEnvironment env;
    QDir().mkpath(env.dataDir());
    const QByteArray garbage("\x8f\x01{\"user\":\xfe\x00", 12);
    QFile store(env.dataDir() + QStringLiteral("/app.gs"));
    QVERIFY(store.open(QIODevice::WriteOnly));
    store.write(garbage);
    store.close();

    QProcess player;
    player.start(QStringLiteral(TESSEL_PLAYER_PATH), {});
    QVERIFY(player.waitForStarted());
    QByteArray output;
    QVERIFY2(waitForLine(player, "Route: /disclaimer", output), output.constData());
    player.terminate();
    QVERIFY(player.waitForFinished(10000));

    const QStringList aside = QDir(env.dataDir()).entryList({QStringLiteral("app.gs.unreadable-*")}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QFile kept(env.dataDir() + QLatin1Char('/') + aside.first());
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), garbage);
    QVERIFY2(output.contains("Store: container '' was unreadable and was set aside as " + aside.first().toUtf8() + "\n"),
             output.constData());
}

QTEST_GUILESS_MAIN(TestAppStart)
#include "tst_app_start.moc"
