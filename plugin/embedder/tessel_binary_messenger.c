/*
 * Routes encoded messages to one handler per channel and collects each handler's reply
 * synchronously. The messenger owns a hash table that maps channel names to reference-counted
 * handler entries. Sending looks up the entry, takes extra references on it and on the messenger,
 * and runs the handler with a fresh response handle. It then takes back whatever reply the handler
 * stored through tessel_binary_messenger_send_response, which is accepted only during that call.
 */
#include "tessel_binary_messenger.h"

struct _TesselMessageResponseHandle {
  gatomicrefcount ref_count;
  /* send_response checks this flag, so a handle the handler kept a reference to refuses every
     answer once the call has returned. */
  gboolean open; /* only while the handler runs */
  GBytes *reply;
};

G_DEFINE_BOXED_TYPE(TesselMessageResponseHandle, tessel_message_response_handle,
                    tessel_message_response_handle_ref, tessel_message_response_handle_unref)

G_DEFINE_QUARK(tessel-messenger-error-quark, tessel_messenger_error)

TesselMessageResponseHandle *tessel_message_response_handle_ref(TesselMessageResponseHandle *handle) {
  g_return_val_if_fail(handle != NULL, NULL);
  g_atomic_ref_count_inc(&handle->ref_count);
  return handle;
}

void tessel_message_response_handle_unref(TesselMessageResponseHandle *handle) {
  /* NULL is ignored; the reply is dropped only with the last reference, so a handle a handler kept
     is not freed under the sender. */
  if (handle == NULL || !g_atomic_ref_count_dec(&handle->ref_count))
    return;
  g_clear_pointer(&handle->reply, g_bytes_unref);
  g_free(handle);
}

/* Shared so a handler that replaces itself mid-call keeps its user data until it returns. */
typedef struct {
  TesselBinaryMessageHandler handler;
  gpointer user_data;
  GDestroyNotify destroy_notify;
} HandlerEntry;

static void handler_entry_clear(gpointer data) {
  HandlerEntry *entry = data;
  if (entry->destroy_notify != NULL)
    entry->destroy_notify(entry->user_data);
}

static void handler_entry_release(gpointer data) {
  g_rc_box_release_full(data, handler_entry_clear);
}

struct _TesselBinaryMessenger {
  GObject parent_instance;
  /* Keys are owned copies of the names. Each value holds one entry reference, released when its
     key is replaced or removed, which is what runs the old destroy_notify. */
  GHashTable *handlers; /* channel name -> HandlerEntry */
};

G_DEFINE_TYPE(TesselBinaryMessenger, tessel_binary_messenger, G_TYPE_OBJECT)

static void tessel_binary_messenger_dispose(GObject *object) {
  TesselBinaryMessenger *self = TESSEL_BINARY_MESSENGER(object);
  /* Handlers may hold channels, and channels plug-ins: let them go here. */
  if (self->handlers != NULL)
    g_hash_table_remove_all(self->handlers);
  G_OBJECT_CLASS(tessel_binary_messenger_parent_class)->dispose(object);
}

static void tessel_binary_messenger_finalize(GObject *object) {
  TesselBinaryMessenger *self = TESSEL_BINARY_MESSENGER(object);
  g_clear_pointer(&self->handlers, g_hash_table_unref);
  G_OBJECT_CLASS(tessel_binary_messenger_parent_class)->finalize(object);
}

static void tessel_binary_messenger_class_init(TesselBinaryMessengerClass *klass) {
  G_OBJECT_CLASS(klass)->dispose = tessel_binary_messenger_dispose;
  G_OBJECT_CLASS(klass)->finalize = tessel_binary_messenger_finalize;
}

static void tessel_binary_messenger_init(TesselBinaryMessenger *self) {
  self->handlers = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, handler_entry_release);
}

TesselBinaryMessenger *tessel_binary_messenger_new(void) {
  return g_object_new(TESSEL_TYPE_BINARY_MESSENGER, NULL);
}

