/*
 * Turns a provider address and credentials into a stored account. login() asks the server's
 * player_api.php with the credentials and accepts only a 200 reply whose JSON object has a
 * non-null user_info and whose auth is not "0"; it then saves the user through LocaleApi.
 * loginM3u() first tries to read Xtream credentials from a playlist address and hands them to
 * login(); otherwise it checks the address as a raw playlist and stores an m3u account built from
 * it. Both catch every exception and log it, so callers see only an empty optional.
 */
#include "2_data/api/auth_api.h"

#include "1_foundation/app_error.h"
#include "1_foundation/log.h"
#include "1_foundation/http_client.h"
#include "2_data/api/m3u_parser.h"
#include "2_data/playlist/playlist_catalogue.h"
#include "2_data/store/locale_api.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {

// An empty or whitespace-only body yields an empty object, not an error, so login() finds no
// user_info and returns none. Malformed JSON or a top level that is not an object throws AppError,
// which login() catches and logs.
QJsonObject decodeObject(const QByteArray &body)
{
    if (body.trimmed().isEmpty())
        return {};
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw AppError::format(QStringLiteral("the reply is not JSON (%1 at offset %2)")
                                   .arg(error.errorString())
                                   .arg(error.offset));
    if (!doc.isObject())
        throw AppError::typeError(QStringLiteral("the reply is not a JSON object"));
    return doc.object();
}

// Query parameters as a form-encoded query means them ("+" is a blank, later keys win), which is
// how the panels' own scripts read "username" and "password".
QHash<QString, QString> queryParameters(const QString &query)
{
    // Pluses become blanks before percent-decoding, so "a+b%2B" decodes to "a b+": a literal plus
    // in a password must arrive as %2B.
    const auto decode = [](QString part) {
        part.replace(QLatin1Char('+'), QLatin1Char(' '));
        return QUrl::fromPercentEncoding(part.toUtf8());
    };
    QHash<QString, QString> params;
    for (const QString &pair : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        // A pair that starts with "=" has no key and is dropped. A pair without "=" becomes a key
        // with an empty value, and insert() replaces an earlier entry, so the last occurrence of a
        // key wins.
        if (eq == 0)
            continue;
        if (eq < 0)
            params.insert(decode(pair), QString());
        else
            params.insert(decode(pair.left(eq)), decode(pair.mid(eq + 1)));
    }
    return params;
}

// Scheme, host and port; no port for 80 and 443, the ports a provider's address leaves out.
QString serverOf(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    const int defaultPort = scheme == QLatin1String("http") ? 80 : scheme == QLatin1String("https") ? 443 : -1;
    const int port = url.port(defaultPort);
    QUrl server;
    server.setScheme(scheme);
    server.setHost(url.host());
    if (port != -1 && port != 80 && port != 443)
        server.setPort(port);
    return server.toString();
}

} // namespace

QCoro::Task<std::optional<UserModel>> AuthApi::login(QString username, QString password, QString serverUrl,
                                                     std::shared_ptr<RequestCancel> cancel)
{
    try {
        const QUrl url = HttpClient::buildUrl(serverUrl, QStringLiteral("/player_api.php"),
                                              {{QStringLiteral("username"), username},
                                               {QStringLiteral("password"), password}});
        const HttpReply reply = co_await HttpClient::instance().get(url, RequestLimits::small(), cancel);
        // get() throws for statuses outside 200..299, and the catch below handles that. This check
        // turns any other 2xx reply, such as 204, into none.
        if (reply.status != 200)
            co_return std::nullopt;
        const QJsonObject json = decodeObject(reply.body);
        const QJsonValue userInfo = json.value(u"user_info");
        // A missing or null user_info counts as a refused login. Any other value goes on to
        // UserModel::fromJson.
        if (userInfo.isNull() || userInfo.isUndefined())
            co_return std::nullopt;
        const UserModel user = UserModel::fromJson(json, serverUrl);
        // Only an auth of exactly "0" is refused here; an account without userInfo passes this
        // check.
        if (user.userInfo && user.userInfo->auth == QStringLiteral("0"))
            co_return std::nullopt;
        // Checked after the reply and before saving, so a cancel that comes while the request is
        // in flight still leaves the stored account unchanged.
        if (cancel && cancel->isCancelled())
            co_return std::nullopt;
        // The user is returned only after the save completes. A save that throws ends in the catch
        // below, and the caller then gets none.
        co_await LocaleApi::saveUser(user);
        co_return user;
    } catch (...) {
        // Every exception ends here as one log line, including the cancellation and limit errors
        // thrown by get().
        logLine(lcApi(), QStringLiteral("Login Error: ") + errorText(std::current_exception()));
    }
    co_return std::nullopt;
}

