/*
 * Holds a single message bar's state for the whole application. show and showWithIcon both go
 * through present, which overwrites every field, bumps serial and restarts the timer. When the
 * timer runs out it calls hide. Every property reports through the single changed signal.
 */
#include "5_app/ui/message_bars.h"

MessageBars *MessageBars::instance()
{
    // Created on first use and never deleted. create hands this same object to QML with C++
    // ownership, so the engine does not delete it.
    static MessageBars *bars = new MessageBars;
    return bars;
}

MessageBars *MessageBars::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

MessageBars::MessageBars()
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &MessageBars::hide);
}

void MessageBars::show(const QString &title, const QString &text, const QColor &color, int durationMs)
{
    present(title, text, color, durationMs, QString(), 0);
}

void MessageBars::showWithIcon(const QString &icon, const QString &text, int width, int durationMs)
{
    // A negative width becomes 0, the usual width. The title is cleared and the colour left
    // invalid, so color() returns the fallback.
    present(QString(), text, QColor(), durationMs, icon, qMax(0, width));
}

void MessageBars::present(const QString &title, const QString &text, const QColor &color, int durationMs,
                          const QString &icon, int width)
{
    m_title = title;
    m_text = text;
    m_color = color;
    m_icon = icon;
    m_preferredWidth = width;
    m_shown = true;
    ++m_serial;
    // A duration of 0 or less uses the 3000 ms default. Restarting the timer gives a replacing bar
    // its full time.
    m_timer.start(durationMs > 0 ? durationMs : defaultDurationMs);
    Q_EMIT changed();
}

void MessageBars::hide()
{
    // Stops the timer first, so a manual hide cancels any pending timeout. A hide while nothing is
    // shown emits nothing.
    m_timer.stop();
    if (!m_shown)
        return;
    m_shown = false;
    Q_EMIT changed();
}
