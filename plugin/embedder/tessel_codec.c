/*
 * Encodes values into a tagged binary format, decodes them back, and builds method calls and reply
 * envelopes on top of it. Each value is one type byte and a payload: fixed-width little-endian
 * integers, a float64 aligned to a multiple of 8 from the message start, or a size-prefixed
 * string, list or map. Writers append to one GByteArray, which finish turns into GBytes or drops
 * on failure. Readers walk a Reader cursor and reject truncation, nesting past
 * TESSEL_CODEC_MAX_DEPTH, non-string or duplicate map keys, invalid UTF-8 and trailing bytes. A
 * call is a name string then its arguments; a reply is an envelope byte, 0 with a result or 1 with
 * code, message and details, and an empty reply means not implemented.
 */
#include "tessel_codec.h"

#include <string.h>

/* These bytes precede every value. The numbers missing from this list are tags that this codec
   neither writes nor reads, so read_value reports them as unsupported. */
enum {
  TYPE_NULL = 0,
  TYPE_TRUE = 1,
  TYPE_FALSE = 2,
  TYPE_INT32 = 3,
  TYPE_INT64 = 4,
  TYPE_FLOAT64 = 6,
  TYPE_STRING = 7,
  TYPE_LIST = 12,
  TYPE_MAP = 13,
};

/* This is the first byte of every reply that is not empty. */
enum {
  ENVELOPE_SUCCESS = 0,
  ENVELOPE_ERROR = 1,
};

G_DEFINE_QUARK(tessel-codec-error-quark, tessel_codec_error)

/* ---- writing ---- */

static void write_u8(GByteArray *buffer, guint8 byte) {
  g_byte_array_append(buffer, &byte, 1);
}

/* Writes the lowest byte first, for widths up to 8: the value 0x0102 at width 2 appends 02 01. */
static void write_le(GByteArray *buffer, guint64 value, guint width) {
  guint8 bytes[8];
  for (guint i = 0; i < width; i++)
    bytes[i] = (guint8)(value >> (8 * i));
  g_byte_array_append(buffer, bytes, width);
}

/* Sizes below 254 take one byte; 254 announces a two-byte size and 255 a four-byte one. For
   example, 300 is written as 254, 0x2C, 0x01, and 70000 as 255 followed by four bytes. Only counts
   above G_MAXUINT32 fail. */
static gboolean write_size(GByteArray *buffer, gsize size, GError **error) {
  if (size < 254) {
    write_u8(buffer, (guint8)size);
  } else if (size <= G_MAXUINT16) {
    write_u8(buffer, 254);
    write_le(buffer, size, 2);
  } else if (size <= G_MAXUINT32) {
    write_u8(buffer, 255);
    write_le(buffer, size, 4);
  } else {
    g_set_error(error, TESSEL_CODEC_ERROR, TESSEL_CODEC_ERROR_TOO_LARGE,
                "Size %" G_GSIZE_FORMAT " does not fit the codec", size);
    return FALSE;
  }
  return TRUE;
}

static gboolean write_string(GByteArray *buffer, const gchar *text, GError **error) {
  gsize length = strlen(text);
  write_u8(buffer, TYPE_STRING);
  if (!write_size(buffer, length, error))
    return FALSE;
  /* The guint cast cannot truncate, because write_size has already refused lengths above
     G_MAXUINT32. */
  g_byte_array_append(buffer, (const guint8 *)text, (guint)length);
  return TRUE;
}

