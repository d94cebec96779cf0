#pragma once
#include <QJSValue>
#include <QObject>
#include <QQmlEngine>

#include <QQuickItem>

// Deferred callbacks for QML that die with their owner.
//   Defer.afterFrame(item, fn)  runs fn once the next frame showing item's window has been drawn
//                               (the place for decisions that must wait for the first frame);
//   Defer.after(owner, ms, fn)  runs fn after at least ms milliseconds (a precise timer).
// Neither runs once its item or owner is gone. Screens wrap both with their own "still shown"
// check (AppScreen.afterFrame / AppScreen.later).
class Defer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE void afterFrame(QQuickItem *item, const QJSValue &callback);
    Q_INVOKABLE void after(QObject *owner, int ms, const QJSValue &callback);

private:
    static void call(QJSValue callback);
};
