#pragma once
#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QTimer>

// Transient message bars at the bottom of the window. Any screen shows one with
// `MessageBars.show(title, text, color, durationMs)` (title may be empty; an invalid colour means
// the plain surface colour; duration defaults to 3 s). A new bar replaces the one on screen, so
// the latest failure is always the one the user reads. The shell draws the current bar.
class MessageBars : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QColor color READ color NOTIFY changed)
    // Bumped by every show, so the shell can restart its entry animation for a repeated text.
    Q_PROPERTY(int serial READ serial NOTIFY changed)
public:
    static constexpr int defaultDurationMs = 3000;

    static MessageBars *instance();
    static MessageBars *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE void show(const QString &title, const QString &text, const QColor &color = QColor(),
                          int durationMs = defaultDurationMs);
    Q_INVOKABLE void hide();

    bool shown() const { return m_shown; }
    QString title() const { return m_title; }
    QString text() const { return m_text; }
    // The theme's surface colour when the caller gave none.
    QColor color() const { return m_color.isValid() ? m_color : QColor(0xFF1E293B); }
    int serial() const { return m_serial; }

Q_SIGNALS:
    void changed();

private:
    MessageBars();
    QTimer m_timer;
    bool m_shown{false};
    QString m_title;
    QString m_text;
    QColor m_color;
    int m_serial{0};
};
