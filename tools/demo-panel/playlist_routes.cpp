#include "playlist_routes.h"

#include "catalogue.h"
#include "hostile.h"
#include "panel.h"

#include <chrono>
#include <string>
#include <thread>

namespace demo {

namespace {

// How entries are described: not at all (address lines only, the simplest M3U), by the bare
// "#EXTINF:-1,NAME" lines of "type" m3u, or with the attributes Xtream panels add for m3u_plus.
enum class Style { addressesOnly, m3u, m3uPlus };

// Entries point at the panel's live addresses; "output" m3u8 (or "hls") asks for HLS ones.
std::string playlist(const Catalogue &catalogue, const std::string &base, const std::string &username,
                     const std::string &password, Style style, const std::string &extension)
{
    const std::vector<Catalogue::Category> &groups = catalogue.categories(Catalogue::Kind::live);
    std::string text = "#EXTM3U\n";
    for (const Catalogue::LiveChannel &channel : catalogue.liveChannels()) {
        const std::string id = std::to_string(channel.streamId);
        if (style == Style::m3uPlus) {
            const std::string group =
                channel.category >= 0 && size_t(channel.category) < groups.size() ? groups[channel.category].name : "";
            text += "#EXTINF:-1 tvg-id=\"" + channel.epgChannelId + "\" tvg-name=\"" + channel.name
                + "\" tvg-logo=\"" + base + "/images/live/" + id + ".svg\" group-title=\"" + group + "\","
                + channel.name + "\n";
        } else if (style == Style::m3u) {
            text += "#EXTINF:-1," + channel.name + "\n";
        }
        text += base + "/live/" + username + "/" + password + "/" + id + "." + extension + "\n";
    }
    return text;
}

std::string baseOf(const httplib::Request &request)
{
    return "http://" + request.get_header_value("Host");
}

// By default longer than the player's 10-second playlist check. Sleeps in short steps so that
// stopping the panel is not held up by a sleeping handler.
void delayIfSlow(Panel &panel, httplib::Server &server, int delayMs)
{
    if (!panel.hasFault(fault::slowPlaylist))
        return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs);
    while (server.is_running() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// Files served as they are, for the playlist check's cases.
struct PlainFile
{
    const char *path;
    const char *contentType;
    std::string (*body)(const Catalogue &catalogue, const std::string &base);
};

const PlainFile plainFiles[] = {
    {"/playlist.m3u", "audio/x-mpegurl",
     [](const Catalogue &catalogue, const std::string &base) { return playlist(catalogue, base, "demo", "demo", Style::m3uPlus, "ts"); }},
    // Real playlists sometimes open with blank lines or a byte-order mark. Without "#EXTINF:"
    // lines only the header can tell that they are playlists.
    {"/blank-lines.m3u", "audio/x-mpegurl",
     [](const Catalogue &catalogue, const std::string &base) {
         return "\n\r\n  \t\n" + playlist(catalogue, base, "demo", "demo", Style::addressesOnly, "ts");
     }},
    {"/bom.m3u", "audio/x-mpegurl",
     [](const Catalogue &catalogue, const std::string &base) {
         return "\xEF\xBB\xBF\n" + playlist(catalogue, base, "demo", "demo", Style::addressesOnly, "ts");
     }},
    // Entries without the "#EXTM3U" header line.
    {"/no-header.m3u", "audio/x-mpegurl",
     [](const Catalogue &catalogue, const std::string &base) { return playlist(catalogue, base, "demo", "demo", Style::m3u, "ts").substr(8); }},
    // A folder and a file name: two path segments that are not credentials.
    {"/lists/channels.m3u", "audio/x-mpegurl",
     [](const Catalogue &catalogue, const std::string &base) { return playlist(catalogue, base, "demo", "demo", Style::m3uPlus, "ts"); }},
    {"/empty.m3u", "audio/x-mpegurl", [](const Catalogue &, const std::string &) { return std::string(); }},
    {"/index.html", "text/html",
     [](const Catalogue &, const std::string &) { return std::string("<html><body><h1>Welcome to nginx!</h1></body></html>"); }},
};

} // namespace

void registerPlaylistRoutes(Panel &panel, const Catalogue &catalogue, const Options &options)
{
    httplib::Server &server = panel.server();
    const int delayMs = options.slowReplyMs;
    server.Get(R"(/+get\.php)", [&panel, &server, &catalogue, delayMs](const httplib::Request &req,
                                                                      httplib::Response &res) {
        delayIfSlow(panel, server, delayMs);
        if (serveHostileReply(panel, server, res))
            return;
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
        res.set_content(playlist(catalogue, baseOf(req), username, password, type == "m3u_plus" ? Style::m3uPlus : Style::m3u, extension),
                        "audio/x-mpegurl");
    });
    for (const PlainFile &file : plainFiles) {
        std::string pattern;
        for (const char *c = file.path; *c; ++c)
            pattern += *c == '.' ? std::string("\\.") : std::string(1, *c);
        server.Get(pattern, [&panel, &server, &catalogue, delayMs, file](const httplib::Request &req,
                                                                        httplib::Response &res) {
            delayIfSlow(panel, server, delayMs);
            if (serveHostileReply(panel, server, res))
                return;
            res.set_content(file.body(catalogue, baseOf(req)), file.contentType);
        });
    }
}

} // namespace demo
