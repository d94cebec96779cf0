/* The standard codec against known wire bytes, round trips of every value kind,
 * and malformed input that must come back as an error. */

#include <math.h>
#include <string.h>

#include "embedder/tessel_embedder.h"

/* Turns a hex string into bytes, skipping spaces so the tables can group bytes for reading; the
   two digits of one byte must be adjacent, and an empty string gives zero bytes, as the
   empty-input truncation case needs. */
static GBytes *from_hex(const gchar *hex) {
  GByteArray *bytes = g_byte_array_new();
  for (const gchar *p = hex; *p != '\0';) {
    if (*p == ' ') {
      p++;
      continue;
    }
    /* Checking p[1] also stops an odd digit count, because the terminating NUL is not a hex digit,
       so p never steps past the end. */
    g_assert_true(g_ascii_isxdigit(p[0]) && g_ascii_isxdigit(p[1]));
    /* For "2a" this gives 2 * 16 + 10 = 42. */
    guint8 byte = (guint8)(g_ascii_xdigit_value(p[0]) * 16 + g_ascii_xdigit_value(p[1]));
    g_byte_array_append(bytes, &byte, 1);
    p += 2;
  }
  /* The array's storage moves into the returned GBytes, so the caller frees only the GBytes. */
  return g_byte_array_free_to_bytes(bytes);
}

/* Writes lower-case two-digit pairs with one space between them and none at either end, so any two
   equal byte runs give identical strings. */
static gchar *to_hex(GBytes *bytes) {
  gsize size;
  const guint8 *data = g_bytes_get_data(bytes, &size);
  GString *out = g_string_new(NULL);
  for (gsize i = 0; i < size; i++)
    g_string_append_printf(out, i == 0 ? "%02x" : " %02x", data[i]);
  return g_string_free(out, FALSE);
}

/* The expected text goes through from_hex and to_hex before the compare, so its grouping and
   letter case do not matter: "03 2a000000" becomes "03 2a 00 00 00". A mismatch then prints both
   byte lists side by side. */
static void assert_hex(GBytes *bytes, const gchar *expected) {
  g_autofree gchar *actual = to_hex(bytes);
  g_autoptr(GBytes) canonical_bytes = from_hex(expected);
  g_autofree gchar *canonical = to_hex(canonical_bytes);
  g_assert_cmpstr(actual, ==, canonical);
}

/* The argument list must end with NULL; each value is taken over by the list, and a NULL first
   argument gives an empty list. */
static TesselValue *list_of(TesselValue *first, ...) {
  TesselValue *list = tessel_value_new_list();
  va_list rest;
  va_start(rest, first);
  for (TesselValue *v = first; v != NULL; v = va_arg(rest, TesselValue *))
    tessel_value_list_append_take(list, v);
  va_end(rest);
  return list;
}

/* Every kind, nested, with a double at an odd offset so alignment padding is exercised. */
static TesselValue *rich_value(void) {
  TesselValue *map = tessel_value_new_map();
  tessel_value_map_set_take(map, "null", tessel_value_new_null());
  tessel_value_map_set_take(map, "yes", tessel_value_new_bool(TRUE));
  tessel_value_map_set_take(map, "no", tessel_value_new_bool(FALSE));
  tessel_value_map_set_take(map, "small", tessel_value_new_int(-7));
  tessel_value_map_set_take(map, "big", tessel_value_new_int(G_GINT64_CONSTANT(1731234567890)));
  tessel_value_map_set_take(map, "real", tessel_value_new_double(-2.25));
  /* Non-ASCII UTF-8, so the string's encoded length is a byte count larger than its character
     count, as the "é" case with length 02 shows. */
  tessel_value_map_set_take(map, "text", tessel_value_new_string("Grüße ✓"));
  TesselValue *inner = tessel_value_new_map();
  tessel_value_map_set_take(inner, "x", tessel_value_new_double(0.5));
  /* The empty string, empty list, inner map and smallest 64-bit integer put zero lengths and the
     eight-byte integer form inside a container. */
  tessel_value_map_set_take(map, "nested",
                            list_of(tessel_value_new_string(""), tessel_value_new_list(), inner,
                                    tessel_value_new_int(G_MININT64), NULL));
  return map;
}

