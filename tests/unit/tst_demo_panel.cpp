// The demo panel's process life: it never outlives the process that started it, and it
// refuses a port that is taken instead of sharing it or moving elsewhere. Its accounts'
// connection limits, which real panels enforce on live streams.
#include "common/demo_panel_process.h"
#include "common/test_env.h"

#include <QFile>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <sys/types.h>

namespace {

constexpr char parentMode[] = "--start-panel-and-wait";

// Run as a child of the test: starts a panel the usual way, says where, and waits to be killed.
int startPanelAndWait(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    DemoPanelProcess panel;
    if (!panel.isRunning())
        return 1;
    std::printf("panel %lld %d\n", panel.processId(), panel.port());
    std::fflush(stdout);
    return app.exec();
}

// True while PID is a process that has not ended; a zombie waiting for a reaper has ended.
bool processAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && text.mid(close + 2, 1) != "Z";
}

// Starts a live stream on its own connection and returns the HTTP status; the stream stays
// open while the socket does.
int startLive(QTcpSocket &socket, int port, const QByteArray &credentials, const QByteArray &streamId)
{
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    if (!socket.waitForConnected(5000))
        return 0;
    socket.write("GET /" + credentials + "/" + streamId + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    // The first stream waits for the panel to make its media.
    while (!socket.canReadLine() && socket.waitForReadyRead(60000)) {
    }
    const QList<QByteArray> statusLine = socket.readLine().split(' ');
    return statusLine.size() > 1 ? statusLine[1].toInt() : 0;
}

bool accepts(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    return socket.waitForConnected(1000);
}

} // namespace

class TestDemoPanel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void endsWhenItsParentIsKilled();
    void refusesATakenPort_data();
    void refusesATakenPort();
    void limitsLiveStreamsPerAccount();

private:
    std::unique_ptr<TestEnvironment> m_env;
};

void TestDemoPanel::initTestCase()
{
    // Panels inherit the temporary cache directory for their media.
    m_env = std::make_unique<TestEnvironment>();
}

void TestDemoPanel::endsWhenItsParentIsKilled()
{
    QProcess parent;
    parent.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(parentMode)});
    QVERIFY(parent.waitForStarted(5000));
    auto endParent = qScopeGuard([&parent] {
        parent.kill();
        parent.waitForFinished(5000);
    });
    QTRY_VERIFY_WITH_TIMEOUT(parent.canReadLine() || parent.state() != QProcess::Running, 15000);
    const QList<QByteArray> words = parent.readLine().trimmed().split(' ');
    QCOMPARE(words.size(), 3);
    QCOMPARE(words[0], QByteArray("panel"));
    const qint64 panelPid = words[1].toLongLong();
    const int port = words[2].toInt();
    QVERIFY(panelPid > 0);
    // Should the panel survive, the test must not leave it behind either.
    auto endPanel = qScopeGuard([panelPid] {
        if (processAlive(panelPid))
            ::kill(pid_t(panelPid), SIGKILL);
    });
    QVERIFY(processAlive(panelPid));
    QVERIFY(accepts(port));

    // SIGKILL: no destructor and no handler of the parent runs.
    parent.kill();
    QVERIFY(parent.waitForFinished(5000));
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(panelPid), 10000);
    QVERIFY(!accepts(port));
}

void TestDemoPanel::refusesATakenPort_data()
{
    QTest::addColumn<bool>("occupantIsPanel");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("another program") << false << 1 << QByteArray("is in use by another program");
    QTest::newRow("another demo panel") << true << 3 << QByteArray("another demo panel already listens on http://127.0.0.1:");
}

void TestDemoPanel::refusesATakenPort()
{
    QFETCH(bool, occupantIsPanel);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, message);

    std::unique_ptr<DemoPanelProcess> occupantPanel;
    QTcpServer occupantProgram;
    int port = 0;
    if (occupantIsPanel) {
        occupantPanel = std::make_unique<DemoPanelProcess>();
        QVERIFY(occupantPanel->isRunning());
        port = occupantPanel->port();
    } else {
        QVERIFY(occupantProgram.listen(QHostAddress::LocalHost));
        port = occupantProgram.serverPort();
    }

    QProcess second;
    second.start(QStringLiteral(DEMO_PANEL_PATH),
                 {QStringLiteral("--port"), QString::number(port), QStringLiteral("--parent"),
                  QString::number(QCoreApplication::applicationPid())});
    auto endSecond = qScopeGuard([&second] {
        second.kill();
        second.waitForFinished(5000);
    });
    QVERIFY(second.waitForFinished(15000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), exitCode);
    QVERIFY2(!second.readAllStandardOutput().contains("listening on"), "the second panel served");
    const QByteArray errors = second.readAllStandardError();
    QVERIFY2(errors.contains(message), errors.constData());
    QVERIFY2(errors.contains(QByteArray::number(port)), errors.constData());
}

void TestDemoPanel::limitsLiveStreamsPerAccount()
{
    DemoPanelProcess panel({"--account", "two:pw:2", "--account", "open:pw"});
    QVERIFY(panel.isRunning());
    QTcpSocket first, second, third, fourth;
    QCOMPARE(startLive(first, panel.port(), "two/pw", "1"), 200);
    QCOMPARE(startLive(second, panel.port(), "two/pw", "2"), 200);
    QCOMPARE(panel.liveConnections(QStringLiteral("two")), 2);
    QCOMPARE(startLive(third, panel.port(), "two/pw", "1"), 403);
    // Counted per account; a limit not given on the command line is only reported.
    QCOMPARE(startLive(fourth, panel.port(), "open/pw", "1"), 200);
    fourth.abort();

    // A stream that ends gives its connection back.
    first.abort();
    QTRY_COMPARE_WITH_TIMEOUT(panel.liveConnections(QStringLiteral("two")), 1, 15000);
    QTcpSocket again;
    QCOMPARE(startLive(again, panel.port(), "two/pw", "3"), 200);
}

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], parentMode) == 0)
        return startPanelAndWait(argc, argv);
    QCoreApplication app(argc, argv);
    TestDemoPanel test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_demo_panel.moc"
