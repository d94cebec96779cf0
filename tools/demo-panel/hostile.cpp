#include "hostile.h"

#include <chrono>
#include <string>
#include <thread>

namespace demo {

namespace {

// How long a stalled or trickling reply is kept up at most: well past every client limit, yet
// short enough that a handler thread comes back while the panel runs on.
constexpr std::chrono::seconds hostileLifetime{120};

} // namespace

bool serveHostileReply(Panel &panel, httplib::Server &server, httplib::Response &response)
{
    using clock = std::chrono::steady_clock;
    if (panel.hasFault(fault::stalledReply)) {
        // Accepts the connection and never sends a header.
        const auto until = clock::now() + hostileLifetime;
        while (server.is_running() && clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        response.status = 503;
        return true;
    }
    if (panel.hasFault(fault::endlessReply)) {
        // A JSON list that never closes, 64 KiB a chunk, for as long as the client reads.
        response.set_chunked_content_provider("application/json; charset=utf-8",
                                              [&server](size_t offset, httplib::DataSink &sink) {
            static const std::string chunk = [] {
                std::string text;
                while (text.size() < 65536)
                    text += "{\"num\":1,\"name\":\"Endless\",\"stream_id\":1},";
                return text;
            }();
            if (offset == 0 && !sink.write("[", 1))
                return false;
            return server.is_running() && sink.write(chunk.data(), chunk.size());
        });
        return true;
    }
    if (panel.hasFault(fault::trickleReply)) {
        // Headers at once, then one blank a second: every byte restarts an idle timer.
        const auto until = clock::now() + hostileLifetime;
        response.set_chunked_content_provider("application/json; charset=utf-8",
                                              [&server, until](size_t, httplib::DataSink &sink) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            if (!server.is_running() || clock::now() >= until) {
                sink.done();
                return true;
            }
            return sink.write(" ", 1);
        });
        return true;
    }
    if (panel.hasFault(fault::truncatedReply)) {
        // Announces a whole JSON object and closes the connection half-way through it.
        static const std::string whole = "{\"user_info\":{\"auth\":1,\"status\":\"Active\"},\"server_info\":{}}";
        response.set_content_provider(whole.size(), "application/json; charset=utf-8",
                                      [](size_t offset, size_t, httplib::DataSink &sink) {
            if (offset == 0)
                sink.write(whole.data(), whole.size() / 2);
            return false;
        });
        return true;
    }
    return false;
}

} // namespace demo
