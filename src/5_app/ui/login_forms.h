#pragma once
#include <QObject>
#include <QQmlEngine>
#include <QVariantMap>

// What the login and profile screens decide: validation texts, the values they send to the
// login state machine, and how a saved account is shown. Accounts arrive as AuthBloc's maps.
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

    // Sends AuthLogin with the three values trimmed.
    Q_INVOKABLE static void login(const QString &username, const QString &password, const QString &serverUrl);
    // Sends AuthLoginM3u with the trimmed name ("M3U Playlist" when empty) and address.
    Q_INVOKABLE static void loginM3u(const QString &name, const QString &url);
    // The remote form: nothing happens (false) while any field is empty; otherwise as login().
    Q_INVOKABLE static bool loginIfFilled(const QString &username, const QString &password, const QString &serverUrl);

    // A profile card's name: the user name, or "Playlist" without one.
    Q_INVOKABLE static QString profileName(const QVariantMap &account);
    // "M3U Playlist" for a playlist, else the server name, or "Xtream Codes" without one.
    Q_INVOKABLE static QString profileSubtitle(const QVariantMap &account);
    // Whether two accounts are the same saved profile (false when either is empty).
    Q_INVOKABLE static bool isSameProfile(const QVariantMap &a, const QVariantMap &b);
};
