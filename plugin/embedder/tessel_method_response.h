#pragma once

#include "tessel_value.h"

G_BEGIN_DECLS

/* The three answers a method call can get. */
typedef enum {
  TESSEL_METHOD_RESPONSE_SUCCESS,
  TESSEL_METHOD_RESPONSE_ERROR,
  TESSEL_METHOD_RESPONSE_NOT_IMPLEMENTED,
} TesselMethodResponseKind;

typedef struct _TesselMethodResponse TesselMethodResponse;

GType tessel_method_response_get_type(void);
#define TESSEL_TYPE_METHOD_RESPONSE (tessel_method_response_get_type())

/* result may be NULL, meaning a null value. */
TesselMethodResponse *tessel_method_success_response_new(TesselValue *result);
/* message and details may be NULL. */
TesselMethodResponse *tessel_method_error_response_new(const gchar *code, const gchar *message,
                                                       TesselValue *details);
TesselMethodResponse *tessel_method_not_implemented_response_new(void);

TesselMethodResponse *tessel_method_response_ref(TesselMethodResponse *response);
void tessel_method_response_unref(TesselMethodResponse *response);

TesselMethodResponseKind tessel_method_response_get_kind(const TesselMethodResponse *response);
/* Success only; never NULL (a null result is a null value). */
TesselValue *tessel_method_response_get_result(const TesselMethodResponse *response);
/* Error only; message may be NULL, details is never NULL (a null value when absent). */
const gchar *tessel_method_response_get_error_code(const TesselMethodResponse *response);
const gchar *tessel_method_response_get_error_message(const TesselMethodResponse *response);
TesselValue *tessel_method_response_get_error_details(const TesselMethodResponse *response);

G_DEFINE_AUTOPTR_CLEANUP_FUNC(TesselMethodResponse, tessel_method_response_unref)

G_END_DECLS