static gboolean write_value(GByteArray *buffer, const TesselValue *value, GError **error) {
  switch (tessel_value_get_kind(value)) {
  case TESSEL_VALUE_KIND_NULL:
    write_u8(buffer, TYPE_NULL);
    return TRUE;
  case TESSEL_VALUE_KIND_BOOL:
    write_u8(buffer, tessel_value_get_bool(value) ? TYPE_TRUE : TYPE_FALSE);
    return TRUE;
  case TESSEL_VALUE_KIND_INT: {
    gint64 integer = tessel_value_get_int(value);
    /* The smallest width that holds the value is used: 5 becomes type 3 with 05 00 00 00, while 1
       << 32 needs type 4 and eight bytes. */
    if (integer >= G_MININT32 && integer <= G_MAXINT32) {
      write_u8(buffer, TYPE_INT32);
      write_le(buffer, (guint64)integer, 4);
    } else {
      write_u8(buffer, TYPE_INT64);
      write_le(buffer, (guint64)integer, 8);
    }
    return TRUE;
  }
  case TESSEL_VALUE_KIND_DOUBLE: {
    gdouble real = tessel_value_get_double(value);
    guint64 bits;
    memcpy(&bits, &real, sizeof bits);
    write_u8(buffer, TYPE_FLOAT64);
    /* Padding is measured from the start of the buffer, which is the start of the message, so it
       lines up with the reader's pos. With an envelope byte and the type byte, len is 2, so six
       zero bytes come before the eight value bytes. */
    while (buffer->len % 8 != 0)
      write_u8(buffer, 0);
    write_le(buffer, bits, 8);
    return TRUE;
  }
  case TESSEL_VALUE_KIND_STRING:
    return write_string(buffer, tessel_value_get_string(value), error);
  case TESSEL_VALUE_KIND_LIST: {
    gsize length = tessel_value_get_length(value);
    write_u8(buffer, TYPE_LIST);
    if (!write_size(buffer, length, error))
      return FALSE;
    for (gsize i = 0; i < length; i++) {
      if (!write_value(buffer, tessel_value_list_get(value, i), error))
        return FALSE;
    }
    return TRUE;
  }
  case TESSEL_VALUE_KIND_MAP: {
    gsize length = tessel_value_get_length(value);
    write_u8(buffer, TYPE_MAP);
    if (!write_size(buffer, length, error))
      return FALSE;
    for (gsize i = 0; i < length; i++) {
      /* Keys are written as typed strings, which is the form read_map requires. */
      if (!write_string(buffer, tessel_value_map_get_key(value, i), error) ||
          !write_value(buffer, tessel_value_map_get_value(value, i), error))
        return FALSE;
    }
    return TRUE;
  }
  }
  /* Reached only for a kind that the switch does not name. */
  g_return_val_if_reached(FALSE);
}

/* On failure the partial buffer is freed and NULL is returned; the writer that failed has already
   set error. */
static GBytes *finish(GByteArray *buffer, gboolean ok) {
  if (!ok) {
    g_byte_array_unref(buffer);
    return NULL;
  }
  return g_byte_array_free_to_bytes(buffer);
}

GBytes *tessel_standard_codec_encode_value(const TesselValue *value, GError **error) {
  g_return_val_if_fail(value != NULL, NULL);
  GByteArray *buffer = g_byte_array_new();
  return finish(buffer, write_value(buffer, value, error));
}

/* ---- reading ---- */

/* Every read checks the remaining length first, so no input can make us read past the end. */
typedef struct {
  const guint8 *data;
  gsize size;
  /* pos never exceeds size, and remaining relies on that to avoid wrapping. */
  gsize pos;
} Reader;

static gboolean truncated(GError **error) {
  g_set_error_literal(error, TESSEL_CODEC_ERROR, TESSEL_CODEC_ERROR_TRUNCATED, "Message truncated");
  return FALSE;
}

static gsize remaining(const Reader *reader) {
  return reader->size - reader->pos;
}

static gboolean read_u8(Reader *reader, guint8 *byte, GError **error) {
  if (remaining(reader) < 1)
    return truncated(error);
  *byte = reader->data[reader->pos++];
  return TRUE;
}

/* Assembles the bytes lowest first, mirroring write_le; pos moves only when all width bytes were
   present. */
