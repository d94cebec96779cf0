/* The autolaunch plug-in as the host sees it: the built library loaded through the
 * registrar's loader, driven by encoded method calls on its channel, writing real files
 * under a temporary XDG_CONFIG_HOME (each test gets its own through isolated dirs). */

#include <gio/gdesktopappinfo.h>
#include <glib/gstdio.h>
#include <gmodule.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include "autolaunch/autolaunch_plugin.h"
#include "embedder/tessel_embedder.h"

/* Tests the autolaunch plug-in from the host's side: it is loaded into a fresh registrar, and each
   method is called through its channel, with either encoded or raw bytes. Every test checks the
   files the plug-in leaves under the isolated config directory, either byte for byte or by
   counting them, and where systemd-analyze is installed it also checks that systemd reads the
   written units as meant. The host-path tests copy a probe program to chosen directories and run
   it in a child process, so that the path the plug-in writes into its entries is one the test
   picks. TASK_TIME is in milliseconds; the plug-in drops the milliseconds when it writes the
   calendar. */
#define TASK_TIME G_GINT64_CONSTANT(1731234567890) /* 2024-11-10 10:29:27.890 UTC */

/* ---- helpers ---- */

static TesselPluginRegistrar *load_plugin(void) {
  /* The caller owns the returned registrar; the tests free it through g_autoptr. */
  TesselPluginRegistrar *registrar = tessel_plugin_registrar_new();
  g_autoptr(GError) error = NULL;
  /* Any load failure stops the test here, so every later call can assume the handler is registered
     on AUTOLAUNCH_PLUGIN_CHANNEL. */
  g_assert_true(tessel_plugin_registrar_load_plugin(registrar, AUTOLAUNCH_PLUGIN_PATH, NULL, &error));
  g_assert_no_error(error);
  return registrar;
}

static TesselMethodResponse *call(TesselPluginRegistrar *registrar, const gchar *method,
                                  TesselValue *args) {
  g_autoptr(GError) error = NULL;
  /* The call is synchronous, and a transport error fails the test at once, so callers only ever
     inspect the response kind. The caller owns the response. */
  TesselMethodResponse *response = tessel_method_channel_invoke_sync(
      tessel_plugin_registrar_get_messenger(registrar), AUTOLAUNCH_PLUGIN_CHANNEL, method, args,
      &error);
  g_assert_no_error(error);
  g_assert_nonnull(response);
  return response;
}

static void assert_success_bool(TesselMethodResponse *response, gboolean expected) {
  g_assert_cmpint(tessel_method_response_get_kind(response), ==, TESSEL_METHOD_RESPONSE_SUCCESS);
  TesselValue *result = tessel_method_response_get_result(response);
  g_assert_cmpint(tessel_value_get_kind(result), ==, TESSEL_VALUE_KIND_BOOL);
  g_assert_cmpint(tessel_value_get_bool(result), ==, expected);
}

static void assert_error(TesselMethodResponse *response, const gchar *code, const gchar *message) {
  g_assert_cmpint(tessel_method_response_get_kind(response), ==, TESSEL_METHOD_RESPONSE_ERROR);
  g_assert_cmpstr(tessel_method_response_get_error_code(response), ==, code);
  g_assert_cmpstr(tessel_method_response_get_error_message(response), ==, message);
  /* Error replies from scheduleTask must carry no details: a null value, not a missing or empty
     one. */
  g_assert_cmpint(tessel_value_get_kind(tessel_method_response_get_error_details(response)), ==,
                  TESSEL_VALUE_KIND_NULL);
}

/* Builds the three arguments scheduleTask takes, with the right kinds. Tests that need a wrong
   argument replace one key in the returned map or rebuild the map. The caller owns the map. */
static TesselValue *task_args(gint64 timestamp, const gchar *task_id, gint64 handle) {
  TesselValue *args = tessel_value_new_map();
  tessel_value_map_set_take(args, "timestamp", tessel_value_new_int(timestamp));
  tessel_value_map_set_take(args, "taskId", tessel_value_new_string(task_id));
  tessel_value_map_set_take(args, "callbackHandle", tessel_value_new_int(handle));
  return args;
}

/* The isolated directory holding this test's XDG directories; the plug-in reads the
 * configuration directory through the same GLib, so it sees the isolated one too. */
static gchar *isolated_root(void) {
  /* G_TEST_OPTION_ISOLATE_DIRS points the XDG directories into a per-test temporary tree. The
     prefix check keeps count_files from ever walking a real home directory. */
  const gchar *config = g_get_user_config_dir();
  g_assert_true(g_str_has_prefix(config, g_get_tmp_dir()));
  /* The config directory's parent holds all the isolated XDG directories. Counting from there also
     catches files written outside the config directory. */
  return g_path_get_dirname(config);
}

/* Regular files anywhere below path. */
static guint count_files(const gchar *path) {
  /* A missing or unreadable directory counts as zero, so "nothing was written" holds even when the
     plug-in never created its directories. */
  GDir *dir = g_dir_open(path, 0, NULL);
  if (dir == NULL)
    return 0;
  guint count = 0;
  const gchar *name;
  while ((name = g_dir_read_name(dir)) != NULL) {
    g_autofree gchar *child = g_build_filename(path, name, NULL);
    /* g_file_test is true when any of the flags match. Symlinks therefore count as single files
       and are never followed, not even when they point at directories. */
    if (g_file_test(child, G_FILE_TEST_IS_SYMLINK | G_FILE_TEST_IS_REGULAR))
      count++;
    else if (g_file_test(child, G_FILE_TEST_IS_DIR))
      count += count_files(child);
  }
  g_dir_close(dir);
  return count;
}

