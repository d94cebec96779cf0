#include "5_app/ui/first_run.h"

#include "2_data/store/key_value_store.h"
#include "2_data/store/locale_api.h"

namespace {
const QString disclaimerKey = QStringLiteral("disclaimer_accepted");
const QString deviceTypeKey = QStringLiteral("device_type");
} // namespace

QString FirstRun::startRoute()
{
    StoreContainer &store = locale();
    const QJsonValue accepted = store.read(disclaimerKey);
    if (!(accepted.isBool() && accepted.toBool()))
        return QStringLiteral("/disclaimer");
    const QJsonValue deviceType = store.read(deviceTypeKey);
    if (deviceType.isUndefined() || deviceType.isNull())
        return QStringLiteral("/device-selection");
    return {};
}

QString FirstRun::destinationFor(AuthBloc::Status status)
{
    switch (status) {
    case AuthBloc::Status::AuthSuccess: return QStringLiteral("/home");
    case AuthBloc::Status::AuthProfilesLoaded: return QStringLiteral("/profiles");
    case AuthBloc::Status::AuthFailed: return QStringLiteral("/intro");
    case AuthBloc::Status::AuthInitial:
    case AuthBloc::Status::AuthLoading: break;
    }
    return {};
}

void FirstRun::acceptDisclaimer()
{
    locale().write(disclaimerKey, true);
}

bool FirstRun::saveDeviceType(const QString &type)
{
    if (type != QLatin1String("mobile") && type != QLatin1String("tv"))
        return false;
    locale().write(deviceTypeKey, type);
    return true;
}