std::optional<XtreamCredentials> AuthApi::_extractXtreamCredentials(const QString &url)
{
    const QUrl uri(url);
    // Without a scheme and a host there is no server to log in to.
    if (!uri.isValid() || uri.scheme().isEmpty() || uri.host().isEmpty())
        return std::nullopt;
    const QString path = uri.path(QUrl::FullyEncoded);

    // contains() matches anywhere in the path. When either credential is missing from the query,
    // the segment rule below still gets its turn.
    if (path.contains(QLatin1String("get.php")) || path.contains(QLatin1String("player_api.php"))) {
        const QHash<QString, QString> params = queryParameters(uri.query(QUrl::FullyEncoded));
        const QString username = params.value(QStringLiteral("username"));
        const QString password = params.value(QStringLiteral("password"));
        if (!username.isEmpty() && !password.isEmpty())
            return XtreamCredentials{serverOf(uri), username, password};
    }

    const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    static const QStringList scripts{QStringLiteral("get.php"), QStringLiteral("player_api.php"),
                                     QStringLiteral("xmltv.php"), QStringLiteral("panel_api.php")};
    // This needs at least two segments and a first segment that is not a known script, so
    // "/get.php/extra" yields none. The path was read fully encoded, so the two segments are
    // percent-decoded here.
    if (segments.size() >= 2 && !scripts.contains(segments.first()))
        return XtreamCredentials{serverOf(uri), QUrl::fromPercentEncoding(segments.at(0).toUtf8()),
                                 QUrl::fromPercentEncoding(segments.at(1).toUtf8())};
    return std::nullopt;
}

QCoro::Task<std::optional<UserModel>> AuthApi::loginM3u(QString name, QString url,
                                                        std::shared_ptr<RequestCancel> cancel)
{
    try {
        const std::optional<XtreamCredentials> credentials = _extractXtreamCredentials(url);
        // No credentials in the address, so the playlist is fetched once to see whether it looks
        // like one. A cancel during that check also yields none.
        if (!credentials) {
            logLine(lcApi(), QStringLiteral("M3U: Non-Xtream URL, using raw M3U parser..."));
            QCoro::Task<bool> check = M3uParser::validateM3uUrl(url, cancel);
            const bool valid = co_await check;
            if (!valid || (cancel && cancel->isCancelled()))
                co_return std::nullopt;

            UserInfo userInfo;
            userInfo.username = name;
            // The m3u account has an empty password and port and a fixed active status. The whole
            // playlist address serves as its server address, its url and its m3u address.
            userInfo.password = QString();
            userInfo.auth = QStringLiteral("1");
            userInfo.status = QStringLiteral("Active");
            ServerInfo serverInfo;
            serverInfo.serverUrl = url;
            serverInfo.url = url;
            serverInfo.port = QString();
            UserModel user;
            user.userInfo = userInfo;
            user.serverInfo = serverInfo;
            user.connectionType = ConnectionType::m3u;
            user.m3uUrl = url;
            QCoro::Task<> save = LocaleApi::saveUser(user);
            co_await save;
            // A login fetches the playlist anew, even when a stored copy is fresh.
            PlaylistCatalogue::instance()->markLogin(user);
            co_return user;
        }

        // The password stays out of the log.
        logLine(lcApi(), QStringLiteral("M3U: Detected Xtream URL, extracting credentials..."));
        logLine(lcApi(), QStringLiteral("  Server: ") + credentials->server);
        logLine(lcApi(), QStringLiteral("  Username: ") + credentials->username);
        // The display name is dropped here. The result, including none, is exactly what login()
        // gives, and login() has already stored the account when it succeeds.
        QCoro::Task<std::optional<UserModel>> xtream = login(credentials->username, credentials->password,
                                                              credentials->server, cancel);
        const std::optional<UserModel> user = co_await xtream;
        co_return user;
    } catch (...) {
        // Catches what the m3u branch throws; login() never lets an exception out.
        logLine(lcApi(), QStringLiteral("M3U Login Error: ") + errorText(std::current_exception()));
    }
    co_return std::nullopt;
}