static gboolean read_le(Reader *reader, guint width, guint64 *value, GError **error) {
  if (remaining(reader) < width)
    return truncated(error);
  guint64 result = 0;
  for (guint i = 0; i < width; i++)
    result |= (guint64)reader->data[reader->pos + i] << (8 * i);
  reader->pos += width;
  *value = result;
  return TRUE;
}

/* Mirrors write_size: a first byte of 254 or 255 replaces the value with the 2 or 4 bytes that
   follow. A small count in a longer form, such as 254 then 05 00, is read as 5. */
static gboolean read_size(Reader *reader, gsize *size, GError **error) {
  guint8 first;
  if (!read_u8(reader, &first, error))
    return FALSE;
  guint64 value = first;
  if (first == 254 && !read_le(reader, 2, &value, error))
    return FALSE;
  if (first == 255 && !read_le(reader, 4, &value, error))
    return FALSE;
  *size = (gsize)value;
  return TRUE;
}

static gchar *read_string_body(Reader *reader, GError **error) {
  gsize length;
  if (!read_size(reader, &length, error))
    return NULL;
  /* The length is checked against the bytes left before anything is validated or copied, so a size
     field larger than the message fails as truncated. */
  if (remaining(reader) < length) {
    truncated(error);
    return NULL;
  }
  const gchar *start = (const gchar *)reader->data + reader->pos;
  /* Rejects NUL bytes too, so every decoded string is a whole C string. */
  if (!g_utf8_validate_len(start, length, NULL)) {
    g_set_error_literal(error, TESSEL_CODEC_ERROR, TESSEL_CODEC_ERROR_INVALID_STRING,
                        "String is not valid UTF-8");
    return NULL;
  }
  /* pos moves past the string only once it has validated. */
  reader->pos += length;
  return g_strndup(start, length);
}

static TesselValue *read_value(Reader *reader, guint depth, GError **error);

static TesselValue *read_list(Reader *reader, guint depth, GError **error) {
  gsize length;
  if (!read_size(reader, &length, error))
    return NULL;
  /* Nothing is reserved up front for the count, so a forged one ends at the first element
   * that runs past the message. */
  TesselValue *list = tessel_value_new_list();
  /* Each element is read one level deeper. On failure the partly built list is freed and the
     element's error stands. */
  for (gsize i = 0; i < length; i++) {
    TesselValue *element = read_value(reader, depth + 1, error);
    if (element == NULL) {
      tessel_value_unref(list);
      return NULL;
    }
    tessel_value_list_append_take(list, element);
  }
  return list;
}

static TesselValue *read_map(Reader *reader, guint depth, GError **error) {
  gsize length;
  if (!read_size(reader, &length, error))
    return NULL;
  TesselValue *map = tessel_value_new_map();
  for (gsize i = 0; i < length; i++) {
    guint8 key_type;
    /* The key is read as a type byte plus a string body rather than through read_value, so a
       non-string key is rejected before its payload is parsed. */
    if (!read_u8(reader, &key_type, error))
      goto fail;
    if (key_type != TYPE_STRING) {
      g_set_error(error, TESSEL_CODEC_ERROR, TESSEL_CODEC_ERROR_INVALID_KEY,
                  "Map key of type %u is not a string", key_type);
      goto fail;
    }
    g_autofree gchar *key = read_string_body(reader, error);
    if (key == NULL)
      goto fail;
    /* A repeated key fails the whole map instead of overwriting the earlier value. */
    if (tessel_value_map_lookup(map, key) != NULL) {
      g_set_error(error, TESSEL_CODEC_ERROR, TESSEL_CODEC_ERROR_DUPLICATE_KEY,
                  "Map key \"%s\" appears twice", key);
      goto fail;
    }
    TesselValue *value = read_value(reader, depth + 1, error);
    if (value == NULL)
      goto fail;
    tessel_value_map_set_take(map, key, value);
  }
  return map;

/* Frees the map with every pair taken so far; key is freed by g_autofree as the jump leaves its
   scope. */
fail:
  tessel_value_unref(map);
  return NULL;
}

