/*
 * Validates login form text and sends login events to the AuthBloc held by AppRoot. Messages are
 * checked on the untrimmed text, and values are trimmed only when an event is built.
 */
#include "5_app/ui/login_forms.h"

#include "5_app/app_root.h"
#include "3_logic/blocs/auth_bloc.h"

QString LoginForms::requiredMessage(const QString &text)
{
    // Only a zero-length text is empty. Whitespace alone passes.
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

void LoginForms::login(const QString &username, const QString &password, const QString &serverUrl,
                       const QString &displayName)
{
    AppRoot::instance()->authBloc()->add(
        AuthLogin{username.trimmed(), password.trimmed(), serverUrl.trimmed(), displayName.trimmed()});
}

void LoginForms::loginM3u(const QString &name, const QString &url)
{
    const QString trimmedName = name.trimmed();
    // A name that is blank after trimming falls back to the default. For example, "  " becomes
    // "M3U Playlist".
    AppRoot::instance()->authBloc()->add(
        AuthLoginM3u{trimmedName.isEmpty() ? QStringLiteral("M3U Playlist") : trimmedName, url.trimmed()});
}

bool LoginForms::loginIfFilled(const QString &username, const QString &password, const QString &serverUrl)
{
    // Checks the raw text, so a field of spaces passes here and is sent empty after trimming in
    // login().
    if (username.isEmpty() || password.isEmpty() || serverUrl.isEmpty())
        return false;
    // No display name is given, so the default empty one is sent.
    login(username, password, serverUrl);
    return true;
}