/* Each case must encode to exactly the listed bytes and decode back to an equal value, so the
   tables pin the wire format in both directions. */
static void test_known_encodings(void) {
  /* The map is filled before the table because filling it takes statements; like every case value,
     it is released by the loop after its check. */
  TesselValue *map = tessel_value_new_map();
  tessel_value_map_set_take(map, "a", tessel_value_new_bool(FALSE));
  tessel_value_map_set_take(map, "b", tessel_value_new_list());
  struct {
    TesselValue *value;
    const gchar *hex;
  } cases[] = {
      {tessel_value_new_null(), "00"},
      {tessel_value_new_bool(TRUE), "01"},
      {tessel_value_new_bool(FALSE), "02"},
      {tessel_value_new_int(42), "03 2a000000"},
      {tessel_value_new_int(-1), "03 ffffffff"},
      {tessel_value_new_int(G_MAXINT32), "03 ffffff7f"},
      {tessel_value_new_int(G_MININT32), "03 00000080"},
      {tessel_value_new_int((gint64)G_MAXINT32 + 1), "04 00000080 00000000"},
      {tessel_value_new_int(G_GINT64_CONSTANT(1731234567890)), "04 d2169f15 93010000"},
      {tessel_value_new_int(G_MININT64), "04 00000000 00000080"},
      /* The type byte, then padding to offset 8. */
      {tessel_value_new_double(1.0), "06 00000000000000 000000000000f03f"},
      {list_of(tessel_value_new_double(1.5), NULL), "0c 01 06 0000000000 000000000000f83f"},
      {tessel_value_new_string(""), "07 00"},
      {tessel_value_new_string("abc"), "07 03 616263"},
      {tessel_value_new_string("é"), "07 02 c3a9"},
      {list_of(tessel_value_new_bool(TRUE), tessel_value_new_null(), NULL), "0c 02 01 00"},
      {map, "0d 02 07 01 61 02 07 01 62 0c 00"},
  };
  /* Integers that fit in 32 bits use type 03 and four little-endian bytes; G_MAXINT32 + 1 is the
     first to need type 04 and eight bytes. In the one-element list, 0c and the count 01 come first
     and the type byte 06 sits at offset 2, so five padding bytes bring the double to offset 8. */
  for (gsize i = 0; i < G_N_ELEMENTS(cases); i++) {
    g_autoptr(GError) error = NULL;
    g_autoptr(GBytes) encoded = tessel_standard_codec_encode_value(cases[i].value, &error);
    g_assert_no_error(error);
    assert_hex(encoded, cases[i].hex);
    g_autoptr(TesselValue) decoded = tessel_standard_codec_decode_value(encoded, &error);
    g_assert_no_error(error);
    /* Comparing the decoded value catches a decoder that accepts the bytes but builds a different
       value. */
    g_assert_true(tessel_value_equal(decoded, cases[i].value));
    /* Each case value was created with one reference in the table, dropped here once its check is
       done. */
    tessel_value_unref(cases[i].value);
  }
}

