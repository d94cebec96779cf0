/*
 * Implements a reference-counted tagged union in which the kind fixed at creation picks the live
 * union member, and the last unref frees that member's storage. Lists hold one reference to each
 * element through their array's free function. Maps keep parallel key and value arrays in
 * insertion order, plus a hash index from key to position, so lookup goes by hash and iteration by
 * position. Equality recurses through lists in order and through maps by key.
 */
#include "tessel_value.h"

#include <string.h>

struct _TesselValue {
  gatomicrefcount ref_count;
  TesselValueKind kind;
  union {
    gboolean boolean;
    gint64 integer;
    gdouble real;
    gchar *text;
    GPtrArray *elements; /* list */
    struct {
      GPtrArray *keys;
      GPtrArray *values;
      /* Positions are stored plus one because position 0 as a pointer would be NULL, which the
         hash table returns for a missing key; the first key is stored as 1. */
      GHashTable *index; /* key -> position + 1; NULL means absent */
    } map;
  };
};

G_DEFINE_BOXED_TYPE(TesselValue, tessel_value, tessel_value_ref, tessel_value_unref)

static TesselValue *value_alloc(TesselValueKind kind) {
  /* Zeroed memory leaves every union member at 0 or NULL before the constructor fills one. */
  TesselValue *value = g_new0(TesselValue, 1);
  g_atomic_ref_count_init(&value->ref_count);
  value->kind = kind;
  return value;
}

TesselValue *tessel_value_new_null(void) {
  return value_alloc(TESSEL_VALUE_KIND_NULL);
}

TesselValue *tessel_value_new_bool(gboolean boolean) {
  TesselValue *value = value_alloc(TESSEL_VALUE_KIND_BOOL);
  /* Any nonzero input becomes TRUE, so equality by == holds for, say, 2 and 1. */
  value->boolean = boolean ? TRUE : FALSE;
  return value;
}

TesselValue *tessel_value_new_int(gint64 integer) {
  TesselValue *value = value_alloc(TESSEL_VALUE_KIND_INT);
  value->integer = integer;
  return value;
}

TesselValue *tessel_value_new_double(gdouble real) {
  TesselValue *value = value_alloc(TESSEL_VALUE_KIND_DOUBLE);
  value->real = real;
  return value;
}

TesselValue *tessel_value_new_string(const gchar *text) {
  g_return_val_if_fail(text != NULL, NULL);
  TesselValue *value = value_alloc(TESSEL_VALUE_KIND_STRING);
  value->text = g_strdup(text);
  return value;
}

TesselValue *tessel_value_new_list(void) {
  TesselValue *value = value_alloc(TESSEL_VALUE_KIND_LIST);
  value->elements = g_ptr_array_new_with_free_func((GDestroyNotify)tessel_value_unref);
  return value;
}

TesselValue *tessel_value_new_map(void) {
  TesselValue *value = value_alloc(TESSEL_VALUE_KIND_MAP);
  value->map.keys = g_ptr_array_new_with_free_func(g_free);
  value->map.values = g_ptr_array_new_with_free_func((GDestroyNotify)tessel_value_unref);
  value->map.index = g_hash_table_new(g_str_hash, g_str_equal);
  return value;
}

TesselValue *tessel_value_ref(TesselValue *value) {
  g_return_val_if_fail(value != NULL, NULL);
  g_atomic_ref_count_inc(&value->ref_count);
  return value;
}

void tessel_value_unref(TesselValue *value) {
  /* The decrement reports TRUE only when the count reaches zero; unref of NULL is a no-op. */
  if (value == NULL || !g_atomic_ref_count_dec(&value->ref_count))
    return;
  switch (value->kind) {
  case TESSEL_VALUE_KIND_STRING:
    g_free(value->text);
    break;
  case TESSEL_VALUE_KIND_LIST:
    /* Dropping the array drops each element's reference through its free function. */
    g_ptr_array_unref(value->elements);
    break;
  case TESSEL_VALUE_KIND_MAP:
    /* The index borrows the key strings, so it goes first. */
    g_hash_table_unref(value->map.index);
    /* The keys array frees the key strings the index was borrowing. */
    g_ptr_array_unref(value->map.keys);
    g_ptr_array_unref(value->map.values);
    break;
  default:
    break;
  }
  g_free(value);
}

TesselValueKind tessel_value_get_kind(const TesselValue *value) {
  g_return_val_if_fail(value != NULL, TESSEL_VALUE_KIND_NULL);
  return value->kind;
}

gboolean tessel_value_get_bool(const TesselValue *value) {
  g_return_val_if_fail(value != NULL && value->kind == TESSEL_VALUE_KIND_BOOL, FALSE);
  return value->boolean;
}

gint64 tessel_value_get_int(const TesselValue *value) {
  g_return_val_if_fail(value != NULL && value->kind == TESSEL_VALUE_KIND_INT, 0);
  return value->integer;
}

gdouble tessel_value_get_double(const TesselValue *value) {
  g_return_val_if_fail(value != NULL && value->kind == TESSEL_VALUE_KIND_DOUBLE, 0.0);
  return value->real;
}

const gchar *tessel_value_get_string(const TesselValue *value) {
  g_return_val_if_fail(value != NULL && value->kind == TESSEL_VALUE_KIND_STRING, NULL);
  return value->text;
}

gsize tessel_value_get_length(const TesselValue *value) {
  g_return_val_if_fail(value != NULL, 0);
  if (value->kind == TESSEL_VALUE_KIND_LIST)
    return value->elements->len;
  if (value->kind == TESSEL_VALUE_KIND_MAP)
    return value->map.keys->len;
  /* Any other kind logs a critical and yields 0. */
  g_return_val_if_reached(0);
}

