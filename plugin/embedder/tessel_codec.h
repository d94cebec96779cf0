#pragma once

#include "tessel_method_response.h"
#include "tessel_value.h"

G_BEGIN_DECLS

/* The standard binary codec: one type byte per value, little-endian numbers,
 * compact sizes (one byte below 254, then 254 + 16 bits or 255 + 32 bits) and
 * doubles aligned to 8 bytes from the start of the message. */

#define TESSEL_CODEC_ERROR (tessel_codec_error_quark())
GQuark tessel_codec_error_quark(void);

typedef enum {
  TESSEL_CODEC_ERROR_TRUNCATED,
  TESSEL_CODEC_ERROR_UNSUPPORTED_TYPE,
  TESSEL_CODEC_ERROR_INVALID_STRING,
  TESSEL_CODEC_ERROR_INVALID_KEY,
  TESSEL_CODEC_ERROR_DUPLICATE_KEY,
  TESSEL_CODEC_ERROR_TOO_DEEP,
  TESSEL_CODEC_ERROR_TRAILING_DATA,
  TESSEL_CODEC_ERROR_INVALID_CALL,
  TESSEL_CODEC_ERROR_INVALID_ENVELOPE,
  TESSEL_CODEC_ERROR_TOO_LARGE,
} TesselCodecError;

/* Nesting deeper than this is refused, so hostile input cannot exhaust the stack. */
#define TESSEL_CODEC_MAX_DEPTH 64

/* A message holding exactly one value. */
GBytes *tessel_standard_codec_encode_value(const TesselValue *value, GError **error);
TesselValue *tessel_standard_codec_decode_value(GBytes *message, GError **error);

#define TESSEL_TYPE_STANDARD_METHOD_CODEC (tessel_standard_method_codec_get_type())
G_DECLARE_FINAL_TYPE(TesselStandardMethodCodec, tessel_standard_method_codec, TESSEL,
                     STANDARD_METHOD_CODEC, GObject)

TesselStandardMethodCodec *tessel_standard_method_codec_new(void);

/* A call is the name as a string value followed by the arguments; NULL args encode as null. */
GBytes *tessel_standard_method_codec_encode_method_call(TesselStandardMethodCodec *codec,
                                                        const gchar *name, TesselValue *args,
                                                        GError **error);
gboolean tessel_standard_method_codec_decode_method_call(TesselStandardMethodCodec *codec,
                                                         GBytes *message, gchar **name,
                                                         TesselValue **args, GError **error);

/* Replies: 0 + result, 1 + code, message, details; an empty reply means not implemented. */
GBytes *tessel_standard_method_codec_encode_success_envelope(TesselStandardMethodCodec *codec,
                                                             TesselValue *result, GError **error);
GBytes *tessel_standard_method_codec_encode_error_envelope(TesselStandardMethodCodec *codec,
                                                           const gchar *code, const gchar *message,
                                                           TesselValue *details, GError **error);
GBytes *tessel_standard_method_codec_encode_response(TesselStandardMethodCodec *codec,
                                                     TesselMethodResponse *response, GError **error);
TesselMethodResponse *tessel_standard_method_codec_decode_response(TesselStandardMethodCodec *codec,
                                                                   GBytes *message, GError **error);

G_END_DECLS