static gchar *read_text(const gchar *path) {
  gchar *text = NULL;
  g_autoptr(GError) error = NULL;
  /* The caller frees the text. A missing file fails the test, so the caller never gets NULL back. */
  g_file_get_contents(path, &text, NULL, &error);
  g_assert_no_error(error);
  return text;
}

static void assert_mode(const gchar *path, guint mode) {
  GStatBuf info;
  g_assert_cmpint(g_stat(path, &info), ==, 0);
  g_assert_true(S_ISDIR(info.st_mode));
  /* The mask keeps the setuid, setgid and sticky bits, so a stray special bit fails the check as
     well as wrong rwx bits. */
  g_assert_cmpuint(info.st_mode & 07777, ==, mode);
}

static gchar *replace_all(const gchar *text, const gchar *from, const gchar *to) {
  /* Replaces every occurrence, not only the first. A text without `from` comes back unchanged. */
  g_auto(GStrv) parts = g_strsplit(text, from, -1);
  return g_strjoinv(to, parts);
}

/* Runs systemd-analyze with the given arguments and returns its standard output, with its
 * exit status in *status; NULL when it is not installed, so callers skip only that check. */
static gchar *systemd_analyze(const gchar *const *args, gint *status) {
  /* When the program is missing, *status is left untouched and NULL is returned. Callers must
     check the output before reading the status. */
  g_autofree gchar *program = g_find_program_in_path("systemd-analyze");
  if (program == NULL) {
    g_test_message("systemd-analyze not installed: systemd's own reading not checked");
    return NULL;
  }
  /* The array has no free function, so it does not own its elements. The program path is freed by
     its own g_autofree, and the caller keeps the argument strings. */
  g_autoptr(GPtrArray) argv = g_ptr_array_new();
  g_ptr_array_add(argv, program);
  for (const gchar *const *arg = args; *arg != NULL; arg++)
    g_ptr_array_add(argv, (gpointer)*arg);
  g_ptr_array_add(argv, NULL);
  gchar *out = NULL;
  gint wait_status = 0;
  g_autoptr(GError) error = NULL;
  g_assert_true(g_spawn_sync(NULL, (gchar **)argv->pdata, NULL, G_SPAWN_STDERR_TO_DEV_NULL, NULL,
                             NULL, &out, NULL, &wait_status, &error));
  g_assert_no_error(error);
  *status = g_spawn_check_wait_status(wait_status, NULL) ? 0 : 1;
  return out;
}

/* The value of the timer's OnCalendar= line. */
static gchar *on_calendar(const gchar *timer_text) {
  /* The leading newline makes the match start at a line start and never inside another key's
     value. It cannot match a first line, but the timer text always begins with [Unit]. */
  const gchar *start = strstr(timer_text, "\nOnCalendar=");
  g_assert_nonnull(start);
  start += strlen("\nOnCalendar=");
  /* The value runs to the next newline, or to the end of the text if no newline follows. */
  return g_strndup(start, strcspn(start, "\n"));
}

/* systemd itself reads the calendar value as the given instant, in this test's zone. */
static void assert_systemd_reads_instant(const gchar *calendar, gint64 unix_seconds) {
  gint status = 0;
  const gchar *calendar_args[] = {"calendar", calendar, NULL};
  /* This first call only finds out whether systemd-analyze exists. Once it does, the second call
     below is assumed to find it too. */
  g_autofree gchar *parsed = systemd_analyze(calendar_args, &status);
  if (parsed == NULL)
    return;
  g_assert_cmpint(status, ==, 0);
  const gchar *timestamp_args[] = {"timestamp", calendar, NULL};
  g_autofree gchar *out = systemd_analyze(timestamp_args, &status);
  g_assert_cmpint(status, ==, 0);
  /* systemd-analyze timestamp prints the UNIX seconds it resolved. A match proves that the written
     value, whatever the local zone, names the same instant as timestamp/1000. */
  g_autofree gchar *expected = g_strdup_printf("UNIX seconds: @%" G_GINT64_FORMAT "\n", unix_seconds);
  g_assert_nonnull(strstr(out, expected));
}

/* ---- loading ---- */

