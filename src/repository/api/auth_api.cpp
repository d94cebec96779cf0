/*
 * Logs in to a provider's player API. It builds the request URL with the credentials as query
 * items, fetches it, decodes the reply into a user and stores that user before returning it. A
 * status other than 200, a missing `user_info`, or an auth flag of "0" each yield none. An
 * exception from building the URL, the request, decoding or saving is caught and logged once, and
 * then also yields none.
 */
#include "repository/api/auth_api.h"

#include "core/helpers/app_error.h"
#include "core/helpers/log.h"
#include "repository/api/http_client.h"
#include "repository/locale/locale_api.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

QJsonObject decodeObject(const QByteArray &body)
{
    // An empty or whitespace-only body becomes an empty object. That object has no `user_info`, so
    // the login returns none instead of throwing.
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

} // namespace

QCoro::Task<std::optional<UserModel>> AuthApi::login(QString username, QString password, QString serverUrl)
{
    try {
        const QUrl url = HttpClient::buildUrl(serverUrl, QStringLiteral("/player_api.php"),
                                              {{QStringLiteral("username"), username},
                                               {QStringLiteral("password"), password}});
        const HttpReply reply = co_await HttpClient::instance().get(url);
        if (reply.status != 200)
            co_return std::nullopt;
        const QJsonObject json = decodeObject(reply.body);
        const QJsonValue userInfo = json.value(u"user_info");
        // `isNull` covers an explicit JSON null, and `isUndefined` covers a key that is absent.
        if (userInfo.isNull() || userInfo.isUndefined())
            co_return std::nullopt;
        const UserModel user = UserModel::fromJson(json, serverUrl);
        // The account is rejected here only when user info was decoded and its auth flag is
        // exactly "0".
        if (user.userInfo && user.userInfo->auth == QStringLiteral("0"))
            co_return std::nullopt;
        // The user is saved before it is returned, so a caller that gets a user can rely on it
        // being stored; if saving throws, the login yields none.
        co_await LocaleApi::saveUser(user);
        co_return user;
    } catch (...) {
        logLine(QStringLiteral("Login Error: ") + errorText(std::current_exception()));
    }
    co_return std::nullopt;
}
