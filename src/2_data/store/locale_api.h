#pragma once
#include "2_data/models/user_model.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <optional>

class StoreContainer;

// Handles on the containers opened at start-up; each opened on first use.
StoreContainer &locale();
StoreContainer &favoritesLocale();
StoreContainer &recentLocale();
StoreContainer &settingsLocale();
StoreContainer &watchingLocale();

// The current account ("user") and the saved accounts ("profiles") in the default container.
class LocaleApi
{
public:
    LocaleApi() = delete;

    // Throws AppError when the stored value is not an object.
    static QCoro::Task<std::optional<UserModel>> getUser();
    // The same read without waiting, for code that is not a coroutine.
    static std::optional<UserModel> currentUser();
    static QCoro::Task<> saveUser(const UserModel &user);
    static QCoro::Task<> clearUser();
    static QList<UserModel> getProfiles();
    static QCoro::Task<> saveProfiles(const QList<UserModel> &profiles);
    static QCoro::Task<> addProfile(const UserModel &user);
    static QCoro::Task<> removeProfile(const UserModel &user);

    static bool _isSameProfile(const UserModel &a, const UserModel &b);
};
