#pragma once

#include <glib-object.h>

G_BEGIN_DECLS

/* Carries encoded messages between the host and the plug-ins, one handler per
 * channel name. Everything runs on the thread that sends. */

#define TESSEL_MESSENGER_ERROR (tessel_messenger_error_quark())
GQuark tessel_messenger_error_quark(void);

typedef enum {
  TESSEL_MESSENGER_ERROR_NO_HANDLER,
  TESSEL_MESSENGER_ERROR_NO_REPLY,
  TESSEL_MESSENGER_ERROR_ALREADY_REPLIED,
} TesselMessengerError;

/* One pending reply. A handler answers it exactly once, during the call. */
typedef struct _TesselMessageResponseHandle TesselMessageResponseHandle;

GType tessel_message_response_handle_get_type(void);
#define TESSEL_TYPE_MESSAGE_RESPONSE_HANDLE (tessel_message_response_handle_get_type())
TesselMessageResponseHandle *tessel_message_response_handle_ref(TesselMessageResponseHandle *handle);
void tessel_message_response_handle_unref(TesselMessageResponseHandle *handle);
G_DEFINE_AUTOPTR_CLEANUP_FUNC(TesselMessageResponseHandle, tessel_message_response_handle_unref)

#define TESSEL_TYPE_BINARY_MESSENGER (tessel_binary_messenger_get_type())
G_DECLARE_FINAL_TYPE(TesselBinaryMessenger, tessel_binary_messenger, TESSEL, BINARY_MESSENGER,
                     GObject)

typedef void (*TesselBinaryMessageHandler)(TesselBinaryMessenger *messenger, const gchar *channel,
                                           GBytes *message, TesselMessageResponseHandle *handle,
                                           gpointer user_data);

TesselBinaryMessenger *tessel_binary_messenger_new(void);

/* Replaces any handler on the channel (its destroy_notify runs); a NULL handler removes it. */
void tessel_binary_messenger_set_message_handler_on_channel(TesselBinaryMessenger *messenger,
                                                            const gchar *channel,
                                                            TesselBinaryMessageHandler handler,
                                                            gpointer user_data,
                                                            GDestroyNotify destroy_notify);

/* response may be NULL for an empty reply. */
gboolean tessel_binary_messenger_send_response(TesselBinaryMessenger *messenger,
                                               TesselMessageResponseHandle *handle,
                                               GBytes *response, GError **error);

/* Delivers message to the channel's handler and returns its reply. */
GBytes *tessel_binary_messenger_send_on_channel_sync(TesselBinaryMessenger *messenger,
                                                     const gchar *channel, GBytes *message,
                                                     GError **error);

G_END_DECLS
