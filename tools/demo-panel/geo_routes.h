#pragma once

namespace demo {

class Panel;

// An IP-geolocation service's "/json/": the caller's country as "countryCode". France unless a
// fault below chooses otherwise.
void registerGeoRoutes(Panel &panel);

} // namespace demo
