/*
 * Runs the login, logout and saved-profile events as coroutine handlers, each reporting its
 * outcome by emitting one of the Auth states. add picks the handler by the event's type and does
 * not keep the task it returns. A subscriber set in the constructor mirrors each
 * AuthProfilesLoaded state into the profile list model and empties the list for every other state.
 * Each login registers a RequestCancel handle in m_runningLogins. cancelLogin cancels all of them,
 * and endLogin turns a cancelled login into AuthInitial whatever its reply was.
 */
#include "3_logic/blocs/auth_bloc.h"

#include "1_foundation/app_error.h"
#include "2_data/store/locale_api.h"

using namespace std::chrono_literals;

AuthBloc::AuthBloc(AuthApi &api, QObject *parent) : StateHolderOf(AuthInitial{}, parent), m_api(api)
{
    // Subscribers run before stateEmitted, so QML finds the list of the state it is told about.
    subscribe([this](const State &state) {
        // Only AuthProfilesLoaded fills the list, so switchProfile and deleteProfile find rows
        // only while that state holds.
        if (const auto *loaded = std::get_if<AuthProfilesLoaded>(&state))
            m_profiles.setProfiles(loaded->profiles, loaded->currentUser);
        else
            m_profiles.setProfiles({}, std::nullopt);
    });
}

void AuthBloc::add(AuthEvent event)
{
    std::visit(
        [this](auto &&e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, AuthGetUser>) onGetUser();
            else if constexpr (std::is_same_v<E, AuthLogin>) onLogin(std::move(e));
            else if constexpr (std::is_same_v<E, AuthLoginM3u>) onLoginM3u(std::move(e));
            else if constexpr (std::is_same_v<E, AuthLogout>) onLogout();
            else if constexpr (std::is_same_v<E, AuthLoadProfiles>) onLoadProfiles();
            else if constexpr (std::is_same_v<E, AuthSwitchProfile>) onSwitchProfile(std::move(e));
            else if constexpr (std::is_same_v<E, AuthDeleteProfile>) onDeleteProfile(std::move(e));
        },
        event);
}

void AuthBloc::switchProfile(int row)
{
    // A row for which the list gives no account adds no event.
    if (std::optional<UserModel> user = m_profiles.account(row))
        add(AuthSwitchProfile{std::move(*user)});
}

void AuthBloc::deleteProfile(int row)
{
    if (std::optional<UserModel> user = m_profiles.account(row))
        add(AuthDeleteProfile{std::move(*user)});
}

QCoro::Task<> AuthBloc::onGetUser()
{
    try {
        // A saved current user wins over the profile list; the profiles are offered only when no
        // user is saved.
        const std::optional<UserModel> user = co_await LocaleApi::getUser();
        if (user) {
            emitState(AuthSuccess{*user});
            co_return;
        }
        const QList<UserModel> profiles = LocaleApi::getProfiles();
        if (!profiles.isEmpty())
            emitState(AuthProfilesLoaded{profiles, std::nullopt});
        else
            emitState(AuthFailed{QStringLiteral("User not found")});
    } catch (...) {
        emitState(AuthFailed{errorText(std::current_exception())});
    }
}

void AuthBloc::cancelLogin()
{
    // The list is emptied before any handle is cancelled, so each running login is cancelled once
    // and the list afterwards holds only logins started later.
    const auto running = std::exchange(m_runningLogins, {});
    for (const auto &login : running)
        login->cancel();
}

std::shared_ptr<RequestCancel> AuthBloc::startLogin()
{
    auto cancel = std::make_shared<RequestCancel>();
    m_runningLogins.push_back(cancel);
    return cancel;
}

bool AuthBloc::endLogin(const std::shared_ptr<RequestCancel> &cancel)
{
    // Removing a handle that is not in the list does nothing, so a second call for the same login,
    // as from the catch after finishLogin threw, is harmless.
    std::erase(m_runningLogins, cancel);
    if (cancel->isCancelled())
        emitState(AuthInitial{});
    return cancel->isCancelled();
}

