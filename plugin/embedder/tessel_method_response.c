/*
 * Holds the outcome of a method call as one of three kinds: success with a result, error with a
 * code, message and details, or not implemented. Every constructor goes through response_alloc,
 * which sets the kind and fills the shared value slot. Responses are boxed and atomically
 * reference counted, and the last unref frees the strings and the value. The getters return
 * borrowed pointers. When asked for a field that does not belong to the response's kind, they log
 * a critical warning and return NULL.
 */
#include "tessel_method_response.h"

struct _TesselMethodResponse {
  /* Atomic, so references may be taken and dropped from different threads. */
  gatomicrefcount ref_count;
  TesselMethodResponseKind kind;
  TesselValue *value; /* the result, or the error details */
  gchar *code;
  gchar *message;
};

G_DEFINE_BOXED_TYPE(TesselMethodResponse, tessel_method_response, tessel_method_response_ref,
                    tessel_method_response_unref)

static TesselMethodResponse *response_alloc(TesselMethodResponseKind kind, TesselValue *value) {
  TesselMethodResponse *response = g_new0(TesselMethodResponse, 1);
  g_atomic_ref_count_init(&response->ref_count);
  response->kind = kind;
  /* A missing value becomes a null value, so value is never NULL and unref releases it without a
     check. */
  response->value = value != NULL ? tessel_value_ref(value) : tessel_value_new_null();
  return response;
}

TesselMethodResponse *tessel_method_success_response_new(TesselValue *result) {
  return response_alloc(TESSEL_METHOD_RESPONSE_SUCCESS, result);
}

TesselMethodResponse *tessel_method_error_response_new(const gchar *code, const gchar *message,
                                                       TesselValue *details) {
  g_return_val_if_fail(code != NULL, NULL);
  TesselMethodResponse *response = response_alloc(TESSEL_METHOD_RESPONSE_ERROR, details);
  response->code = g_strdup(code);
  /* message may be NULL; g_strdup keeps it NULL. */
  response->message = g_strdup(message);
  return response;
}

TesselMethodResponse *tessel_method_not_implemented_response_new(void) {
  return response_alloc(TESSEL_METHOD_RESPONSE_NOT_IMPLEMENTED, NULL);
}

TesselMethodResponse *tessel_method_response_ref(TesselMethodResponse *response) {
  g_return_val_if_fail(response != NULL, NULL);
  g_atomic_ref_count_inc(&response->ref_count);
  return response;
}

void tessel_method_response_unref(TesselMethodResponse *response) {
  /* Accepts NULL; g_atomic_ref_count_dec is TRUE only when the last reference goes, so earlier
     calls just return. */
  if (response == NULL || !g_atomic_ref_count_dec(&response->ref_count))
    return;
  tessel_value_unref(response->value);
  g_free(response->code);
  g_free(response->message);
  g_free(response);
}

TesselMethodResponseKind tessel_method_response_get_kind(const TesselMethodResponse *response) {
  /* On NULL, logs a critical warning and reports not implemented. */
  g_return_val_if_fail(response != NULL, TESSEL_METHOD_RESPONSE_NOT_IMPLEMENTED);
  return response->kind;
}

TesselValue *tessel_method_response_get_result(const TesselMethodResponse *response) {
  /* Asking a non-success response for its result logs a critical warning and returns NULL. */
  g_return_val_if_fail(response != NULL && response->kind == TESSEL_METHOD_RESPONSE_SUCCESS, NULL);
  return response->value;
}

const gchar *tessel_method_response_get_error_code(const TesselMethodResponse *response) {
  g_return_val_if_fail(response != NULL && response->kind == TESSEL_METHOD_RESPONSE_ERROR, NULL);
  return response->code;
}

const gchar *tessel_method_response_get_error_message(const TesselMethodResponse *response) {
  g_return_val_if_fail(response != NULL && response->kind == TESSEL_METHOD_RESPONSE_ERROR, NULL);
  return response->message;
}

TesselValue *tessel_method_response_get_error_details(const TesselMethodResponse *response) {
  g_return_val_if_fail(response != NULL && response->kind == TESSEL_METHOD_RESPONSE_ERROR, NULL);
  /* Details share the value slot with the result, so an error built without details returns a null
     value here rather than NULL. */
  return response->value;
}
