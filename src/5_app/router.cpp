/*
 * Keeps a list of entries that mirrors the QML StackView and drives it through the navigate
 * signal. A push appends an entry with a fresh request number and announces it. A close goes
 * through takeTop, which marks entries closing, emits screenClosing while the screens still exist,
 * then removes them. navigate and stackChanged follow, and deliver comes last: it emits
 * screenClosed and resumes any C++ coroutine waiting in result(). Results come from setResult or
 * complete and leave with the removed entry. The built-in player is also opened from here when the
 * player service asks, and its result goes back to that service.
 */
#include "5_app/router.h"

#include "1_foundation/log.h"
#include "4_services/external_player_service.h"

#include <QHash>
#include <QCoro/QCoroSignal>

Router *Router::instance()
{
    // Created on first use and never deleted; QML reaches the same object through create().
    static Router *router = new Router;
    return router;
}

Router::Router()
{
    // The player service decides where a stream plays; the built-in player is a screen, so it
    // opens here, and its result goes back to the service for the caller.
    connect(ExternalPlayerService::instance(), &ExternalPlayerService::builtInRequested, this,
            [this](int playRequest, const QString &title, const QString &address, const QVariantMap &properties) {
                openBuiltInPlayer(playRequest, title, address, properties);
            });
}

Router *Router::create(QQmlEngine *, QJSEngine *)
{
    // The engine did not create this process-wide object, so it must not delete it when it is
    // collected.
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

const QStringList &Router::routeNames()
{
    // go() validates names against this list, not against the file table below, so a new route
    // needs an entry in both.
    static const QStringList names{
        QStringLiteral("/"),           QStringLiteral("/disclaimer"),     QStringLiteral("/device-selection"),
        QStringLiteral("/intro"),      QStringLiteral("/home"),           QStringLiteral("/register"),
        QStringLiteral("/register-m3u"), QStringLiteral("/register-tv"),  QStringLiteral("/live-tv"),
        QStringLiteral("/movies"),     QStringLiteral("/movie-details"),  QStringLiteral("/series"),
        QStringLiteral("/series-details"), QStringLiteral("/settings"),   QStringLiteral("/favorites"),
        QStringLiteral("/profiles"),   QStringLiteral("/account-profile"), QStringLiteral("/search"),
    };
    return names;
}

QString Router::screenUrl(const QString &route)
{
    static const QHash<QString, QString> files{
        {QStringLiteral("/"), QStringLiteral("screens/user/SplashScreen.qml")},
        {QStringLiteral("/disclaimer"), QStringLiteral("screens/user/DisclaimerScreen.qml")},
        {QStringLiteral("/device-selection"), QStringLiteral("screens/user/DeviceSelectionScreen.qml")},
        {QStringLiteral("/intro"), QStringLiteral("screens/user/IntroScreen.qml")},
        {QStringLiteral("/home"), QStringLiteral("screens/home/HomeScreen.qml")},
        {QStringLiteral("/register"), QStringLiteral("screens/user/RegisterScreen.qml")},
        {QStringLiteral("/register-m3u"), QStringLiteral("screens/user/RegisterM3uScreen.qml")},
        {QStringLiteral("/register-tv"), QStringLiteral("screens/user/RegisterTvScreen.qml")},
        {QStringLiteral("/live-tv"), QStringLiteral("screens/live/LiveTvScreen.qml")},
        {QStringLiteral("/movies"), QStringLiteral("screens/movie/MoviesScreen.qml")},
        {QStringLiteral("/movie-details"), QStringLiteral("screens/movie/MovieDetailsScreen.qml")},
        {QStringLiteral("/series"), QStringLiteral("screens/series/SeriesScreen.qml")},
        {QStringLiteral("/series-details"), QStringLiteral("screens/series/SeriesDetailsScreen.qml")},
        {QStringLiteral("/settings"), QStringLiteral("screens/user/SettingsScreen.qml")},
        {QStringLiteral("/favorites"), QStringLiteral("screens/user/FavoritesScreen.qml")},
        {QStringLiteral("/profiles"), QStringLiteral("screens/user/ProfilesScreen.qml")},
        {QStringLiteral("/account-profile"), QStringLiteral("screens/user/AccountProfileScreen.qml")},
        {QStringLiteral("/search"), QStringLiteral("screens/user/SearchScreen.qml")},
    };
    const QString file = files.value(route);
    // An unknown route gives an empty string rather than a URL; for example "/home" gives
    // qrc:/Tessel/screens/home/HomeScreen.qml.
    if (file.isEmpty())
        return {};
    return QStringLiteral("qrc:/Tessel/") + file;
}

QStringList Router::stack() const
{
    QStringList names;
    names.reserve(m_stack.size());
    for (const Entry &entry : m_stack)
        names.append(entry.name);
    return names;
}

int Router::indexOf(int request) const
{
    // Linear scan. Request numbers are unique because m_lastRequest only grows. Entries marked
    // closing are still found until takeAt removes them; -1 means absent.
    for (qsizetype i = 0; i < m_stack.size(); ++i)
        if (m_stack[i].request == request)
            return int(i);
    return -1;
}

QList<Router::Entry> Router::takeTop(qsizetype count)
{
    QList<int> requests;
    // Walks down from the top, so requests come out top first. The i >= 0 guard lets a count
    // larger than the stack take everything, and a count of 0 takes nothing. For example, size 3
    // and count 2 visit indexes 2 and 1.
    for (qsizetype i = m_stack.size() - 1; i >= m_stack.size() - count && i >= 0; --i) {
        m_stack[i].closing = true;
        requests.append(m_stack[i].request);
    }
    // Announced while the screens still exist, so each can set its result now.
    for (const int request : std::as_const(requests))
        Q_EMIT screenClosing(request);
    QList<Entry> closed;
    // Each entry is looked up again by request rather than by its old index, since screenClosing
    // handlers ran in between; one no longer on the stack is skipped.
    for (const int request : std::as_const(requests)) {
        const int index = indexOf(request);
        if (index >= 0)
            closed.append(m_stack.takeAt(index));
    }
    return closed;
}

void Router::deliver(const QList<Entry> &closed)
{
    for (const Entry &entry : closed) {
        Q_EMIT screenClosed(entry.request, entry.result);
        // The waiters are copied and their key removed before any is resumed, so each hears this
        // request once. A waiter whose coroutine is gone is a null QPointer and is skipped.
        const QList<QPointer<RouterResultWaiter>> waiters = m_waiters.values(entry.request);
        m_waiters.remove(entry.request);
        for (const QPointer<RouterResultWaiter> &waiter : waiters)
            if (waiter)
                Q_EMIT waiter->delivered(entry.result);
    }
}

// Shared by the three named operations. It closes what the operation displaces: none for Push, the
// top for Replace, all for ClearAndPush. It then pushes the new entry and announces it, and
// delivers the old results last.
int Router::go(Operation operation, const QString &route, const QVariant &argument)
{
    if (!isKnownRoute(route)) {
        logLine(lcApp(), QStringLiteral("Unknown route: ") + route);
        // 0 never names a screen, because request numbers start at 1.
        return 0;
    }
    QList<Entry> closed;
    // Replace on an empty stack takes nothing, so it acts as a push.
    if (operation == Operation::Replace)
        closed = takeTop(m_stack.isEmpty() ? 0 : 1);
    else if (operation == Operation::ClearAndPush)
        closed = takeTop(m_stack.size());
    // Pre-increment makes the first request 1, keeping 0 free to mean failure.
    const int request = ++m_lastRequest;
    m_stack.append({request, route, QVariant(), false});
    // Route names carry no account data, so they may be logged.
    logLine(lcApp(), QStringLiteral("Route: ") + route);
    Q_EMIT navigate(operation, screenUrl(route), route, argument, request);
    Q_EMIT stackChanged();
    // After the new screen is in place, so a caller that reacts by navigating starts from it.
    deliver(closed);
    return request;
}

int Router::pushNamed(const QString &route, const QVariant &argument) { return go(Operation::Push, route, argument); }
int Router::replaceNamed(const QString &route, const QVariant &argument)
{
    return go(Operation::Replace, route, argument);
}
int Router::clearAndPushNamed(const QString &route, const QVariant &argument)
{
    return go(Operation::ClearAndPush, route, argument);
}

int Router::pushScreen(const QString &qmlFile, const QVariantMap &properties)
{
    const int request = ++m_lastRequest;
    // Unnamed screens appear on the name stack by their file, so depth stays true.
    m_stack.append({request, qmlFile, QVariant(), false});
    // No route name goes out for an unnamed screen, and its initial properties travel in the
    // argument slot.
    Q_EMIT navigate(Operation::Push, QStringLiteral("qrc:/Tessel/") + qmlFile, QString(), properties, request);
    Q_EMIT stackChanged();
    return request;
}

int Router::replaceScreen(const QString &qmlFile, const QVariantMap &properties)
{
    // Same order as go() with Replace, but without name validation or logging: close the top,
    // push, announce, then deliver.
    const QList<Entry> closed = takeTop(m_stack.isEmpty() ? 0 : 1);
    const int request = ++m_lastRequest;
    m_stack.append({request, qmlFile, QVariant(), false});
    Q_EMIT navigate(Operation::Replace, QStringLiteral("qrc:/Tessel/") + qmlFile, QString(), properties, request);
    Q_EMIT stackChanged();
    deliver(closed);
    return request;
}

void Router::back()
{
    // The first screen stays; a screen already on its way out is not closed twice.
    if (m_stack.size() <= 1 || m_stack.last().closing)
        return;
    const QList<Entry> closed = takeTop(1);
    // The router has already dropped the entry; Pop with no argument tells the StackView to remove
    // one screen.
    Q_EMIT navigate(Operation::Pop, QString(), QString(), QVariant(), 0);
    Q_EMIT stackChanged();
    deliver(closed);
}

int Router::showNamed(const QString &route, const QVariant &argument)
{
    qsizetype index = m_stack.size() - 1;
    // Searches from the top for the nearest live entry of this name, skipping closing ones. For
    // example, with /home, /profiles, /register, asking for "/profiles" stops at index 1, so above
    // is 1 and /register closes.
    while (index >= 0 && (m_stack[index].name != route || m_stack[index].closing))
        --index;
    if (index < 0)
        return pushNamed(route, argument);
    const qsizetype above = m_stack.size() - 1 - index;
    const int request = m_stack[index].request;
    // Already on top, so nothing closes and `argument` is not used.
    if (above == 0)
        return request;
    const QList<Entry> closed = takeTop(above);
    logLine(lcApp(), QStringLiteral("Route: back to ") + route);
    // The pop count travels in the argument. The screen found is not rebuilt, so `argument`
    // reaches it only when it is pushed fresh.
    Q_EMIT navigate(Operation::Pop, QString(), QString(), QVariant(int(above)), 0);
    Q_EMIT stackChanged();
    deliver(closed);
    return request;
}

void Router::setResult(int request, const QVariant &result)
{
    // An unknown request is ignored. Entries already closing still accept a result, which is what
    // screenClosing is for.
    const int index = indexOf(request);
    if (index >= 0)
        m_stack[index].result = result;
}

void Router::complete(int request, const QVariant &result)
{
    const int index = indexOf(request);
    if (index < 0)
        return;
    m_stack[index].result = result;
    // A screen below the top keeps its result until it goes.
    if (index == m_stack.size() - 1)
        back();
}

QCoro::Task<QVariant> Router::result(int request)
{
    // A request no longer on the stack resolves at once to an invalid value. One that is closing
    // still gets its result, because deliver runs after removal.
    if (indexOf(request) < 0)
        co_return QVariant();
    // The waiter lives in the coroutine frame. m_waiters holds it through a QPointer, so if the
    // coroutine is destroyed before delivery, deliver() finds null and skips it.
    RouterResultWaiter waiter;
    m_waiters.insert(request, &waiter);
    co_return co_await qCoro(&waiter, &RouterResultWaiter::delivered);
}

QCoro::Task<QVariant> Router::pushScreenForResult(const QString &qmlFile, const QVariantMap &properties)
{
    const int request = pushScreen(qmlFile, properties);
    co_return co_await result(request);
}

// Parameters are taken by value so the coroutine frame keeps its own copies across the co_await.
QCoro::Task<> Router::openBuiltInPlayer(int playRequest, QString title, QString address, QVariantMap properties)
{
    properties.insert(QStringLiteral("url"), address);
    properties.insert(QStringLiteral("title"), title);
    // take() removes the key so the player screen never receives it. A missing or non-numeric
    // value gives 0, which names no request, so the player is pushed.
    const int replaces = properties.take(QStringLiteral("replacesRequest")).toInt();
    // Only the screen on top may hand its place over; otherwise the player goes on top.
    const bool replace = replaces > 0 && !m_stack.isEmpty() && m_stack.last().request == replaces
                         && !m_stack.last().closing;
    const int request = replace ? replaceScreen(playerScreenFile(), properties)
                                : pushScreen(playerScreenFile(), properties);
    // Resumes once the player leaves the stack by any route, and reports under the service's own
    // playRequest number, not the router's request.
    QCoro::Task<QVariant> waiting = result(request);
    const QVariant closedWith = co_await waiting;
    ExternalPlayerService::instance()->builtInClosed(playRequest, closedWith);
}
