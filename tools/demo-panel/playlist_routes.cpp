#include "playlist_routes.h"

#include "panel.h"

#include <chrono>
#include <string>
#include <thread>

namespace demo {

namespace {

struct PlaylistEntry
{
    int streamId;
    const char *name;
    const char *group;
};

// A few channels of their own, so the playlists do not depend on the catalogue's size.
constexpr PlaylistEntry entries[] = {
    {1, "Demo News", "News"},
    {2, "Demo Sports", "Sports"},
    {3, "Demo Cinema", "Movies"},
    {4, "Demo Kids", "Kids"},
};

// "type" m3u gives the bare "#EXTINF:-1,NAME" lines, m3u_plus the attributes Xtream panels add.
// Entries point at the panel's live addresses; "output" m3u8 (or "hls") asks for HLS ones.
std::string playlist(const std::string &base, const std::string &username, const std::string &password,
                     bool plus, const std::string &extension)
{
    std::string text = "#EXTM3U\n";
    for (const PlaylistEntry &entry : entries) {
        const std::string id = std::to_string(entry.streamId);
        if (plus) {
            text += std::string("#EXTINF:-1 tvg-id=\"demo") + id + "\" tvg-name=\"" + entry.name
                + "\" tvg-logo=\"" + base + "/logo/" + id + ".png\" group-title=\"" + entry.group + "\","
                + entry.name + "\n";
        } else {
            text += std::string("#EXTINF:-1,") + entry.name + "\n";
        }
        text += base + "/live/" + username + "/" + password + "/" + id + "." + extension + "\n";
    }
    return text;
}

std::string baseOf(const httplib::Request &request)
{
    return "http://" + request.get_header_value("Host");
}

// Longer than the player's 10-second playlist check. Sleeps in short steps so that stopping the
// panel is not held up by a sleeping handler.
void delayIfSlow(Panel &panel, httplib::Server &server)
{
    if (!panel.hasFault(fault::slowPlaylist))
        return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(12);
    while (server.is_running() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// Files served as they are, for the playlist check's cases.
struct PlainFile
{
    const char *path;
    const char *contentType;
    std::string (*body)(const std::string &base);
};

const PlainFile plainFiles[] = {
    {"/playlist.m3u", "audio/x-mpegurl",
     [](const std::string &base) { return playlist(base, "demo", "demo", true, "ts"); }},
    // Real playlists sometimes open with blank lines or a byte-order mark.
    {"/blank-lines.m3u", "audio/x-mpegurl",
     [](const std::string &base) { return "\n\r\n  \t\n" + playlist(base, "demo", "demo", true, "ts"); }},
    {"/bom.m3u", "audio/x-mpegurl",
     [](const std::string &base) { return "\xEF\xBB\xBF\n" + playlist(base, "demo", "demo", false, "ts"); }},
    // Entries without the "#EXTM3U" header line.
    {"/no-header.m3u", "audio/x-mpegurl",
     [](const std::string &base) { return playlist(base, "demo", "demo", false, "ts").substr(8); }},
    // A folder and a file name: two path segments that are not credentials.
    {"/lists/channels.m3u", "audio/x-mpegurl",
     [](const std::string &base) { return playlist(base, "demo", "demo", true, "ts"); }},
    {"/empty.m3u", "audio/x-mpegurl", [](const std::string &) { return std::string(); }},
    {"/index.html", "text/html",
     [](const std::string &) { return std::string("<html><body><h1>Welcome to nginx!</h1></body></html>"); }},
};

} // namespace

void registerPlaylistRoutes(Panel &panel)
{
    httplib::Server &server = panel.server();
    server.Get(R"(/+get\.php)", [&panel, &server](const httplib::Request &req, httplib::Response &res) {
        delayIfSlow(panel, server);
        const std::string username = req.get_param_value("username");
        const std::string password = req.get_param_value("password");
        const Account *account = panel.findAccount(username);
        if (!account || account->password != password || panel.hasFault(fault::refuseLogins)) {
            // What Xtream panels answer to unknown credentials: an empty refusal.
            res.status = 401;
            return;
        }
        const std::string type = req.has_param("type") ? req.get_param_value("type") : "m3u";
        const std::string output = req.get_param_value("output");
        const std::string extension = output == "m3u8" || output == "hls" ? "m3u8" : "ts";
        res.set_header("Content-Disposition", "attachment; filename=\"tv_channels_" + username + ".m3u\"");
        res.set_content(playlist(baseOf(req), username, password, type == "m3u_plus", extension),
                        "audio/x-mpegurl");
    });
    for (const PlainFile &file : plainFiles) {
        std::string pattern;
        for (const char *c = file.path; *c; ++c)
            pattern += *c == '.' ? std::string("\\.") : std::string(1, *c);
        server.Get(pattern, [&panel, &server, file](const httplib::Request &req, httplib::Response &res) {
            delayIfSlow(panel, server);
            res.set_content(file.body(baseOf(req)), file.contentType);
        });
    }
}

} // namespace demo
