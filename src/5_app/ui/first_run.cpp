#include "5_app/ui/first_run.h"

#include "2_data/store/settings.h"

QString FirstRun::startRoute()
{
    const Settings *settings = Settings::instance();
    if (!settings->disclaimerAccepted())
        return QStringLiteral("/disclaimer");
    if (!settings->deviceTypeChosen())
        return QStringLiteral("/device-selection");
    return {};
}

QString FirstRun::destinationFor(const QString &authStateName)
{
    if (authStateName == QLatin1String("AuthSuccess"))
        return QStringLiteral("/home");
    if (authStateName == QLatin1String("AuthProfilesLoaded"))
        return QStringLiteral("/profiles");
    if (authStateName == QLatin1String("AuthFailed"))
        return QStringLiteral("/intro");
    return {};
}

void FirstRun::acceptDisclaimer()
{
    Settings::instance()->acceptDisclaimer();
}

bool FirstRun::saveDeviceType(const QString &type)
{
    return Settings::instance()->setDeviceType(type);
}