/* Sizes switch from one byte to 254 + 16 bits to 255 + 32 bits. */
static void test_size_forms(void) {
  /* 253 is the largest length stored in one byte; 254 switches to the fe marker and a 16-bit
     little-endian length; 65536 no longer fits 16 bits and takes ff plus 32 bits. */
  struct {
    gsize length;
    const gchar *header;
  } cases[] = {
      {253, "07 fd"},
      {254, "07 fe fe00"},
      {65535, "07 fe ffff"},
      {65536, "07 ff 00000100"},
  };
  for (gsize i = 0; i < G_N_ELEMENTS(cases); i++) {
    /* All-ASCII text, so the byte length equals the character count asked for. */
    g_autofree gchar *text = g_strnfill(cases[i].length, 'x');
    g_autoptr(TesselValue) value = tessel_value_new_string(text);
    g_autoptr(GBytes) encoded = tessel_standard_codec_encode_value(value, NULL);
    g_autoptr(GBytes) header = from_hex(cases[i].header);
    gsize header_size = g_bytes_get_size(header);
    /* The total size must be the header plus the text, so nothing follows the string's bytes. */
    g_assert_cmpuint(g_bytes_get_size(encoded), ==, header_size + cases[i].length);
    g_assert_cmpmem(g_bytes_get_data(encoded, NULL), header_size, g_bytes_get_data(header, NULL),
                    header_size);
    g_autoptr(TesselValue) decoded = tessel_standard_codec_decode_value(encoded, NULL);
    g_assert_nonnull(decoded);
    g_assert_cmpstr(tessel_value_get_string(decoded), ==, text);
  }

  /* 300 elements exceed the one-byte count, so the count takes the fe form: 300 is 0x012c, written
     little-endian as 2c 01. */
  g_autoptr(TesselValue) list = tessel_value_new_list();
  for (gint i = 0; i < 300; i++)
    tessel_value_list_append_take(list, tessel_value_new_int(i));
  g_autoptr(GBytes) encoded = tessel_standard_codec_encode_value(list, NULL);
  /* Only the four header bytes are compared; the elements are checked through the decode and
     equality below. */
  g_assert_cmpmem(g_bytes_get_data(encoded, NULL), 4, "\x0c\xfe\x2c\x01", 4);
  g_autoptr(TesselValue) decoded = tessel_standard_codec_decode_value(encoded, NULL);
  g_assert_true(tessel_value_equal(decoded, list));
}

/* Values not in the fixed tables, including edge doubles and a string with a four-byte UTF-8
   sequence, must round-trip; for the NaN case to pass, tessel_value_equal has to count a NaN equal
   to itself. */
static void test_round_trips(void) {
  TesselValue *values[] = {
      tessel_value_new_null(),
      tessel_value_new_bool(TRUE),
      tessel_value_new_int(0),
      tessel_value_new_int(G_MAXINT64),
      tessel_value_new_double(-0.0),
      tessel_value_new_double(NAN),
      tessel_value_new_double(-INFINITY),
      tessel_value_new_double(5e-324),
      tessel_value_new_string("line\nbreak \"quoted\" \xf0\x9f\x93\xba"),
      tessel_value_new_map(),
      rich_value(),
  };
  for (gsize i = 0; i < G_N_ELEMENTS(values); i++) {
    g_autoptr(GError) error = NULL;
    g_autoptr(GBytes) encoded = tessel_standard_codec_encode_value(values[i], &error);
    g_assert_no_error(error);
    g_autoptr(TesselValue) decoded = tessel_standard_codec_decode_value(encoded, &error);
    g_assert_no_error(error);
    g_assert_true(tessel_value_equal(decoded, values[i]));
    g_autoptr(GBytes) again = tessel_standard_codec_encode_value(decoded, NULL);
    /* Re-encoding the decoded value must give the same bytes, so encoding cannot depend on
       anything but the value. */
    g_assert_true(g_bytes_equal(again, encoded));
    tessel_value_unref(values[i]);
  }
}

/* Wider encodings than needed are still read. */
static void test_lenient_forms(void) {
  /* Five fits in 32 bits but is sent with type 04 and eight bytes. */
  g_autoptr(GBytes) wide_int = from_hex("04 05000000 00000000");
  g_autoptr(TesselValue) five = tessel_standard_codec_decode_value(wide_int, NULL);
  g_assert_cmpint(tessel_value_get_int(five), ==, 5);

  /* The length 3 is written in the 16-bit form that is only needed from 254 up. */
  g_autoptr(GBytes) wide_size = from_hex("07 fe 0300 616263");
  g_autoptr(TesselValue) abc = tessel_standard_codec_decode_value(wide_size, NULL);
  g_assert_cmpstr(tessel_value_get_string(abc), ==, "abc");
}

