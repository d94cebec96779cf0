#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QTimer>

class PlayerEngine;

// Opens a lost stream again: when the engine's stream ends or fails while it plays (a network
// drop, a provider restart), tries follow after 0.5, 1, 2, 4 ... seconds, at most 30 seconds
// apart, for up to 5 minutes; then it gives up until retry(). An on-demand stream goes on at
// the position it had; one that simply reached its end is left alone.
//
// A stream that comes back and is lost again before it has played steadily for a while
// continues the same round (same clock, next delay), so a connection that flaps every second
// is tried less and less often and is given up on after the 5 minutes like any other.
class StreamReconnector : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PlayerEngine *engine READ engine WRITE setEngine NOTIFY engineChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    // Tries made in the current round.
    Q_PROPERTY(int attempts READ attempts NOTIFY attemptsChanged)
    // Tests shorten these; the player keeps the defaults.
    Q_PROPERTY(int firstDelayMs MEMBER m_firstDelayMs NOTIFY timingChanged)
    Q_PROPERTY(int maxDelayMs MEMBER m_maxDelayMs NOTIFY timingChanged)
    Q_PROPERTY(int giveUpMs MEMBER m_giveUpMs NOTIFY timingChanged)
    Q_PROPERTY(int steadyMs MEMBER m_steadyMs NOTIFY timingChanged)

public:
    enum Status {
        Idle,         // playing, or nothing lost
        Reconnecting, // lost; a try is waiting or under way
        Failed,       // given up; retry() starts again
    };
    Q_ENUM(Status)

    static constexpr int defaultFirstDelayMs = 500;
    static constexpr int defaultMaxDelayMs = 30000;
    static constexpr int defaultGiveUpMs = 5 * 60 * 1000;
    static constexpr int defaultSteadyMs = 30000;
    // An on-demand stream lost this close to its end has ended.
    static constexpr double endToleranceSeconds = 2;

    explicit StreamReconnector(QObject *parent = nullptr);

    // The wait before try `attempt` (0 for the first): first, doubled each time, at most max.
    static int delayBefore(int attempt, int firstMs = defaultFirstDelayMs, int maxMs = defaultMaxDelayMs);

    PlayerEngine *engine() const { return m_engine; }
    void setEngine(PlayerEngine *engine);
    Status status() const { return m_status; }
    int attempts() const { return m_attempts; }

    // After giving up (or at any time): a new round, its first try at once.
    Q_INVOKABLE void retry();
    // The user chose another stream: whatever round is running ends.
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void engineChanged();
    void statusChanged();
    void attemptsChanged();
    void timingChanged();

private:
    void onStreamLost();
    void onOpened(bool ok);
    void onPosition();
    void scheduleNext();
    void tryNow();
    void endRound();
    void setStatus(Status status);
    void setAttempts(int attempts);

    QPointer<PlayerEngine> m_engine;
    QList<QMetaObject::Connection> m_connections;
    Status m_status{Idle};
    int m_attempts{0};
    int m_firstDelayMs{defaultFirstDelayMs};
    int m_maxDelayMs{defaultMaxDelayMs};
    int m_giveUpMs{defaultGiveUpMs};
    int m_steadyMs{defaultSteadyMs};

    bool m_roundActive{false};
    bool m_waitingOpen{false};
    QElapsedTimer m_round;
    QTimer m_retryTimer;
    QTimer m_steadyTimer;
    // Where an on-demand stream was, while it played.
    double m_position{0};
    double m_duration{0};
    double m_resumeAt{0};
};
