#pragma once
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

using OptString = std::optional<QString>;

enum class ConnectionType { xtream, m3u };
QString connectionTypeName(ConnectionType type);

// The account part of a login reply. Decoding is lenient: any JSON value becomes its text.
struct UserInfo
{
    OptString username, password, message, auth, status, expDate, isTrial, activeCons, createdAt,
        maxConnections;
    std::optional<QStringList> allowedOutputFormats;

    static UserInfo fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    bool operator==(const UserInfo &) const = default;
};

// The server part of a login reply plus the address the login was made with ("server_url").
struct ServerInfo
{
    OptString url, port, httpsPort, serverProtocol, rtmpPort, timezone, timestampNow, timeNow, process,
        serverUrl;

    static ServerInfo fromJson(const QJsonObject &json, const QString &fallbackUrl);
    QJsonObject toJson() const;
    bool operator==(const ServerInfo &) const = default;
};

struct UserModel
{
    std::optional<UserInfo> userInfo;
    std::optional<ServerInfo> serverInfo;
    ConnectionType connectionType{ConnectionType::xtream};
    OptString m3uUrl;
    // The name the user gave the profile when logging in ("display_name"); older stores and
    // logins without one have none. It is only shown: never sent, and no part of identity.
    OptString displayName;

    // Throws AppError when a part has the wrong JSON type.
    static UserModel fromJson(const QJsonObject &json, const QString &fallbackUrl);
    QJsonObject toJson() const;
    bool operator==(const UserModel &) const = default;

    // The key suffix under which per-account data is filed.
    QString id() const;

    QString username() const { return userInfo && userInfo->username ? *userInfo->username : QString(); }
    QString password() const { return userInfo && userInfo->password ? *userInfo->password : QString(); }
    // The base address of every request and stream address.
    QString serverUrl() const { return serverInfo && serverInfo->serverUrl ? *serverInfo->serverUrl : QString(); }
};

// Lenient reading shared by every model: absent or null is absent, anything else its text form.
OptString jsonText(const QJsonValue &value);
// The text form of a JSON number: whole numbers as plain decimal digits ("auth": 0 is "0").
QString jsonNumberText(double value);
QJsonValue jsonOrNull(const OptString &value);

// The text shown for an account's "exp_date": "Unlimited" for empty or "unlimited" (any case),
// Unix seconds as a local "MMM d, yyyy" date in English, anything else (or a number too large
// to be a date) unchanged.
QString formatExpiration(const QString &text);
