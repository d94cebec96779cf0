#pragma once
#include "panel.h"

#include <chrono>
#include <string>

namespace demo {

// Broken connections, the way a provider restart or a network drop breaks them, set at run time
// through "/__control/drops" with any of:
//   live-after=N   every live stream is cut off once it has been sent for N seconds, also one
//                  already running (0: never)
//   refuse=K       the next K live stream requests are refused with 503
//   cut-files=1    film and episode files break off half-way, their connection closed, until
//                  cut-files=0 (a request for the second half gets nothing)
//   reset=1        all of the above off
// The reply (also without parameters) counts what happened: "live-after N", "refuse-left K",
// "refused R", "files-cut C", one per line.
namespace drops {

using Clock = std::chrono::steady_clock;

// Whether a live stream sent since `started` is to be cut off now.
bool cutLiveStream(Clock::time_point started);
// True (and counted) when this live request is one of those to refuse.
bool refuseLiveRequest();
// True while files are to break off half-way.
bool cutFiles();
// Serves the first half of `path` under a header announcing the whole of it, then closes; a
// request for the second half is answered 503, as by a server that has gone.
void serveCutFile(const httplib::Request &req, httplib::Response &res, const std::string &path,
                  const char *contentType);

void registerRoutes(Panel &panel);

} // namespace drops
} // namespace demo
