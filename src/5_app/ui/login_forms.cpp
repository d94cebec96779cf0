#include "5_app/ui/login_forms.h"

#include "5_app/app_root.h"
#include "3_logic/blocs/auth_bloc.h"
#include "2_data/store/locale_api.h"

#include <QJsonObject>

#include <optional>

namespace {

std::optional<UserModel> account(const QVariantMap &map)
{
    if (map.isEmpty())
        return std::nullopt;
    try {
        return UserModel::fromJson(QJsonObject::fromVariantMap(map), QString());
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

QString LoginForms::requiredMessage(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("Required") : QString();
}

QString LoginForms::m3uUrlMessage(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("Required");
    if (!text.startsWith(QLatin1String("http")))
        return QStringLiteral("Must start with http:// or https://");
    return {};
}

void LoginForms::login(const QString &username, const QString &password, const QString &serverUrl)
{
    AppRoot::instance()->authBloc()->add(AuthLogin{username.trimmed(), password.trimmed(), serverUrl.trimmed()});
}

void LoginForms::loginM3u(const QString &name, const QString &url)
{
    const QString trimmedName = name.trimmed();
    AppRoot::instance()->authBloc()->add(
        AuthLoginM3u{trimmedName.isEmpty() ? QStringLiteral("M3U Playlist") : trimmedName, url.trimmed()});
}

bool LoginForms::loginIfFilled(const QString &username, const QString &password, const QString &serverUrl)
{
    if (username.isEmpty() || password.isEmpty() || serverUrl.isEmpty())
        return false;
    login(username, password, serverUrl);
    return true;
}

QString LoginForms::profileName(const QVariantMap &map)
{
    const std::optional<UserModel> user = account(map);
    const QString name = user ? user->username() : QString();
    return name.isEmpty() ? QStringLiteral("Playlist") : name;
}

QString LoginForms::profileSubtitle(const QVariantMap &map)
{
    const std::optional<UserModel> user = account(map);
    if (user && user->connectionType == ConnectionType::m3u)
        return QStringLiteral("M3U Playlist");
    if (user && user->serverInfo && user->serverInfo->url && !user->serverInfo->url->isEmpty())
        return *user->serverInfo->url;
    return QStringLiteral("Xtream Codes");
}

bool LoginForms::isSameProfile(const QVariantMap &a, const QVariantMap &b)
{
    const std::optional<UserModel> first = account(a);
    const std::optional<UserModel> second = account(b);
    return first && second && LocaleApi::_isSameProfile(*first, *second);
}
