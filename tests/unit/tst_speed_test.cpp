/*
 * Tests SpeedTest against the demo panel's download endpoint, whose fault switches can slow it
 * down, send it without a length or answer with status 500. megabitsPerSecond and bandFor are
 * checked as pure functions with worked numbers; the other tests follow the changed signal and the
 * status, progress and speed getters through a full run, a stop, destruction mid-download and two
 * errors. The host is static state set by SpeedTest::setHost, so initTestCase points it at the
 * panel and any test that changes it puts it back.
 */
#include "common/demo_panel_process.h"
#include "common/test_env.h"
#include "4_services/speed_test.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The speed test against the demo panel's "/__down": the running and final rate, the ring's
// colour classes, Stop, leaving during a test, and the errors a host can give.
class TestSpeedTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init() { m_panel.clearFaults(); }
    void bands_data();
    void bands();
    void completesWithProgress_data();
    void completesWithProgress();
    void stopKeepsTheLastSpeed();
    void goingAwayEndsTheDownload();
    void errors_data();
    void errors();

private:
    // Declared before m_panel, so it is constructed first and destroyed last.
    TestEnvironment m_env;
    DemoPanelProcess m_panel;
};

void TestSpeedTest::initTestCase()
{
    QVERIFY(m_panel.isRunning());
    SpeedTest::setHost(m_panel.baseUrl());
}

