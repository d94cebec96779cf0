#include "autolaunch/autolaunch_plugin.h"

#include <string.h>
#include <time.h>

#include "embedder/tessel_method_channel.h"

/* Long enough for any sensible id, short enough that the unit file names stay
 * within the 255-byte limit of file and unit names. */
#define MAX_TASK_ID_LENGTH 128

/* 2200-01-01 00:00:00 UTC in milliseconds: the first instant systemd's calendar
 * cannot express. */
#define LATEST_TIMESTAMP_MS G_GINT64_CONSTANT(7258118400000)

struct _AutolaunchPlugin {
  GObject parent_instance;
};

G_DEFINE_TYPE(AutolaunchPlugin, autolaunch_plugin, G_TYPE_OBJECT)

static void autolaunch_plugin_dispose(GObject *object) {
  G_OBJECT_CLASS(autolaunch_plugin_parent_class)->dispose(object);
}

static void autolaunch_plugin_class_init(AutolaunchPluginClass *klass) {
  G_OBJECT_CLASS(klass)->dispose = autolaunch_plugin_dispose;
}

static void autolaunch_plugin_init(AutolaunchPlugin *self) {
  (void)self;
}

static TesselMethodResponse *success_bool(gboolean value) {
  g_autoptr(TesselValue) result = tessel_value_new_bool(value);
  return tessel_method_success_response_new(result);
}

/* Linux has no permission or battery settings to ask for, so these only agree. */
static TesselMethodResponse *permit_auto_start(void) {
  return success_bool(TRUE);
}

static TesselMethodResponse *is_auto_start_permission(void) {
  return success_bool(TRUE);
}

static TesselMethodResponse *get_device_manufacturer(void) {
  g_autoptr(TesselValue) result = tessel_value_new_string("Linux");
  return tessel_method_success_response_new(result);
}

static TesselMethodResponse *disable_battery_optimization(void) {
  return success_bool(TRUE);
}

static TesselMethodResponse *is_battery_optimization_disabled(void) {
  return success_bool(TRUE);
}

static TesselMethodResponse *open_app_info(void) {
  return success_bool(TRUE);
}

/* ---- quoting ---- */

static gboolean is_control(guchar c) {
  return c < 0x20 || c == 0x7f;
}

/* Key-file string escapes; plain text comes back unchanged. */
static void append_key_file_escaped(GString *out, const gchar *text) {
  for (const gchar *p = text; *p != '\0'; p++) {
    switch (*p) {
    case '\\': g_string_append(out, "\\\\"); break;
    case '\n': g_string_append(out, "\\n"); break;
    case '\t': g_string_append(out, "\\t"); break;
    case '\r': g_string_append(out, "\\r"); break;
    case ' ':
      /* Leading blanks would be trimmed by readers. */
      g_string_append(out, p == text ? "\\s" : " ");
      break;
    default: g_string_append_c(out, *p); break;
    }
  }
}

/* The program as the first word of a desktop entry's Exec key. Paths reach here without
 * quotes, backslashes, "$", "%" or control characters (see unrunnable_reason); those with
 * other shell-reserved characters are double-quoted, with "`" escaped inside. */
static gchar *desktop_exec_program(const gchar *path) {
  static const gchar reserved[] = " \t\n\"'\\><~|&;$*?#()`";
  gboolean needs_quotes = strpbrk(path, reserved) != NULL;
  GString *word = g_string_new(needs_quotes ? "\"" : "");
  for (const gchar *p = path; *p != '\0'; p++) {
    if (needs_quotes && *p == '`')
      g_string_append_c(word, '\\');
    g_string_append_c(word, *p);
  }
  if (needs_quotes)
    g_string_append_c(word, '"');
  GString *out = g_string_new(NULL);
  append_key_file_escaped(out, word->str);
  g_string_free(word, TRUE);
  return g_string_free(out, FALSE);
}

/* The program as the first word of ExecStart=. Of what may reach here only blanks need
 * the word quoted. */
static gchar *systemd_exec_program(const gchar *path) {
  if (strchr(path, ' ') == NULL)
    return g_strdup(path);
  return g_strconcat("\"", path, "\"", NULL);
}

/* ---- the two real methods ---- */

static gchar *executable_path(void) {
  return g_file_read_link("/proc/self/exe", NULL);
}

/* Why the program at path could never be started from the entries we write, or NULL
 * when it can. systemd refuses a program name holding quotes, backslashes or control
 * characters ("Executable name contains special characters"), takes "$$" literally
 * there, and ignores lines that are not UTF-8; GIO looks up the program word as written,
 * so the "%%" an entry needs for "%" names a file that does not exist. Such a unit or
 * entry would be written fine and then fail at boot, long after anyone could tell. */
