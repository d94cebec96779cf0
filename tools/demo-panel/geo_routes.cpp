#include "geo_routes.h"
#include "panel.h"

#include <chrono>
#include <thread>

namespace demo {

namespace {
// Switched like the other faults ("/__control/fault?set=NAME").
constexpr const char *geoCanadaLower = "geo-country-ca-lower"; // "ca": codes must be upper-cased
constexpr const char *geoSwitzerland = "geo-country-ch";       // a country outside the table
constexpr const char *geo500 = "geo-500";                      // status 500
constexpr const char *geoMalformed = "geo-malformed";          // a body that is not JSON
constexpr const char *geoNumber = "geo-country-number";        // "countryCode" as a number
constexpr const char *geoStalled = "geo-stalled";              // no answer for six seconds
} // namespace

void registerGeoRoutes(Panel &panel)
{
    panel.server().Get("/json/", [&panel](const httplib::Request &, httplib::Response &res) {
        if (panel.hasFault(geoStalled)) {
            // In short steps, so stopping the panel is not held up for long.
            for (int i = 0; i < 60 && panel.isServing(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (panel.hasFault(geo500)) {
            res.status = 500;
            res.set_content(R"({"status":"fail"})", "application/json");
            return;
        }
        if (panel.hasFault(geoMalformed)) {
            res.set_content(R"({"countryCode":"FR")", "application/json");
            return;
        }
        if (panel.hasFault(geoNumber)) {
            res.set_content(R"({"status":"success","countryCode":33})", "application/json");
            return;
        }
        const char *code = "FR";
        if (panel.hasFault(geoCanadaLower))
            code = "ca";
        else if (panel.hasFault(geoSwitzerland))
            code = "CH";
        res.set_content(std::string(R"({"status":"success","countryCode":")") + code + "\"}", "application/json");
    });
}

} // namespace demo
