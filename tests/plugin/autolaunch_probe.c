/* Stands in for the host executable: the plug-in writes this program's own path into
 * the entries, so tests copy it to the paths they want to see there. It loads the
 * plug-in given on the command line, asks for the autostart entry and one task
 * ("backup" at 2024-11-10 10:29:27.890 UTC, handle 42) and prints both replies. */

#include <stdio.h>

#include "autolaunch/autolaunch_plugin.h"
#include "embedder/tessel_embedder.h"

static gboolean print_reply(TesselPluginRegistrar *registrar, const gchar *method,
                            TesselValue *args) {
  g_autoptr(GError) error = NULL;
  g_autoptr(TesselMethodResponse) response = tessel_method_channel_invoke_sync(
      tessel_plugin_registrar_get_messenger(registrar), AUTOLAUNCH_PLUGIN_CHANNEL, method, args,
      &error);
  if (response == NULL || tessel_method_response_get_kind(response) != TESSEL_METHOD_RESPONSE_SUCCESS) {
    fprintf(stderr, "%s: %s\n", method, error != NULL ? error->message : "not a success reply");
    return FALSE;
  }
  TesselValue *result = tessel_method_response_get_result(response);
  printf("%s=%s\n", method, tessel_value_get_bool(result) ? "true" : "false");
  return TRUE;
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s PLUGIN_LIBRARY\n", argv[0]);
    return 2;
  }
  g_autoptr(TesselPluginRegistrar) registrar = tessel_plugin_registrar_new();
  g_autoptr(GError) error = NULL;
  if (!tessel_plugin_registrar_load_plugin(registrar, argv[1], NULL, &error)) {
    fprintf(stderr, "%s\n", error->message);
    return 1;
  }
  g_autoptr(TesselValue) args = tessel_value_new_map();
  tessel_value_map_set_take(args, "timestamp", tessel_value_new_int(G_GINT64_CONSTANT(1731234567890)));
  tessel_value_map_set_take(args, "taskId", tessel_value_new_string("backup"));
  tessel_value_map_set_take(args, "callbackHandle", tessel_value_new_int(42));
  gboolean ok = print_reply(registrar, "registerBootCallback", NULL);
  ok = print_reply(registrar, "scheduleTask", args) && ok;
  return ok ? 0 : 1;
}