static const gchar *unrunnable_reason(const gchar *path) {
  if (!g_utf8_validate(path, -1, NULL))
    return "is not UTF-8, which systemd refuses in a unit";
  for (const gchar *p = path; *p != '\0'; p++) {
    guchar c = (guchar)*p;
    if (is_control(c))
      return "holds a control character, which systemd refuses in a program name";
    if (c == '"' || c == '\'')
      return "holds a quote, which systemd refuses in a program name";
    if (c == '\\')
      return "holds a backslash, which systemd refuses in a program name";
    if (c == '$')
      return "holds \"$\", which systemd cannot take in a program name";
    if (c == '%')
      return "holds \"%\", which GIO cannot take in an autostart entry";
  }
  return NULL;
}

/* The running program's path when both the entry and the units can start it; NULL
 * (logged) otherwise. */
static gchar *runnable_executable_path(const gchar *what) {
  gchar *path = executable_path();
  if (path == NULL)
    return NULL;
  const gchar *reason = unrunnable_reason(path);
  if (reason != NULL) {
    /* The path itself stays out of the log: it may hold anything, control characters included. */
    g_message("Not writing the %s: the program's path %s", what, reason);
    g_free(path);
    return NULL;
  }
  return path;
}

static TesselMethodResponse *register_boot_callback(void) {
  g_autofree gchar *path = runnable_executable_path("autostart entry");
  if (path == NULL)
    return success_bool(FALSE);

  g_autofree gchar *directory = g_build_filename(g_get_user_config_dir(), "autostart", NULL);
  /* A failure here shows up as a failed write below. */
  g_mkdir_with_parents(directory, 0755);

  g_autofree gchar *base = g_path_get_basename(path);
  g_autofree gchar *file_name = g_strconcat(base, ".desktop", NULL);
  g_autofree gchar *file = g_build_filename(directory, file_name, NULL);

  GString *name = g_string_new(NULL);
  append_key_file_escaped(name, base);
  g_autofree gchar *name_text = g_string_free(name, FALSE);
  g_autofree gchar *program = desktop_exec_program(path);
  g_autofree gchar *text = g_strdup_printf("[Desktop Entry]\n"
                                           "Type=Application\n"
                                           "Name=%s\n"
                                           "Exec=%s --autostart\n"
                                           "X-GNOME-Autostart-enabled=true\n",
                                           name_text, program);
  return success_bool(g_file_set_contents(file, text, -1, NULL));
}

/* Ids become parts of file and unit names and of command lines, so only a safe
 * alphabet gets through. */
static gboolean is_valid_task_id(const gchar *id) {
  gsize length = strlen(id);
  if (length == 0 || length > MAX_TASK_ID_LENGTH)
    return FALSE;
  if (strcmp(id, ".") == 0 || strcmp(id, "..") == 0)
    return FALSE;
  for (const gchar *p = id; *p != '\0'; p++) {
    if (!g_ascii_isalnum(*p) && *p != '.' && *p != '_' && *p != '-')
      return FALSE;
  }
  return TRUE;
}

static TesselMethodResponse *schedule_task(gint64 timestamp, const gchar *task_id,
                                           gint64 callback_handle) {
  if (!is_valid_task_id(task_id))
    return tessel_method_error_response_new("INVALID_ARGUMENTS", "Invalid task id", NULL);

  /* systemd's calendar takes no year before 1970 and none from 2200 on; such a timer
   * would be written and then ignored. */
  if (timestamp < 0 || timestamp >= LATEST_TIMESTAMP_MS)
    return tessel_method_error_response_new("INVALID_ARGUMENTS", "Timestamp out of range", NULL);

  g_autofree gchar *path = runnable_executable_path("scheduled task units");
  if (path == NULL)
    return success_bool(FALSE);

  /* The instant in UTC, with the zone written out: without it systemd reads the
   * calendar time in the machine's local zone. */
  time_t seconds = (time_t)(timestamp / 1000);
  struct tm broken_down;
  gchar calendar[64];
  if (gmtime_r(&seconds, &broken_down) == NULL ||
      strftime(calendar, sizeof calendar, "%Y-%m-%d %H:%M:%S UTC", &broken_down) == 0)
    return success_bool(FALSE);

  g_autofree gchar *directory = g_build_filename(g_get_user_config_dir(), "systemd", "user", NULL);
  g_mkdir_with_parents(directory, 0755);

  g_autofree gchar *service_name = g_strdup_printf("autostart_kestrel_%s.service", task_id);
  g_autofree gchar *timer_name = g_strdup_printf("autostart_kestrel_%s.timer", task_id);
  g_autofree gchar *service_file = g_build_filename(directory, service_name, NULL);
  g_autofree gchar *timer_file = g_build_filename(directory, timer_name, NULL);

  g_autofree gchar *program = systemd_exec_program(path);
  g_autofree gchar *service_text = g_strdup_printf(
      "[Unit]\n"
      "Description=AutoStartKestrel Scheduled Task %s\n"
      "\n"
      "[Service]\n"
      "ExecStart=%s --scheduled-task-id=%s --callback-handle=%" G_GINT64_FORMAT "\n",
      task_id, program, task_id, callback_handle);
  g_autofree gchar *timer_text = g_strdup_printf("[Unit]\n"
                                                 "Description=Timer for AutoStartKestrel Scheduled Task %s\n"
                                                 "\n"
                                                 "[Timer]\n"
                                                 "OnCalendar=%s\n"
                                                 "Persistent=true\n"
                                                 "\n"
                                                 "[Install]\n"
                                                 "WantedBy=timers.target\n",
                                                 task_id, calendar);

  /* Both writes are attempted even when the first fails. */
  gboolean service_written = g_file_set_contents(service_file, service_text, -1, NULL);
  gboolean timer_written = g_file_set_contents(timer_file, timer_text, -1, NULL);
  return success_bool(service_written && timer_written);
}