static TesselValue *read_value(Reader *reader, guint depth, GError **error) {
  /* The check comes before the type byte is read. The top value is depth 0 and each list or map
     element is one deeper, and any value deeper than TESSEL_CODEC_MAX_DEPTH fails. */
  if (depth > TESSEL_CODEC_MAX_DEPTH) {
    g_set_error_literal(error, TESSEL_CODEC_ERROR, TESSEL_CODEC_ERROR_TOO_DEEP,
                        "Values nested too deeply");
    return NULL;
  }
  guint8 type;
  if (!read_u8(reader, &type, error))
    return NULL;
  guint64 bits;
  switch (type) {
  case TYPE_NULL:
    return tessel_value_new_null();
  case TYPE_TRUE:
    return tessel_value_new_bool(TRUE);
  case TYPE_FALSE:
    return tessel_value_new_bool(FALSE);
  case TYPE_INT32:
    if (!read_le(reader, 4, &bits, error))
      return NULL;
    /* Going through guint32 first sign-extends the four bytes, so FF FF FF FF decodes to -1. */
    return tessel_value_new_int((gint32)(guint32)bits);
  case TYPE_INT64:
    if (!read_le(reader, 8, &bits, error))
      return NULL;
    return tessel_value_new_int((gint64)bits);
  case TYPE_FLOAT64: {
    /* Skips the writer's padding by the same rule: at pos 2 the padding is 6, and at pos 8 it is
       0. */
    gsize padding = (8 - reader->pos % 8) % 8;
    if (remaining(reader) < padding) {
      truncated(error);
      return NULL;
    }
    reader->pos += padding;
    if (!read_le(reader, 8, &bits, error))
      return NULL;
    gdouble real;
    memcpy(&real, &bits, sizeof real);
    return tessel_value_new_double(real);
  }
  case TYPE_STRING: {
    g_autofree gchar *text = read_string_body(reader, error);
    return text != NULL ? tessel_value_new_string(text) : NULL;
  }
  case TYPE_LIST:
    /* Lists and maps get the current depth and add one for each element. */
    return read_list(reader, depth, error);
  case TYPE_MAP:
    return read_map(reader, depth, error);
  default:
    g_set_error(error, TESSEL_CODEC_ERROR, TESSEL_CODEC_ERROR_UNSUPPORTED_TYPE,
                "Unsupported value type %u", type);
    return NULL;
  }
}

static void reader_init(Reader *reader, GBytes *message) {
  reader->data = g_bytes_get_data(message, &reader->size);
  reader->pos = 0;
}

static gboolean expect_end(const Reader *reader, GError **error) {
  if (remaining(reader) == 0)
    return TRUE;
  g_set_error(error, TESSEL_CODEC_ERROR, TESSEL_CODEC_ERROR_TRAILING_DATA,
              "%" G_GSIZE_FORMAT " unexpected bytes after the message", remaining(reader));
  return FALSE;
}

/* A top-level value must end the message. Any bytes after it fail with TRAILING_DATA, and the
   decoded value is dropped. */
static TesselValue *read_whole_value(Reader *reader, GError **error) {
  TesselValue *value = read_value(reader, 0, error);
  if (value != NULL && !expect_end(reader, error)) {
    tessel_value_unref(value);
    return NULL;
  }
  return value;
}

TesselValue *tessel_standard_codec_decode_value(GBytes *message, GError **error) {
  g_return_val_if_fail(message != NULL, NULL);
  Reader reader;
  reader_init(&reader, message);
  return read_whole_value(&reader, error);
}

/* ---- method codec ---- */

struct _TesselStandardMethodCodec {
  GObject parent_instance;
};

