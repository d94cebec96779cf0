#pragma once
#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QTimer>

// Transient message bars at the bottom of the window. Any screen shows one with
// `MessageBars.show(title, text, color, durationMs)` (title may be empty; an invalid colour means
// the plain surface colour; duration defaults to 3 s). A new bar replaces the one on screen, so
// the latest failure is always the one the user reads. The shell draws the current bar.
// `MessageBars.showWithIcon(icon, text, width, durationMs)` shows a narrow bar of the given
// width (0: the usual one) with a Material icon before the text.
class MessageBars : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QColor color READ color NOTIFY changed)
    // A Material icon name shown before the text; empty for none.
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    // The bar's width when the caller asked for one; 0 for the usual width.
    Q_PROPERTY(int preferredWidth READ preferredWidth NOTIFY changed)
    // Bumped by every show, so the shell can restart its entry animation for a repeated text.
    Q_PROPERTY(int serial READ serial NOTIFY changed)
public:
    static constexpr int defaultDurationMs = 3000;

    static MessageBars *instance();
    static MessageBars *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE void show(const QString &title, const QString &text, const QColor &color = QColor(),
                          int durationMs = defaultDurationMs);
    Q_INVOKABLE void showWithIcon(const QString &icon, const QString &text, int width = 0,
                                  int durationMs = defaultDurationMs);
    Q_INVOKABLE void hide();

    bool shown() const { return m_shown; }
    QString title() const { return m_title; }
    QString text() const { return m_text; }
    // The theme's surface colour when the caller gave none.
    QColor color() const { return m_color.isValid() ? m_color : QColor(0xFF1E293B); }
    int serial() const { return m_serial; }
    QString icon() const { return m_icon; }
    int preferredWidth() const { return m_preferredWidth; }

Q_SIGNALS:
    void changed();

private:
    MessageBars();
    void present(const QString &title, const QString &text, const QColor &color, int durationMs, const QString &icon,
                 int width);
    QTimer m_timer;
    bool m_shown{false};
    QString m_title;
    QString m_text;
    QColor m_color;
    QString m_icon;
    int m_preferredWidth{0};
    int m_serial{0};
};
