#pragma once
#include "1_foundation/http_client.h"
#include "2_data/models/user_model.h"

#include <QCoro/QCoroTask>

#include <optional>

// Server, user name and password found in an Xtream-style playlist address.
struct XtreamCredentials
{
    QString server;
    QString username;
    QString password;
    bool operator==(const XtreamCredentials &) const = default;
};

// Logging in to a provider. Keeps no state: the account it yields is stored as the current one.
class AuthApi
{
public:
    // Never throws: every failure yields none and one "Login Error: " log line. Once `cancel`
    // is given, the login ends at once and nothing is stored, whenever its reply comes.
    QCoro::Task<std::optional<UserModel>> login(QString username, QString password, QString serverUrl,
                                                std::shared_ptr<RequestCancel> cancel = {});

    // Login with a playlist address: an Xtream address in disguise becomes an ordinary Xtream
    // login (the display name is then unused); any other address is fetched once and, when it
    // looks like a playlist, stored as an "m3u" account. Never throws: failures yield none.
    QCoro::Task<std::optional<UserModel>> loginM3u(QString name, QString url,
                                                   std::shared_ptr<RequestCancel> cancel = {});

    // "get.php" / "player_api.php" with "username" and "password" in the query, or a path whose
    // first two segments are the user name and the password. The server keeps scheme, host and
    // port only (no port for 80 and 443).
    static std::optional<XtreamCredentials> _extractXtreamCredentials(const QString &url);
};