/* A call is the method name as a string value followed by the arguments; a reply starts with 00
   for success or 01 for error. */
static void test_method_messages(void) {
  g_autoptr(TesselStandardMethodCodec) codec = tessel_standard_method_codec_new();
  g_autoptr(GError) error = NULL;

  g_autoptr(GBytes) bare_call = tessel_standard_method_codec_encode_method_call(codec, "m", NULL, &error);
  /* With no arguments the call ends in a null value, 00, after the name "m". */
  assert_hex(bare_call, "07 01 6d 00");

  g_autoptr(TesselValue) args = rich_value();
  g_autoptr(GBytes) call = tessel_standard_method_codec_encode_method_call(codec, "scheduleTask", args, &error);
  g_assert_no_error(error);
  g_autofree gchar *name = NULL;
  g_autoptr(TesselValue) decoded_args = NULL;
  g_assert_true(tessel_standard_method_codec_decode_method_call(codec, call, &name, &decoded_args, &error));
  g_assert_cmpstr(name, ==, "scheduleTask");
  g_assert_true(tessel_value_equal(decoded_args, args));

  g_autoptr(TesselValue) linux_text = tessel_value_new_string("Linux");
  g_autoptr(GBytes) success = tessel_standard_method_codec_encode_success_envelope(codec, linux_text, &error);
  assert_hex(success, "00 07 05 4c696e7578");
  g_autoptr(TesselMethodResponse) success_response =
      tessel_standard_method_codec_decode_response(codec, success, &error);
  g_assert_no_error(error);
  g_assert_cmpint(tessel_method_response_get_kind(success_response), ==, TESSEL_METHOD_RESPONSE_SUCCESS);
  g_assert_cmpstr(tessel_value_get_string(tessel_method_response_get_result(success_response)), ==, "Linux");

  g_autoptr(GBytes) error_reply =
      tessel_standard_method_codec_encode_error_envelope(codec, "E", "msg", NULL, &error);
  /* An error reply holds the code string, the message string and the details, here null. */
  assert_hex(error_reply, "01 07 01 45 07 03 6d7367 00");
  g_autoptr(TesselValue) seven = tessel_value_new_int(7);
  g_autoptr(GBytes) error_with_details =
      tessel_standard_method_codec_encode_error_envelope(codec, "E", NULL, seven, &error);
  /* A missing message is written as a null value, and the details follow as a normal value. */
  assert_hex(error_with_details, "01 07 01 45 00 03 07000000");
  g_autoptr(TesselMethodResponse) error_response =
      tessel_standard_method_codec_decode_response(codec, error_with_details, &error);
  g_assert_no_error(error);
  g_assert_cmpint(tessel_method_response_get_kind(error_response), ==, TESSEL_METHOD_RESPONSE_ERROR);
  g_assert_cmpstr(tessel_method_response_get_error_code(error_response), ==, "E");
  /* The null message comes back as NULL, not as an empty string. */
  g_assert_null(tessel_method_response_get_error_message(error_response));
  g_assert_cmpint(tessel_value_get_int(tessel_method_response_get_error_details(error_response)), ==, 7);

  g_autoptr(TesselMethodResponse) not_implemented = tessel_method_not_implemented_response_new();
  g_autoptr(GBytes) empty = tessel_standard_method_codec_encode_response(codec, not_implemented, &error);
  /* A not-implemented reply is zero bytes, and zero bytes decode as not-implemented, which is why
     the truncation test starts replies at one byte. */
  g_assert_cmpuint(g_bytes_get_size(empty), ==, 0);
  g_autoptr(TesselMethodResponse) decoded_not_implemented =
      tessel_standard_method_codec_decode_response(codec, empty, &error);
  g_assert_cmpint(tessel_method_response_get_kind(decoded_not_implemented), ==,
                  TESSEL_METHOD_RESPONSE_NOT_IMPLEMENTED);
}

