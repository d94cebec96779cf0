/* libFuzzer target for the codec's decoders: built and run by scripts/fuzz.
 * Any input must decode to a value or fail with an error; whatever decodes must encode
 * again and come back equal. */

#include <stdint.h>
#include <stdlib.h>

#include "embedder/tessel_codec.h"

/* One method codec serves every input; it is created in the initializer and never freed. */
static TesselStandardMethodCodec *codec;

int LLVMFuzzerInitialize(int *argc, char ***argv) {
  (void)argc;
  (void)argv;
  /* A failed precondition inside the codec is a finding too. */
  g_log_set_always_fatal(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING);
  codec = tessel_standard_method_codec_new();
  return 0;
}

static void check(gboolean condition) {
  if (!condition)
    abort();
}

/* Success must come without a GError and failure with one; either mismatch aborts. */
static void check_failure_reported(gboolean decoded, GError *error) {
  check(decoded == (error == NULL));
}

static void fuzz_value(GBytes *input) {
  g_autoptr(GError) error = NULL;
  g_autoptr(TesselValue) value = tessel_standard_codec_decode_value(input, &error);
  check_failure_reported(value != NULL, error);
  if (value == NULL)
    return;
  /* The decode succeeded, so error is still NULL and can be passed to the encoder. */
  g_autoptr(GBytes) encoded = tessel_standard_codec_encode_value(value, &error);
  check(encoded != NULL);
  g_autoptr(TesselValue) again = tessel_standard_codec_decode_value(encoded, &error);
  /* The decoded form of the encoder's output must equal the first decoded value. */
  check(again != NULL && tessel_value_equal(again, value));
  /* The encoder's output is canonical: encoding it again changes nothing. */
  g_autoptr(GBytes) reencoded = tessel_standard_codec_encode_value(again, &error);
  /* A second encoding must match the first byte for byte. */
  check(g_bytes_equal(reencoded, encoded));
}

static void fuzz_method_call(GBytes *input) {
  g_autoptr(GError) error = NULL;
  g_autofree gchar *name = NULL;
  g_autoptr(TesselValue) args = NULL;
  gboolean decoded = tessel_standard_method_codec_decode_method_call(codec, input, &name, &args, &error);
  check_failure_reported(decoded, error);
  if (!decoded)
    return;
  g_autoptr(GBytes) encoded = tessel_standard_method_codec_encode_method_call(codec, name, args, &error);
  check(encoded != NULL);
  g_autofree gchar *name_again = NULL;
  g_autoptr(TesselValue) args_again = NULL;
  /* The re-encoded call must decode, and its name and arguments must match the first decode. */
  check(tessel_standard_method_codec_decode_method_call(codec, encoded, &name_again, &args_again, &error));
  check(g_strcmp0(name, name_again) == 0 && tessel_value_equal(args, args_again));
}

static void fuzz_response(GBytes *input) {
  g_autoptr(GError) error = NULL;
  g_autoptr(TesselMethodResponse) response =
      tessel_standard_method_codec_decode_response(codec, input, &error);
  check_failure_reported(response != NULL, error);
  if (response == NULL)
    return;
  g_autoptr(GBytes) encoded = tessel_standard_method_codec_encode_response(codec, response, &error);
  check(encoded != NULL);
  g_autoptr(TesselMethodResponse) again = tessel_standard_method_codec_decode_response(codec, encoded, &error);
  check(again != NULL);
  TesselMethodResponseKind kind = tessel_method_response_get_kind(response);
  check(tessel_method_response_get_kind(again) == kind);
  /* A not-implemented response carries no payload, so only its kind is compared. */
  if (kind == TESSEL_METHOD_RESPONSE_SUCCESS) {
    check(tessel_value_equal(tessel_method_response_get_result(response),
                             tessel_method_response_get_result(again)));
  } else if (kind == TESSEL_METHOD_RESPONSE_ERROR) {
    check(g_strcmp0(tessel_method_response_get_error_code(response),
                    tessel_method_response_get_error_code(again)) == 0);
    check(g_strcmp0(tessel_method_response_get_error_message(response),
                    tessel_method_response_get_error_message(again)) == 0);
    check(tessel_value_equal(tessel_method_response_get_error_details(response),
                             tessel_method_response_get_error_details(again)));
  }
}

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  /* A copy of exactly size bytes, so the sanitizer sees any read past the end. */
  g_autoptr(GBytes) input = g_bytes_new(data, size);
  /* Every input goes to all three decoders, each with its own error and cleanup scope. */
  fuzz_value(input);
  fuzz_method_call(input);
  fuzz_response(input);
  return 0;
}
