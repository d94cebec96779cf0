#include "5_app/ui/on_screen_keyboard.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QQuickItem>
#include <QQuickWindow>

OnScreenKeyboard *OnScreenKeyboard::instance()
{
    static OnScreenKeyboard *keyboard = new OnScreenKeyboard;
    return keyboard;
}

OnScreenKeyboard *OnScreenKeyboard::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

void OnScreenKeyboard::setNavigating(bool navigating)
{
    if (m_navigating == navigating)
        return;
    m_navigating = navigating;
    Q_EMIT navigatingChanged();
}

void OnScreenKeyboard::prepare()
{
    if (m_wanted)
        return;
    m_wanted = true;
    Q_EMIT wantedChanged();
}

void OnScreenKeyboard::navigate(int key, bool pressed, bool autoRepeat)
{
    Q_EMIT navigationKey(key, pressed, autoRepeat);
}

void OnScreenKeyboard::setOpen(bool open)
{
    if (m_open == open)
        return;
    m_open = open;
    Q_EMIT openChanged();
}

void OnScreenKeyboard::setPanelHeight(qreal height)
{
    if (qFuzzyCompare(m_panelHeight, height))
        return;
    m_panelHeight = height;
    Q_EMIT panelHeightChanged();
}

void OnScreenKeyboard::show(QQuickItem *input)
{
    // Without a window manager nobody activates the window: the input method then has no focus
    // object to type into. The field is ours and is being edited, so claim the focus for it.
    if (input && input->window() && !input->window()->isActive())
        input->window()->requestActivate();
    QGuiApplication::inputMethod()->show();
}

void OnScreenKeyboard::hide()
{
    QGuiApplication::inputMethod()->hide();
}
