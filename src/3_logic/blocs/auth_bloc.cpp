#include "3_logic/blocs/auth_bloc.h"

#include "1_foundation/app_error.h"
#include "2_data/store/locale_api.h"

using namespace std::chrono_literals;

AuthBloc::AuthBloc(AuthApi &api, QObject *parent) : StateHolderOf(AuthInitial{}, parent), m_api(api)
{
    // Subscribers run before stateEmitted, so QML finds the list of the state it is told about.
    subscribe([this](const State &state) {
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

QCoro::Task<> AuthBloc::onLogin(AuthLogin event)
{
    emitState(AuthLoading{});
    try {
        co_await waitAtLeast(2s);
        const std::optional<UserModel> user = co_await m_api.login(event.username, event.password, event.serverUrl);
        if (!user) {
            emitState(AuthFailed{QStringLiteral("Login Failed")});
            co_return;
        }
        co_await LocaleApi::saveUser(*user);
        emitState(AuthSuccess{*user});
    } catch (...) {
        emitState(AuthFailed{errorText(std::current_exception())});
    }
}

QCoro::Task<> AuthBloc::onLoginM3u(AuthLoginM3u event)
{
    emitState(AuthLoading{});
    try {
        const std::optional<UserModel> user = co_await m_api.loginM3u(event.name, event.url);
        if (!user) {
            emitState(AuthFailed{QStringLiteral("Invalid M3U URL or playlist is empty")});
            co_return;
        }
        co_await LocaleApi::saveUser(*user);
        emitState(AuthSuccess{*user});
    } catch (...) {
        emitState(AuthFailed{errorText(std::current_exception())});
    }
}

QCoro::Task<> AuthBloc::onLogout()
{
    try {
        co_await LocaleApi::clearUser();
        emitState(AuthInitial{});
    } catch (...) {
        // A failed logout leaves the state as it was.
    }
}

QCoro::Task<> AuthBloc::onLoadProfiles()
{
    try {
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
    if (failed)
        add(AuthLoadProfiles{});
}

QString AuthBloc::message() const
{
    const auto *failed = stateAs<AuthFailed>();
    return failed ? failed->message : QString();
}
