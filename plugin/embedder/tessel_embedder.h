#pragma once

/* The embedder layer plug-ins register with: values, the standard codec, the
 * binary messenger, method channels, the registrar and the plug-in loader. */

#include "tessel_binary_messenger.h"
#include "tessel_codec.h"
#include "tessel_method_channel.h"
#include "tessel_method_response.h"
#include "tessel_plugin_registrar.h"
#include "tessel_value.h"
