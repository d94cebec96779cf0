#pragma once
#include <QLoggingCategory>
#include <QString>

// One area of the application per category, so QT_LOGGING_RULES can quiet or widen an area
// ("tessel.api.info=false", "tessel.player.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcApp)       // tessel.app: start-up, routes, single instance
Q_DECLARE_LOGGING_CATEGORY(lcApi)       // tessel.api: provider requests and logins
Q_DECLARE_LOGGING_CATEGORY(lcStore)     // tessel.store: the key-value containers
Q_DECLARE_LOGGING_CATEGORY(lcPlayer)    // tessel.player: the media engine
Q_DECLARE_LOGGING_CATEGORY(lcExternal)  // tessel.external: hand-off to other players
Q_DECLARE_LOGGING_CATEGORY(lcAutostart) // tessel.autostart: the autostart plug-in bridge

// One plain line on standard output when the area's info messages are enabled (the default).
// Callers must never pass an address or a password: stream and API addresses carry the
// account's password.
void logLine(const QLoggingCategory &category, const QString &line);