static void test_loader_registers_plugin(void) {
  g_autoptr(TesselPluginRegistrar) registrar = load_plugin();

  GType type = g_type_from_name("AutolaunchPlugin");
  g_assert_cmpuint(type, !=, 0);
  g_assert_cmpuint(g_type_parent(type), ==, G_TYPE_OBJECT);
  /* Opening the already loaded library again gives the same module. Its get_type must return the
     GType the registrar registered, which shows that a single copy of the type exists. */
  GModule *module = g_module_open(AUTOLAUNCH_PLUGIN_PATH, G_MODULE_BIND_LOCAL);
  g_assert_nonnull(module);
  gpointer get_type = NULL;
  g_assert_true(g_module_symbol(module, "autolaunch_plugin_get_type", &get_type));
  g_assert_cmpuint(((GType(*)(void))get_type)(), ==, type);
  g_module_close(module);

  /* The raw reply as it travels back to the host. */
  g_autoptr(TesselStandardMethodCodec) codec = tessel_standard_method_codec_new();
  g_autoptr(GBytes) message =
      tessel_standard_method_codec_encode_method_call(codec, "getDeviceManufacturer", NULL, NULL);
  g_autoptr(GError) error = NULL;
  /* Sends raw bytes on a second channel name, bypassing call(), to check the plug-in's exact
     encoded reply to getDeviceManufacturer. */
  g_autoptr(GBytes) reply = tessel_binary_messenger_send_on_channel_sync(
      tessel_plugin_registrar_get_messenger(registrar), "org.tesselplayer/auto_start_kestrel",
      message, &error);
  g_assert_no_error(error);
  /* Byte-for-byte comparison, so any change in encoding shows up even if decoding would still
     succeed. */
  g_assert_cmpmem(g_bytes_get_data(reply, NULL), g_bytes_get_size(reply), "\x00\x07\x05Linux", 8);

  /* A call the codec cannot read still gets an answer. */
  static const guint8 garbage[] = {0xff, 0x01};
  g_autoptr(GBytes) garbage_bytes = g_bytes_new_static(garbage, sizeof garbage);
  /* The garbage goes through the same messenger. A reply still comes back, and it must decode as
     an error rather than leaving the host with no answer. */
  g_autoptr(GBytes) garbage_reply = tessel_binary_messenger_send_on_channel_sync(
      tessel_plugin_registrar_get_messenger(registrar), AUTOLAUNCH_PLUGIN_CHANNEL, garbage_bytes,
      &error);
  g_assert_no_error(error);
  g_autoptr(TesselMethodResponse) garbage_response =
      tessel_standard_method_codec_decode_response(codec, garbage_reply, &error);
  g_assert_no_error(error);
  g_assert_cmpint(tessel_method_response_get_kind(garbage_response), ==, TESSEL_METHOD_RESPONSE_ERROR);
  g_assert_cmpstr(tessel_method_response_get_error_code(garbage_response), ==, "INVALID_CALL");
}

static void test_loader_failures(void) {
  struct {
    const gchar *path;
    const gchar *name;
    gint code;
  } cases[] = {
      {"/nonexistent/libautolaunch_plugin.so", NULL, TESSEL_PLUGIN_LOADER_ERROR_OPEN},
      {EMBEDDER_LIBRARY_PATH, NULL, TESSEL_PLUGIN_LOADER_ERROR_SYMBOL},
      {AUTOLAUNCH_PLUGIN_PATH, "autolaunch", TESSEL_PLUGIN_LOADER_ERROR_SYMBOL},
  };
  for (gsize i = 0; i < G_N_ELEMENTS(cases); i++) {
    g_autoptr(TesselPluginRegistrar) registrar = tessel_plugin_registrar_new();
    g_autoptr(GError) error = NULL;
    g_assert_false(tessel_plugin_registrar_load_plugin(registrar, cases[i].path, cases[i].name, &error));
    g_assert_error(error, TESSEL_PLUGIN_LOADER_ERROR, cases[i].code);
    /* The failing path must appear in the message, so a log line alone tells which library went
       wrong. */
    g_assert_nonnull(strstr(error->message, cases[i].path));
    /* Nothing got registered on the way. */
    g_autoptr(GError) send_error = NULL;
    /* Any call on the channel would do here. Its reply must be NO_HANDLER, which shows a failed
       load leaves no half-registered handler behind. */
    g_autoptr(GBytes) message = g_bytes_new_static("\x07\x01m\x00", 4);
    g_assert_null(tessel_binary_messenger_send_on_channel_sync(
        tessel_plugin_registrar_get_messenger(registrar), AUTOLAUNCH_PLUGIN_CHANNEL, message, &send_error));
    g_assert_error(send_error, TESSEL_MESSENGER_ERROR, TESSEL_MESSENGER_ERROR_NO_HANDLER);
  }
}

/* ---- the methods with fixed replies ---- */

static void test_fixed_replies(void) {
  g_autoptr(TesselPluginRegistrar) registrar = load_plugin();
  g_autoptr(TesselValue) some_args = task_args(1, "x", 2);
  g_autoptr(TesselValue) empty_map = tessel_value_new_map();
  g_autoptr(TesselValue) yes = tessel_value_new_bool(TRUE);
  g_autoptr(TesselValue) no = tessel_value_new_bool(FALSE);
  g_autoptr(TesselValue) manufacturer = tessel_value_new_string("Linux");
  struct {
    const gchar *method;
    TesselValue *args;
    /* Results are compared with tessel_value_equal, so both the kind and the value must match,
       such as an empty map versus null. */
    TesselValue *result; /* NULL: not implemented */
  } cases[] = {
      {"permit-auto-start", NULL, yes},
      {"isAutoStartPermission", NULL, yes},
      {"getDeviceManufacturer", NULL, manufacturer},
      {"disableBatteryOptimization", NULL, yes},
      {"isBatteryOptimizationDisabled", NULL, yes},
      {"openAppInfo", NULL, yes},
      {"getLaunchArguments", NULL, empty_map},
      {"startForegroundService", some_args, no},
      {"stopForegroundService", NULL, no},
      {"getPlatformVersion", NULL, NULL},
      {"GetDeviceManufacturer", NULL, NULL},
      {"permit_auto_start", NULL, NULL},
      {"", NULL, NULL},
  };
  for (gsize i = 0; i < G_N_ELEMENTS(cases); i++) {
    g_test_message("method \"%s\"", cases[i].method);
    g_autoptr(TesselMethodResponse) response = call(registrar, cases[i].method, cases[i].args);
    if (cases[i].result == NULL) {
      g_assert_cmpint(tessel_method_response_get_kind(response), ==,
                      TESSEL_METHOD_RESPONSE_NOT_IMPLEMENTED);
      continue;
    }
    g_assert_cmpint(tessel_method_response_get_kind(response), ==, TESSEL_METHOD_RESPONSE_SUCCESS);
    g_assert_true(tessel_value_equal(tessel_method_response_get_result(response), cases[i].result));
  }
  g_autofree gchar *root = isolated_root();
  /* None of the fixed-reply methods may touch the disk. */
  g_assert_cmpuint(count_files(root), ==, 0);
}

