#pragma once
#include "panel.h"

namespace demo {

// Replies no honest panel sends, for the player's limits: an endless body, no answer at all,
// one byte a second, or half of what was announced. True when one of those faults is on and the reply was set up.
bool serveHostileReply(Panel &panel, httplib::Server &server, httplib::Response &response);

} // namespace demo
