#pragma once
#include <QObject>
#include <QQmlEngine>

// Keeps the desktop's screen saver away while a player is on screen, through the session
// bus's org.freedesktop.ScreenSaver service (Inhibit / UnInhibit). Calls never wait: the
// cookie arrives later, and a release asked for before it arrived is carried out when it
// does. Without a session bus or the service nothing happens and nothing is reported; the
// desktop also drops the inhibition by itself when this process leaves the bus.
class ScreenWakeLock : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // What the player asked for (not whether the desktop granted it).
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    // True while the desktop holds an inhibition for this lock.
    Q_PROPERTY(bool held READ held NOTIFY heldChanged)
public:
    explicit ScreenWakeLock(QObject *parent = nullptr);
    ~ScreenWakeLock() override;

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool held() const { return m_cookie != 0; }

    Q_INVOKABLE void enable() { setEnabled(true); }
    Q_INVOKABLE void disable() { setEnabled(false); }

Q_SIGNALS:
    void enabledChanged();
    void heldChanged();

private:
    void requestInhibit();
    void release();

    bool m_enabled{false};
    bool m_requestPending{false};
    quint32 m_cookie{0};
};
