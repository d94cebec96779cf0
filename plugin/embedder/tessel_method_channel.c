/*
 * Routes method calls between named channels and the binary messenger. A channel registers a
 * callback for its name and decodes each incoming message with the standard method codec into a
 * TesselMethodCall, which it hands to the user handler. The call holds its channel, its messenger
 * and the response handle, so the handler can keep it and reply later. Replies go through the
 * tessel_method_call_respond* functions, which encode with the channel's codec and send on that
 * handle. The channel holds the messenger only weakly, and each messenger registration holds a
 * strong channel reference that channel_unregistered releases and counts down.
 * tessel_method_channel_invoke_sync is the calling side: it encodes a call, sends it synchronously
 * and decodes the reply.
 */
#include "tessel_method_channel.h"

/* ---- method call ---- */

struct _TesselMethodCall {
  GObject parent_instance;
  gchar *name;
  /* Owned by the call: taken over from the decoder and released in finalize. */
  TesselValue *args;
  /* Strong references, so a handler that keeps the call can still encode and send its reply after
     channel_message_cb has returned. */
  TesselMethodChannel *channel;
  TesselBinaryMessenger *messenger;
  TesselMessageResponseHandle *handle;
};

G_DEFINE_TYPE(TesselMethodCall, tessel_method_call, G_TYPE_OBJECT)

static void tessel_method_call_finalize(GObject *object) {
  TesselMethodCall *self = TESSEL_METHOD_CALL(object);
  g_free(self->name);
  tessel_value_unref(self->args);
  g_object_unref(self->channel);
  g_object_unref(self->messenger);
  tessel_message_response_handle_unref(self->handle);
  G_OBJECT_CLASS(tessel_method_call_parent_class)->finalize(object);
}

static void tessel_method_call_class_init(TesselMethodCallClass *klass) {
  G_OBJECT_CLASS(klass)->finalize = tessel_method_call_finalize;
}

static void tessel_method_call_init(TesselMethodCall *self) {
  (void)self;
}

const gchar *tessel_method_call_get_name(TesselMethodCall *call) {
  g_return_val_if_fail(TESSEL_IS_METHOD_CALL(call), NULL);
  return call->name;
}

TesselValue *tessel_method_call_get_args(TesselMethodCall *call) {
  g_return_val_if_fail(TESSEL_IS_METHOD_CALL(call), NULL);
  return call->args;
}

/* ---- channel ---- */

struct _TesselMethodChannel {
  GObject parent_instance;
  /* Weak, so the channel does not keep the messenger alive; set_method_call_handler upgrades it
     for the call and skips registration once the messenger is gone. */
  GWeakRef messenger;
  gchar *name;
  TesselStandardMethodCodec *codec;
  TesselMethodCallHandler handler;
  gpointer handler_data;
  GDestroyNotify handler_destroy;
  /* Messenger entries that still point at us. Another channel of the same name may have
   * taken the name over, and a replaced entry lives on until a call in flight returns. */
  guint registrations;
};

G_DEFINE_TYPE(TesselMethodChannel, tessel_method_channel, G_TYPE_OBJECT)

static void clear_handler(TesselMethodChannel *self) {
  /* Fields are nulled before destroy runs, so a destroy notify that re-enters the channel sees no
     handler and the same data is never released twice. */
  GDestroyNotify destroy = self->handler_destroy;
  gpointer data = self->handler_data;
  self->handler = NULL;
  self->handler_data = NULL;
  self->handler_destroy = NULL;
  if (destroy != NULL)
    destroy(data);
}

static void tessel_method_channel_dispose(GObject *object) {
  /* dispose may run more than once; the second clear_handler finds nothing to release. */
  clear_handler(TESSEL_METHOD_CHANNEL(object));
  G_OBJECT_CLASS(tessel_method_channel_parent_class)->dispose(object);
}

