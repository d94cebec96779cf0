// The catalogue and guide actions of "/player_api.php", with the misbehaviours real panels show.
#include "catalogue.h"

#include "panel.h"
#include "stream_faults.h"

#include <chrono>
#include <charconv>
#include <algorithm>
#include <cctype>
#include <vector>
#include <thread>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <string>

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

// Plain hex colours only: Qt's SVG renderer (SVG Tiny) ignores hsl() and draws such fills black.
const char *const badgeColours[] = {"#1D4ED8", "#B91C1C", "#047857", "#7C3AED", "#C2410C", "#0F766E",
                                    "#BE185D", "#4338CA", "#15803D", "#A16207", "#0369A1", "#9D174D"};
const char *const shapeColours[] = {"#FDE68A", "#BFDBFE", "#FECACA", "#A7F3D0", "#DDD6FE", "#FFFFFF"};

bool isQualityWord(const std::string &word)
{
    return word == "HD" || word == "FHD" || word == "SD" || word == "4K" || word == "+1";
}

// The short name a logo shows: the initials of the channel's words (numbers whole), at most
// three, without the country prefix ("UK: ") and quality marks ("HD", "+1").
std::string shortName(const std::string &name)
{
    std::string rest = name;
    if (const auto colon = rest.find(": "); colon != std::string::npos && colon <= 3)
        rest = rest.substr(colon + 2);
    std::vector<std::string> words;
    std::string word;
    for (const char c : rest + ' ') {
        if (c == ' ') {
            if (!word.empty() && !isQualityWord(word))
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    // A one-word name shows its first three letters ("Kids" → "KID").
    if (words.size() == 1 && words[0].size() >= 3
        && std::all_of(words[0].begin(), words[0].begin() + 3, [](char c) { return std::isalpha((unsigned char)c); })) {
        std::string out = words[0].substr(0, 3);
        for (char &c : out)
            c = char(std::toupper((unsigned char)c));
        return out;
    }
    std::string out;
    for (const std::string &w : words) {
        if (std::isdigit((unsigned char)w.front())) {
            out += w;
        } else {
            // One UTF-8 character, upper-cased when it is ASCII.
            std::size_t length = 1;
            while (length < w.size() && (((unsigned char)w[length]) & 0xC0) == 0x80)
                ++length;
            std::string first = w.substr(0, length);
            if (length == 1)
                first[0] = char(std::toupper((unsigned char)first[0]));
            out += first;
        }
        if (out.size() >= 3)
            break;
    }
    return out.empty() ? std::string("TV") : out;
}

// One independent pick per `salt` from an item's seeded style.
std::uint32_t pick(std::uint32_t style, std::uint32_t salt)
{
    std::uint32_t x = (style ^ (salt * 0x9E3779B9u)) * 2654435761u;
    x ^= x >> 15;
    x *= 2246822519u;
    return x ^ (x >> 13);
}

// A channel logo: a rounded badge in one of a dozen colours with the channel's short name and
// a simple shape, varied per channel by its seeded style. Has a viewBox, so it draws sharp at any size.
std::string logoSvg(const std::string &name, std::uint32_t style)
{
    const std::string badge = badgeColours[pick(style, 1) % std::size(badgeColours)];
    const std::string accent = shapeColours[pick(style, 2) % std::size(shapeColours)];
    std::string shape;
    switch (pick(style, 3) % 5) {
    case 0: shape = "<circle cx=\"196\" cy=\"62\" r=\"26\" fill=\"" + accent + "\"/>"; break;
    case 1: shape = "<polygon points=\"180,40 224,66 180,92\" fill=\"" + accent + "\"/>"; break;
    case 2: shape = "<rect x=\"48\" y=\"192\" width=\"160\" height=\"14\" rx=\"7\" fill=\"" + accent + "\"/>"; break;
    case 3: shape = "<circle cx=\"128\" cy=\"128\" r=\"100\" fill=\"none\" stroke=\"" + accent
                    + "\" stroke-width=\"8\" stroke-opacity=\"0.6\"/>"; break;
    default: shape = "<path d=\"M40 204 Q84 180 128 204 T216 204\" fill=\"none\" stroke=\"" + accent
                     + "\" stroke-width=\"10\" stroke-linecap=\"round\"/>"; break;
    }
    const std::string label = shortName(name);
    // Bytes, not letters: a two-letter label with an accent gets the smaller size too.
    const int fontSize = label.size() <= 2 ? 104 : 80;
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">"
           "<rect x=\"8\" y=\"8\" width=\"240\" height=\"240\" rx=\"48\" ry=\"48\" fill=\"" + badge + "\"/>"
        + shape + "<text x=\"128\" y=\"" + std::to_string(128 + fontSize * 36 / 100)
        + "\" font-family=\"sans-serif\" font-weight=\"bold\" font-size=\"" + std::to_string(fontSize)
        + "\" fill=\"#FFFFFF\" text-anchor=\"middle\">" + xmlEscape(label) + "</text></svg>";
}

// A poster: a dark gradient in the item's colour with its title in up to three lines.
std::string posterSvg(const std::string &title, std::uint32_t style)
{
    const std::string colour = badgeColours[pick(style, 1) % std::size(badgeColours)];
    std::vector<std::string> lines{""};
    std::string word;
    for (const char c : title + ' ') {
        if (c != ' ') {
            word += c;
            continue;
        }
        if (!lines.back().empty() && lines.back().size() + word.size() + 1 > 16)
            lines.emplace_back();
        lines.back() += (lines.back().empty() ? "" : " ") + word;
        word.clear();
    }
    if (lines.size() > 3)
        lines.resize(3);
    std::string text;
    const int top = 225 - int(lines.size() - 1) * 20;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += "<text x=\"150\" y=\"" + std::to_string(top + int(i) * 40)
            + "\" font-family=\"sans-serif\" font-weight=\"bold\" font-size=\"30\" fill=\"#FFFFFF\" "
              "text-anchor=\"middle\">" + xmlEscape(lines[i]) + "</text>";
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"450\" viewBox=\"0 0 300 450\">"
           "<defs><linearGradient id=\"g\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\"><stop offset=\"0\" stop-color=\""
        + colour + "\"/><stop offset=\"1\" stop-color=\"#0B1120\"/></linearGradient></defs>"
                   "<rect width=\"300\" height=\"450\" fill=\"url(#g)\"/>"
                   "<rect x=\"20\" y=\"20\" width=\"260\" height=\"410\" rx=\"12\" fill=\"none\" stroke=\"#FFFFFF\" "
                   "stroke-opacity=\"0.25\" stroke-width=\"2\"/>"
        + text + "</svg>";
}

// What the guide requests look like from here, for tests of a client that bounds them: how
// many are answered at once (and the most ever), how many in all, and how many asked for a
// stream whose guide was asked for before. `/__control/guides?delay=MS` holds each reply that
// long, so requests overlap; `?reset` starts counting afresh.
struct GuideMeter
{
    std::mutex mutex;
    int inFlight{0};
    int maxInFlight{0};
    int total{0};
    int repeated{0};
    int delayMs{0};
    std::set<std::string> asked;

    int start(const std::string &streamId)
    {
        std::lock_guard lock(mutex);
        ++total;
        maxInFlight = std::max(maxInFlight, ++inFlight);
        if (!asked.insert(streamId).second)
            ++repeated;
        return delayMs;
    }
    void end()
    {
        std::lock_guard lock(mutex);
        --inFlight;
    }
};

// How long a hanging logo keeps its handler thread: well past any client's limit.
constexpr std::chrono::seconds logoStall{60};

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
            // A panel whose channels record nothing: one without the flag, one with the flag
            // but no days.
            if (kind == Kind::live && p->hasFault(fault::noArchive))
                return json(R"([{"num":1,"name":"Plain One","stream_type":"live","stream_id":1,"tv_archive":0},)"
                            R"({"num":2,"name":"Flag Only","stream_type":"live","stream_id":2,"tv_archive":1,)"
                            R"("tv_archive_duration":0}])");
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

    auto meter = std::make_shared<GuideMeter>();
    panel.server().Get("/__control/guides", [meter](const httplib::Request &req, httplib::Response &res) {
        std::lock_guard lock(meter->mutex);
        if (req.has_param("reset")) {
            meter->maxInFlight = meter->inFlight;
            meter->total = 0;
            meter->repeated = 0;
            meter->asked.clear();
        }
        if (req.has_param("delay"))
            meter->delayMs = std::max(0, std::atoi(req.get_param_value("delay").c_str()));
        res.set_content("in-flight " + std::to_string(meter->inFlight) + "\nmax " + std::to_string(meter->maxInFlight)
                            + "\ntotal " + std::to_string(meter->total) + "\nrepeated "
                            + std::to_string(meter->repeated) + "\n",
                        "text/plain");
    });
    panel.addAction("get_short_epg", [p, c, slowMs, meter](const httplib::Request &req, const Account &) -> Reply {
        const int delayMs = meter->start(req.get_param_value("stream_id"));
        struct End
        {
            GuideMeter &meter;
            ~End() { meter.end(); }
        } end{*meter};
        if (delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        if (ScriptedGuide scripted; scriptedGuideFor(req.get_param_value("stream_id"), scripted)) {
            // In short steps, so a stopping panel is not held up by a long stall.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(scripted.delayMs);
            while (p->isServing() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (scripted.hasBody)
                return json(scripted.body);
        }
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
                       [p, c](const httplib::Request &req, httplib::Response &res) {
                           const std::string kind = req.matches[1];
                           const std::string idText = req.matches[2];
                           int id = 0;
                           std::from_chars(idText.data(), idText.data() + idText.size(), id);
                           std::string title;
                           std::uint32_t style = 0;
                           if (kind == "live") {
                               if (const auto *channel = c->findLive(idText)) {
                                   title = channel->name;
                                   style = channel->style;
                               }
                           } else if (kind == "movie") {
                               const auto &movies = c->movies();
                               if (!movies.empty() && id >= movies.front().streamId && id <= movies.back().streamId) {
                                   const auto &movie = movies[std::size_t(id - movies.front().streamId)];
                                   title = movie.name;
                                   style = movie.style;
                               }
                           } else if (id >= 1 && id <= int(c->series().size())) {
                               title = c->series()[std::size_t(id - 1)].name;
                               style = c->series()[std::size_t(id - 1)].style;
                           }
                           if (title.empty()) {
                               res.status = 404;
                               return;
                           }
                           if (kind == "live" && p->hasFault(fault::brokenLogos) && id <= 2) {
                               if (id == 1) {
                                   // What a parked domain or a captive portal answers for an image.
                                   res.set_content("<!DOCTYPE html><html><body><h1>Domain parked</h1></body></html>",
                                                   "text/html");
                                   return;
                               }
                               const auto until = std::chrono::steady_clock::now() + logoStall;
                               while (p->isServing() && std::chrono::steady_clock::now() < until)
                                   std::this_thread::sleep_for(std::chrono::milliseconds(50));
                               res.status = 503;
                               return;
                           }
                           res.set_content(kind == "live" ? logoSvg(title, style) : posterSvg(title, style), "image/svg+xml");
                       });
}

} // namespace demo
