#pragma once
#include <string>

namespace demo {

class Panel;

// The speed-test host's "/__down?bytes=N" and the vendor site's "/api/version.json" with the
// update package it names. The document announces `playerVersion` (the player is up to date)
// until "/__control/update-version?set=V" announces another one.
void registerUpdateRoutes(Panel &panel, const std::string &playerVersion);

} // namespace demo
