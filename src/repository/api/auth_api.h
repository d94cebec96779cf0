#pragma once
#include "repository/models/user_model.h"

#include <QCoro/QCoroTask>

#include <optional>

// Logging in to a provider. Keeps no state: the account it yields is stored as the current one.
class AuthApi
{
public:
    // Never throws: every failure yields none and one "Login Error: " log line.
    QCoro::Task<std::optional<UserModel>> login(QString username, QString password, QString serverUrl);
};
