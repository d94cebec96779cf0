#include "4_services/speed_test.h"

#include "1_foundation/app_error.h"
#include "build_config.h"
#include "1_foundation/http_client.h"

#include <QElapsedTimer>
#include <QPointer>

#include <algorithm>

namespace {
QString &hostOverride()
{
    static QString host;
    return host;
}
} // namespace

SpeedTest::SpeedTest(QObject *parent) : QObject(parent) {}

SpeedTest::~SpeedTest()
{
    // Leaving the page ends the download; the round finds this object gone and shows nothing.
    if (m_cancel)
        m_cancel->cancel();
}

QString SpeedTest::host()
{
    return hostOverride().isEmpty() ? QString::fromUtf8(BuildConfig::speedTestHost) : hostOverride();
}

void SpeedTest::setHost(const QString &host)
{
    hostOverride() = host;
}

SpeedTest::Band SpeedTest::bandFor(double mbps)
{
    if (mbps < 5)
        return Slow;
    if (mbps < 20)
        return Fair;
    if (mbps < 50)
        return Good;
    if (mbps < 100)
        return Fast;
    return VeryFast;
}

double SpeedTest::megabitsPerSecond(qint64 bytes, qint64 milliseconds)
{
    // A round shorter than the clock's step counts as one millisecond, not as infinitely fast.
    const double seconds = double(std::max<qint64>(milliseconds, 1)) / 1000.0;
    return double(bytes) * 8.0 / seconds / 1'000'000.0;
}

void SpeedTest::start()
{
    if (m_testing)
        return;
    if (m_cancel)
        m_cancel->cancel();
    m_cancel = std::make_shared<RequestCancel>();
    m_testing = true;
    m_progress = 0;
    m_speed = 0;
    m_status = QStringLiteral("Connecting...");
    Q_EMIT changed();
    run(++m_round);
}

void SpeedTest::stop()
{
    if (m_cancel)
        m_cancel->cancel();
    m_testing = false;
    m_status = HttpClient::cancelledText();
    Q_EMIT changed();
}

QCoro::Task<> SpeedTest::run(int round)
{
    using namespace std::chrono_literals;
    QPointer<SpeedTest> self(this);
    const auto current = [self, round] { return self && self->m_round == round; };
    QElapsedTimer stopwatch;
    stopwatch.start();
    qint64 received = 0;
    // No total limit: a slow line takes as long as it takes, and Stop is always there. A host
    // that sends nothing for half a minute has failed, though, and more than ten times the
    // asked size is not a speed test.
    RequestLimits limits;
    limits.maxBytes = 10 * testBytes;
    limits.connect = 30s;
    limits.idle = 30s;
    const QUrl url = HttpClient::buildUrl(host(), QStringLiteral("/__down"),
                                          {{QStringLiteral("bytes"), QString::number(testBytes)}});
    const auto progress = [&received, &stopwatch, current, self](qint64 bytes, qint64 total) {
        received = bytes;
        if (!current())
            return;
        const qint64 ms = stopwatch.elapsed();
        if (ms <= 0)
            return;
        self->m_speed = megabitsPerSecond(bytes, ms);
        self->m_progress = total >= 1 ? std::min(1.0, double(bytes) / double(total)) : 0.0;
        self->m_status = QStringLiteral("Downloading...");
        Q_EMIT self->changed();
    };
    QString failure;
    try {
        QCoro::Task<> download = HttpClient::instance().download(url, limits, {}, progress, m_cancel);
        co_await download;
    } catch (const AppError &error) {
        failure = error.message() == HttpClient::cancelledText() ? error.message()
                                                                 : QStringLiteral("Error: ") + error.message();
    } catch (...) {
        failure = QStringLiteral("Error occurred");
    }
    if (!current())
        co_return;
    if (failure.isEmpty()) {
        self->m_speed = megabitsPerSecond(received, stopwatch.elapsed());
        self->m_progress = 1;
        self->m_status = QStringLiteral("Test Completed");
    } else {
        self->m_status = failure;
    }
    self->m_testing = false;
    Q_EMIT self->changed();
}
