#pragma once
#include <QObject>
#include <QQmlEngine>

// What the login screens decide: validation texts and the values they send to the login state
// machine. (How a saved account is shown is AuthBloc's profiles model.)
class LoginForms : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // "Required" for an empty text, "" otherwise. Blanks count as text: the value is trimmed
    // only when it is sent.
    Q_INVOKABLE static QString requiredMessage(const QString &text);
    // "Required" when empty; "Must start with http:// or https://" unless it begins with "http".
    Q_INVOKABLE static QString m3uUrlMessage(const QString &text);

    // Sends AuthLogin with the values trimmed; the display name is kept with the profile.
    Q_INVOKABLE static void login(const QString &username, const QString &password, const QString &serverUrl,
                                  const QString &displayName = {});
    // Sends AuthLoginM3u with the trimmed name ("M3U Playlist" when empty) and address.
    Q_INVOKABLE static void loginM3u(const QString &name, const QString &url);
    // The remote form: nothing happens (false) while any field is empty; otherwise as login().
    Q_INVOKABLE static bool loginIfFilled(const QString &username, const QString &password, const QString &serverUrl);
};
