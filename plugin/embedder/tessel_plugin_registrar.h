#pragma once

#include "tessel_binary_messenger.h"

G_BEGIN_DECLS

#define TESSEL_TYPE_PLUGIN_REGISTRAR (tessel_plugin_registrar_get_type())
G_DECLARE_FINAL_TYPE(TesselPluginRegistrar, tessel_plugin_registrar, TESSEL, PLUGIN_REGISTRAR,
                     GObject)

/* What a plug-in library exports as <name>_register_with_registrar. */
typedef void (*TesselPluginRegisterFunc)(TesselPluginRegistrar *registrar);

/* A registrar with a messenger of its own. */
TesselPluginRegistrar *tessel_plugin_registrar_new(void);
TesselBinaryMessenger *tessel_plugin_registrar_get_messenger(TesselPluginRegistrar *registrar);

#define TESSEL_PLUGIN_LOADER_ERROR (tessel_plugin_loader_error_quark())
GQuark tessel_plugin_loader_error_quark(void);

typedef enum {
  TESSEL_PLUGIN_LOADER_ERROR_OPEN,
  TESSEL_PLUGIN_LOADER_ERROR_SYMBOL,
} TesselPluginLoaderError;

/* Opens the library at library_path, looks up <plugin_name>_register_with_registrar and
 * calls it with registrar. A NULL plugin_name is taken from the file name
 * ("libfoo_plugin.so" gives "foo_plugin"). The library stays loaded for the rest of the
 * process, since the handlers it registered live in it. */
gboolean tessel_plugin_registrar_load_plugin(TesselPluginRegistrar *registrar,
                                             const gchar *library_path, const gchar *plugin_name,
                                             GError **error);

G_END_DECLS
