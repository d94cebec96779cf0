#pragma once
#include "3_logic/blocs/auth_bloc.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

// The logged-in account as the settings screen's Account section and the "My Profile" screen
// show it: the texts of each row with their fallbacks, read from AuthBloc's latest state (only
// its success state carries an account). Holds no data of its own.
//
// QML: AccountDetails { id: account; authBloc: AppRoot.authBloc }, `account.remainingDays`.
class AccountDetails : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AuthBloc *authBloc READ authBloc WRITE setAuthBloc NOTIFY changed REQUIRED)
    Q_PROPERTY(bool loggedIn READ loggedIn NOTIFY changed)
    // The account's key suffix for per-account settings; empty when nobody is logged in.
    Q_PROPERTY(QString accountId READ accountId NOTIFY changed)

    // Settings, Account section.
    Q_PROPERTY(QString username READ username NOTIFY changed)                  // or "-"
    Q_PROPERTY(QString status READ status NOTIFY changed)                      // or "-"
    Q_PROPERTY(bool statusActive READ statusActive NOTIFY changed)             // "active", any case
    Q_PROPERTY(QString expiration READ expiration NOTIFY changed)              // formatExpiration
    Q_PROPERTY(QString activeConnections READ activeConnections NOTIFY changed) // or "0"
    Q_PROPERTY(QString maxConnections READ maxConnections NOTIFY changed)      // or "1"

    // My Profile.
    Q_PROPERTY(QString profileUsername READ profileUsername NOTIFY changed)    // or "Unknown"
    Q_PROPERTY(QString server READ server NOTIFY changed)
    Q_PROPERTY(QString expiryDate READ expiryDate NOTIFY changed)
    Q_PROPERTY(QString remainingDays READ remainingDays NOTIFY changed)
    Q_PROPERTY(QString trial READ trial NOTIFY changed)                        // "Yes" / "No"
    Q_PROPERTY(QString createdAt READ createdAt NOTIFY changed)
public:
    explicit AccountDetails(QObject *parent = nullptr);

    AuthBloc *authBloc() const { return m_authBloc; }
    void setAuthBloc(AuthBloc *bloc);

    bool loggedIn() const { return m_user.has_value(); }
    QString accountId() const;
    QString username() const;
    QString status() const;
    bool statusActive() const;
    QString expiration() const;
    QString activeConnections() const;
    QString maxConnections() const;
    QString profileUsername() const;
    QString server() const;
    QString expiryDate() const;
    QString remainingDays() const;
    QString trial() const;
    QString createdAt() const;

    // The rules, for any account and moment.
    // "Unlimited" for an absent or empty expiry; the text itself when it is not a whole number;
    // else the local date as yyyy-MM-dd.
    static QString expiryDateText(const OptString &expiry);
    // "Unlimited" unless the expiry is a whole number; then "Expired" when it lies a whole day
    // or more before `now`, else the whole days left (truncated) and " Days".
    static QString remainingDaysText(const OptString &expiry, const QDateTime &now);
    // "Unknown" when absent or empty; a whole number as the local yyyy-MM-dd; else the text.
    static QString createdAtText(const OptString &created);
    // Whether a status text draws the green pill: "active" in any case.
    static bool isActiveStatus(const QString &status) { return status.toLower() == u"active"; }
    // The provider's server name, else the playlist address with any password in it masked,
    // else "Unknown DNS".
    static QString serverText(const UserModel &user);

Q_SIGNALS:
    void changed();

private:
    void update();
    OptString info(OptString UserInfo::*field) const;

    QPointer<AuthBloc> m_authBloc;
    QMetaObject::Connection m_connection;
    std::optional<UserModel> m_user;
};
