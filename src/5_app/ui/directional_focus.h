#pragma once
#include <QObject>
#include <QQmlEngine>

#include <QQuickItem>

// The default directional focus move: an arrow key that nothing on the screen handled moves the
// focus to the nearest focusable item (activeFocusOnTab) in that direction, within the same
// focus root (the nearest ancestor with a `focusRoot: true` property: a screen, a dialog, a
// sheet). Items that define their own arrow-key maps handle the keys first, so this is only the
// fall-back. QML: `DirectionalFocus.move(Window.activeFocusItem, event.key)`.
class DirectionalFocus : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // True when the focus moved. With no focusable item focused, the first one in reading
    // order takes the focus.
    Q_INVOKABLE static bool move(QQuickItem *from, int key);
};
