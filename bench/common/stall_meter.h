#pragma once
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

// The longest time the UI thread's event loop went without serving a 1 ms timer.
class StallMeter
{
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }

    void start()
    {
        m_longestNs = 0;
        m_clock.start();
        m_lastNs = m_clock.nsecsElapsed();
        m_timer.start();
    }

    // In milliseconds, so far; the gap up to now counts too.
    double longestMs()
    {
        tick();
        return double(m_longestNs) / 1e6;
    }

    // In milliseconds; the gap up to now counts too, in case the loop was blocked at the end.
    double stop()
    {
        const double longest = longestMs();
        m_timer.stop();
        return longest;
    }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_longestNs = std::max(m_longestNs, now - m_lastNs);
        m_lastNs = now;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs{0};
    qint64 m_longestNs{0};
};