/* Chooses which decoder decode_as runs on the bytes. */
typedef enum { AS_VALUE, AS_CALL, AS_RESPONSE } MessageKind;

/* Decodes bytes as the given kind of message; checks that failure and error go together. */
static gboolean decode_as(MessageKind kind, GBytes *bytes, GError **error) {
  g_autoptr(TesselStandardMethodCodec) codec = tessel_standard_method_codec_new();
  gboolean ok = FALSE;
  if (kind == AS_VALUE) {
    g_autoptr(TesselValue) value = tessel_standard_codec_decode_value(bytes, error);
    ok = value != NULL;
  } else if (kind == AS_CALL) {
    g_autofree gchar *name = NULL;
    g_autoptr(TesselValue) args = NULL;
    ok = tessel_standard_method_codec_decode_method_call(codec, bytes, &name, &args, error);
    /* A call decode must fill both name and arguments on success and leave both unset on failure. */
    g_assert_true(ok == (name != NULL && args != NULL));
  } else {
    g_autoptr(TesselMethodResponse) response =
        tessel_standard_method_codec_decode_response(codec, bytes, error);
    ok = response != NULL;
  }
  /* *error is read here, so callers must pass a pointer to a NULL GError; failure must come with
     an error and success without one. */
  g_assert_true(ok == (*error == NULL));
  return ok;
}

static void test_malformed_rejected(void) {
  g_autofree gchar *deep_ok = NULL;
  g_autofree gchar *too_deep = NULL;
  {
    GString *ok = g_string_new(NULL);
    /* TESSEL_CODEC_MAX_DEPTH one-element lists around a null; with a limit of 2 this would be
       "0c01 0c01 00". It must decode, while too_deep adds one more level and must fail. */
    for (gint i = 0; i < TESSEL_CODEC_MAX_DEPTH; i++)
      g_string_append(ok, "0c01");
    g_string_append(ok, "00");
    deep_ok = g_string_free(ok, FALSE);
    too_deep = g_strconcat("0c01", deep_ok, NULL);
  }
  g_autoptr(GBytes) deep_bytes = from_hex(deep_ok);
  g_autoptr(GError) deep_error = NULL;
  g_assert_true(decode_as(AS_VALUE, deep_bytes, &deep_error));

  /* Each row names the decoder, the input bytes and the exact error code expected, so a decoder
     that fails for the wrong reason also fails the test. */
  struct {
    MessageKind kind;
    const gchar *hex;
    gint code;
  } cases[] = {
      {AS_VALUE, "", TESSEL_CODEC_ERROR_TRUNCATED},
      {AS_VALUE, "05 00", TESSEL_CODEC_ERROR_UNSUPPORTED_TYPE},
      {AS_VALUE, "08 00", TESSEL_CODEC_ERROR_UNSUPPORTED_TYPE},
      {AS_VALUE, "ff", TESSEL_CODEC_ERROR_UNSUPPORTED_TYPE},
      {AS_VALUE, "07 02 c328", TESSEL_CODEC_ERROR_INVALID_STRING},
      {AS_VALUE, "07 03 610062", TESSEL_CODEC_ERROR_INVALID_STRING},
      {AS_VALUE, "0d 01 03 01000000 00", TESSEL_CODEC_ERROR_INVALID_KEY},
      {AS_VALUE, "0d 02 07 01 61 00 07 01 61 01", TESSEL_CODEC_ERROR_DUPLICATE_KEY},
      {AS_VALUE, too_deep, TESSEL_CODEC_ERROR_TOO_DEEP},
      {AS_VALUE, "00 00", TESSEL_CODEC_ERROR_TRAILING_DATA},
      /* Counts and lengths far beyond the message. */
      {AS_VALUE, "0c ff ffffffff 00", TESSEL_CODEC_ERROR_TRUNCATED},
      {AS_VALUE, "0d ff ffffffff 07", TESSEL_CODEC_ERROR_TRUNCATED},
      {AS_VALUE, "07 ff ffffffff 61", TESSEL_CODEC_ERROR_TRUNCATED},
      {AS_VALUE, "0c fe", TESSEL_CODEC_ERROR_TRUNCATED},
      {AS_VALUE, "06 0000", TESSEL_CODEC_ERROR_TRUNCATED},
      {AS_CALL, "03 01000000 00", TESSEL_CODEC_ERROR_INVALID_CALL},
      {AS_CALL, "07 01 6d", TESSEL_CODEC_ERROR_TRUNCATED},
      {AS_CALL, "07 01 6d 00 00", TESSEL_CODEC_ERROR_TRAILING_DATA},
      {AS_RESPONSE, "02 00", TESSEL_CODEC_ERROR_INVALID_ENVELOPE},
      {AS_RESPONSE, "00", TESSEL_CODEC_ERROR_TRUNCATED},
      {AS_RESPONSE, "00 00 00", TESSEL_CODEC_ERROR_TRAILING_DATA},
      {AS_RESPONSE, "01 03 01000000 00 00", TESSEL_CODEC_ERROR_INVALID_ENVELOPE},
      {AS_RESPONSE, "01 07 01 45 03 01000000 00", TESSEL_CODEC_ERROR_INVALID_ENVELOPE},
      {AS_RESPONSE, "01 07 01 45 00", TESSEL_CODEC_ERROR_TRUNCATED},
  };
  for (gsize i = 0; i < G_N_ELEMENTS(cases); i++) {
    g_autoptr(GBytes) bytes = from_hex(cases[i].hex);
    g_autoptr(GError) error = NULL;
    /* The index and input go to the test log, so a failing row can be found without a debugger. */
    g_test_message("case %" G_GSIZE_FORMAT ": %s", i, cases[i].hex);
    /* decode_as also checks that the failure carries an error before the code is compared. */
    g_assert_false(decode_as(cases[i].kind, bytes, &error));
    g_assert_error(error, TESSEL_CODEC_ERROR, cases[i].code);
  }
}