/* ---- scheduleTask ---- */

static gchar *self_path(void) {
  gchar *path = g_file_read_link("/proc/self/exe", NULL);
  g_assert_nonnull(path);
  /* This test expects its own path to need no quoting. */
  g_assert_null(strpbrk(path, " \t\"'\\$%`"));
  return path;
}

static gchar *service_path(const gchar *task_id) {
  g_autofree gchar *name = g_strdup_printf("autostart_kestrel_%s.service", task_id);
  return g_build_filename(g_get_user_config_dir(), "systemd", "user", name, NULL);
}

static gchar *timer_path(const gchar *task_id) {
  g_autofree gchar *name = g_strdup_printf("autostart_kestrel_%s.timer", task_id);
  return g_build_filename(g_get_user_config_dir(), "systemd", "user", name, NULL);
}

static void test_schedule_missing_arguments(void) {
  g_autoptr(TesselPluginRegistrar) registrar = load_plugin();
  /* Each map below misses one required key, or holds a key of the wrong kind. Every one of them
     must get the same error. */
  TesselValue *without_handle = tessel_value_new_map();
  tessel_value_map_set_take(without_handle, "timestamp", tessel_value_new_int(TASK_TIME));
  tessel_value_map_set_take(without_handle, "taskId", tessel_value_new_string("backup"));
  TesselValue *without_time = task_args(TASK_TIME, "backup", 42);
  TesselValue *without_id = tessel_value_new_map();
  tessel_value_map_set_take(without_id, "timestamp", tessel_value_new_int(TASK_TIME));
  tessel_value_map_set_take(without_id, "callbackHandle", tessel_value_new_int(42));
  TesselValue *only_time = tessel_value_new_map();
  tessel_value_map_set_take(only_time, "timestamp", tessel_value_new_int(TASK_TIME));
  TesselValue *id_not_text = task_args(TASK_TIME, "backup", 42);
  tessel_value_map_set_take(id_not_text, "taskId", tessel_value_new_int(7));
  TesselValue *time_not_int = task_args(TASK_TIME, "backup", 42);
  /* A double that holds a plausible millisecond value still counts as missing, so the plug-in must
     check the value's kind, not only whether the key is there. */
  tessel_value_map_set_take(time_not_int, "timestamp", tessel_value_new_double(1.5e12));
  TesselValue *args[] = {
      without_handle,
      without_id,
      only_time,
      id_not_text,
      time_not_int,
      tessel_value_new_null(),
      tessel_value_new_list(),
      tessel_value_new_map(),
  };
  /* Drop "timestamp" by rebuilding without it: maps only add or replace. */
  TesselValue *rebuilt = tessel_value_new_map();
  /* The rebuilt map keeps taskId and callbackHandle from without_time and leaves out timestamp. It
     is tested last, as the extra loop pass. */
  tessel_value_map_set(rebuilt, "taskId", tessel_value_map_lookup(without_time, "taskId"));
  tessel_value_map_set(rebuilt, "callbackHandle", tessel_value_map_lookup(without_time, "callbackHandle"));
  tessel_value_unref(without_time);

  /* The bound is <= on purpose: the pass with i equal to the array length uses `rebuilt`. Each map
     is released right after its call. */
  for (gsize i = 0; i <= G_N_ELEMENTS(args); i++) {
    TesselValue *current = i < G_N_ELEMENTS(args) ? args[i] : rebuilt;
    g_autoptr(TesselMethodResponse) response = call(registrar, "scheduleTask", current);
    assert_error(response, "INVALID_ARGUMENTS", "Missing expected arguments");
    tessel_value_unref(current);
  }
  g_autofree gchar *root = isolated_root();
  g_assert_cmpuint(count_files(root), ==, 0);
}

static void test_schedule_refused_ids(void) {
  g_autoptr(TesselPluginRegistrar) registrar = load_plugin();
  /* 129 characters is one more than the longest accepted id, which is tested below with 128. */
  g_autofree gchar *too_long = g_strnfill(129, 'a');
  /* The refused ids cover path separators and traversal, newlines that could inject unit sections,
     the empty id, "." and "..", blanks, % and $, non-ASCII bytes, and an id that is too long. "."
     and ".." are refused even though "." is an allowed character. */
  const gchar *ids[] = {
      "../../.profile", "a/b", "/etc/x", "x\ny", "x\n[Service]", "", ".", "..", "a b",
      "a%b", "a$b", "t\xc3\xa4sk", too_long,
  };
  for (gsize i = 0; i < G_N_ELEMENTS(ids); i++) {
    g_autoptr(TesselValue) args = task_args(TASK_TIME, ids[i], 42);
    g_autoptr(TesselMethodResponse) response = call(registrar, "scheduleTask", args);
    assert_error(response, "INVALID_ARGUMENTS", "Invalid task id");
  }
  g_autofree gchar *root = isolated_root();
  g_assert_cmpuint(count_files(root), ==, 0);
  /* Not even the unit directory is created. */
  g_autofree gchar *unit_dir = g_build_filename(g_get_user_config_dir(), "systemd", NULL);
  /* Ids are validated before any directory is made, so a refused id leaves no trace at all. */
  g_assert_false(g_file_test(unit_dir, G_FILE_TEST_EXISTS));

  /* The whole allowed alphabet, at the longest length. */
  g_autofree gchar *longest = g_strnfill(128, 'z');
  /* The memcpy overwrites only the first 7 characters and leaves the string's length and
     terminator as they are, so it stays 128 characters long. */
  memcpy(longest, "Az09._-", 7);
  g_autoptr(TesselValue) args = task_args(TASK_TIME, longest, 1);
  g_autoptr(TesselMethodResponse) response = call(registrar, "scheduleTask", args);
  assert_success_bool(response, TRUE);
  g_autofree gchar *service = service_path(longest);
  g_autofree gchar *timer = timer_path(longest);
  g_assert_true(g_file_test(service, G_FILE_TEST_IS_REGULAR));
  g_assert_true(g_file_test(timer, G_FILE_TEST_IS_REGULAR));
}