QCoro::Task<> AuthBloc::finishLogin(std::shared_ptr<RequestCancel> cancel, std::optional<UserModel> user,
                                    QString failure)
{
    if (endLogin(cancel))
        co_return;
    if (!user) {
        emitState(AuthFailed{failure});
        co_return;
    }
    // The account is stored before AuthSuccess is emitted; if saving throws, the caller's catch
    // reports AuthFailed.
    co_await LocaleApi::saveUser(*user);
    emitState(AuthSuccess{*user});
}

QCoro::Task<> AuthBloc::onLogin(AuthLogin event)
{
    emitState(AuthLoading{});
    const std::shared_ptr<RequestCancel> cancel = startLogin();
    try {
        // The wait belongs to the login: cancelled during it, nothing is sent.
        co_await waitAtLeast(2s);
        std::optional<UserModel> user;
        // If the login was cancelled during the wait, user stays empty and finishLogin ends in
        // AuthInitial.
        if (!cancel->isCancelled()) {
            QCoro::Task<std::optional<UserModel>> login =
                m_api.login(event.username, event.password, event.serverUrl, cancel);
            user = co_await login;
        }
        // The display name is set before finishLogin, so it is saved with the account.
        if (user && !event.displayName.isEmpty())
            user->displayName = event.displayName;
        co_await finishLogin(cancel, user, QStringLiteral("Login Failed"));
    } catch (...) {
        // A cancelled login ends in AuthInitial, emitted by endLogin, instead of reporting the
        // error.
        if (!endLogin(cancel))
            emitState(AuthFailed{errorText(std::current_exception())});
    }
}

QCoro::Task<> AuthBloc::onLoginM3u(AuthLoginM3u event)
{
    emitState(AuthLoading{});
    const std::shared_ptr<RequestCancel> cancel = startLogin();
    try {
        QCoro::Task<std::optional<UserModel>> login = m_api.loginM3u(event.name, event.url, cancel);
        const std::optional<UserModel> user = co_await login;
        co_await finishLogin(cancel, user, QStringLiteral("Invalid M3U URL or playlist is empty"));
    } catch (...) {
        if (!endLogin(cancel))
            emitState(AuthFailed{errorText(std::current_exception())});
    }
}

QCoro::Task<> AuthBloc::onLogout()
{
    try {
        // AuthInitial is emitted only after the stored user has been cleared.
        co_await LocaleApi::clearUser();
        emitState(AuthInitial{});
    } catch (...) {
        // A failed logout leaves the state as it was.
    }
}

QCoro::Task<> AuthBloc::onLoadProfiles()
{
    try {
        // A failure in either read gives the fixed message rather than the error's own text.
        const QList<UserModel> profiles = LocaleApi::getProfiles();
        const std::optional<UserModel> current = co_await LocaleApi::getUser();
        emitState(AuthProfilesLoaded{profiles, current});
    } catch (...) {
        emitState(AuthFailed{QStringLiteral("Failed to load profiles")});
    }
}

QCoro::Task<> AuthBloc::onSwitchProfile(AuthSwitchProfile event)
{
    emitState(AuthLoading{});
    try {
        // The chosen account becomes the stored current user before AuthSuccess; AuthLoading shows
        // in the meantime.
        co_await LocaleApi::saveUser(event.user);
        emitState(AuthSuccess{event.user});
    } catch (...) {
        emitState(AuthFailed{QStringLiteral("Failed to switch profile")});
    }
}

QCoro::Task<> AuthBloc::onDeleteProfile(AuthDeleteProfile event)
{
    bool failed = false;
    try {
        co_await LocaleApi::removeProfile(event.user);
        const QList<UserModel> profiles = LocaleApi::getProfiles();
        const std::optional<UserModel> current = co_await LocaleApi::getUser();
        emitState(AuthProfilesLoaded{profiles, current});
    } catch (...) {
        failed = true;
    }
    // After a failed removal, the profiles are read again through AuthLoadProfiles, whose own
    // failure becomes AuthFailed; this handler emits no failure itself.
    if (failed)
        add(AuthLoadProfiles{});
}

QString AuthBloc::message() const
{
    // Empty for every state but AuthFailed.
    const auto *failed = stateAs<AuthFailed>();
    return failed ? failed->message : QString();
}
