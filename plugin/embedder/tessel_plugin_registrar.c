/*
 * Loads plug-in libraries and lets each register itself with a registrar that owns one messenger,
 * created at init and dropped on dispose. Loading opens the library with local binding, builds the
 * entry-point symbol from the given or derived plug-in name, pins the library in memory, and only
 * then calls the entry point with the registrar. The library is closed only when opening succeeds
 * but the symbol lookup fails.
 */
#include "tessel_plugin_registrar.h"

#include <gmodule.h>

struct _TesselPluginRegistrar {
  GObject parent_instance;
  TesselBinaryMessenger *messenger;
};

G_DEFINE_TYPE(TesselPluginRegistrar, tessel_plugin_registrar, G_TYPE_OBJECT)

G_DEFINE_QUARK(tessel-plugin-loader-error-quark, tessel_plugin_loader_error)

static void tessel_plugin_registrar_dispose(GObject *object) {
  TesselPluginRegistrar *self = TESSEL_PLUGIN_REGISTRAR(object);
  /* g_clear_object also sets the field to NULL, so a repeated dispose does not unref twice, and
     the getter returns NULL afterwards. */
  g_clear_object(&self->messenger);
  G_OBJECT_CLASS(tessel_plugin_registrar_parent_class)->dispose(object);
}

static void tessel_plugin_registrar_class_init(TesselPluginRegistrarClass *klass) {
  G_OBJECT_CLASS(klass)->dispose = tessel_plugin_registrar_dispose;
}

static void tessel_plugin_registrar_init(TesselPluginRegistrar *self) {
  self->messenger = tessel_binary_messenger_new();
}

TesselPluginRegistrar *tessel_plugin_registrar_new(void) {
  return g_object_new(TESSEL_TYPE_PLUGIN_REGISTRAR, NULL);
}

/* Returns the registrar's own messenger without adding a reference. */
TesselBinaryMessenger *tessel_plugin_registrar_get_messenger(TesselPluginRegistrar *registrar) {
  g_return_val_if_fail(TESSEL_IS_PLUGIN_REGISTRAR(registrar), NULL);
  return registrar->messenger;
}

/* Example: "/opt/libfoo_plugin.so" gives base "libfoo_plugin.so", then start "foo_plugin.so", then
   the cut at the last ".so" gives "foo_plugin"; the caller frees the result. */
static gchar *plugin_name_from_path(const gchar *library_path) {
  g_autofree gchar *base = g_path_get_basename(library_path);
  const gchar *start = g_str_has_prefix(base, "lib") ? base + 3 : base;
  gchar *name = g_strdup(start);
  gchar *suffix = g_strrstr(name, ".so");
  if (suffix != NULL)
    *suffix = '\0';
  return name;
}

gboolean tessel_plugin_registrar_load_plugin(TesselPluginRegistrar *registrar,
                                             const gchar *library_path, const gchar *plugin_name,
                                             GError **error) {
  g_return_val_if_fail(TESSEL_IS_PLUGIN_REGISTRAR(registrar), FALSE);
  g_return_val_if_fail(library_path != NULL, FALSE);

  /* Local binding keeps one plug-in's symbols from resolving another's. */
  GModule *module = g_module_open(library_path, G_MODULE_BIND_LOCAL);
  if (module == NULL) {
    /* The loader's message already names the file. */
    g_set_error_literal(error, TESSEL_PLUGIN_LOADER_ERROR, TESSEL_PLUGIN_LOADER_ERROR_OPEN,
                        g_module_error());
    return FALSE;
  }

  /* Derived only when no name was passed; g_autofree on NULL does nothing. */
  g_autofree gchar *derived_name = plugin_name == NULL ? plugin_name_from_path(library_path) : NULL;
  g_autofree gchar *symbol =
      g_strconcat(plugin_name != NULL ? plugin_name : derived_name, "_register_with_registrar", NULL);
  gpointer address = NULL;
  /* A symbol that resolves to NULL counts as missing too, since calling it would jump to address
     zero. */
  if (!g_module_symbol(module, symbol, &address) || address == NULL) {
    g_set_error(error, TESSEL_PLUGIN_LOADER_ERROR, TESSEL_PLUGIN_LOADER_ERROR_SYMBOL,
                "%s has no symbol %s", library_path, symbol);
    g_module_close(module);
    return FALSE;
  }

  /* Types and handlers the plug-in registers cannot be taken back, so it never unloads. */
  g_module_make_resident(module);
  TesselPluginRegisterFunc register_func = (TesselPluginRegisterFunc)address;
  /* The registrar is lent to the plug-in; the entry point returns nothing, so loading reports
     success once it is called. */
  register_func(registrar);
  return TRUE;
}