static void tessel_method_channel_finalize(GObject *object) {
  TesselMethodChannel *self = TESSEL_METHOD_CHANNEL(object);
  g_weak_ref_clear(&self->messenger);
  g_free(self->name);
  g_clear_object(&self->codec);
  G_OBJECT_CLASS(tessel_method_channel_parent_class)->finalize(object);
}

static void tessel_method_channel_class_init(TesselMethodChannelClass *klass) {
  G_OBJECT_CLASS(klass)->dispose = tessel_method_channel_dispose;
  G_OBJECT_CLASS(klass)->finalize = tessel_method_channel_finalize;
}

static void tessel_method_channel_init(TesselMethodChannel *self) {
  g_weak_ref_init(&self->messenger, NULL);
}

TesselMethodChannel *tessel_method_channel_new(TesselBinaryMessenger *messenger, const gchar *name,
                                               TesselStandardMethodCodec *codec) {
  g_return_val_if_fail(TESSEL_IS_BINARY_MESSENGER(messenger), NULL);
  g_return_val_if_fail(name != NULL, NULL);
  g_return_val_if_fail(TESSEL_IS_STANDARD_METHOD_CODEC(codec), NULL);
  TesselMethodChannel *self = g_object_new(TESSEL_TYPE_METHOD_CHANNEL, NULL);
  g_weak_ref_set(&self->messenger, messenger);
  self->name = g_strdup(name);
  self->codec = g_object_ref(codec);
  return self;
}

const gchar *tessel_method_channel_get_name(TesselMethodChannel *channel) {
  g_return_val_if_fail(TESSEL_IS_METHOD_CHANNEL(channel), NULL);
  return channel->name;
}

static void reply_or_warn(TesselBinaryMessenger *messenger, TesselMessageResponseHandle *handle,
                          GBytes *reply) {
  g_autoptr(GError) error = NULL;
  /* Only logged, because a messenger callback has no way to hand an error back. */
  if (!tessel_binary_messenger_send_response(messenger, handle, reply, &error))
    g_warning("Could not send reply: %s", error->message);
}

static void channel_message_cb(TesselBinaryMessenger *messenger, const gchar *channel_name,
                               GBytes *message, TesselMessageResponseHandle *handle,
                               gpointer user_data) {
  (void)channel_name;
  TesselMethodChannel *self = TESSEL_METHOD_CHANNEL(user_data);
  g_autoptr(GError) error = NULL;
  g_autofree gchar *name = NULL;
  TesselValue *args = NULL;
  /* On success, name and args become owned here. */
  if (!tessel_standard_method_codec_decode_method_call(self->codec, message, &name, &args,
                                                       &error)) {
    /* A caller must always hear back, even when its call cannot be read. */
    g_autoptr(GBytes) reply = tessel_standard_method_codec_encode_error_envelope(
        self->codec, "INVALID_CALL", error->message, NULL, NULL);
    reply_or_warn(messenger, handle, reply);
    return;
  }
  /* A messenger entry can outlive the handler, so a message may arrive after the handler was
     cleared; the NULL reply still answers the caller. */
  if (self->handler == NULL) {
    tessel_value_unref(args);
    reply_or_warn(messenger, handle, NULL);
    return;
  }
  TesselMethodCall *call = g_object_new(TESSEL_TYPE_METHOD_CALL, NULL);
  /* Stolen so the g_autofree on name does not free the string the call now owns. */
  call->name = g_steal_pointer(&name);
  call->args = args;
  call->channel = g_object_ref(self);
  call->messenger = g_object_ref(messenger);
  call->handle = tessel_message_response_handle_ref(handle);
  /* The handler only borrows the call; to answer after returning it must take its own reference,
     because the unref below drops the callback's one. */
  self->handler(self, call, self->handler_data);
  g_object_unref(call);
}

static void channel_unregistered(gpointer data) {
  TesselMethodChannel *self = data;
  /* Destroy notify for a messenger entry: it balances the count and the reference taken when the
     entry was registered, and may finalize the channel. */
  self->registrations--;
  g_object_unref(self);
}