/* Whatever point a message is cut at, the decoder reports truncation. */
static void test_every_truncation_rejected(void) {
  g_autoptr(TesselStandardMethodCodec) codec = tessel_standard_method_codec_new();
  g_autoptr(TesselValue) value = rich_value();
  /* These GBytes are owned here and each is released at the end of its loop pass. */
  GBytes *messages[] = {
      tessel_standard_codec_encode_value(value, NULL),
      tessel_standard_method_codec_encode_method_call(codec, "scheduleTask", value, NULL),
      tessel_standard_method_codec_encode_success_envelope(codec, value, NULL),
      tessel_standard_method_codec_encode_error_envelope(codec, "E", "message", value, NULL),
  };
  /* Matched to messages by index. */
  const MessageKind kinds[] = {AS_VALUE, AS_CALL, AS_RESPONSE, AS_RESPONSE};
  for (gsize m = 0; m < G_N_ELEMENTS(messages); m++) {
    gsize size;
    /* Every prefix shorter than the full message is tried, one byte at a time. */
    const guint8 *data = g_bytes_get_data(messages[m], &size);
    /* An empty reply is a valid "not implemented", so replies start at one byte. */
    for (gsize cut = kinds[m] == AS_RESPONSE ? 1 : 0; cut < size; cut++) {
      /* A copy of exactly cut bytes, so any read past the end is a real overrun. */
      g_autoptr(GBytes) prefix = g_bytes_new(data, cut);
      g_autoptr(GError) error = NULL;
      g_assert_false(decode_as(kinds[m], prefix, &error));
      g_assert_error(error, TESSEL_CODEC_ERROR, TESSEL_CODEC_ERROR_TRUNCATED);
    }
    g_bytes_unref(messages[m]);
  }
}

/* Every single-byte change of a rich message either decodes to a value that survives a
 * round trip or fails with an error. */
