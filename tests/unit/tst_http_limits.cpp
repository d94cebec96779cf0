// Hostile providers: endless, stalled and trickling replies end in an error within the request's
// limits, memory stays bounded, and a caller can give a request up.
#include "common/demo_panel_process.h"
#include "common/process_memory.h"
#include "common/stdout_capture.h"
#include "common/test_env.h"
#include "1_foundation/app_error.h"
#include "1_foundation/http_client.h"
#include "2_data/api/auth_api.h"
#include "2_data/api/ip_tv_api.h"
#include "2_data/api/m3u_parser.h"

#include <QFile>
#include <QTimer>
#include <QtTest>

Q_DECLARE_METATYPE(RequestLimits)

using namespace std::chrono_literals;

namespace {

struct Outcome
{
    QString error; // empty on success
    HttpReply reply;
};

// Runs one request; a watchdog cancels it after `watchdog` so that a limit that never fires
// shows as "Cancelled" instead of a hung test.
Outcome fetch(const QUrl &url, RequestLimits limits, std::chrono::milliseconds watchdog = 20s,
              std::shared_ptr<RequestCancel> cancel = {})
{
    if (!cancel)
        cancel = std::make_shared<RequestCancel>();
    QTimer::singleShot(watchdog, cancel.get(), [cancel] { cancel->cancel(); });
    Outcome outcome;
    try {
        outcome.reply = waitForOrThrow(HttpClient::instance().get(url, limits, cancel));
    } catch (const AppError &error) {
        outcome.error = error.text();
    }
    return outcome;
}

QUrl loginUrl(const DemoPanelProcess &panel)
{
    return HttpClient::buildUrl(panel.baseUrl(), QStringLiteral("/player_api.php"),
                                {{QStringLiteral("username"), QStringLiteral("demo")},
                                 {QStringLiteral("password"), QStringLiteral("demo")}});
}

} // namespace

class TestHttpLimits : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void hostileReplies_data();
    void hostileReplies();
    void prefixIsKeptAndTheRestNeverRead();
    void cancelEndsAStalledRequest();
    void realRequestsEndWithinTheirLimits();

private:
    std::unique_ptr<DemoPanelProcess> m_panel;
};

void TestHttpLimits::initTestCase()
{
    m_panel = std::make_unique<DemoPanelProcess>();
    QVERIFY(m_panel->isRunning());
}

void TestHttpLimits::hostileReplies_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<RequestLimits>("limits");
    QTest::addColumn<QString>("error");

    const RequestLimits quick{8 << 20, false, 1s, 1s, 3s};
    const RequestLimits noTotal{8 << 20, false, 1s, 1s, std::nullopt};
    const QString tooLarge = QStringLiteral("HttpException: ") + HttpClient::tooLargeText();
    const QString timedOut = QStringLiteral("HttpException: ") + HttpClient::timedOutText();
    QTest::newRow("endless body past the size bound") << "endless-reply" << quick << tooLarge;
    QTest::newRow("endless body, no total limit") << "endless-reply" << noTotal << tooLarge;
    QTest::newRow("no header: the connect limit") << "stalled-reply" << noTotal << timedOut;
    // One byte a second keeps an idle limit of one second from ever firing: the total ends it.
    QTest::newRow("trickle: the total limit") << "trickle-reply" << quick << timedOut;
    QTest::newRow("honest reply within the limits") << "" << quick << "";
}

void TestHttpLimits::hostileReplies()
{
    QFETCH(QString, fault);
    QFETCH(RequestLimits, limits);
    QFETCH(QString, error);
    m_panel->clearFaults();
    if (!fault.isEmpty())
        m_panel->setFault(fault);

    const qint64 before = residentKiB();
    const Outcome outcome = fetch(loginUrl(*m_panel), limits);
    QCOMPARE(outcome.error, error);
    if (error.isEmpty())
        QVERIFY(outcome.reply.body.contains("user_info"));
    // The bound holds while the body streams in (8 MiB here; the kernel and allocator may keep
    // a little more).
    QVERIFY2(residentKiB() - before < 64 * 1024, qPrintable(QString::number(residentKiB() - before)));
    m_panel->clearFaults();
}

void TestHttpLimits::prefixIsKeptAndTheRestNeverRead()
{
    m_panel->setFault(QStringLiteral("endless-reply"));
    const Outcome outcome = fetch(loginUrl(*m_panel), RequestLimits{4096, true, 1s, 1s, 3s});
    m_panel->clearFaults();
    QCOMPARE(outcome.error, QString());
    QCOMPARE(outcome.reply.status, 200);
    QCOMPARE(outcome.reply.body.size(), qsizetype(4096));
    QVERIFY(outcome.reply.body.startsWith("[{\"num\":1"));
}

void TestHttpLimits::cancelEndsAStalledRequest()
{
    m_panel->setFault(QStringLiteral("stalled-reply"));
    auto cancel = std::make_shared<RequestCancel>();
    QTimer::singleShot(200ms, cancel.get(), [cancel] { cancel->cancel(); });
    // Limits far beyond the test's life: only the cancellation can end the request.
    const Outcome outcome = fetch(loginUrl(*m_panel), RequestLimits{1 << 20, false, 600s, 600s, std::nullopt}, 600s,
                                  cancel);
    m_panel->clearFaults();
    QCOMPARE(outcome.error, QStringLiteral("HttpException: ") + HttpClient::cancelledText());

    // A request started with a cancel already given up never goes out.
    m_panel->requests(true);
    QCOMPARE(fetch(loginUrl(*m_panel), RequestLimits::small(), 20s, cancel).error,
             QStringLiteral("HttpException: ") + HttpClient::cancelledText());
    QCOMPARE(m_panel->requests(), QStringList());
}

void TestHttpLimits::realRequestsEndWithinTheirLimits()
{
    // The application's own limits, on the three kinds of request at once, each against its own
    // misbehaving panel: a login that never gets a header, a playlist check fed a byte a second,
    // a stream list without end.
    TestEnvironment env;
    StdoutCapture log;
    DemoPanelProcess stalled({QStringLiteral("--fault"), QStringLiteral("stalled-reply")});
    DemoPanelProcess trickle({QStringLiteral("--fault"), QStringLiteral("trickle-reply")});
    QVERIFY(stalled.isRunning() && trickle.isRunning());
    QVERIFY(QCoro::waitFor(AuthApi().login("demo", "demo", m_panel->baseUrl())));

    QCoro::Task<std::optional<UserModel>> login = AuthApi().login("demo", "demo", stalled.baseUrl());
    QCoro::Task<bool> check = M3uParser::validateM3uUrl(trickle.baseUrl() + QStringLiteral("/playlist.m3u"));
    m_panel->setFault(QStringLiteral("endless-reply"));
    QString listError;
    try {
        waitForOrThrow(IpTvApi().getLiveChannels());
    } catch (const AppError &error) {
        listError = error.text();
    }
    m_panel->clearFaults();
    QCOMPARE(listError, QStringLiteral("Exception: Failed to load live channels: HttpException: ")
                            + HttpClient::tooLargeText());
    QVERIFY(!QCoro::waitFor(check));
    QVERIFY(!QCoro::waitFor(login));
    QVERIFY(log.text().contains("Login Error: HttpException: Timed out\n"));
}

QTEST_GUILESS_MAIN(TestHttpLimits)
#include "tst_http_limits.moc"
