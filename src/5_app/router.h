#pragma once
#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QVariant>

// The table of named routes and the navigation operations on it. The QML StackView carries the
// screens out; this object decides which screen a name means and keeps the names on the stack.
class Router : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString currentRoute READ currentRoute NOTIFY stackChanged)
    Q_PROPERTY(int depth READ depth NOTIFY stackChanged)
    Q_PROPERTY(QStringList stack READ stack NOTIFY stackChanged)
public:
    enum class Operation { Push, Replace, ClearAndPush, Pop };
    Q_ENUM(Operation)

    static Router *instance();
    static Router *create(QQmlEngine *, QJSEngine *);

    // The 18 named routes in declaration order.
    static const QStringList &routeNames();
    // The QML file (inside the module) that builds a route's screen.
    Q_INVOKABLE static QString screenUrl(const QString &route);
    Q_INVOKABLE static bool isKnownRoute(const QString &route) { return routeNames().contains(route); }

    QString currentRoute() const { return m_stack.isEmpty() ? QString() : m_stack.last(); }
    int depth() const { return int(m_stack.size()); }
    QStringList stack() const { return m_stack; }

    Q_INVOKABLE void pushNamed(const QString &route, const QVariant &argument = {});
    Q_INVOKABLE void replaceNamed(const QString &route, const QVariant &argument = {});
    Q_INVOKABLE void clearAndPushNamed(const QString &route, const QVariant &argument = {});
    // Screens that have no name (player, multi-view, guide, catch-up, speed test). A screen
    // that completes with a result takes a callback among `properties` and calls it once as it
    // goes (the player: `resultCallback`, called with [position, duration] in seconds).
    Q_INVOKABLE void pushScreen(const QString &qmlFile, const QVariantMap &properties = {});
    Q_INVOKABLE void back();

    // The StackView reports what it actually shows, so names and screens never drift apart.
    Q_INVOKABLE void screenPopped();

Q_SIGNALS:
    void stackChanged();
    // Carried out by the StackView in the root QML.
    void navigate(Router::Operation operation, const QString &url, const QString &route, const QVariant &argument);

private:
    void go(Operation operation, const QString &route, const QVariant &argument);
    QStringList m_stack;
};
