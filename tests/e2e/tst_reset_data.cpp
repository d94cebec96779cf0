// "tessel-player --reset-data": asks on the terminal, removes only the player's data directory,
// and refuses without a terminal (unless --yes) or while a player runs on that directory.
#include "common/test_env.h"

#include <QLockFile>
#include <QProcess>
#include <QScopeGuard>
#include <QtTest>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

class TestResetData : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void answerOnTheTerminal_data();
    void answerOnTheTerminal();
    void withoutTerminal_data();
    void withoutTerminal();
    void refusedWhileThePlayerRuns();
};

namespace {

// What a user has: the player's store, and things next to it that are not the player's.
struct Home
{
    TestEnvironment env;
    QString neighbour() const { return env.root() + QStringLiteral("/data/other-app/keep.txt"); }
    QString config() const { return env.root() + QStringLiteral("/config/tessel-player/keep.txt"); }
    QString outside() const { return env.root() + QStringLiteral("/outside/keep.txt"); }

    Home()
    {
        for (const QString &file : {env.dataDir() + QStringLiteral("/app.gs"), neighbour(), config(), outside()}) {
            QDir().mkpath(QFileInfo(file).path());
            QFile out(file);
            if (out.open(QIODevice::WriteOnly))
                out.write("x");
        }
        // A link inside the store must go, not what it points to.
        QFile::link(QFileInfo(outside()).path(), env.dataDir() + QStringLiteral("/link"));
    }
    bool othersKept() const
    {
        return QFile::exists(neighbour()) && QFile::exists(config()) && QFile::exists(outside());
    }
};

struct Result
{
    int exitCode{-1};
    QByteArray output;
};

// stdinPath: a file or terminal the player reads its answer from; empty: no input at all.
Result runReset(const QStringList &extra, const QString &stdinPath, const QByteArray &typed = {}, int terminal = -1)
{
    QProcess player;
    player.setProcessChannelMode(QProcess::MergedChannels);
    player.setStandardInputFile(stdinPath.isEmpty() ? QProcess::nullDevice() : stdinPath);
    // No display: the reset must not need one.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    player.setProcessEnvironment(environment);
    player.start(QStringLiteral(TESSEL_PLAYER_PATH), QStringList{QStringLiteral("--reset-data")} + extra);
    auto end = qScopeGuard([&player] {
        player.kill();
        player.waitForFinished(5000);
    });
    if (!player.waitForStarted(5000))
        return {};
    if (terminal >= 0 && !typed.isEmpty()) {
        // Answer once the question is out, as a user would.
        QByteArray seen;
        QElapsedTimer timer;
        timer.start();
        while (!seen.contains("[y/N]") && timer.elapsed() < 10000 && player.state() == QProcess::Running) {
            player.waitForReadyRead(200);
            seen += player.readAll();
        }
        if (::write(terminal, typed.constData(), size_t(typed.size())) != typed.size())
            return {};
        if (!player.waitForFinished(10000))
            return {};
        return {player.exitCode(), seen + player.readAll()};
    }
    if (!player.waitForFinished(10000))
        return {};
    return {player.exitCode(), player.readAll()};
}

} // namespace

void TestResetData::answerOnTheTerminal_data()
{
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<bool>("removed");
    QTest::newRow("y") << QByteArray("y\n") << true;
    QTest::newRow("yes") << QByteArray("yes\n") << true;
    QTest::newRow("Return alone means no") << QByteArray("\n") << false;
    QTest::newRow("n") << QByteArray("n\n") << false;
    QTest::newRow("anything else") << QByteArray("sure\n") << false;
}

void TestResetData::answerOnTheTerminal()
{
    QFETCH(QByteArray, typed);
    QFETCH(bool, removed);
    Home home;

    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(master >= 0);
    auto closeMaster = qScopeGuard([master] { ::close(master); });
    QVERIFY(grantpt(master) == 0 && unlockpt(master) == 0);
    const QString terminal = QString::fromLocal8Bit(ptsname(master));

    const Result result = runReset({}, terminal, typed, master);
    QVERIFY2(result.output.contains(QFile::encodeName(home.env.dataDir())), result.output.constData());
    QCOMPARE(result.exitCode, removed ? 0 : 1);
    QCOMPARE(QFileInfo::exists(home.env.dataDir()), !removed);
    QVERIFY(home.othersKept());
}

void TestResetData::withoutTerminal_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<bool>("removed");
    // A piped "y" is no answer: only someone at a terminal, or --yes, confirms.
    QTest::newRow("piped answer") << QStringList{} << false;
    QTest::newRow("--yes") << QStringList{QStringLiteral("--yes")} << true;
}

void TestResetData::withoutTerminal()
{
    QFETCH(QStringList, extra);
    QFETCH(bool, removed);
    Home home;
    QTemporaryFile answer;
    QVERIFY(answer.open());
    answer.write("y\n");
    answer.close();

    const Result result = runReset(extra, answer.fileName());
    QCOMPARE(result.exitCode, removed ? 0 : 2);
    QCOMPARE(QFileInfo::exists(home.env.dataDir()), !removed);
    QVERIFY(home.othersKept());
    if (!removed)
        QVERIFY2(result.output.contains("--yes"), result.output.constData());

    // Nothing left to remove is no error.
    if (removed)
        QCOMPARE(runReset(extra, {}).exitCode, 0);
}

void TestResetData::refusedWhileThePlayerRuns()
{
    Home home;
    // The lock a running player holds on its data directory.
    QLockFile running(home.env.dataDir() + QStringLiteral("/instance.lock"));
    QVERIFY(running.tryLock(0));
    const Result result = runReset({QStringLiteral("--yes")}, {});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.output.contains("close it first"), result.output.constData());
    QVERIFY(QFile::exists(home.env.dataDir() + QStringLiteral("/app.gs")));
}

QTEST_GUILESS_MAIN(TestResetData)
#include "tst_reset_data.moc"
