/*
 * Builds a large M3U playlist from the catalogue, serves it at /large.m3u, and registers the small
 * redirect routes its entries point at. largePlaylist writes the live channels first, then films,
 * then episodes. When the entry count exceeds a catalogue list, it cycles through that list again.
 * The catch-up form, request headers and attribute order all follow from the entry index, so the
 * same catalogue, options and host always give the same text. The /fs, /ua and /hdr routes lead
 * back to the catalogue's /live and /timeshift addresses; /ua and /hdr first check the header the
 * playlist told the player to send.
 */
#include "large_playlist_routes.h"

#include "catalogue.h"
#include "hostile.h"
#include "panel.h"

#include <algorithm>
#include <string>

namespace demo {

namespace {

// The catch-up form of live entry i; every fifth channel has no archive.
enum class Form { defaultForm, append, shift, flussonic, none };

// The index maps to the enum in declaration order: i = 7 gives 7 % 5 = 2, the shift form, and i =
// 4, 9, 14 and so on give none.
Form formOf(int i)
{
    return Form(i % 5);
}

// Channels that only play with the playlist's own request headers.
bool needsAgent(int i)
{
    // Callers test this before needsToken, so an index matching both gets only the user-agent
    // treatment. For example, 17 gives 17 % 7 = 3 and 17 % 11 = 6.
    return i % 7 == 3;
}

bool needsToken(int i)
{
    return i % 11 == 6;
}

const char *const agent = "TesselDemo/1.0";
const char *const token = "t, 1"; // the comma must survive the player's header list

std::string largePlaylist(const Catalogue &catalogue, const Options &options, const std::string &base)
{
    // The first account supplies the credentials in every address in the text, so options.accounts
    // must not be empty.
    const Account &account = options.accounts.front();
    const std::string credentials = account.username + "/" + account.password;
    const auto &live = catalogue.liveChannels();
    const auto &movies = catalogue.movies();
    const auto &series = catalogue.series();
    const int total = options.playlistEntries;
    const int groups = std::max(1, options.playlistGroups);
    // Nine in ten entries are live channels; the rest are films and episodes.
    const int vod = total >= 20 ? total / 20 : 0;
    // With 100 entries, vod = 5, which gives 90 live entries, 5 films and 5 episodes. Below 20
    // entries, every entry is live.
    const int liveEntries = total - 2 * vod;

    std::string text;
    text.reserve(std::size_t(total) * 220);
    text += "#EXTM3U url-tvg=\"" + base + "/xmltv.php?username=" + account.username + "&password=" + account.password
        + "\" x-tvg-url=\"" + base + "/guide.xml.gz\"\n";
    // The emptiness test in the loop condition also keeps the modulo below from dividing by zero.
    for (int i = 0; i < liveEntries && !live.empty(); ++i) {
        const Catalogue::LiveChannel &channel = live[std::size_t(i) % live.size()];
        const std::string id = std::to_string(channel.streamId);
        const std::string number = std::to_string(i + 1);
        // Entries past the catalogue's size reuse channels, so their number is appended to keep
        // names apart. With 50 channels, entry i = 60 plays channel 10 under its name plus " 61".
        const std::string name = i < int(live.size()) ? channel.name : channel.name + " " + number;
        std::string url = base + "/live/" + credentials + "/" + id + ".ts";
        std::string catchup;
        switch (formOf(i)) {
        case Form::defaultForm:
            catchup = " catchup=\"default\" catchup-days=\"3\" catchup-source=\"" + base + "/timeshift/" + credentials
                + "/{duration:60}/{Y}-{m}-{d}:{H}-{M}/" + id + ".ts\"";
            break;
        case Form::append: catchup = " catchup=\"append\" catchup-days=\"2\" catchup-source=\"?utc={utc}&lutc={lutc}\""; break;
        case Form::shift: catchup = " catchup=\"shift\" catchup-days=\"1\""; break;
        case Form::flussonic:
            catchup = " catchup=\"flussonic\" catchup-days=\"5\"";
            // This form is reached through the /fs route, which redirects to the ordinary live
            // address.
            url = base + "/fs/" + id + "/mpegts";
            break;
        case Form::none: break;
        }
        // This replaces any address chosen above, the /fs one included, so these channels play
        // only through the header-checking routes.
        if (needsAgent(i))
            url = base + "/ua/" + id + ".ts";
        else if (needsToken(i))
            url = base + "/hdr/" + id + ".ts";
        // Attributes in a different order now and then, as real playlists have them.
        const std::string group = "group-title=\"Group " + std::to_string(i % groups + 1) + "\"";
        const std::string logo = "tvg-logo=\"/images/live/" + id + ".svg\"";
        text += "#EXTINF:-1 ";
        // Every third entry puts group-title first, so a reader of the playlist must not depend on
        // attribute order.
        if (i % 3 == 0)
            text += group + " tvg-id=\"" + channel.epgChannelId + "\" tvg-name=\"" + name + "\" " + logo;
        else
            text += "tvg-id=\"" + channel.epgChannelId + "\" tvg-name=\"" + name + "\" " + logo + " " + group;
        text += " tvg-chno=\"" + number + "\"" + catchup + "," + name + "\n";
        if (needsAgent(i)) {
            text += std::string("#EXTVLCOPT:http-user-agent=") + agent + "\n";
            text += "#EXTVLCOPT:http-referrer=" + base + "/\n";
        } else if (needsToken(i)) {
            text += std::string("#EXTHTTP:{\"X-Demo-Token\":\"") + token + "\"}\n";
        }
        text += url + "\n";
    }
    for (int i = 0; i < vod && !movies.empty(); ++i) {
        const Catalogue::Movie &movie = movies[std::size_t(i) % movies.size()];
        text += "#EXTINF:-1 tvg-name=\"" + movie.name + "\" group-title=\"Films " + std::to_string(i % 4 + 1) + "\","
            + movie.name + "\n" + base + "/movie/" + credentials + "/" + std::to_string(movie.streamId) + ".mp4\n";
    }
    // Four episodes a series, two seasons of two, their codes written "S01E02" and "S1 E2" in turn.
    for (int i = 0; i < vod && !series.empty(); ++i) {
        // For i = 5, index is 1, season is 5 % 4 / 2 + 1 = 1 and episode is 2; an odd index gives
        // " S1 E2". For i = 2, the result is " S02E01".
        const int index = i / 4;
        const Catalogue::Series &serie = series[std::size_t(index) % series.size()];
        const int season = i % 4 / 2 + 1;
        const int episode = i % 2 + 1;
        const std::string code = index % 2 == 0 ? " S0" + std::to_string(season) + "E0" + std::to_string(episode)
                                                : " S" + std::to_string(season) + " E" + std::to_string(episode);
        text += "#EXTINF:-1 tvg-type=\"series\" tvg-logo=\"/images/series/" + std::to_string(serie.seriesId)
            + ".svg\" group-title=\"Shows " + std::to_string(index % 3 + 1) + "\"," + serie.name + code + "\n" + base
            + "/series/" + credentials + "/" + std::to_string(serie.seriesId * 100 + i) + ".mp4\n";
    }
    return text;
}

// The Location is relative, so the player resolves it against the panel address it used.
void redirect(httplib::Response &res, const std::string &to)
{
    res.status = 302;
    res.set_header("Location", to);
}

} // namespace

void registerLargePlaylistRoutes(Panel &panel, const Catalogue &catalogue, const Options &options)
{
    httplib::Server &server = panel.server();
    const std::string credentials = options.accounts.front().username + "/" + options.accounts.front().password;
    // panel, server, catalogue and options are captured by reference and must outlive the server,
    // while the other routes copy credentials.
    server.Get(R"(/large\.m3u)", [&panel, &server, &catalogue, &options](const httplib::Request &req,
                                                                         httplib::Response &res) {
        // Endless, stalled and trickling playlists, for the player's download limits.
        if (serveHostileReply(panel, server, res))
            return;
        // The base comes from the request's Host header, so every address in the text uses the
        // host and port the player reached.
        res.set_content(largePlaylist(catalogue, options, "http://" + req.get_header_value("Host")), "audio/x-mpegurl");
    });
    // Flussonic-style addresses: the live stream and its archive.
    server.Get(R"(/fs/(\d+)/mpegts)", [credentials](const httplib::Request &req, httplib::Response &res) {
        redirect(res, "/live/" + credentials + "/" + std::string(req.matches[1]) + ".ts");
    });
    server.Get(R"(/fs/(\d+)/timeshift_abs-(\d+)\.ts)", [credentials](const httplib::Request &req, httplib::Response &res) {
        // The start and length are fixed because every programme plays the same recording; only
        // the channel id carries over.
        redirect(res, "/timeshift/" + credentials + "/60/2024-01-01:00-00/" + std::string(req.matches[1]) + ".ts");
    });
    // Streams that refuse a player that does not send the playlist's headers.
    server.Get(R"(/ua/(\d+)\.ts)", [credentials](const httplib::Request &req, httplib::Response &res) {
        // The comparison is exact, so any other agent string, or none, gets 403.
        if (req.get_header_value("User-Agent") != agent) {
            res.status = 403;
            res.set_content("Wrong user agent", "text/plain");
            return;
        }
        redirect(res, "/live/" + credentials + "/" + std::string(req.matches[1]) + ".ts");
    });
    server.Get(R"(/hdr/(\d+)\.ts)", [credentials](const httplib::Request &req, httplib::Response &res) {
        // The whole value must equal the token, comma included, so a player that splits header
        // values at commas is refused here.
        if (req.get_header_value("X-Demo-Token") != token) {
            res.status = 403;
            res.set_content("Missing token", "text/plain");
            return;
        }
        redirect(res, "/live/" + credentials + "/" + std::string(req.matches[1]) + ".ts");
    });
}

} // namespace demo