void tessel_method_channel_set_method_call_handler(TesselMethodChannel *channel,
                                                   TesselMethodCallHandler handler,
                                                   gpointer user_data,
                                                   GDestroyNotify destroy_notify) {
  g_return_if_fail(TESSEL_IS_METHOD_CHANNEL(channel));
  /* NULL once the messenger is gone; the handler is then stored but never registered. */
  g_autoptr(TesselBinaryMessenger) messenger = g_weak_ref_get(&channel->messenger);
  /* Keeps the channel alive while the messenger lets go of it below. */
  g_object_ref(channel);
  /* The previous user data is released before the new handler is stored, even if the same handler
     is set again. */
  clear_handler(channel);
  channel->handler = handler;
  channel->handler_data = user_data;
  channel->handler_destroy = destroy_notify;
  if (messenger != NULL && handler != NULL) {
    /* The messenger gets its own channel reference, returned through channel_unregistered when it
       releases the entry; registrations counts entries not yet released. */
    tessel_binary_messenger_set_message_handler_on_channel(messenger, channel->name,
                                                           channel_message_cb,
                                                           g_object_ref(channel),
                                                           channel_unregistered);
    channel->registrations++;
  } else if (messenger != NULL && handler == NULL && channel->registrations > 0) {
    tessel_binary_messenger_set_message_handler_on_channel(messenger, channel->name, NULL, NULL,
                                                           NULL);
  }
  /* May drop the last reference if the messenger held the only other one and released it above. */
  g_object_unref(channel);
}

gboolean tessel_method_call_respond(TesselMethodCall *call, TesselMethodResponse *response,
                                    GError **error) {
  g_return_val_if_fail(TESSEL_IS_METHOD_CALL(call), FALSE);
  g_return_val_if_fail(response != NULL, FALSE);
  g_autoptr(GBytes) reply =
      tessel_standard_method_codec_encode_response(call->channel->codec, response, error);
  if (reply == NULL)
    return FALSE;
  return tessel_binary_messenger_send_response(call->messenger, call->handle, reply, error);
}

gboolean tessel_method_call_respond_success(TesselMethodCall *call, TesselValue *result,
                                            GError **error) {
  /* The temporary response is released here once respond returns. */
  g_autoptr(TesselMethodResponse) response = tessel_method_success_response_new(result);
  return tessel_method_call_respond(call, response, error);
}

gboolean tessel_method_call_respond_error(TesselMethodCall *call, const gchar *code,
                                          const gchar *message, TesselValue *details,
                                          GError **error) {
  g_autoptr(TesselMethodResponse) response =
      tessel_method_error_response_new(code, message, details);
  return tessel_method_call_respond(call, response, error);
}

gboolean tessel_method_call_respond_not_implemented(TesselMethodCall *call, GError **error) {
  g_autoptr(TesselMethodResponse) response = tessel_method_not_implemented_response_new();
  return tessel_method_call_respond(call, response, error);
}

TesselMethodResponse *tessel_method_channel_invoke_sync(TesselBinaryMessenger *messenger,
                                                        const gchar *channel_name,
                                                        const gchar *method, TesselValue *args,
                                                        GError **error) {
  g_return_val_if_fail(TESSEL_IS_BINARY_MESSENGER(messenger), NULL);
  /* invoke_sync is given no channel, so it builds its own codec for both encoding and decoding. */
  g_autoptr(TesselStandardMethodCodec) codec = tessel_standard_method_codec_new();
  g_autoptr(GBytes) message =
      tessel_standard_method_codec_encode_method_call(codec, method, args, error);
  /* Each step's failure returns NULL with error already set by that step. */
  if (message == NULL)
    return NULL;
  g_autoptr(GBytes) reply =
      tessel_binary_messenger_send_on_channel_sync(messenger, channel_name, message, error);
  if (reply == NULL)
    return NULL;
  return tessel_standard_method_codec_decode_response(codec, reply, error);
}
