#pragma once

#include <glib-object.h>

G_BEGIN_DECLS

/* The values a method channel carries. Values are reference counted and
 * immutable once handed to another party; lists and maps own their elements. */
typedef enum {
  TESSEL_VALUE_KIND_NULL,
  TESSEL_VALUE_KIND_BOOL,
  TESSEL_VALUE_KIND_INT,
  TESSEL_VALUE_KIND_DOUBLE,
  TESSEL_VALUE_KIND_STRING,
  TESSEL_VALUE_KIND_LIST,
  TESSEL_VALUE_KIND_MAP,
} TesselValueKind;

typedef struct _TesselValue TesselValue;

GType tessel_value_get_type(void);
#define TESSEL_TYPE_VALUE (tessel_value_get_type())

TesselValue *tessel_value_new_null(void);
TesselValue *tessel_value_new_bool(gboolean value);
/* One integer kind: the codec writes it as 32 bits when it fits, else 64. */
TesselValue *tessel_value_new_int(gint64 value);
TesselValue *tessel_value_new_double(gdouble value);
/* text must be valid UTF-8 without NUL bytes. */
TesselValue *tessel_value_new_string(const gchar *text);
TesselValue *tessel_value_new_list(void);
/* A map with text keys, kept in insertion order. */
TesselValue *tessel_value_new_map(void);

TesselValue *tessel_value_ref(TesselValue *value);
void tessel_value_unref(TesselValue *value);

TesselValueKind tessel_value_get_kind(const TesselValue *value);
gboolean tessel_value_get_bool(const TesselValue *value);
gint64 tessel_value_get_int(const TesselValue *value);
gdouble tessel_value_get_double(const TesselValue *value);
const gchar *tessel_value_get_string(const TesselValue *value);

/* Number of elements of a list or entries of a map. */
gsize tessel_value_get_length(const TesselValue *value);

void tessel_value_list_append(TesselValue *list, TesselValue *element);
/* Takes over the caller's reference to element. */
void tessel_value_list_append_take(TesselValue *list, TesselValue *element);
TesselValue *tessel_value_list_get(const TesselValue *list, gsize index);

/* Adds or replaces the entry for key. */
void tessel_value_map_set(TesselValue *map, const gchar *key, TesselValue *value);
void tessel_value_map_set_take(TesselValue *map, const gchar *key, TesselValue *value);
/* NULL when the key is absent. */
TesselValue *tessel_value_map_lookup(const TesselValue *map, const gchar *key);
const gchar *tessel_value_map_get_key(const TesselValue *map, gsize index);
TesselValue *tessel_value_map_get_value(const TesselValue *map, gsize index);

/* Deep equality; doubles compare by their bits so NaN equals itself. */
gboolean tessel_value_equal(const TesselValue *a, const TesselValue *b);

G_DEFINE_AUTOPTR_CLEANUP_FUNC(TesselValue, tessel_value_unref)

G_END_DECLS
