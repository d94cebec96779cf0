#pragma once
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <atomic>

// The benchmarks' clock for frames on screen: `g_clock` runs for the whole benchmark, and a
// window's frameSwapped (a direct connection, on the render thread) stores its time in
// `g_lastSwapNs`.
inline QElapsedTimer g_clock;
inline std::atomic<qint64> g_lastSwapNs{0};

inline double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

// Runs the event loop until `done` is true or the time is up.
template<typename Done>
bool spinUntil(Done done, int timeoutMs = 120000)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Outside exec() nothing deletes what views let go of (deleteLater), as the running
        // application does.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// The next frame swapped after `afterNs`; a frame that never comes counts as two seconds.
inline qint64 nextSwapAfter(qint64 afterNs)
{
    if (!spinUntil([&] { return g_lastSwapNs.load() > afterNs; }, 2000))
        return afterNs + 2000000000LL;
    return g_lastSwapNs.load();
}