static void assert_units(const gchar *task_id, const gchar *exec, const gchar *handle,
                         const gchar *calendar) {
  g_autofree gchar *service_file = service_path(task_id);
  g_autofree gchar *timer_file = timer_path(task_id);
  g_autofree gchar *service = read_text(service_file);
  g_autofree gchar *timer = read_text(timer_file);
  /* Exact text, so extra keys, a different order or a missing final newline all fail. The handle
     appears as signed decimal text. */
  g_autofree gchar *expected_service = g_strdup_printf(
      "[Unit]\nDescription=AutoStartKestrel Scheduled Task %s\n\n[Service]\n"
      "ExecStart=%s --scheduled-task-id=%s --callback-handle=%s\n",
      task_id, exec, task_id, handle);
  g_autofree gchar *expected_timer = g_strdup_printf(
      "[Unit]\nDescription=Timer for AutoStartKestrel Scheduled Task %s\n\n[Timer]\n"
      "OnCalendar=%s\nPersistent=true\n\n[Install]\nWantedBy=timers.target\n",
      task_id, calendar);
  g_assert_cmpstr(service, ==, expected_service);
  g_assert_cmpstr(timer, ==, expected_timer);
}

/* Times and handles beyond the plain case: the first and last instants systemd's calendar
 * takes, milliseconds dropped, a handle that needs 64 bits, negative handles, and a second
 * call with the same id replacing both units. */
static void test_schedule_values_and_replacement(void) {
  /* Every case reuses the id "backup". Each call must overwrite both units, so the directory still
     holds two files at the end. */
  g_autoptr(TesselPluginRegistrar) registrar = load_plugin();
  g_autofree gchar *self = self_path();
  struct {
    gint64 timestamp;
    gint64 handle;
    const gchar *handle_text;
    const gchar *calendar;
  } cases[] = {
      {TASK_TIME, 42, "42", "2024-11-10 10:29:27 UTC"},
      {0, -5, "-5", "1970-01-01 00:00:00 UTC"},
      {999, G_GINT64_CONSTANT(1) << 40, "1099511627776", "1970-01-01 00:00:00 UTC"},
      {G_GINT64_CONSTANT(7258118399999), G_MININT64, "-9223372036854775808", "2199-12-31 23:59:59 UTC"},
  };
  for (gsize i = 0; i < G_N_ELEMENTS(cases); i++) {
    /* For example, timestamp 999 ms gives 0 seconds, and the calendar is the epoch itself, as in
       the case with timestamp 0. G_MININT64 checks that the handle's sign survives the full 64-bit
       range. */
    g_autoptr(TesselValue) args = task_args(cases[i].timestamp, "backup", cases[i].handle);
    g_autoptr(TesselMethodResponse) response = call(registrar, "scheduleTask", args);
    assert_success_bool(response, TRUE);
    assert_units("backup", self, cases[i].handle_text, cases[i].calendar);
    g_autofree gchar *timer_file = timer_path("backup");
    g_autofree gchar *timer = read_text(timer_file);
    g_autofree gchar *calendar = on_calendar(timer);
    /* The expected instant is the millisecond timestamp divided by 1000, which matches how the
       plug-in drops milliseconds. */
    assert_systemd_reads_instant(calendar, cases[i].timestamp / 1000);
  }
  g_autofree gchar *unit_dir = g_build_filename(g_get_user_config_dir(), "systemd", "user", NULL);
  g_assert_cmpuint(count_files(unit_dir), ==, 2);
}

/* Instants systemd's calendar cannot hold are refused, not written as timers that never
 * fire. */
static void test_schedule_refused_times(void) {
  g_autoptr(TesselPluginRegistrar) registrar = load_plugin();
  /* The cases are negative times, the millisecond just past the last accepted case (7258118399999
     + 1), and both int64 extremes. The extremes make sure range checks do not overflow. */
  const gint64 times[] = {-1, -1500, G_GINT64_CONSTANT(7258118400000), G_MININT64, G_MAXINT64};
  for (gsize i = 0; i < G_N_ELEMENTS(times); i++) {
    g_autoptr(TesselValue) args = task_args(times[i], "backup", 42);
    g_autoptr(TesselMethodResponse) response = call(registrar, "scheduleTask", args);
    assert_error(response, "INVALID_ARGUMENTS", "Timestamp out of range");
  }
  g_autofree gchar *root = isolated_root();
  g_assert_cmpuint(count_files(root), ==, 0);

  /* The limits are systemd's: just past either end it refuses the calendar value. */
  const gchar *beyond[] = {"1969-12-31 23:59:59 UTC", "2200-01-01 00:00:00 UTC"};
  for (gsize i = 0; i < G_N_ELEMENTS(beyond); i++) {
    gint status = 0;
    const gchar *args[] = {"calendar", beyond[i], NULL};
    /* Skipped where systemd-analyze is missing. Otherwise a non-zero status shows that the
       plug-in's limits match systemd's own. */
    g_autofree gchar *out = systemd_analyze(args, &status);
    if (out != NULL)
      g_assert_cmpint(status, !=, 0);
  }
}

