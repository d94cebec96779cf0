/*
 * Runs QML callbacks later and only while an object still exists. afterFrame first waits for the
 * item to be placed in a window, then for that window's next frame swap. after uses a single-shot
 * timer owned by the owner object. Each connection uses the item or owner as its context, so
 * destroying that object drops the pending callback. Both paths end in call(), which runs the
 * function without arguments and logs an error result as a warning.
 */
#include "5_app/ui/defer.h"

#include "1_foundation/log.h"

#include <QDebug>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

void Defer::call(QJSValue callback)
{
    // An exception thrown in the callback comes back here as an error value, so it is logged and
    // nothing propagates to the caller.
    const QJSValue result = callback.call();
    if (result.isError())
        qCWarning(lcApp).noquote() << "Deferred callback failed:" << result.toString();
}

void Defer::afterFrame(QQuickItem *item, const QJSValue &callback)
{
    if (!item || !callback.isCallable())
        return;
    QQuickWindow *window = item->window();
    if (!window) {
        // Not in a window yet: wait until it is placed in one.
        QPointer<QQuickItem> guarded(item);
        // The connection is single-shot, so its first windowChanged uses it up. If that change
        // leaves the item without a window, the callback is not re-armed. The QPointer covers an
        // item destroyed before the signal arrives.
        connect(item, &QQuickItem::windowChanged, item, [this, guarded, callback](QQuickWindow *w) {
            if (guarded && w)
                afterFrame(guarded, callback);
        }, Qt::SingleShotConnection);
        return;
    }
    // frameSwapped may come from the render thread; the queued call lands on the item's thread.
    connect(window, &QQuickWindow::frameSwapped, item, [callback] { call(callback); },
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    // Schedules a frame so that frameSwapped fires even when nothing else on screen has changed.
    window->update();
}

void Defer::after(QObject *owner, int ms, const QJSValue &callback)
{
    if (!owner || !callback.isCallable())
        return;
    auto *timer = new QTimer(owner);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    // The timer is a child of the owner, so destroying the owner destroys the timer and the
    // callback never runs. After firing, the timer deletes itself.
    connect(timer, &QTimer::timeout, owner, [timer, callback] {
        timer->deleteLater();
        call(callback);
    });
    // A negative delay is clamped to 0, which runs the callback on a later pass of the event loop,
    // never synchronously.
    timer->start(qMax(0, ms));
}