// The rate is bytes × 8 / (ms × 1000) Mbps: 10,000,000 bytes in 4000 ms is 80,000,000 bits over 4
// s, 20 Mbps. A zero duration counts as 1 ms, so 1000 bytes gives 8000 bits / 0.001 s = 8.0.
void TestSpeedTest::bands_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<double>("mbps");
    QTest::addColumn<int>("band");
    QTest::newRow("10 MB in 4 s") << qint64(10'000'000) << qint64(4000) << 20.0 << int(SpeedTest::Good);
    QTest::newRow("nothing yet") << qint64(0) << qint64(10) << 0.0 << int(SpeedTest::Slow);
    // Lower band edges are inclusive: 624,999 × 8 = 4,999,992 bits in 1 s stays Slow, 625,000
    // bytes is exactly 5 and Fair; 50 starts Fast and 100 VeryFast.
    QTest::newRow("just under 5") << qint64(624'999) << qint64(1000) << 4.999992 << int(SpeedTest::Slow);
    QTest::newRow("exactly 5") << qint64(625'000) << qint64(1000) << 5.0 << int(SpeedTest::Fair);
    QTest::newRow("exactly 50") << qint64(6'250'000) << qint64(1000) << 50.0 << int(SpeedTest::Fast);
    QTest::newRow("just under 100") << qint64(12'499'999) << qint64(1000) << 99.999992 << int(SpeedTest::Fast);
    QTest::newRow("exactly 100") << qint64(12'500'000) << qint64(1000) << 100.0 << int(SpeedTest::VeryFast);
    // A round faster than the clock's step is not infinitely fast.
    QTest::newRow("no time at all") << qint64(1000) << qint64(0) << 8.0 << int(SpeedTest::Fair);
}

void TestSpeedTest::bands()
{
    QFETCH(qint64, bytes);
    QFETCH(qint64, ms);
    QFETCH(double, mbps);
    QFETCH(int, band);
    const double measured = SpeedTest::megabitsPerSecond(bytes, ms);
    // A tolerance rather than equality allows for rounding in the division; a failure prints the
    // value to nine decimals.
    QVERIFY2(qAbs(measured - mbps) < 1e-9, qPrintable(QString::number(measured, 'f', 9)));
    QCOMPARE(int(SpeedTest::bandFor(measured)), band);
}

void TestSpeedTest::completesWithProgress_data()
{
    QTest::addColumn<bool>("withLength");
    QTest::newRow("with a length") << true;
    // The ring stays empty until the end; the speed still runs.
    QTest::newRow("without a length") << false;
}

void TestSpeedTest::completesWithProgress()
{
    QFETCH(bool, withLength);
    // Paced, so the test sees the download run.
    m_panel.setFault(QStringLiteral("down-slow"));
    if (!withLength)
        m_panel.setFault(QStringLiteral("down-no-length"));
    SpeedTest test;
    QCOMPARE(test.status(), QStringLiteral("Ready"));
    QCOMPARE(test.speedText(), QStringLiteral("0.0"));
    // Every state the screen would draw, in order.
    struct Seen
    {
        QString status;
        double progress, speed;
    };
    QList<Seen> seen;
    // Each changed emission records a snapshot, so seen keeps every state in order.
    connect(&test, &SpeedTest::changed, &test, [&] { seen.append({test.status(), test.progress(), test.speed()}); });
    test.start();
    // start() switches to testing and Connecting... synchronously, before any reply.
    QVERIFY(test.testing());
    QCOMPARE(test.status(), QStringLiteral("Connecting..."));
    QTRY_VERIFY_WITH_TIMEOUT(!test.testing(), 60000);
    QCOMPARE(test.status(), QStringLiteral("Test Completed"));
    QCOMPARE(test.progress(), 1.0);
    QVERIFY(test.speed() > 0);
    QCOMPARE(test.speedText(), QString::number(test.speed(), 'f', 1));

    QVERIFY(seen.size() > 3);
    QCOMPARE(seen.first().status, QStringLiteral("Connecting..."));
    double lastProgress = 0;
    int running = 0;
    // mid(1, size - 2) skips the first snapshot (Connecting...) and the last (the completed
    // state); with 10 snapshots it checks indices 1 to 8.
    for (const Seen &state : seen.mid(1, seen.size() - 2)) {
        QCOMPARE(state.status, QStringLiteral("Downloading..."));
        QVERIFY(state.speed > 0);
        if (withLength) {
            QVERIFY(state.progress >= lastProgress && state.progress <= 1.0);
            lastProgress = state.progress;
        } else {
            QCOMPARE(state.progress, 0.0);
        }
        ++running;
    }
    // More than one running update shows the screen saw the download in progress.
    QVERIFY(running > 1);
    if (withLength)
        QVERIFY(lastProgress > 0.5);
}

void TestSpeedTest::stopKeepsTheLastSpeed()
{
    m_panel.setFault(QStringLiteral("down-slow"));
    SpeedTest test;
    test.start();
    QTRY_VERIFY(test.status() == QStringLiteral("Downloading...") && test.speed() > 0);
    // Created after the wait, so it counts only the changes stop() causes.
    QSignalSpy changes(&test, &SpeedTest::changed);
    test.stop();
    QCOMPARE(test.status(), QStringLiteral("Cancelled"));
    QVERIFY(!test.testing());
    const double speed = test.speed();
    const double progress = test.progress();
    // Strictly between 0 and 1, as the paced download was cut short.
    QVERIFY(progress > 0 && progress < 1);
    // The request ends as a cancellation, which sets the same values again.
    QTRY_COMPARE(changes.size(), 2);
    QCOMPARE(test.status(), QStringLiteral("Cancelled"));
    QCOMPARE(test.speed(), speed);
    QCOMPARE(test.progress(), progress);
    QTRY_COMPARE(m_panel.transfers(), 0);

    // A new test starts from nothing.
    m_panel.clearFaults();
    test.start();
    QCOMPARE(test.speed(), 0.0);
    QCOMPARE(test.progress(), 0.0);
    QTRY_COMPARE_WITH_TIMEOUT(test.status(), QStringLiteral("Test Completed"), 60000);
}

void TestSpeedTest::goingAwayEndsTheDownload()
{
    m_panel.setFault(QStringLiteral("down-slow"));
    auto test = std::make_unique<SpeedTest>();
    test->start();
    QTRY_COMPARE(test->status(), QStringLiteral("Downloading..."));
    QCOMPARE(m_panel.transfers(), 1);
    // Destroying the SpeedTest mid-download must end the request, so the panel's count drops to 0.
    test.reset();
    QTRY_COMPARE(m_panel.transfers(), 0);
}

void TestSpeedTest::errors_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("closedPort");
    QTest::addColumn<QString>("status");
    QTest::newRow("status 500") << "down-500" << false << "Error: Status code 500";
    // Port 1 on the loopback address has no listener, so the connection is refused.
    QTest::newRow("nothing listens") << QString() << true << "Error: Connection refused";
}

void TestSpeedTest::errors()
{
    QFETCH(QString, fault);
    QFETCH(bool, closedPort);
    QFETCH(QString, status);
    if (!fault.isEmpty())
        m_panel.setFault(fault);
    if (closedPort)
        SpeedTest::setHost(QStringLiteral("http://127.0.0.1:1"));
    SpeedTest test;
    test.start();
    QTRY_VERIFY(!test.testing());
    // Restored before the comparisons, since a failing QCOMPARE returns from the function and
    // would leave the closed port for later tests.
    SpeedTest::setHost(m_panel.baseUrl());
    QCOMPARE(test.status(), status);
    QCOMPARE(test.speed(), 0.0);
}

QTEST_GUILESS_MAIN(TestSpeedTest)
#include "tst_speed_test.moc"
