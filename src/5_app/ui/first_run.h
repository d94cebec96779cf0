#pragma once
#include "3_logic/blocs/auth_bloc.h"

#include <QObject>
#include <QQmlEngine>
#include <QStringList>

// The start-up decisions of the splash screen and the first-run screens, and the two settings
// those screens store (the disclaimer and the device type, kept by Settings).
// QML: `FirstRun.startRoute()`, `FirstRun.destinationFor(AppRoot.authBloc.status)`,
// `FirstRun.acceptDisclaimer()`, `FirstRun.saveDeviceType("tv")`.
class FirstRun : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // "/disclaimer" until the disclaimer is accepted (anything but a stored true counts as not
    // accepted), then "/device-selection" until a device type is stored; "" once both are done.
    Q_INVOKABLE static QString startRoute();
    // Where the splash goes for a login state: "/home", "/profiles", "/intro", or "" to stay.
    Q_INVOKABLE static QString destinationFor(AuthBloc::Status status);

    // Started by the autostart entry ("--autostart" on the command line): the splash then
    // leaves as soon as it knows where to go, without its 2-second wait.
    Q_INVOKABLE static bool autostarted();
    Q_INVOKABLE static void setAutostarted(bool autostarted);
    // Whether a command line (argv without the program) asks for that.
    static bool isAutostartLaunch(const QStringList &arguments);

    // Both change the store at once (its flush follows), so the caller may navigate right away.
    Q_INVOKABLE static void acceptDisclaimer();
    // Stores "mobile" or "tv"; any other value is refused (false).
    Q_INVOKABLE static bool saveDeviceType(const QString &type);
};
