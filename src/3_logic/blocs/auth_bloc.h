#pragma once
#include "3_logic/profile_list_model.h"
#include "3_logic/state_holder.h"
#include "2_data/api/auth_api.h"

#include <QList>
#include <QQmlEngine>

#include <memory>
#include <optional>
#include <vector>

// Events.
struct AuthGetUser {};
// displayName: the name the user gave the profile ("" for none); kept with the profile only.
struct AuthLogin { QString username, password, serverUrl, displayName; };
struct AuthLoginM3u { QString name, url; };
struct AuthLogout {};
struct AuthLoadProfiles {};
struct AuthSwitchProfile { UserModel user; };
struct AuthDeleteProfile { UserModel user; };
using AuthEvent = std::variant<AuthGetUser, AuthLogin, AuthLoginM3u, AuthLogout, AuthLoadProfiles,
                               AuthSwitchProfile, AuthDeleteProfile>;

// States.
struct AuthInitial { static constexpr const char *name = "AuthInitial"; };
struct AuthLoading { static constexpr const char *name = "AuthLoading"; };
struct AuthSuccess { static constexpr const char *name = "AuthSuccess"; UserModel user; };
struct AuthFailed { static constexpr const char *name = "AuthFailed"; QString message; };
struct AuthProfilesLoaded
{
    static constexpr const char *name = "AuthProfilesLoaded";
    QList<UserModel> profiles;
    std::optional<UserModel> currentUser;
};

// The logged-in account: login, logout, and the saved profiles.
class AuthBloc
    : public TESSEL_STATE_HOLDER(StateHolderBase,
                                 StateHolder<AuthInitial, AuthLoading, AuthSuccess, AuthFailed, AuthProfilesLoaded>)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The one AuthBloc lives in the application root")
    Q_PROPERTY(Status status READ status NOTIFY stateEmitted)
    Q_PROPERTY(QString message READ message NOTIFY stateEmitted)
    // The saved accounts while the state is AuthProfilesLoaded, empty otherwise.
    Q_PROPERTY(ProfileListModel *profiles READ profiles CONSTANT)
public:
    enum class Status { AuthInitial, AuthLoading, AuthSuccess, AuthFailed, AuthProfilesLoaded };
    Q_ENUM(Status)

    explicit AuthBloc(AuthApi &api, QObject *parent = nullptr);

    // Starts the event's handler at once; handlers are not serialised.
    void add(AuthEvent event);

    // QML's way to add events. Profiles are named by their row in `profiles`.
    Q_INVOKABLE void getUser() { add(AuthGetUser{}); }
    Q_INVOKABLE void login(const QString &username, const QString &password, const QString &serverUrl)
    {
        add(AuthLogin{username, password, serverUrl, {}});
    }
    Q_INVOKABLE void loginM3u(const QString &name, const QString &url) { add(AuthLoginM3u{name, url}); }
    Q_INVOKABLE void logout() { add(AuthLogout{}); }
    // Gives up every login still running (the user cancelled or left the screen): each ends
    // in AuthInitial, stores nothing, and a reply that comes later changes nothing.
    Q_INVOKABLE void cancelLogin();
    Q_INVOKABLE void loadProfiles() { add(AuthLoadProfiles{}); }
    Q_INVOKABLE void switchProfile(int row);
    Q_INVOKABLE void deleteProfile(int row);

    Status status() const { return statusAs<Status>(); }
    QString message() const;
    ProfileListModel *profiles() { return &m_profiles; }

private:
    QCoro::Task<> onGetUser();
    QCoro::Task<> onLogin(AuthLogin event);
    QCoro::Task<> onLoginM3u(AuthLoginM3u event);
    QCoro::Task<> onLogout();
    QCoro::Task<> onLoadProfiles();
    QCoro::Task<> onSwitchProfile(AuthSwitchProfile event);
    QCoro::Task<> onDeleteProfile(AuthDeleteProfile event);

    // A login's cancel handle while it runs. endLogin: true (and AuthInitial emitted) when the
    // login was given up, so the caller must act on nothing it got.
    std::shared_ptr<RequestCancel> startLogin();
    bool endLogin(const std::shared_ptr<RequestCancel> &cancel);
    // After a login's reply: nothing when it was given up, else the failure or the saved account.
    QCoro::Task<> finishLogin(std::shared_ptr<RequestCancel> cancel, std::optional<UserModel> user, QString failure);

    AuthApi &m_api;
    std::vector<std::shared_ptr<RequestCancel>> m_runningLogins;
    ProfileListModel m_profiles;
};
