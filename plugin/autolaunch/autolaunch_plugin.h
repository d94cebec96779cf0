#pragma once

#include "embedder/tessel_plugin_registrar.h"

G_BEGIN_DECLS

/* Writes the desktop autostart entry and systemd user timers the host asks for on
 * this channel. */
#define AUTOLAUNCH_PLUGIN_CHANNEL "org.tesselplayer/auto_start_kestrel"

#define AUTOLAUNCH_EXPORT __attribute__((visibility("default")))

/* Declared ahead of G_DECLARE_FINAL_TYPE so the export attribute sticks. */
AUTOLAUNCH_EXPORT GType autolaunch_plugin_get_type(void);
#define AUTOLAUNCH_TYPE_PLUGIN (autolaunch_plugin_get_type())
G_DECLARE_FINAL_TYPE(AutolaunchPlugin, autolaunch_plugin, AUTOLAUNCH, PLUGIN, GObject)

AUTOLAUNCH_EXPORT void autolaunch_plugin_register_with_registrar(TesselPluginRegistrar *registrar);

G_END_DECLS
