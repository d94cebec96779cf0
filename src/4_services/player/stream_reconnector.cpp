/*
 * Watches one PlayerEngine and reopens its stream after a loss. setEngine routes the engine's
 * loss, open result, position and disposal signals here. onStreamLost starts or continues a round,
 * scheduleNext arms the single-shot retry timer with a doubling delay, and tryNow asks the engine
 * to reopen. A good open starts the steady timer, whose timeout ends the round; a failed open
 * schedules the next try. The round clock, the attempt count and m_waitingOpen are shared by these
 * steps.
 */
#include "4_services/player/stream_reconnector.h"

#include "1_foundation/log.h"
#include "4_services/player/player_engine.h"

#include <algorithm>

StreamReconnector::StreamReconnector(QObject *parent) : QObject(parent)
{
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_retryTimer, &QTimer::timeout, this, &StreamReconnector::tryNow);
    m_steadyTimer.setSingleShot(true);
    connect(&m_steadyTimer, &QTimer::timeout, this, &StreamReconnector::endRound);
}

// Example: attempt 3 with 500 and 30000 doubles to 1000, 2000, then 4000. At attempt 10 the loop
// stops once the delay reaches 32000, which is then clamped to 30000. A first delay below 1 counts
// as 1.
int StreamReconnector::delayBefore(int attempt, int firstMs, int maxMs)
{
    qint64 delay = std::max(1, firstMs);
    for (int i = 0; i < attempt && delay < maxMs; ++i)
        delay *= 2;
    return int(std::min<qint64>(delay, std::max(1, maxMs)));
}

void StreamReconnector::setEngine(PlayerEngine *engine)
{
    if (engine == m_engine)
        return;
    for (const auto &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    // Ends any round on the old engine before switching. Clearing the saved position keeps a
    // resume from using another engine's stream.
    cancel();
    m_engine = engine;
    m_position = m_duration = 0;
    if (engine) {
        m_connections << connect(engine, &PlayerEngine::streamLost, this, &StreamReconnector::onStreamLost)
                      << connect(engine, &PlayerEngine::opened, this, &StreamReconnector::onOpened)
                      << connect(engine, &PlayerEngine::positionChanged, this, &StreamReconnector::onPosition)
                      << connect(engine, &PlayerEngine::durationChanged, this, &StreamReconnector::onPosition)
                      << connect(engine, &PlayerEngine::disposedChanged, this, &StreamReconnector::cancel);
    }
    Q_EMIT engineChanged();
}

void StreamReconnector::onPosition()
{
    // Only what the open stream reports: once it has ended, its position reads 0.
    if (!m_engine || !m_engine->playing())
        return;
    // Zero readings are skipped so the last real position and duration survive.
    if (m_engine->position() > 0)
        m_position = m_engine->position();
    if (m_engine->duration() > 0)
        m_duration = m_engine->duration();
}

void StreamReconnector::onStreamLost()
{
    if (!m_engine || m_engine->isDisposed())
        return;
    const bool live = m_engine->isLiveStream();
    // Example: duration 5400 and position 5399 gives 5399 ≥ 5398, so no round starts.
    if (!live && m_duration > 0 && m_position >= m_duration - endToleranceSeconds)
        return; // the film is over
    // A loss during the steady wait keeps the current round, with its clock and attempt count.
    m_steadyTimer.stop();
    if (!m_roundActive) {
        m_roundActive = true;
        m_round.start();
        setAttempts(0);
    }
    m_resumeAt = live ? 0 : m_position;
    logLine(lcPlayer(), QStringLiteral("Player: stream lost, reconnecting"));
    setStatus(Reconnecting);
    scheduleNext();
}

void StreamReconnector::scheduleNext()
{
    const int delay = delayBefore(m_attempts, m_firstDelayMs, m_maxDelayMs);
    // With the defaults, 290000 ms elapsed plus a 30000 ms delay exceeds 300000, so the round
    // fails without another try.
    if (m_round.elapsed() + delay > m_giveUpMs) {
        logLine(lcPlayer(), QStringLiteral("Player: stream not back, given up after %1 tries").arg(m_attempts));
        m_retryTimer.stop();
        m_roundActive = false;
        m_waitingOpen = false;
        setStatus(Failed);
        return;
    }
    m_retryTimer.start(delay);
}

void StreamReconnector::tryNow()
{
    if (!m_engine || m_engine->isDisposed()) {
        cancel();
        return;
    }
    setAttempts(m_attempts + 1);
    // Makes onOpened react only to the result of this reopen, not to opens made elsewhere.
    m_waitingOpen = true;
    m_engine->reopen(m_resumeAt);
}

void StreamReconnector::onOpened(bool ok)
{
    if (!m_waitingOpen)
        return;
    m_waitingOpen = false;
    if (!ok) {
        scheduleNext();
        return;
    }
    // The round stays active and its attempts are kept until the steady timer ends it.
    setStatus(Idle);
    // The round ends once the stream has played steadily; a loss before then continues it.
    m_steadyTimer.start(m_steadyMs);
}

void StreamReconnector::retry()
{
    if (!m_engine || m_engine->isDisposed())
        return;
    m_steadyTimer.stop();
    m_roundActive = true;
    m_round.start();
    setAttempts(0);
    setStatus(Reconnecting);
    tryNow();
}

void StreamReconnector::cancel()
{
    m_retryTimer.stop();
    m_waitingOpen = false;
    endRound();
    setStatus(Idle);
}

void StreamReconnector::endRound()
{
    m_steadyTimer.stop();
    m_roundActive = false;
    setAttempts(0);
}

void StreamReconnector::setStatus(Status status)
{
    if (status == m_status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

void StreamReconnector::setAttempts(int attempts)
{
    if (attempts == m_attempts)
        return;
    m_attempts = attempts;
    Q_EMIT attemptsChanged();
}
