/*
 * Keeps the run-time switches for cut-off live streams, refused live requests and half-sent files
 * in one process-wide state behind a mutex, and serves the control route that sets and reports
 * them. The stream handlers ask it on each request or check. cutLiveStream compares the time sent
 * with the configured seconds. refuseLiveRequest spends one remaining refusal and counts it.
 * cutFiles counts each file served while the switch is on, and serveCutFile then sends only the
 * first half under the full length.
 */
#include "connection_drops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <mutex>

namespace demo::drops {

namespace {

struct State
{
    std::mutex mutex;
    int liveAfterSeconds{0};
    int refuseLeft{0};
    int refused{0};
    bool cutOn{false};
    int cut{0};
};

State &state()
{
    // A function-local static, built on first use and shared by every handler thread.
    static State s;
    return s;
}

int number(const httplib::Request &req, const char *name)
{
    try {
        // A missing or non-numeric parameter makes stoi throw and gives 0; negative numbers are
        // raised to 0.
        return std::max(0, std::stoi(req.get_param_value(name)));
    } catch (...) {
        return 0;
    }
}

} // namespace

bool cutLiveStream(Clock::time_point started)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    // 0 turns cutting off; checked on every call, so a new value also reaches streams already
    // running.
    return s.liveAfterSeconds > 0 && Clock::now() - started >= std::chrono::seconds(s.liveAfterSeconds);
}

bool refuseLiveRequest()
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    if (s.refuseLeft <= 0)
        return false;
    --s.refuseLeft;
    ++s.refused;
    return true;
}

bool cutFiles()
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    if (s.cutOn)
        ++s.cut;
    return s.cutOn;
}

void serveCutFile(const httplib::Request &req, httplib::Response &res, const std::string &path,
                  const char *contentType)
{
    const int fd = path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info{};
    const bool opened = fd >= 0 && fstat(fd, &info) == 0;
    // A range starting at or past the middle (bytes=500- of a 1000-byte file) gets the 503 of a
    // gone server.
    const bool secondHalf = opened && !req.ranges.empty() && req.ranges.front().first >= info.st_size / 2;
    if (!opened || secondHalf) {
        if (fd >= 0)
            close(fd);
        res.status = 503;
        res.set_content("Media unavailable", "text/plain");
        return;
    }
    // The descriptor closes when the last copy of the provider lambda holding it is destroyed.
    const std::shared_ptr<int> file(new int(fd), [](int *p) {
        close(*p);
        delete p;
    });
    const size_t half = size_t(info.st_size) / 2;
    // No byte ranges: the whole file is announced, and the connection breaks in its middle.
    res.set_content_provider(size_t(info.st_size), contentType,
                             [file, half](size_t offset, size_t length, httplib::DataSink &sink) {
                                 // Returning false stops the reply short of the announced length,
                                 // breaking the connection.
                                 if (offset >= half)
                                     return false;
                                 char buffer[64 * 1024];
                                 // Never reads past the middle, so the last chunk ends exactly
                                 // there.
                                 const size_t want = std::min({length, sizeof buffer, half - offset});
                                 const ssize_t got = pread(*file, buffer, want, off_t(offset));
                                 // A read error or end of file also ends the reply.
                                 return got > 0 && sink.write(buffer, size_t(got));
                             });
}

void registerRoutes(Panel &panel)
{
    panel.server().Get("/__control/drops", [](const httplib::Request &req, httplib::Response &res) {
        State &s = state();
        std::lock_guard lock(s.mutex);
        if (req.has_param("reset")) {
            // Reset comes first, so other parameters in the same request apply on top of it.
            s.liveAfterSeconds = s.refuseLeft = s.refused = s.cut = 0;
            s.cutOn = false;
        }
        if (req.has_param("live-after"))
            s.liveAfterSeconds = number(req, "live-after");
        if (req.has_param("refuse"))
            s.refuseLeft = number(req, "refuse");
        if (req.has_param("cut-files"))
            s.cutOn = number(req, "cut-files") > 0;
        res.set_content("live-after " + std::to_string(s.liveAfterSeconds) + "\nrefuse-left "
                            + std::to_string(s.refuseLeft) + "\nrefused " + std::to_string(s.refused)
                            + "\nfiles-cut " + std::to_string(s.cut) + "\n",
                        "text/plain");
    });
}

} // namespace demo::drops
