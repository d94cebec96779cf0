// The speed-test download and the vendor's update offer, each with a switch for every way a
// real host fails (set like the other faults: "/__control/fault?set=NAME").
#include "update_routes.h"
#include "panel.h"

#include <openssl/sha.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

namespace demo {

namespace {

// "/__down":
constexpr const char *downNoLength = "down-no-length"; // chunked, without Content-Length
constexpr const char *down500 = "down-500";            // status 500
constexpr const char *downSlow = "down-slow";          // about 1.3 MB a second
constexpr const char *downStalled = "down-stalled";    // headers, then nothing (for two minutes)
// "/api/version.json":
constexpr const char *update500 = "update-500";                 // status 500
constexpr const char *updateStalled = "update-stalled";         // no header for fifteen seconds
constexpr const char *updateHtml = "update-html";               // an HTML page with status 200
constexpr const char *updateHuge = "update-huge";               // 16 MB of JSON, without a length
constexpr const char *updateBomb = "update-bomb";               // the same in blanks, which gzip packs small
constexpr const char *updateArray = "update-array";             // a JSON array, not an object
constexpr const char *updateVersionNumber = "update-version-number"; // "version" as the number 1.1
constexpr const char *updateNotesNumber = "update-notes-number"; // "release_notes" as a number
constexpr const char *updateOnlyVersion = "update-only-version"; // {"version": ...} alone
constexpr const char *updateMandatory = "update-mandatory";      // "mandatory": true
constexpr const char *updateMandatoryText = "update-mandatory-text"; // "mandatory": "true"
constexpr const char *updateNoUrl = "update-no-url";             // no "download_url"
constexpr const char *updateNoSha = "update-no-sha256";          // no "sha256"
constexpr const char *updateForeignHttp = "update-foreign-http"; // the package over plain http elsewhere
constexpr const char *updateApk = "update-apk";                  // the package named ".apk"
constexpr const char *updateSlow = "update-slow";                // the document after two seconds
// The package:
constexpr const char *package404 = "package-404";             // status 404
constexpr const char *packageSlow = "package-slow";           // about 0.5 MB a second
constexpr const char *packageStalled = "package-stalled";     // half, then nothing (for two minutes)
constexpr const char *packageCutShort = "package-cut-short";  // half the announced length, then closed
constexpr const char *packageOversize = "package-oversize";   // more bytes than Content-Length says
constexpr const char *packageNoLength = "package-no-length";  // chunked, without Content-Length
constexpr const char *packageBadSum = "package-bad-checksum"; // the document's "sha256" is another file's

constexpr std::chrono::seconds hostileLifetime{120};
using Clock = std::chrono::steady_clock;

// The package: a Debian archive's opening, then bytes that repeat only after the file's end.
const std::string &packageBytes()
{
    static const std::string bytes = [] {
        std::string data = "!<arch>\ndebian-binary   1700000000  0     0     100644  4         `\n2.0\n";
        unsigned state = 2463534242u;
        while (data.size() < 1536 * 1024) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            data.push_back(char(state & 0xff));
        }
        return data;
    }();
    return bytes;
}

std::string sha256Hex(const std::string &data)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char *>(data.data()), data.size(), digest);
    std::string hex;
    char pair[3];
    for (unsigned char byte : digest) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        hex += pair;
    }
    return hex;
}

