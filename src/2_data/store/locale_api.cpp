/*
 * Hands out the five named store containers, each opened from disk on first use, and keeps the
 * current account under "user" and the saved accounts under "profiles" in the default container.
 * Profiles are told apart by _isSameProfile. Saving a user also adds or updates its profile.
 * Removing a profile asks the guide store, when there is one, and the playlist catalogue to drop
 * its stored data, and clears the current user when it is the same account.
 */
#include "2_data/store/locale_api.h"

#include "1_foundation/app_error.h"
#include "2_data/playlist/playlist_catalogue.h"
#include "2_data/store/guide_store.h"
#include "2_data/store/key_value_store.h"

#include <QJsonArray>

// The default container's name is empty, so KeyValueStore::fileBaseName names its file "app".
StoreContainer &locale() { return *KeyValueStore::container(KeyValueStore::defaultContainer); }
StoreContainer &favoritesLocale() { return *KeyValueStore::container(QStringLiteral("favorites")); }
StoreContainer &recentLocale() { return *KeyValueStore::container(QStringLiteral("recents")); }
StoreContainer &settingsLocale() { return *KeyValueStore::container(QStringLiteral("settings")); }
StoreContainer &watchingLocale() { return *KeyValueStore::container(QStringLiteral("watching")); }

namespace {

const QString userKey = QStringLiteral("user");
const QString profilesKey = QStringLiteral("profiles");

UserModel decodeAccount(const QJsonValue &value)
{
    if (!value.isObject())
        throw AppError::typeError(QStringLiteral("a stored account is not an object"));
    return UserModel::fromJson(value.toObject(), QString());
}

} // namespace

// An absent key gives nullopt; any other stored value that is not an object, a JSON null included,
// throws through decodeAccount.
std::optional<UserModel> LocaleApi::currentUser()
{
    const QJsonValue value = locale().read(userKey);
    if (value.isUndefined())
        return std::nullopt;
    return decodeAccount(value);
}

QCoro::Task<std::optional<UserModel>> LocaleApi::getUser()
{
    co_return currentUser();
}

QCoro::Task<> LocaleApi::saveUser(const UserModel &user)
{
    // Copied before the first co_await, since the caller's reference need not outlive the
    // suspension.
    const UserModel copy = user;
    co_await locale().write(userKey, copy.toJson());
    // Runs only after the user's write has flushed; a failed flush throws from the first co_await
    // and leaves the profiles as they were.
    co_await addProfile(copy);
}

QCoro::Task<> LocaleApi::clearUser()
{
    return locale().remove(userKey);
}

QList<UserModel> LocaleApi::getProfiles()
{
    StoreContainer &store = locale();
    const QJsonValue profiles = store.read(profilesKey);
    if (!profiles.isUndefined()) {
        QList<UserModel> list;
        // A stored value that is not an array reads as an empty list; a single element that is not
        // an object makes the whole read throw.
        for (const QJsonValue &value : profiles.toArray())
            list << decodeAccount(value);
        return list;
    }
    const QJsonValue user = store.read(userKey);
    if (user.isUndefined())
        return {};
    // A store written before the profiles list existed: the current account becomes the list.
    const UserModel account = decodeAccount(user);
    // The returned task is dropped: the change is in memory at once and its flush runs on its own.
    store.write(profilesKey, QJsonArray{account.toJson()});
    return {account};
}

QCoro::Task<> LocaleApi::saveProfiles(const QList<UserModel> &profiles)
{
    QJsonArray array;
    for (const UserModel &user : profiles)
        array.append(user.toJson());
    return locale().write(profilesKey, array);
}

QCoro::Task<> LocaleApi::addProfile(const UserModel &user)
{
    QList<UserModel> profiles = getProfiles();
    auto it = std::find_if(profiles.begin(), profiles.end(),
                           [&](const UserModel &p) { return _isSameProfile(p, user); });
    if (it == profiles.end()) {
        profiles.append(user);
    } else {
        // Logging in again without giving a name keeps the name given before.
        const OptString name = it->displayName;
        *it = user;
        // Example: a profile saved with the name "Home", logged into again with no displayName,
        // keeps "Home"; a new name replaces it.
        if (!it->displayName)
            it->displayName = name;
    }
    return saveProfiles(profiles);
}

QCoro::Task<> LocaleApi::removeProfile(const UserModel &user)
{
    const UserModel target = user;
    QList<UserModel> profiles = getProfiles();
    profiles.removeIf([&](const UserModel &p) { return _isSameProfile(p, target); });
    co_await saveProfiles(profiles);
    // Its stored guide goes with it, with the guide address the user added (it may hold credentials).
    if (GuideStore *guides = GuideStore::instance())
        guides->removeAccount(target.id());
    // And its stored playlist: the entries' addresses may carry credentials too.
    PlaylistCatalogue::instance()->removeStored(target);
    const std::optional<UserModel> current = co_await getUser();
    if (current && _isSameProfile(*current, target))
        co_await clearUser();
}

bool LocaleApi::_isSameProfile(const UserModel &a, const UserModel &b)
{
    if (a.connectionType != b.connectionType)
        return false;
    // Playlist profiles match on their address alone; the others match on username and server
    // address. Missing user or server info counts as an absent value, so two profiles that both
    // lack it still match.
    if (a.connectionType == ConnectionType::m3u)
        return a.m3uUrl == b.m3uUrl;
    const auto username = [](const UserModel &u) { return u.userInfo ? u.userInfo->username : OptString(); };
    const auto server = [](const UserModel &u) { return u.serverInfo ? u.serverInfo->url : OptString(); };
    return username(a) == username(b) && server(a) == server(b);
}
