/*
 * Loads the autostart plug-in into a registrar kept for the whole run.
 */
#include "4_services/autostart_bridge.h"

#include "1_foundation/log.h"

#include "embedder/tessel_plugin_registrar.h"

#include <QCoreApplication>
#include <QFile>

bool loadAutostartPlugin(TesselPluginRegistrar *registrar, const QString &libraryPath)
{
    GError *error = nullptr;
    // The path goes in the local file-name encoding; on failure the GError's message is logged and
    // the error freed.
    if (tessel_plugin_registrar_load_plugin(registrar, QFile::encodeName(libraryPath).constData(),
                                            "autolaunch_plugin", &error))
        return true;
    logLine(lcAutostart(), QStringLiteral("Autostart plug-in not loaded: ") + QString::fromUtf8(error->message));
    g_error_free(error);
    return false;
}

TesselPluginRegistrar *autostartRegistrar()
{
    // Owned by the process: the plug-in's channel answers for as long as the player runs.
    static TesselPluginRegistrar *registrar = tessel_plugin_registrar_new();
    return registrar;
}

void loadAutostartPlugin()
{
    // The library is looked up next to the executable, and the result is dropped since start-up
    // goes on either way.
    loadAutostartPlugin(autostartRegistrar(), QCoreApplication::applicationDirPath()
                                       + QStringLiteral("/libautolaunch_plugin.so"));
}