void tessel_value_list_append_take(TesselValue *list, TesselValue *element) {
  g_return_if_fail(list != NULL && list->kind == TESSEL_VALUE_KIND_LIST);
  /* Rejecting the list itself keeps it from holding a reference to itself, which would keep its
     count above zero. */
  g_return_if_fail(element != NULL && element != list);
  g_ptr_array_add(list->elements, element);
}

void tessel_value_list_append(TesselValue *list, TesselValue *element) {
  g_return_if_fail(element != NULL);
  tessel_value_list_append_take(list, tessel_value_ref(element));
}

TesselValue *tessel_value_list_get(const TesselValue *list, gsize index) {
  g_return_val_if_fail(list != NULL && list->kind == TESSEL_VALUE_KIND_LIST, NULL);
  g_return_val_if_fail(index < list->elements->len, NULL);
  /* The element is borrowed; no reference is added. */
  return g_ptr_array_index(list->elements, index);
}

void tessel_value_map_set_take(TesselValue *map, const gchar *key, TesselValue *value) {
  g_return_if_fail(map != NULL && map->kind == TESSEL_VALUE_KIND_MAP);
  g_return_if_fail(key != NULL && value != NULL && value != map);
  gpointer position = g_hash_table_lookup(map->map.index, key);
  if (position != NULL) {
    /* Example: an index entry of 3 points at values[2]. */
    guint i = GPOINTER_TO_UINT(position) - 1;
    /* The old value is released and the new one takes its slot, so the key and its place in
       insertion order stay the same. */
    tessel_value_unref(g_ptr_array_index(map->map.values, i));
    g_ptr_array_index(map->map.values, i) = value;
    return;
  }
  /* The index has no free functions: it borrows this copy from the keys array, which owns it. */
  gchar *owned_key = g_strdup(key);
  g_ptr_array_add(map->map.keys, owned_key);
  g_ptr_array_add(map->map.values, value);
  /* After the add, len is the new position plus one; in an empty map the first key gets len 1 for
     position 0. */
  g_hash_table_insert(map->map.index, owned_key, GUINT_TO_POINTER(map->map.keys->len));
}

void tessel_value_map_set(TesselValue *map, const gchar *key, TesselValue *value) {
  g_return_if_fail(value != NULL);
  tessel_value_map_set_take(map, key, tessel_value_ref(value));
}

TesselValue *tessel_value_map_lookup(const TesselValue *map, const gchar *key) {
  g_return_val_if_fail(map != NULL && map->kind == TESSEL_VALUE_KIND_MAP, NULL);
  g_return_val_if_fail(key != NULL, NULL);
  gpointer position = g_hash_table_lookup(map->map.index, key);
  if (position == NULL)
    return NULL;
  /* Borrowed, like the list getter's result. */
  return g_ptr_array_index(map->map.values, GPOINTER_TO_UINT(position) - 1);
}

const gchar *tessel_value_map_get_key(const TesselValue *map, gsize index) {
  g_return_val_if_fail(map != NULL && map->kind == TESSEL_VALUE_KIND_MAP, NULL);
  g_return_val_if_fail(index < map->map.keys->len, NULL);
  return g_ptr_array_index(map->map.keys, index);
}

TesselValue *tessel_value_map_get_value(const TesselValue *map, gsize index) {
  g_return_val_if_fail(map != NULL && map->kind == TESSEL_VALUE_KIND_MAP, NULL);
  g_return_val_if_fail(index < map->map.values->len, NULL);
  return g_ptr_array_index(map->map.values, index);
}

gboolean tessel_value_equal(const TesselValue *a, const TesselValue *b) {
  g_return_val_if_fail(a != NULL && b != NULL, FALSE);
  if (a == b)
    return TRUE;
  if (a->kind != b->kind)
    return FALSE;
  switch (a->kind) {
  case TESSEL_VALUE_KIND_NULL:
    return TRUE;
  case TESSEL_VALUE_KIND_BOOL:
    return a->boolean == b->boolean;
  case TESSEL_VALUE_KIND_INT:
    return a->integer == b->integer;
  case TESSEL_VALUE_KIND_DOUBLE:
    /* Comparing bytes makes NaN equal to a NaN with the same bits, while 0.0 and -0.0 differ. */
    return memcmp(&a->real, &b->real, sizeof a->real) == 0;
  case TESSEL_VALUE_KIND_STRING:
    return g_strcmp0(a->text, b->text) == 0;
  case TESSEL_VALUE_KIND_LIST:
    if (a->elements->len != b->elements->len)
      return FALSE;
    for (guint i = 0; i < a->elements->len; i++) {
      if (!tessel_value_equal(g_ptr_array_index(a->elements, i), g_ptr_array_index(b->elements, i)))
        return FALSE;
    }
    return TRUE;
  case TESSEL_VALUE_KIND_MAP:
    /* Order-insensitive: a map is its set of entries. */
    if (a->map.keys->len != b->map.keys->len)
      return FALSE;
    /* Keys are unique in each map and the counts match, so finding each of a's keys in b with an
       equal value means the entry sets match; {x:1,y:2} equals {y:2,x:1}. */
    for (guint i = 0; i < a->map.keys->len; i++) {
      const TesselValue *other = tessel_value_map_lookup(b, g_ptr_array_index(a->map.keys, i));
      if (other == NULL || !tessel_value_equal(g_ptr_array_index(a->map.values, i), other))
        return FALSE;
    }
    return TRUE;
  }
  /* Reached only for a kind outside the enum. */
  return FALSE;
}