/* A write that fails answers false; the other unit is still written. */
static void test_schedule_write_failures(void) {
  g_autoptr(TesselPluginRegistrar) registrar = load_plugin();
  g_autofree gchar *blocked_service = service_path("blocked");
  g_autofree gchar *unit_dir = g_path_get_dirname(blocked_service);
  /* A directory made at the service file's path makes writing that unit fail, while its parent,
     the unit directory, exists. */
  g_assert_cmpint(g_mkdir_with_parents(blocked_service, 0755), ==, 0);

  g_autoptr(TesselValue) args = task_args(TASK_TIME, "blocked", 42);
  g_autoptr(TesselMethodResponse) response = call(registrar, "scheduleTask", args);
  /* The reply is false because the service could not be written, and the timer is written even so. */
  assert_success_bool(response, FALSE);
  g_autofree gchar *timer = timer_path("blocked");
  g_assert_true(g_file_test(timer, G_FILE_TEST_IS_REGULAR));

  /* No unit directory can be made where a file stands. */
  g_autofree gchar *systemd_dir = g_path_get_dirname(unit_dir);
  g_autofree gchar *config = g_strdup(g_get_user_config_dir());
  g_autofree gchar *moved = g_strconcat(config, ".old", NULL);
  /* Moves the whole config directory away and starts again with a fresh one, so the count below
     starts from zero. */
  g_assert_cmpint(g_rename(config, moved), ==, 0);
  g_assert_cmpint(g_mkdir_with_parents(config, 0755), ==, 0);
  /* A plain file named "systemd" stops systemd/user from being created. */
  g_assert_true(g_file_set_contents(systemd_dir, "", 0, NULL));
  g_autoptr(TesselValue) other = task_args(TASK_TIME, "other", 1);
  g_autoptr(TesselMethodResponse) refused = call(registrar, "scheduleTask", other);
  assert_success_bool(refused, FALSE);
  /* The single file counted is the blocking one itself, so neither unit was written anywhere. */
  g_assert_cmpuint(count_files(config), ==, 1);
}

/* ---- registerBootCallback ---- */

static void test_boot_entry(void) {
  g_autoptr(TesselPluginRegistrar) registrar = load_plugin();
  g_autofree gchar *self = self_path();
  g_autofree gchar *base = g_path_get_basename(self);
  g_autofree gchar *config = g_strdup(g_get_user_config_dir());
  g_autofree gchar *autostart = g_build_filename(config, "autostart", NULL);
  g_autofree gchar *file_name = g_strconcat(base, ".desktop", NULL);
  g_autofree gchar *entry_path = g_build_filename(autostart, file_name, NULL);
  /* The entry is named after the test binary's basename, and Exec holds its full path unquoted;
     self_path made sure no quoting is needed. */
  g_autofree gchar *expected = g_strdup_printf("[Desktop Entry]\nType=Application\nName=%s\n"
                                               "Exec=%s --autostart\nX-GNOME-Autostart-enabled=true\n",
                                               base, self);

  /* An older entry of the same name is replaced. */
  g_assert_cmpint(g_mkdir_with_parents(autostart, 0700), ==, 0);
  /* The entry directory exists in advance here, which shows that an existing directory and an
     existing file are both accepted. */
  g_assert_true(g_file_set_contents(entry_path, "stale", -1, NULL));
  g_autoptr(TesselMethodResponse) response = call(registrar, "registerBootCallback", NULL);
  assert_success_bool(response, TRUE);
  g_autofree gchar *entry = read_text(entry_path);
  g_assert_cmpstr(entry, ==, expected);
  /* The entry must be the only file in the config directory, so registering for boot writes no
     systemd units. */
  g_assert_cmpuint(count_files(config), ==, 1);

  /* Where the directory cannot be made, the answer is false. */
  g_assert_cmpint(g_unlink(entry_path), ==, 0);
  g_assert_cmpint(g_rmdir(autostart), ==, 0);
  /* A plain file now stands where the autostart directory should be made. */
  g_assert_true(g_file_set_contents(autostart, "", 0, NULL));
  g_autoptr(TesselMethodResponse) refused = call(registrar, "registerBootCallback", NULL);
  assert_success_bool(refused, FALSE);
}

/* ---- the host at chosen paths ---- */

typedef struct {
  /* The @ROOT@ placeholders stand for the case's directory. desktop_exec and systemd_exec are the
     quoted forms each format expects. */
  const gchar *directory; /* below the case's directory, where the host program lives */
  const gchar *desktop_exec;
  const gchar *systemd_exec;
} HostCase;

typedef struct {
  /* Every string is heap-owned and freed by probe_run_clear. A zero-initialised run holds only
     NULLs, which g_free accepts. */
  gchar *case_root;
  gchar *program;
  gchar *config;
  gchar *out;
  gchar *err;
} ProbeRun;