G_DEFINE_TYPE(TesselStandardMethodCodec, tessel_standard_method_codec, G_TYPE_OBJECT)

static void tessel_standard_method_codec_class_init(TesselStandardMethodCodecClass *klass) {
  (void)klass;
}

static void tessel_standard_method_codec_init(TesselStandardMethodCodec *self) {
  (void)self;
}

TesselStandardMethodCodec *tessel_standard_method_codec_new(void) {
  return g_object_new(TESSEL_TYPE_STANDARD_METHOD_CODEC, NULL);
}

GBytes *tessel_standard_method_codec_encode_method_call(TesselStandardMethodCodec *codec,
                                                        const gchar *name, TesselValue *args,
                                                        GError **error) {
  g_return_val_if_fail(TESSEL_IS_STANDARD_METHOD_CODEC(codec), NULL);
  g_return_val_if_fail(name != NULL, NULL);
  GByteArray *buffer = g_byte_array_new();
  /* The name is a typed string, and NULL args are written as a null value, so a call always holds
     exactly two values. */
  gboolean ok = write_string(buffer, name, error);
  if (ok && args != NULL)
    ok = write_value(buffer, args, error);
  else if (ok)
    write_u8(buffer, TYPE_NULL);
  return finish(buffer, ok);
}

gboolean tessel_standard_method_codec_decode_method_call(TesselStandardMethodCodec *codec,
                                                         GBytes *message, gchar **name,
                                                         TesselValue **args, GError **error) {
  g_return_val_if_fail(TESSEL_IS_STANDARD_METHOD_CODEC(codec), FALSE);
  g_return_val_if_fail(message != NULL && name != NULL && args != NULL, FALSE);
  Reader reader;
  reader_init(&reader, message);
  /* The name is read as any value and then checked, so a non-string first value fails with
     INVALID_CALL. */
  g_autoptr(TesselValue) name_value = read_value(&reader, 0, error);
  if (name_value == NULL)
    return FALSE;
  if (tessel_value_get_kind(name_value) != TESSEL_VALUE_KIND_STRING) {
    g_set_error_literal(error, TESSEL_CODEC_ERROR, TESSEL_CODEC_ERROR_INVALID_CALL,
                        "Method name is not a string");
    return FALSE;
  }
  /* The arguments must be the last value. The outputs are set only once both parts have decoded,
     so a failure leaves name and args untouched. */
  TesselValue *arguments = read_whole_value(&reader, error);
  if (arguments == NULL)
    return FALSE;
  *name = g_strdup(tessel_value_get_string(name_value));
  *args = arguments;
  return TRUE;
}

GBytes *tessel_standard_method_codec_encode_success_envelope(TesselStandardMethodCodec *codec,
                                                             TesselValue *result, GError **error) {
  g_return_val_if_fail(TESSEL_IS_STANDARD_METHOD_CODEC(codec), NULL);
  GByteArray *buffer = g_byte_array_new();
  write_u8(buffer, ENVELOPE_SUCCESS);
  gboolean ok = TRUE;
  /* A NULL result is sent as an explicit null after the envelope byte. */
  if (result != NULL)
    ok = write_value(buffer, result, error);
  else
    write_u8(buffer, TYPE_NULL);
  return finish(buffer, ok);
}

GBytes *tessel_standard_method_codec_encode_error_envelope(TesselStandardMethodCodec *codec,
                                                           const gchar *code, const gchar *message,
                                                           TesselValue *details, GError **error) {
  g_return_val_if_fail(TESSEL_IS_STANDARD_METHOD_CODEC(codec), NULL);
  g_return_val_if_fail(code != NULL, NULL);
  GByteArray *buffer = g_byte_array_new();
  write_u8(buffer, ENVELOPE_ERROR);
  /* The error body is always three values, code, message or null, and details or null, which
     decode_response reads in that order. */
  gboolean ok = write_string(buffer, code, error);
  if (ok && message != NULL)
    ok = write_string(buffer, message, error);
  else if (ok)
    write_u8(buffer, TYPE_NULL);
  if (ok && details != NULL)
    ok = write_value(buffer, details, error);
  else if (ok)
    write_u8(buffer, TYPE_NULL);
  return finish(buffer, ok);
}

