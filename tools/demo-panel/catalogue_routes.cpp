// The catalogue and guide actions of "/player_api.php", with the misbehaviours real panels show.
#include "catalogue.h"

#include "panel.h"

#include <chrono>
#include <charconv>
#include <thread>

namespace demo {

namespace {

// With a charset the reply goes out uncompressed: the server library would otherwise answer
// clients that accept "br" with Brotli at its slowest setting (about 250 KB/s), which no real
// panel does and which would make a 30 MB list take minutes.
const std::string jsonType = "application/json; charset=utf-8";

Reply json(std::string body)
{
    return Reply{200, std::move(body), jsonType};
}

std::string baseOf(const httplib::Request &request)
{
    return "http://" + request.get_header_value("Host");
}

long long nowSeconds()
{
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// Answers only after the --slow-ms delay. Note that stopping the server waits for handlers,
// so a panel stopped meanwhile exits only when the delay is over (tests kill it after 3 s).
void delayIfSlow(Panel &panel, int milliseconds)
{
    if (panel.hasFault(fault::slowReply))
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// The fault switches that replace a whole reply. `listOrGuide` marks the replies that the
// "list-as-object" fault replaces with an error object: category and stream lists (where a list
// belongs) and guides (an object without "epg_listings"); the others are the details, which the
// "details-refused" fault replaces with a refused login's object.
std::optional<Reply> misbehaviour(Panel &panel, bool listOrGuide)
{
    if (panel.hasFault(fault::status204))
        return Reply{204, std::string()};
    if (panel.hasFault(fault::catalogueHtml))
        return Reply{200, "<!DOCTYPE html><html><head><title>502 Bad Gateway</title></head>"
                          "<body><center><h1>502 Bad Gateway</h1></center><hr><center>nginx</center></body></html>",
                     "text/html"};
    if (panel.hasFault(fault::replyNull))
        return json("null");
    if (listOrGuide && panel.hasFault(fault::listAsObject))
        return json(R"({"status":"error","message":"Invalid category"})");
    if (!listOrGuide && panel.hasFault(fault::detailsRefused))
        return json(R"({"user_info":{"auth":0}})");
    return std::nullopt;
}

std::string xmlEscape(const std::string &text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// A plain poster or logo: a coloured card with the title, enough for the demo's grids.
std::string imageSvg(const std::string &title, int id, bool poster)
{
    const int width = poster ? 300 : 256;
    const int height = poster ? 450 : 256;
    const int hue = int((unsigned(id) * 2654435761u) % 360u);
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\""
        + std::to_string(height) + "\"><rect width=\"100%\" height=\"100%\" fill=\"hsl(" + std::to_string(hue)
        + ",45%,35%)\"/><text x=\"50%\" y=\"50%\" font-family=\"sans-serif\" font-size=\"20\" fill=\"#ffffff\" "
          "text-anchor=\"middle\">"
        + xmlEscape(title) + "</text></svg>";
}

} // namespace

void registerCatalogueRoutes(Panel &panel, Catalogue &catalogue, const Options &options)
{
    // Pointers, not references: the handlers outlive this call (the objects live as long as the server).
    Panel *const p = &panel;
    Catalogue *const c = &catalogue;
    const int slowMs = options.slowReplyMs;
    using Kind = Catalogue::Kind;

    auto categories = [p, c, slowMs](Kind kind) {
        return [p, c, slowMs, kind](const httplib::Request &, const Account &) -> Reply {
            delayIfSlow(*p, slowMs);
            if (auto bad = misbehaviour(*p, true))
                return *bad;
            if (kind == Kind::live && p->hasFault(fault::emptyLiveCategories))
                return json("[]");
            return json(c->categoriesJson(kind));
        };
    };
    panel.addAction("get_live_categories", categories(Kind::live));
    panel.addAction("get_vod_categories", categories(Kind::movies));
    panel.addAction("get_series_categories", categories(Kind::series));

    auto streams = [p, c, slowMs](Kind kind) {
        return [p, c, slowMs, kind](const httplib::Request &req, const Account &) -> Reply {
            delayIfSlow(*p, slowMs);
            if (auto bad = misbehaviour(*p, true))
                return *bad;
            std::optional<std::string> categoryId;
            if (req.has_param("category_id"))
                categoryId = req.get_param_value("category_id");
            return json(*c->streamsJson(kind, categoryId, baseOf(req)));
        };
    };
    panel.addAction("get_live_streams", streams(Kind::live));
    panel.addAction("get_vod_streams", streams(Kind::movies));
    panel.addAction("get_series", streams(Kind::series));

    panel.addAction("get_vod_info", [p, c, slowMs](const httplib::Request &req, const Account &) -> Reply {
        delayIfSlow(*p, slowMs);
        if (auto bad = misbehaviour(*p, false))
            return *bad;
        const auto body = c->vodInfoJson(req.get_param_value("vod_id"), baseOf(req),
                                                p->hasFault(fault::infoEmptyArray));
        // Unknown ids get what such panels send: an empty list.
        return json(body.value_or("[]"));
    });
    panel.addAction("get_series_info", [p, c, slowMs](const httplib::Request &req, const Account &) -> Reply {
        delayIfSlow(*p, slowMs);
        if (auto bad = misbehaviour(*p, false))
            return *bad;
        const auto body = c->seriesInfoJson(req.get_param_value("series_id"), baseOf(req),
                                                   p->hasFault(fault::episodesArray),
                                                   p->hasFault(fault::infoEmptyArray));
        return json(body.value_or("[]"));
    });

    panel.addAction("get_short_epg", [p, c, slowMs](const httplib::Request &req, const Account &) -> Reply {
        delayIfSlow(*p, slowMs);
        if (auto bad = misbehaviour(*p, true))
            return *bad;
        // Real panels list 4 programmes unless asked for more.
        int limit = 4;
        const std::string text = req.get_param_value("limit");
        std::from_chars(text.data(), text.data() + text.size(), limit);
        limit = std::clamp(limit, 1, 500);
        return json(c->shortEpgJson(req.get_param_value("stream_id"), limit, nowSeconds()));
    });
    panel.addAction("get_simple_data_table",
                    [p, c, slowMs](const httplib::Request &req, const Account &) -> Reply {
                        delayIfSlow(*p, slowMs);
                        if (auto bad = misbehaviour(*p, true))
                            return *bad;
                        return json(c->simpleDataTableJson(req.get_param_value("stream_id"), nowSeconds()));
                    });

    panel.server().Get(R"(/images/(live|movie|series)/(\d+)\.svg)",
                       [c](const httplib::Request &req, httplib::Response &res) {
                           const std::string kind = req.matches[1];
                           const std::string idText = req.matches[2];
                           int id = 0;
                           std::from_chars(idText.data(), idText.data() + idText.size(), id);
                           std::string title;
                           if (kind == "live") {
                               if (const auto *channel = c->findLive(idText))
                                   title = channel->name;
                           } else if (kind == "movie") {
                               const auto &movies = c->movies();
                               if (!movies.empty() && id >= movies.front().streamId && id <= movies.back().streamId)
                                   title = movies[std::size_t(id - movies.front().streamId)].name;
                           } else if (id >= 1 && id <= int(c->series().size())) {
                               title = c->series()[std::size_t(id - 1)].name;
                           }
                           if (title.empty()) {
                               res.status = 404;
                               return;
                           }
                           res.set_content(imageSvg(title, id, kind != "live"), "image/svg+xml");
                       });
}

} // namespace demo
