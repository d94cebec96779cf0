// Faults that touch single movies: a details reply without metadata, posters that are no image.
#include "vod_faults.h"

#include "catalogue.h"
#include "panel.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace demo {

namespace {

// The first movies of the first movie category, in list order.
std::vector<int> firstMovies(const Catalogue &catalogue, std::size_t count)
{
    // Only movies with category 0 are taken. The result holds fewer than count ids if that
    // category is shorter, and is empty if it has none.
    std::vector<int> ids;
    for (const Catalogue::Movie &movie : catalogue.movies()) {
        if (movie.category != 0)
            continue;
        ids.push_back(movie.streamId);
        if (ids.size() == count)
            break;
    }
    return ids;
}

void replaceAll(std::string &text, const std::string &from, const std::string &to)
{
    // The search resumes after the inserted text, so a replacement that contains `from` is not
    // matched again and the loop cannot run forever.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

constexpr std::chrono::seconds posterStall{60};

} // namespace

void registerVodFaults(Panel &panel, Catalogue &catalogue)
{
    Panel *const p = &panel;
    Catalogue *const c = &catalogue;
    // The ids are fixed at registration, so later catalogue changes do not move the faults to
    // other movies.
    const std::vector<int> first = firstMovies(catalogue, 2);

    // The previous handler is fetched before it is replaced, so it must already be registered when
    // this runs.
    Panel::ActionHandler details = panel.action("get_vod_info");
    panel.addAction("get_vod_info", [p, c, details, first](const httplib::Request &req, const Account &account) -> Reply {
        if (p->hasFault(fault::movieInfoEmpty) && !first.empty()
            && req.get_param_value("vod_id") == std::to_string(first.front())) {
            // If the catalogue yields no body, the request falls through to the wrapped handler
            // just as it does without the fault.
            if (const auto body = c->vodInfoJson(req.get_param_value("vod_id"), "http://" + req.get_header_value("Host"), true))
                return Reply{200, *body, "application/json; charset=utf-8"};
        }
        return details(req, account);
    });

    Panel::ActionHandler streams = panel.action("get_vod_streams");
    panel.addAction("get_vod_streams", [p, streams, first](const httplib::Request &req, const Account &account) -> Reply {
        Reply reply = streams(req, account);
        if (!p->hasFault(fault::brokenPosters) || reply.status != 200)
            return reply;
        const std::string base = "http://" + req.get_header_value("Host");
        const char *const bad[] = {"/images/bad/html.svg", "/images/bad/hang.svg"};
        for (std::size_t i = 0; i < first.size() && i < 2; ++i)
            replaceAll(reply.body, "\"" + base + "/images/movie/" + std::to_string(first[i]) + ".svg\"",
                       "\"" + base + bad[i] + "\"");
        return reply;
    });

    panel.server().Get("/images/bad/html.svg", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("<!DOCTYPE html><html><body><h1>Domain parked</h1></body></html>", "text/html");
    });
    panel.server().Get("/images/bad/hang.svg", [p](const httplib::Request &, httplib::Response &res) {
        const auto until = std::chrono::steady_clock::now() + posterStall;
        // Polling every 50 ms lets a stopping server end the wait quickly instead of holding the
        // thread for the full minute. The reply is then a bare 503.
        while (p->isServing() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        res.status = 503;
    });
}

} // namespace demo
