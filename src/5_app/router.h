#pragma once
#include <QMultiHash>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <QVariant>
#include <QCoro/QCoroTask>

// One C++ caller waiting for one screen's result.
class RouterResultWaiter : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void delivered(const QVariant &result);
};

// The table of named routes and the navigation operations on it. The QML StackView carries the
// screens out; this object decides which screen a name means and owns what is on the stack.
//
// Every screen put on the stack gets a request number (the push returns it). When the screen
// leaves the stack, by Back, by a replace or by a clear, the router first announces
// screenClosing(request), so the screen can set its result while it still exists, then reports
// screenClosed(request, result) exactly once; the result is invalid (undefined in QML) when the
// screen set none.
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

    QString currentRoute() const { return m_stack.isEmpty() ? QString() : m_stack.last().name; }
    int depth() const { return int(m_stack.size()); }
    QStringList stack() const;

    // Each returns the new screen's request number, 0 for an unknown route.
    Q_INVOKABLE int pushNamed(const QString &route, const QVariant &argument = {});
    Q_INVOKABLE int replaceNamed(const QString &route, const QVariant &argument = {});
    Q_INVOKABLE int clearAndPushNamed(const QString &route, const QVariant &argument = {});
    // Screens that have no name (player, multi-view, guide, catch-up, speed test), by their file
    // inside the module, with their initial properties.
    Q_INVOKABLE int pushScreen(const QString &qmlFile, const QVariantMap &properties = {});
    // The same in place of the screen on top (which closes as by Back).
    Q_INVOKABLE int replaceScreen(const QString &qmlFile, const QVariantMap &properties = {});
    Q_INVOKABLE void back();
    // Goes back to the nearest screen of this name already on the stack (the screens above it
    // close, as by Back), or pushes it when there is none: screens that lead to each other
    // (the profiles and the ways to log in) then never pile up. Returns that screen's request.
    Q_INVOKABLE int showNamed(const QString &route, const QVariant &argument = {});

    // The screen's side: the result that goes out when the screen leaves the stack (the last one
    // set wins), and complete(), which also takes the screen off the stack when it is on top.
    Q_INVOKABLE void setResult(int request, const QVariant &result);
    Q_INVOKABLE void complete(int request, const QVariant &result);
    Q_INVOKABLE bool isOnStack(int request) const { return indexOf(request) >= 0; }

    // For C++ callers: the result of a screen on the stack, once it closes; invalid at once for
    // a request that is not (or no longer) on the stack.
    QCoro::Task<QVariant> result(int request);
    QCoro::Task<QVariant> pushScreenForResult(const QString &qmlFile, const QVariantMap &properties = {});

    // The built-in player's file, pushed for every stream the player service sends here; with
    // the player property "replacesRequest" naming the screen on top, it takes that screen's
    // place instead (the guide hands over to the player this way).
    static QString playerScreenFile() { return QStringLiteral("screens/player/PlayerScreen.qml"); }

Q_SIGNALS:
    void stackChanged();
    // Carried out by the StackView in the root QML; `request` goes to the screen as routeRequest.
    // Pop takes off the number of screens in `argument` (one when it is not a number).
    void navigate(Router::Operation operation, const QString &url, const QString &route, const QVariant &argument,
                  int request);
    void screenClosing(int request);
    void screenClosed(int request, const QVariant &result);

private:
    struct Entry {
        int request{0};
        QString name;
        QVariant result;
        bool closing{false};
    };

    Router();
    int go(Operation operation, const QString &route, const QVariant &argument);
    int indexOf(int request) const;
    // Announces the closing of the top `count` entries, top first, and takes them off.
    QList<Entry> takeTop(qsizetype count);
    void deliver(const QList<Entry> &closed);
    QCoro::Task<> openBuiltInPlayer(int playRequest, QString title, QString address, QVariantMap properties);

    QList<Entry> m_stack;
    int m_lastRequest{0};
    // C++ callers waiting for a result, by request; a waiter goes with its coroutine.
    QMultiHash<int, QPointer<RouterResultWaiter>> m_waiters;
};