GBytes *tessel_standard_method_codec_encode_response(TesselStandardMethodCodec *codec,
                                                     TesselMethodResponse *response, GError **error) {
  g_return_val_if_fail(response != NULL, NULL);
  switch (tessel_method_response_get_kind(response)) {
  case TESSEL_METHOD_RESPONSE_SUCCESS:
    return tessel_standard_method_codec_encode_success_envelope(
        codec, tessel_method_response_get_result(response), error);
  case TESSEL_METHOD_RESPONSE_ERROR:
    return tessel_standard_method_codec_encode_error_envelope(
        codec, tessel_method_response_get_error_code(response),
        tessel_method_response_get_error_message(response),
        tessel_method_response_get_error_details(response), error);
  case TESSEL_METHOD_RESPONSE_NOT_IMPLEMENTED:
    /* Not implemented is an empty message, which decode_response maps back before reading any
       envelope byte. */
    return g_bytes_new(NULL, 0);
  }
  g_return_val_if_reached(NULL);
}

static gboolean invalid_envelope(GError **error, const gchar *what) {
  g_set_error(error, TESSEL_CODEC_ERROR, TESSEL_CODEC_ERROR_INVALID_ENVELOPE,
              "Error reply: %s", what);
  return FALSE;
}

TesselMethodResponse *tessel_standard_method_codec_decode_response(TesselStandardMethodCodec *codec,
                                                                   GBytes *message, GError **error) {
  g_return_val_if_fail(TESSEL_IS_STANDARD_METHOD_CODEC(codec), NULL);
  g_return_val_if_fail(message != NULL, NULL);
  Reader reader;
  reader_init(&reader, message);
  if (reader.size == 0)
    return tessel_method_not_implemented_response_new();

  guint8 envelope;
  /* Cannot fail, since the message holds at least one byte, so no error is passed. */
  read_u8(&reader, &envelope, NULL);
  if (envelope == ENVELOPE_SUCCESS) {
    /* The result must be the only value after the envelope byte. */
    g_autoptr(TesselValue) result = read_whole_value(&reader, error);
    return result != NULL ? tessel_method_success_response_new(result) : NULL;
  }
  if (envelope != ENVELOPE_ERROR) {
    g_set_error(error, TESSEL_CODEC_ERROR, TESSEL_CODEC_ERROR_INVALID_ENVELOPE,
                "Unknown reply envelope %u", envelope);
    return NULL;
  }

  /* Each part is read as a whole value and then checked for its kind; only details must end the
     message. */
  g_autoptr(TesselValue) code = read_value(&reader, 0, error);
  if (code == NULL)
    return NULL;
  if (tessel_value_get_kind(code) != TESSEL_VALUE_KIND_STRING) {
    invalid_envelope(error, "code is not a string");
    return NULL;
  }
  g_autoptr(TesselValue) text = read_value(&reader, 0, error);
  if (text == NULL)
    return NULL;
  TesselValueKind text_kind = tessel_value_get_kind(text);
  if (text_kind != TESSEL_VALUE_KIND_STRING && text_kind != TESSEL_VALUE_KIND_NULL) {
    invalid_envelope(error, "message is neither a string nor null");
    return NULL;
  }
  g_autoptr(TesselValue) details = read_whole_value(&reader, error);
  if (details == NULL)
    return NULL;
  /* A null message is passed on as NULL; details, even a null value, are passed on as decoded. */
  return tessel_method_error_response_new(
      tessel_value_get_string(code),
      text_kind == TESSEL_VALUE_KIND_STRING ? tessel_value_get_string(text) : NULL, details);
}
