#pragma once
#include <QObject>
#include <QQmlEngine>

class QQuickItem;

// The link between text fields and the shell's on-screen keyboard (Qt Virtual Keyboard).
// The keyboard is loaded on first use, and it must exist before any field becomes editable, or
// the input method opens a keyboard window of its own: fields call `OnScreenKeyboard.prepare()`
// before they start editing. Debian's keyboard is built without arrow-key navigation, so fields
// hand arrow and Return keys to `navigate()` while the keyboard is open; the shell passes them
// on, and reports back whether the keyboard is in navigation mode.
// The input method shows the keyboard only for the window that has the window system's input
// focus, and without a window manager (a TV box) nobody gives it: a field that starts editing
// with the keyboard asks for that focus for its own window (show(input)).
class OnScreenKeyboard : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool wanted READ wanted NOTIFY wantedChanged)
    Q_PROPERTY(bool navigating READ navigating WRITE setNavigating NOTIFY navigatingChanged)
    // Written by the keyboard panel: whether it is on screen, and how tall it is.
    Q_PROPERTY(bool open READ open WRITE setOpen NOTIFY openChanged)
    Q_PROPERTY(qreal panelHeight READ panelHeight WRITE setPanelHeight NOTIFY panelHeightChanged)
public:
    static OnScreenKeyboard *instance();
    static OnScreenKeyboard *create(QQmlEngine *, QJSEngine *);

    bool wanted() const { return m_wanted; }
    bool navigating() const { return m_navigating; }
    void setNavigating(bool navigating);
    bool open() const { return m_open; }
    void setOpen(bool open);
    qreal panelHeight() const { return m_panelHeight; }
    void setPanelHeight(qreal height);

    // Loads the keyboard now (synchronously) if it is not there yet.
    Q_INVOKABLE void prepare();
    // Shows the keyboard for `input`, the item being edited (its window is asked for the input
    // focus when it lacks it, so typed keys reach the field), or hides it.
    Q_INVOKABLE void show(QQuickItem *input = nullptr);
    Q_INVOKABLE void hide();
    // A navigation key for the open keyboard.
    Q_INVOKABLE void navigate(int key, bool pressed, bool autoRepeat);

Q_SIGNALS:
    void wantedChanged();
    void navigatingChanged();
    void openChanged();
    void panelHeightChanged();
    void navigationKey(int key, bool pressed, bool autoRepeat);

private:
    OnScreenKeyboard() = default;
    bool m_wanted{false};
    bool m_navigating{false};
    bool m_open{false};
    qreal m_panelHeight{0};
};