/* Frees the strings but leaves the pointers dangling. A run is cleared only once, at the end of
   its case. */
static void probe_run_clear(ProbeRun *run) {
  g_free(run->case_root);
  g_free(run->program);
  g_free(run->config);
  g_free(run->out);
  g_free(run->err);
}

/* Copies the probe to <root>/case<index>/<directory>/player and runs it with its
 * configuration in a directory that does not exist yet. */
static void run_probe(const gchar *directory, guint index, ProbeRun *run) {
  g_autofree gchar *root = isolated_root();
  /* The root is part of every case path, so it must need no quoting itself, or the expected texts
     built with it would be wrong. */
  g_assert_null(strpbrk(root, " \t\"'\\$%`"));
  /* The index keeps each case in its own directory, so files from one case never count toward
     another's totals. */
  run->case_root = g_strdup_printf("%s/case%u", root, index);
  g_autofree gchar *program_dir = g_build_filename(run->case_root, directory, NULL);
  run->program = g_build_filename(program_dir, "player", NULL);
  /* XDG_CONFIG_HOME points two levels below anything that exists, so the plug-in must create every
     parent itself. The mode check in run_host_case depends on this. */
  run->config = g_build_filename(run->case_root, "deep", "config", NULL);
  g_autofree gchar *home = g_build_filename(run->case_root, "home", NULL);

  g_assert_cmpint(g_mkdir_with_parents(program_dir, 0755), ==, 0);
  gchar *probe = NULL;
  gsize probe_size = 0;
  g_assert_true(g_file_get_contents(AUTOLAUNCH_PROBE_PATH, &probe, &probe_size, NULL));
  /* The probe is copied, not linked, so /proc/self/exe inside the child resolves to the chosen
     path with its odd characters. */
  g_assert_true(g_file_set_contents(run->program, probe, (gssize)probe_size, NULL));
  g_free(probe);
  g_assert_cmpint(g_chmod(run->program, 0755), ==, 0);

  gchar **env = g_get_environ();
  env = g_environ_setenv(env, "XDG_CONFIG_HOME", run->config, TRUE);
  env = g_environ_setenv(env, "HOME", home, TRUE);
  /* The probe gets the plug-in's library path as its only argument. */
  gchar *argv[] = {run->program, (gchar *)AUTOLAUNCH_PLUGIN_PATH, NULL};
  gint status = 0;
  g_autoptr(GError) error = NULL;
  g_assert_true(g_spawn_sync(NULL, argv, env, G_SPAWN_DEFAULT, NULL, NULL, &run->out, &run->err,
                             &status, &error));
  g_strfreev(env);
  g_assert_no_error(error);
  /* The probe must exit cleanly even in the refused cases. The refusal shows only in its output. */
  g_assert_true(g_spawn_check_wait_status(status, &error));
}

/* Checks every file byte for byte, then that GIO and systemd would really start the
 * program from them. */
static void run_host_case(const HostCase *host, guint index) {
  ProbeRun run = {0};
  run_probe(host->directory, index, &run);
  /* A successful case writes nothing to stderr; the refused cases below expect log lines there. */
  g_assert_cmpstr(run.err, ==, "");
  g_assert_cmpstr(run.out, ==, "registerBootCallback=true\nscheduleTask=true\n");

  g_autofree gchar *desktop_exec = replace_all(host->desktop_exec, "@ROOT@", run.case_root);
  g_autofree gchar *systemd_exec = replace_all(host->systemd_exec, "@ROOT@", run.case_root);
  g_autofree gchar *expected_entry = g_strconcat("[Desktop Entry]\nType=Application\nName=player\nExec=",
                                                 desktop_exec,
                                                 " --autostart\nX-GNOME-Autostart-enabled=true\n", NULL);
  g_autofree gchar *expected_service = g_strconcat(
      "[Unit]\nDescription=AutoStartKestrel Scheduled Task backup\n\n[Service]\nExecStart=", systemd_exec,
      " --scheduled-task-id=backup --callback-handle=42\n", NULL);
  const gchar *expected_timer =
      "[Unit]\nDescription=Timer for AutoStartKestrel Scheduled Task backup\n\n[Timer]\n"
      "OnCalendar=2024-11-10 10:29:27 UTC\nPersistent=true\n\n[Install]\nWantedBy=timers.target\n";

  g_autofree gchar *entry_file = g_build_filename(run.config, "autostart", "player.desktop", NULL);
  g_autofree gchar *service_file =
      g_build_filename(run.config, "systemd", "user", "autostart_kestrel_backup.service", NULL);
  g_autofree gchar *timer_file =
      g_build_filename(run.config, "systemd", "user", "autostart_kestrel_backup.timer", NULL);
  g_autofree gchar *entry = read_text(entry_file);
  g_autofree gchar *service = read_text(service_file);
  g_autofree gchar *timer = read_text(timer_file);
  g_assert_cmpstr(entry, ==, expected_entry);
  g_assert_cmpstr(service, ==, expected_service);
  g_assert_cmpstr(timer, ==, expected_timer);
  /* Three files: the desktop entry, the service and the timer. */
  g_assert_cmpuint(count_files(run.config), ==, 3);

  /* Every directory the plug-in had to create, parents included, is 0755 (umask 0 here). */
  const gchar *created[] = {"deep", "deep/config", "deep/config/autostart", "deep/config/systemd",
                            "deep/config/systemd/user"};
  for (gsize i = 0; i < G_N_ELEMENTS(created); i++) {
    g_autofree gchar *path = g_build_filename(run.case_root, created[i], NULL);
    assert_mode(path, 0755);
  }

  /* GIO loads no entry whose program word, shell-unquoted, names no executable file. */
  g_autoptr(GDesktopAppInfo) info = g_desktop_app_info_new_from_filename(entry_file);
  g_assert_nonnull(info);
  /* systemd refuses units whose program it cannot take or find. */
  gint status = 0;
  const gchar *verify_args[] = {"verify", timer_file, service_file, NULL};
  /* verify checks both units, including that the ExecStart program is one systemd can find. */
  g_autofree gchar *verified = systemd_analyze(verify_args, &status);
  if (verified != NULL)
    g_assert_cmpint(status, ==, 0);
  probe_run_clear(&run);
}

