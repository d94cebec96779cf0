#pragma once

#include "tessel_binary_messenger.h"
#include "tessel_codec.h"

G_BEGIN_DECLS

#define TESSEL_TYPE_METHOD_CALL (tessel_method_call_get_type())
G_DECLARE_FINAL_TYPE(TesselMethodCall, tessel_method_call, TESSEL, METHOD_CALL, GObject)

#define TESSEL_TYPE_METHOD_CHANNEL (tessel_method_channel_get_type())
G_DECLARE_FINAL_TYPE(TesselMethodChannel, tessel_method_channel, TESSEL, METHOD_CHANNEL, GObject)

/* The handler answers with one of the tessel_method_call_respond* functions. */
typedef void (*TesselMethodCallHandler)(TesselMethodChannel *channel, TesselMethodCall *call,
                                        gpointer user_data);

/* The channel keeps only a weak pointer to the messenger; while a handler is set the
 * messenger keeps the channel alive, so callers may drop their reference. */
TesselMethodChannel *tessel_method_channel_new(TesselBinaryMessenger *messenger, const gchar *name,
                                               TesselStandardMethodCodec *codec);
const gchar *tessel_method_channel_get_name(TesselMethodChannel *channel);

/* destroy_notify runs on user_data when the handler is replaced or the channel goes away. */
void tessel_method_channel_set_method_call_handler(TesselMethodChannel *channel,
                                                   TesselMethodCallHandler handler,
                                                   gpointer user_data,
                                                   GDestroyNotify destroy_notify);

const gchar *tessel_method_call_get_name(TesselMethodCall *call);
/* Never NULL: a call without arguments carries a null value. */
TesselValue *tessel_method_call_get_args(TesselMethodCall *call);

gboolean tessel_method_call_respond(TesselMethodCall *call, TesselMethodResponse *response,
                                    GError **error);
gboolean tessel_method_call_respond_success(TesselMethodCall *call, TesselValue *result,
                                            GError **error);
gboolean tessel_method_call_respond_error(TesselMethodCall *call, const gchar *code,
                                          const gchar *message, TesselValue *details,
                                          GError **error);
gboolean tessel_method_call_respond_not_implemented(TesselMethodCall *call, GError **error);

/* Host side: encodes the call, sends it on the named channel and decodes the reply. */
TesselMethodResponse *tessel_method_channel_invoke_sync(TesselBinaryMessenger *messenger,
                                                        const gchar *channel_name,
                                                        const gchar *method, TesselValue *args,
                                                        GError **error);

G_END_DECLS