void tessel_binary_messenger_set_message_handler_on_channel(TesselBinaryMessenger *messenger,
                                                            const gchar *channel,
                                                            TesselBinaryMessageHandler handler,
                                                            gpointer user_data,
                                                            GDestroyNotify destroy_notify) {
  g_return_if_fail(TESSEL_IS_BINARY_MESSENGER(messenger));
  g_return_if_fail(channel != NULL);
  /* Removal: the old entry's destroy_notify runs through its release, and the user data passed
     with this call is notified at once because nothing will keep it. */
  if (handler == NULL) {
    g_hash_table_remove(messenger->handlers, channel);
    if (destroy_notify != NULL)
      destroy_notify(user_data);
    return;
  }
  /* The table holds the only reference to the new entry. A replaced entry loses the table's
     reference, but one that is being called still has the sender's. */
  HandlerEntry *entry = g_rc_box_new0(HandlerEntry);
  entry->handler = handler;
  entry->user_data = user_data;
  entry->destroy_notify = destroy_notify;
  g_hash_table_replace(messenger->handlers, g_strdup(channel), entry);
}

gboolean tessel_binary_messenger_send_response(TesselBinaryMessenger *messenger,
                                               TesselMessageResponseHandle *handle,
                                               GBytes *response, GError **error) {
  g_return_val_if_fail(TESSEL_IS_BINARY_MESSENGER(messenger), FALSE);
  g_return_val_if_fail(handle != NULL, FALSE);
  /* Refused once the handler has returned or after a first reply; the reply test picks which of
     the two messages is reported. */
  if (!handle->open || handle->reply != NULL) {
    g_set_error_literal(error, TESSEL_MESSENGER_ERROR, TESSEL_MESSENGER_ERROR_ALREADY_REPLIED,
                        handle->reply != NULL ? "Message already answered"
                                              : "Message no longer awaits a reply");
    return FALSE;
  }
  handle->reply = response != NULL ? g_bytes_ref(response) : g_bytes_new(NULL, 0);
  return TRUE;
}

GBytes *tessel_binary_messenger_send_on_channel_sync(TesselBinaryMessenger *messenger,
                                                     const gchar *channel, GBytes *message,
                                                     GError **error) {
  g_return_val_if_fail(TESSEL_IS_BINARY_MESSENGER(messenger), NULL);
  g_return_val_if_fail(channel != NULL && message != NULL, NULL);
  HandlerEntry *entry = g_hash_table_lookup(messenger->handlers, channel);
  if (entry == NULL) {
    g_set_error(error, TESSEL_MESSENGER_ERROR, TESSEL_MESSENGER_ERROR_NO_HANDLER,
                "No handler on channel %s", channel);
    return NULL;
  }
  /* These references keep the entry's user data and the messenger alive through the call, even if
     the handler replaces its own channel's handler or drops the last outside messenger reference. */
  g_rc_box_acquire(entry);
  g_object_ref(messenger);

  TesselMessageResponseHandle *handle = g_new0(TesselMessageResponseHandle, 1);
  g_atomic_ref_count_init(&handle->ref_count);
  handle->open = TRUE;
  entry->handler(messenger, channel, message, handle, entry->user_data);
  handle->open = FALSE;

  /* Stealing before the unref hands the reply's reference to the caller, so a handle still held
     elsewhere no longer carries it. */
  GBytes *reply = g_steal_pointer(&handle->reply);
  tessel_message_response_handle_unref(handle);
  handler_entry_release(entry);
  g_object_unref(messenger);
  /* A handler that returns without answering yields NULL with NO_REPLY; any non-NULL result
     belongs to the caller. */
  if (reply == NULL)
    g_set_error(error, TESSEL_MESSENGER_ERROR, TESSEL_MESSENGER_ERROR_NO_REPLY,
                "Handler on channel %s did not reply", channel);
  return reply;
}