static TesselMethodResponse *schedule_task_call(TesselValue *args) {
  TesselValue *timestamp = NULL;
  TesselValue *task_id = NULL;
  TesselValue *callback_handle = NULL;
  if (tessel_value_get_kind(args) == TESSEL_VALUE_KIND_MAP) {
    timestamp = tessel_value_map_lookup(args, "timestamp");
    task_id = tessel_value_map_lookup(args, "taskId");
    callback_handle = tessel_value_map_lookup(args, "callbackHandle");
  }
  /* An entry of the wrong kind is as unusable as a missing one. */
  if (timestamp == NULL || tessel_value_get_kind(timestamp) != TESSEL_VALUE_KIND_INT ||
      task_id == NULL || tessel_value_get_kind(task_id) != TESSEL_VALUE_KIND_STRING ||
      callback_handle == NULL || tessel_value_get_kind(callback_handle) != TESSEL_VALUE_KIND_INT)
    return tessel_method_error_response_new("INVALID_ARGUMENTS", "Missing expected arguments",
                                            NULL);
  return schedule_task(tessel_value_get_int(timestamp), tessel_value_get_string(task_id),
                       tessel_value_get_int(callback_handle));
}

static void method_call_cb(TesselMethodChannel *channel, TesselMethodCall *call,
                           gpointer user_data) {
  (void)channel;
  (void)user_data;
  const gchar *method = tessel_method_call_get_name(call);
  g_autoptr(TesselMethodResponse) response = NULL;

  if (strcmp(method, "permit-auto-start") == 0) {
    response = permit_auto_start();
  } else if (strcmp(method, "isAutoStartPermission") == 0) {
    response = is_auto_start_permission();
  } else if (strcmp(method, "getDeviceManufacturer") == 0) {
    response = get_device_manufacturer();
  } else if (strcmp(method, "disableBatteryOptimization") == 0) {
    response = disable_battery_optimization();
  } else if (strcmp(method, "isBatteryOptimizationDisabled") == 0) {
    response = is_battery_optimization_disabled();
  } else if (strcmp(method, "openAppInfo") == 0) {
    response = open_app_info();
  } else if (strcmp(method, "registerBootCallback") == 0) {
    response = register_boot_callback();
  } else if (strcmp(method, "scheduleTask") == 0) {
    response = schedule_task_call(tessel_method_call_get_args(call));
  } else if (strcmp(method, "getLaunchArguments") == 0) {
    /* The host reads its own command line; nothing is passed through here. */
    g_autoptr(TesselValue) empty = tessel_value_new_map();
    response = tessel_method_success_response_new(empty);
  } else if (strcmp(method, "startForegroundService") == 0 ||
             strcmp(method, "stopForegroundService") == 0) {
    response = success_bool(FALSE);
  } else {
    response = tessel_method_not_implemented_response_new();
  }

  g_autoptr(GError) error = NULL;
  if (!tessel_method_call_respond(call, response, &error))
    g_warning("Failed to answer %s: %s", method, error->message);
}

void autolaunch_plugin_register_with_registrar(TesselPluginRegistrar *registrar) {
  g_return_if_fail(TESSEL_IS_PLUGIN_REGISTRAR(registrar));
  AutolaunchPlugin *plugin = g_object_new(AUTOLAUNCH_TYPE_PLUGIN, NULL);
  TesselStandardMethodCodec *codec = tessel_standard_method_codec_new();
  TesselMethodChannel *channel = tessel_method_channel_new(
      tessel_plugin_registrar_get_messenger(registrar), AUTOLAUNCH_PLUGIN_CHANNEL, codec);
  tessel_method_channel_set_method_call_handler(channel, method_call_cb, g_object_ref(plugin),
                                                g_object_unref);
  g_object_unref(plugin);
  g_object_unref(channel);
  g_object_unref(codec);
}
