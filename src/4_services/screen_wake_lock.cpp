/*
 * Asks the session bus's screen saver service for an inhibition while enabled and sends UnInhibit
 * when disabled, never waiting for an answer. The cookie is the only record of a held inhibition,
 * and zero means none.
 */
#include "4_services/screen_wake_lock.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

const QString service = QStringLiteral("org.freedesktop.ScreenSaver");
const QString path = QStringLiteral("/org/freedesktop/ScreenSaver");

QDBusMessage screenSaverCall(const QString &method)
{
    return QDBusMessage::createMethodCall(service, path, service, method);
}

} // namespace

ScreenWakeLock::ScreenWakeLock(QObject *parent) : QObject(parent) {}

ScreenWakeLock::~ScreenWakeLock()
{
    m_enabled = false;
    release();
}

void ScreenWakeLock::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    Q_EMIT enabledChanged();
    if (enabled)
        requestInhibit();
    else
        release();
}

void ScreenWakeLock::requestInhibit()
{
    // Only one request runs at a time: toggling while a request is pending sends no second
    // Inhibit, and the reply checks m_enabled to decide whether to keep what it got.
    if (m_cookie != 0 || m_requestPending)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage message = screenSaverCall(QStringLiteral("Inhibit"));
    message << QStringLiteral("Tessel Player") << QStringLiteral("Playing video");
    m_requestPending = true;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        m_requestPending = false;
        const QDBusPendingReply<quint32> reply = *call;
        // No service (or it refused): the screen saver simply stays as the desktop has it.
        if (reply.isError())
            return;
        m_cookie = reply.value();
        // A zero cookie is treated as nothing held.
        if (m_cookie == 0)
            return;
        Q_EMIT heldChanged();
        // The player left before the desktop answered.
        if (!m_enabled)
            release();
    });
}

void ScreenWakeLock::release()
{
    if (m_cookie == 0)
        return;
    QDBusMessage message = screenSaverCall(QStringLiteral("UnInhibit"));
    message << m_cookie;
    // Cleared before the call so held() already reads false when heldChanged fires; the answer is
    // not awaited.
    m_cookie = 0;
    QDBusConnection::sessionBus().asyncCall(message);
    Q_EMIT heldChanged();
}
