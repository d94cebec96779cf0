/*
 * Keeps per-channel fault rules that HTTP control routes set and that the stream and guide
 * handlers look up. The three control routes write into one process-wide Rules set under its
 * mutex, and liveDropFor and scriptedGuideFor read it under the same mutex from worker threads.
 * Rules are keyed by the stream id text exactly as sent, so "7" and "07" are separate rules. A new
 * rule for a stream replaces its old one.
 */
#include "stream_faults.h"
#include "panel.h"

#include <map>
#include <mutex>

namespace demo {

namespace {

struct Rules
{
    std::mutex mutex;
    struct Drop
    {
        std::chrono::milliseconds after{0};
        LiveDrop action{LiveDrop::none};
    };
    std::map<std::string, Drop> drops;
    std::map<std::string, ScriptedGuide> guides;
};

// One set for the process: the stream and guide routes consult it from their worker threads.
Rules &rules()
{
    static Rules instance;
    return instance;
}

// Negative numbers become 0, and so does text stoi rejects (empty, non-numeric, beyond int range),
// so a missing "after" or "delay" means no wait.
int toInt(const std::string &text)
{
    try {
        return std::max(0, std::stoi(text));
    } catch (...) {
        return 0;
    }
}

} // namespace

void registerStreamFaultRoutes(Panel &panel)
{
    httplib::Server &server = panel.server();
    server.Get("/__control/live-drop", [](const httplib::Request &req, httplib::Response &res) {
        const std::string stream = req.get_param_value("stream");
        const std::string mode = req.get_param_value("mode");
        if (stream.empty() || (mode != "close" && mode != "stall")) {
            res.status = 400;
            res.set_content("stream=ID&after=MS&mode=close|stall\n", "text/plain");
            return;
        }
        Rules &all = rules();
        std::lock_guard lock(all.mutex);
        // With "after" of 0, the next liveDropFor call for this stream returns the action at once.
        all.drops[stream] = {std::chrono::milliseconds(toInt(req.get_param_value("after"))),
                             mode == "close" ? LiveDrop::close : LiveDrop::stall};
        res.set_content("ok\n", "text/plain");
    });
    server.Get("/__control/guide", [](const httplib::Request &req, httplib::Response &res) {
        const std::string stream = req.get_param_value("stream");
        if (stream.empty()) {
            res.status = 400;
            res.set_content("stream=ID[&delay=MS][&body=JSON]\n", "text/plain");
            return;
        }
        ScriptedGuide guide;
        guide.delayMs = toInt(req.get_param_value("delay"));
        // Lets "body=" with nothing after it mean an empty reply, which differs from giving no
        // body at all.
        guide.hasBody = req.has_param("body");
        guide.body = req.get_param_value("body");
        Rules &all = rules();
        std::lock_guard lock(all.mutex);
        all.guides[stream] = std::move(guide);
        res.set_content("ok\n", "text/plain");
    });
    server.Get("/__control/stream-faults", [](const httplib::Request &req, httplib::Response &res) {
        // Without "clear" nothing changes, but the reply is still "ok".
        if (req.has_param("clear")) {
            Rules &all = rules();
            std::lock_guard lock(all.mutex);
            all.drops.clear();
            all.guides.clear();
        }
        res.set_content("ok\n", "text/plain");
    });
}

LiveDrop liveDropFor(const std::string &streamId, std::chrono::steady_clock::duration served)
{
    Rules &all = rules();
    std::lock_guard lock(all.mutex);
    const auto found = all.drops.find(streamId);
    // A stream served exactly `after` counts as due: after=500 and served=500ms returns the
    // action.
    if (found == all.drops.end() || served < found->second.after)
        return LiveDrop::none;
    return found->second.action;
}

bool scriptedGuideFor(const std::string &streamId, ScriptedGuide &out)
{
    Rules &all = rules();
    std::lock_guard lock(all.mutex);
    const auto found = all.guides.find(streamId);
    if (found == all.guides.end())
        return false;
    // The rule is copied out, so the caller can wait delayMs without holding the mutex.
    out = found->second;
    return true;
}

} // namespace demo
