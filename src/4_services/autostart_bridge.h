#pragma once

#include <QString>

typedef struct _TesselPluginRegistrar TesselPluginRegistrar;

// The process's plug-in registrar, made on first use and kept for the run.
TesselPluginRegistrar *autostartRegistrar();

// Loads libautolaunch_plugin.so from the executable's directory and registers it with the
// process's plug-in registrar, which lives for the rest of the run. A failure is logged and
// start-up goes on: autostart is an extra, not something the player needs to run.
void loadAutostartPlugin();

// The same with a given registrar and library; returns whether the plug-in was registered.
bool loadAutostartPlugin(TesselPluginRegistrar *registrar, const QString &libraryPath);