static void test_host_paths(void) {
  /* @ROOT@ stands for the case's directory, which needs no escaping itself. */
  static const HostCase cases[] = {
      /* Plain paths go in exactly as they are. */
      {"opt/app", "@ROOT@/opt/app/player", "@ROOT@/opt/app/player"},
      /* A blank needs the whole program quoted in both. */
      {"opt/my app", "\"@ROOT@/opt/my app/player\"", "\"@ROOT@/opt/my app/player\""},
      /* Shell-reserved characters need quotes in the desktop entry only, with "`" escaped
       * and that backslash doubled by the key-file layer. */
      {"opt/a*b#c(d)&e;f`g", "\"@ROOT@/opt/a*b#c(d)&e;f\\\\`g/player\"", "@ROOT@/opt/a*b#c(d)&e;f`g/player"},
      {"opt/caf\xc3\xa9", "@ROOT@/opt/caf\xc3\xa9/player", "@ROOT@/opt/caf\xc3\xa9/player"},
  };
  for (guint i = 0; i < G_N_ELEMENTS(cases); i++) {
    g_test_message("host in %s", cases[i].directory);
    /* Passing the index gives each case its own case<i> directory. */
    run_host_case(&cases[i], i);
  }
}

/* A program that systemd or GIO could never start from what we would write gets false
 * from both methods, nothing on disk, and a log line saying why. */
static void test_host_paths_refused(void) {
  static const struct {
    const gchar *directory;
    const gchar *reason;
  } cases[] = {
      {"opt/a$b", "\"$\""},
      {"opt/a%b", "\"%\""},
      {"opt/it's", "quote"},
      {"opt/say \"x\"", "quote"},
      {"opt/a\\b", "backslash"},
      {"opt/a\tb", "control character"},
      {"opt/a\x01" "b", "control character"},
      {"opt/a\x7f" "b", "control character"},
      {"opt/a\xff" "b", "not UTF-8"},
  };
  for (guint i = 0; i < G_N_ELEMENTS(cases); i++) {
    g_test_message("refused host case %u", i);
    ProbeRun run = {0};
    run_probe(cases[i].directory, i, &run);
    g_assert_cmpstr(run.out, ==, "registerBootCallback=false\nscheduleTask=false\n");
    /* A refused path leaves nothing behind: the config directory is never even created. */
    g_assert_false(g_file_test(run.config, G_FILE_TEST_EXISTS));
    g_assert_nonnull(strstr(run.err, "Not writing the autostart entry: the program's path "));
    g_assert_nonnull(strstr(run.err, "Not writing the scheduled task units: the program's path "));
    /* The reason text must name what was refused, for example "quote" for both quote characters. */
    g_assert_nonnull(strstr(run.err, cases[i].reason));
    probe_run_clear(&run);
  }
}

/* The two-zone runs only prove something if the zone really moves the clock. */
static void test_zone_in_effect(void) {
  if (g_getenv("TZ") == NULL) {
    g_test_skip("TZ not set");
    return;
  }
  /* TASK_TIME is in milliseconds, so it is divided by 1000 to get a time_t. */
  time_t instant = (time_t)(TASK_TIME / 1000);
  struct tm local;
  g_assert_nonnull(localtime_r(&instant, &local));
  /* The expected OnCalendar values use UTC hour 10. A different local hour shows the zone really
     shifts the clock, so these runs could tell a local-time calendar from a UTC one. */
  g_assert_cmpint(local.tm_hour, !=, 10);
}

int main(int argc, char **argv) {
  /* ISOLATE_DIRS gives each test its own XDG directories, so the tests can run in any order and
     still start from empty directories. */
  g_test_init(&argc, &argv, G_TEST_OPTION_ISOLATE_DIRS, NULL);
  /* Directory modes are checked as passed, not as masked. */
  umask(0);
  g_test_add_func("/loader/registers-plugin", test_loader_registers_plugin);
  g_test_add_func("/loader/failures", test_loader_failures);
  g_test_add_func("/methods/fixed-replies", test_fixed_replies);
  g_test_add_func("/schedule/missing-arguments", test_schedule_missing_arguments);
  g_test_add_func("/schedule/refused-ids", test_schedule_refused_ids);
  g_test_add_func("/schedule/values-and-replacement", test_schedule_values_and_replacement);
  g_test_add_func("/schedule/refused-times", test_schedule_refused_times);
  g_test_add_func("/schedule/write-failures", test_schedule_write_failures);
  g_test_add_func("/boot/entry", test_boot_entry);
  g_test_add_func("/host/paths", test_host_paths);
  g_test_add_func("/host/paths-refused", test_host_paths_refused);
  g_test_add_func("/env/zone-in-effect", test_zone_in_effect);
  return g_test_run();
}