static void test_every_byte_corruption_handled(void) {
  g_autoptr(TesselValue) value = rich_value();
  g_autoptr(GBytes) message = tessel_standard_codec_encode_value(value, NULL);
  gsize size;
  const guint8 *original = g_bytes_get_data(message, &size);
  /* Counts the variants that decoded, which must exceed the message size, so on average more than
     one value per position decodes. */
  guint decoded_count = 0;
  for (gsize position = 0; position < size; position++) {
    /* All 256 values are tried at each position, the original byte among them. */
    for (guint byte = 0; byte < 256; byte++) {
      /* A fresh copy for each trial; g_bytes_new_take then owns and frees it. */
      guint8 *copy = g_memdup2(original, size);
      copy[position] = (guint8)byte;
      g_autoptr(GBytes) corrupted = g_bytes_new_take(copy, size);
      g_autoptr(GError) error = NULL;
      g_autoptr(TesselValue) decoded = tessel_standard_codec_decode_value(corrupted, &error);
      /* Exactly one of a value or an error must come back. */
      g_assert_true((decoded == NULL) != (error == NULL));
      if (decoded == NULL)
        continue;
      decoded_count++;
      /* A value decoded from corrupted bytes must still encode and decode to an equal value, so
         the decoder builds nothing the encoder cannot write. */
      g_autoptr(GBytes) again = tessel_standard_codec_encode_value(decoded, NULL);
      g_autoptr(TesselValue) redecoded = tessel_standard_codec_decode_value(again, NULL);
      g_assert_true(tessel_value_equal(redecoded, decoded));
    }
  }
  /* Changing a string's content or a number keeps the message valid. */
  g_assert_cmpuint(decoded_count, >, size);
}

static void test_value_map(void) {
  g_autoptr(TesselValue) map = tessel_value_new_map();
  tessel_value_map_set_take(map, "a", tessel_value_new_int(1));
  tessel_value_map_set_take(map, "b", tessel_value_new_int(2));
  /* Setting an existing key replaces its value in place: the length stays 2 and "a" stays at index
     0. */
  tessel_value_map_set_take(map, "a", tessel_value_new_int(3));
  g_assert_cmpuint(tessel_value_get_length(map), ==, 2);
  g_assert_cmpstr(tessel_value_map_get_key(map, 0), ==, "a");
  g_assert_cmpint(tessel_value_get_int(tessel_value_map_lookup(map, "a")), ==, 3);
  g_assert_null(tessel_value_map_lookup(map, "c"));

  g_autoptr(TesselValue) reordered = tessel_value_new_map();
  tessel_value_map_set_take(reordered, "b", tessel_value_new_int(2));
  tessel_value_map_set_take(reordered, "a", tessel_value_new_int(3));
  /* Map equality ignores key order. */
  g_assert_true(tessel_value_equal(map, reordered));

  g_autoptr(TesselValue) one = tessel_value_new_int(1);
  g_autoptr(TesselValue) one_point_zero = tessel_value_new_double(1.0);
  /* An int and a double with the same numeric value are not equal, so value kinds are compared,
     not just numbers. */
  g_assert_false(tessel_value_equal(one, one_point_zero));
}

int main(int argc, char **argv) {
  /* Must run before any test is added, since it sets up the test framework and reads its options
     from the command line. */
  g_test_init(&argc, &argv, NULL);
  g_test_add_func("/codec/known-encodings", test_known_encodings);
  g_test_add_func("/codec/size-forms", test_size_forms);
  g_test_add_func("/codec/round-trips", test_round_trips);
  g_test_add_func("/codec/lenient-forms", test_lenient_forms);
  g_test_add_func("/codec/method-messages", test_method_messages);
  g_test_add_func("/codec/malformed-rejected", test_malformed_rejected);
  g_test_add_func("/codec/every-truncation-rejected", test_every_truncation_rejected);
  g_test_add_func("/codec/every-byte-corruption-handled", test_every_byte_corruption_handled);
  g_test_add_func("/value/map", test_value_map);
  /* Runs the registered tests and returns the status for the process exit code. */
  return g_test_run();
}
