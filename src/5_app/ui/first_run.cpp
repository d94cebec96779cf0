/*
 * Start-up routing helpers with no per-instance state. A file-scope flag records whether the
 * launch came from autostart. startRoute reads the Settings singleton, and destinationFor maps
 * login states to routes.
 */
#include "5_app/ui/first_run.h"

#include "2_data/store/settings.h"

namespace {

// Shared by the whole process. It stays false until setAutostarted is called.
bool startedByAutostart = false;

} // namespace

bool FirstRun::autostarted()
{
    return startedByAutostart;
}

void FirstRun::setAutostarted(bool autostarted)
{
    startedByAutostart = autostarted;
}

bool FirstRun::isAutostartLaunch(const QStringList &arguments)
{
    // Matches whole arguments only, so a variant such as "--autostart=1" does not count.
    return arguments.contains(QStringLiteral("--autostart"));
}

QString FirstRun::startRoute()
{
    const Settings *settings = Settings::instance();
    // The disclaimer is checked first, so device selection is never offered before the disclaimer
    // is accepted.
    if (!settings->disclaimerAccepted())
        return QStringLiteral("/disclaimer");
    if (!settings->deviceTypeChosen())
        return QStringLiteral("/device-selection");
    return {};
}

QString FirstRun::destinationFor(AuthBloc::Status status)
{
    switch (status) {
    case AuthBloc::Status::AuthSuccess: return QStringLiteral("/home");
    case AuthBloc::Status::AuthProfilesLoaded: return QStringLiteral("/profiles");
    case AuthBloc::Status::AuthFailed: return QStringLiteral("/intro");
    // Initial and loading states fall through to an empty route, so the splash stays until a final
    // state arrives.
    case AuthBloc::Status::AuthInitial:
    case AuthBloc::Status::AuthLoading: break;
    }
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
