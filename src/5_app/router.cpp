#include "5_app/router.h"

#include "1_foundation/log.h"

#include <QFile>
#include <QHash>

Router *Router::instance()
{
    static Router *router = new Router;
    return router;
}

Router *Router::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

const QStringList &Router::routeNames()
{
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
    if (file.isEmpty())
        return {};
    // Screens not built yet show a plain placeholder that names the route.
    if (!QFile::exists(QStringLiteral(":/Tessel/") + file))
        return QStringLiteral("qrc:/Tessel/widgets/PlaceholderScreen.qml");
    return QStringLiteral("qrc:/Tessel/") + file;
}

void Router::go(Operation operation, const QString &route, const QVariant &argument)
{
    if (!isKnownRoute(route)) {
        logLine(lcApp(), QStringLiteral("Unknown route: ") + route);
        return;
    }
    switch (operation) {
    case Operation::Push:
        m_stack.append(route);
        break;
    case Operation::Replace:
        if (!m_stack.isEmpty())
            m_stack.removeLast();
        m_stack.append(route);
        break;
    case Operation::ClearAndPush:
        m_stack = {route};
        break;
    case Operation::Pop:
        break;
    }
    // Route names carry no account data, so they may be logged.
    logLine(lcApp(), QStringLiteral("Route: ") + route);
    Q_EMIT navigate(operation, screenUrl(route), route, argument);
    Q_EMIT stackChanged();
}

void Router::pushNamed(const QString &route, const QVariant &argument) { go(Operation::Push, route, argument); }
void Router::replaceNamed(const QString &route, const QVariant &argument) { go(Operation::Replace, route, argument); }
void Router::clearAndPushNamed(const QString &route, const QVariant &argument)
{
    go(Operation::ClearAndPush, route, argument);
}

void Router::pushScreen(const QString &qmlFile, const QVariantMap &properties)
{
    // Unnamed screens appear on the name stack by their file, so depth stays true.
    m_stack.append(qmlFile);
    Q_EMIT navigate(Operation::Push, QStringLiteral("qrc:/Tessel/") + qmlFile, QString(), properties);
    Q_EMIT stackChanged();
}

void Router::back()
{
    if (m_stack.size() <= 1)
        return;
    Q_EMIT navigate(Operation::Pop, QString(), QString(), QVariant());
}

void Router::screenPopped()
{
    if (!m_stack.isEmpty())
        m_stack.removeLast();
    Q_EMIT stackChanged();
}