// Waits in short steps, so stopping the panel is not held up for long.
void idle(Panel &panel, std::chrono::milliseconds length)
{
    const auto until = Clock::now() + length;
    while (panel.isServing() && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// `size` zero bytes in 64 KiB pieces, each after `pause`.
void serveZeros(Panel &panel, httplib::Response &res, size_t size, bool withLength, std::chrono::milliseconds pause,
                std::shared_ptr<void> transfer)
{
    static const std::string piece(65536, '\0');
    auto provide = [&panel, size, pause, transfer](size_t offset, httplib::DataSink &sink) {
        if (offset >= size || !panel.isServing()) {
            sink.done();
            return true;
        }
        if (pause.count() > 0)
            std::this_thread::sleep_for(pause);
        return sink.write(piece.data(), std::min(piece.size(), size - offset));
    };
    if (withLength)
        res.set_content_provider(size, "application/octet-stream",
                                 [provide](size_t offset, size_t, httplib::DataSink &sink) { return provide(offset, sink); });
    else
        res.set_chunked_content_provider("application/octet-stream", provide);
}

struct UpdateState
{
    std::mutex mutex;
    std::string version;
    // "/__down" and package transfers being served, so tests see a client give one up.
    int transfers{0};

    // Held by a transfer's content provider: the count drops when the response is done.
    std::shared_ptr<void> transfer(const std::shared_ptr<UpdateState> &self)
    {
        std::lock_guard lock(mutex);
        ++transfers;
        return std::shared_ptr<void>(new int(0), [self](void *token) {
            delete static_cast<int *>(token);
            std::lock_guard lock(self->mutex);
            --self->transfers;
        });
    }
};

} // namespace

void registerUpdateRoutes(Panel &panel, const std::string &playerVersion)
{
    auto state = std::make_shared<UpdateState>();
    state->version = playerVersion;

    panel.server().Get("/__control/transfers", [state](const httplib::Request &, httplib::Response &res) {
        std::lock_guard lock(state->mutex);
        res.set_content(std::to_string(state->transfers), "text/plain");
    });

    panel.server().Get("/__down", [&panel, state](const httplib::Request &req, httplib::Response &res) {
        if (panel.hasFault(down500)) {
            res.status = 500;
            res.set_content("Internal Server Error", "text/plain");
            return;
        }
        size_t bytes = 0;
        try {
            bytes = std::stoull(req.get_param_value("bytes"));
        } catch (...) {
            res.status = 400;
            res.set_content("bytes must be a number", "text/plain");
            return;
        }
        // Real hosts cap the size too.
        bytes = std::min<size_t>(bytes, size_t(100) * 1000 * 1000);
        if (panel.hasFault(downStalled)) {
            res.set_chunked_content_provider("application/octet-stream",
                                             [&panel, transfer = state->transfer(state)](size_t, httplib::DataSink &sink) {
                idle(panel, hostileLifetime);
                sink.done();
                return true;
            });
            return;
        }
        const auto pause = std::chrono::milliseconds(panel.hasFault(downSlow) ? 50 : 0);
        serveZeros(panel, res, bytes, !panel.hasFault(downNoLength), pause, state->transfer(state));
    });

    // "set=V" announces V; an empty or missing one the player's own version again.
    panel.server().Get("/__control/update-version", [state, playerVersion](const httplib::Request &req, httplib::Response &res) {
        std::lock_guard lock(state->mutex);
        const std::string version = req.get_param_value("set");
        state->version = version.empty() ? playerVersion : version;
        res.set_content("ok", "text/plain");
    });

    panel.server().Get("/api/version.json", [&panel, state](const httplib::Request &req, httplib::Response &res) {
        if (panel.hasFault(updateStalled))
            idle(panel, std::chrono::seconds(15));
        if (panel.hasFault(updateSlow))
            idle(panel, std::chrono::seconds(2));
        if (panel.hasFault(update500)) {
            res.status = 500;
            res.set_content(R"({"error":"internal"})", "application/json");
            return;
        }
        if (panel.hasFault(updateHtml)) {
            res.set_content("<html><body><h1>Maintenance</h1></body></html>", "text/html");
            return;
        }
        if (panel.hasFault(updateHuge) || panel.hasFault(updateBomb)) {
            // Letters that do not compress away, or blanks that do: a small gzip reply that
            // unpacks to 16 MB.
            const bool blanks = panel.hasFault(updateBomb);
            // Only what is labelled as text is packed by the server.
            res.set_chunked_content_provider(blanks ? "application/json" : "application/octet-stream",
                                             [&panel, blanks](size_t offset, httplib::DataSink &sink) {
                static const std::string opening = R"({"version":"9.9.9","release_notes":")";
                static const std::string spaces(65536, ' ');
                static const std::string letters = [] {
                    std::string text;
                    unsigned state = 88172645u;
                    while (text.size() < 65536) {
                        state ^= state << 13;
                        state ^= state >> 17;
                        state ^= state << 5;
                        text.push_back(char('a' + state % 26));
                    }
                    return text;
                }();
                if (offset == 0 && !sink.write(opening.data(), opening.size()))
                    return false;
                if (offset >= size_t(16) << 20 || !panel.isServing()) {
                    sink.write("\"}", 2);
                    sink.done();
                    return true;
                }
                const std::string &piece = blanks ? spaces : letters;
                return sink.write(piece.data(), piece.size());
            });
            return;
        }
        if (panel.hasFault(updateArray)) {
            res.set_content(R"([{"version":"9.9.9"}])", "application/json");
            return;
        }
        std::string version;
        {
            std::lock_guard lock(state->mutex);
            version = state->version;
        }
        const std::string quoted = "\"" + jsonEscape(version) + "\"";
        if (panel.hasFault(updateVersionNumber)) {
            res.set_content(R"({"version":1.1})", "application/json");
            return;
        }
        if (panel.hasFault(updateOnlyVersion)) {
            res.set_content("{\"version\":" + quoted + "}", "application/json");
            return;
        }
        const std::string origin = "http://" + req.get_header_value("Host");
        std::string url = origin + "/downloads/tessel-player_" + version + "_amd64.deb";
        if (panel.hasFault(updateForeignHttp))
            url = "http://downloads.tessel.invalid/tessel-player_" + version + "_amd64.deb";
        else if (panel.hasFault(updateApk))
            url = origin + "/downloads/tessel-player_" + version + ".apk";
        std::string body = "{\"version\":" + quoted;
        if (!panel.hasFault(updateNoUrl))
            body += ",\"download_url\":\"" + jsonEscape(url) + "\"";
        body += panel.hasFault(updateNotesNumber) ? ",\"release_notes\":42"
                                                  : ",\"release_notes\":\"Faster guide.\\nFixes for the player.\"";
        if (panel.hasFault(updateMandatory))
            body += ",\"mandatory\":true";
        else if (panel.hasFault(updateMandatoryText))
            body += ",\"mandatory\":\"true\"";
        else
            body += ",\"mandatory\":false";
        if (!panel.hasFault(updateNoSha))
            body += ",\"sha256\":\"" + sha256Hex(panel.hasFault(packageBadSum) ? packageBytes() + "x" : packageBytes()) + "\"";
        body += "}";
        res.set_content(body, "application/json");
    });

    panel.server().Get(R"(/downloads/[^/]+)", [&panel, state](const httplib::Request &, httplib::Response &res) {
        if (panel.hasFault(package404)) {
            res.status = 404;
            res.set_content("Not Found", "text/plain");
            return;
        }
        const std::string &bytes = packageBytes();
        const char *type = "application/vnd.debian.binary-package";
        const bool slow = panel.hasFault(packageSlow);
        const bool stalled = panel.hasFault(packageStalled);
        const bool cutShort = panel.hasFault(packageCutShort);
        const bool oversize = panel.hasFault(packageOversize);
        auto provide = [&panel, &bytes, slow, stalled, cutShort, oversize,
                        transfer = state->transfer(state)](size_t offset, httplib::DataSink &sink) {
            if ((cutShort || stalled) && offset >= bytes.size() / 2) {
                if (stalled)
                    idle(panel, hostileLifetime);
                return false; // closes the connection
            }
            if (offset >= bytes.size()) { // without a length only
                sink.done();
                return true;
            }
            if (slow)
                std::this_thread::sleep_for(std::chrono::milliseconds(120));
            const size_t length = std::min<size_t>(65536, bytes.size() - offset);
            if (!sink.write(bytes.data() + offset, length))
                return false;
            // After the announced length, more: what a client reads past it is not the file.
            if (oversize && offset + length >= bytes.size())
                return sink.write(bytes.data(), 65536);
            return true;
        };
        if (panel.hasFault(packageNoLength))
            res.set_chunked_content_provider(type, provide);
        else
            res.set_content_provider(bytes.size(), type,
                                     [provide](size_t offset, size_t, httplib::DataSink &sink) { return provide(offset, sink); });
    });
}

} // namespace demo
