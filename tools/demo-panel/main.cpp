// demo-panel: a local Xtream Codes panel for the player's demo and tests.
//
//   demo-panel [--port N] [--host ADDR] [--account USER:PASS[:MAX]]... [--accounts FILE]
//              [--fault NAME]... [--server-name NAME] [--seed N]
//              [--live N] [--movies N] [--series N] [--slow-ms N] [--media-cache DIR]
//              [--playlist-entries N] [--playlist-groups N]
//              [--parent PID] [--guide-days N] [--guide-desc-bytes N] [--unique-guide-ids]
//
// Without accounts it serves one demo account, demo / demo. FILE is a JSON array of
// {"username": ..., "password": ..., "status": ..., "exp_date": ..., "max_connections": ...} objects.
// A MAX or "max_connections" given here is enforced: a live stream beyond that many of the
// account's live streams being served is refused with 403 (others report their limit only).
// With --parent the panel ends when that process (its parent) ends, however it ends.
// Exit status: 0 when stopped by a signal, 1 when it cannot listen, 3 when another demo panel
// already listens on the port asked for, 2 for a bad command line.
#include "catalogue.h"
#include "geo_routes.h"
#include "large_playlist_routes.h"
#include "media.h"
#include "panel.h"
#include "playlist_routes.h"
#include "update_routes.h"
#include "xmltv_routes.h"
#include "stream_faults.h"
#include "vod_faults.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

demo::Panel *runningPanel = nullptr;

void onSignal(int)
{
    // Before the server loop runs, stop() would be lost and the panel would serve on.
    if (!runningPanel || !runningPanel->isServing())
        _exit(0);
    runningPanel->stop();
    // A live stream to a connected player would keep its worker, and so the panel, going:
    // the default action of SIGALRM ends the process if the graceful stop takes too long.
    alarm(5);
}

// A panel left behind by a crashed or killed test would hold its port and media for good.
void endWithParent(pid_t parent)
{
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have ended before the line above: then it is no longer our parent.
    if (getppid() != parent)
        _exit(0);
}

// A small reader for the accounts file: an array of flat objects with string or number values.
std::vector<demo::Account> readAccounts(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    std::vector<demo::Account> accounts;
    const std::regex object(R"(\{([^{}]*)\})");
    const std::regex field(R"re("([a-z_]+)"\s*:\s*(?:"([^"]*)"|(-?[0-9]+)))re");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), object); it != std::sregex_iterator(); ++it) {
        demo::Account account;
        const std::string body = (*it)[1];
        for (auto f = std::sregex_iterator(body.begin(), body.end(), field); f != std::sregex_iterator(); ++f) {
            const std::string key = (*f)[1];
            const std::string value = (*f)[2].matched ? std::string((*f)[2]) : std::string((*f)[3]);
            if (key == "username") account.username = value;
            else if (key == "password") account.password = value;
            else if (key == "status") account.status = value;
            else if (key == "exp_date") account.expDate = std::stoll(value);
            else if (key == "max_connections") {
                account.maxConnections = std::stoi(value);
                account.enforceConnections = true;
            }
        }
        if (!account.username.empty())
            accounts.push_back(account);
    }
    return accounts;
}

void usage()
{
    std::fprintf(stderr, "usage: demo-panel [--port N] [--host ADDR] [--account USER:PASS[:MAX]]... [--accounts FILE]\n"
                         "                  [--fault NAME]... [--server-name NAME] [--seed N]\n"
                         "                  [--live N] [--movies N] [--series N] [--slow-ms N]\n"
                         "                  [--media-cache DIR] [--parent PID]\n"
                         "                  [--playlist-entries N] [--playlist-groups N]\n"
                         "                  [--guide-days N] [--guide-desc-bytes N] [--unique-guide-ids]\n");
}

} // namespace

int main(int argc, char **argv)
{
    demo::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--port") options.port = std::stoi(next());
        else if (arg == "--host") options.host = next();
        else if (arg == "--account") {
            const std::string value = next();
            const auto colon = value.find(':');
            if (colon == std::string::npos) { usage(); return 2; }
            demo::Account account;
            account.username = value.substr(0, colon);
            account.password = value.substr(colon + 1);
            // USER:PASS:MAX also limits the account's live streams at once.
            const auto limit = account.password.find(':');
            if (limit != std::string::npos) {
                account.maxConnections = std::stoi(account.password.substr(limit + 1));
                account.enforceConnections = true;
                account.password.resize(limit);
            }
            options.accounts.push_back(account);
        } else if (arg == "--accounts") {
            for (const auto &account : readAccounts(next()))
                options.accounts.push_back(account);
        } else if (arg == "--fault") options.faults.insert(next());
        else if (arg == "--server-name") options.serverName = next();
        else if (arg == "--seed") options.seed = unsigned(std::stoul(next()));
        else if (arg == "--live") options.liveCount = std::stoi(next());
        else if (arg == "--movies") options.movieCount = std::stoi(next());
        else if (arg == "--series") options.seriesCount = std::stoi(next());
        else if (arg == "--slow-ms") options.slowReplyMs = std::stoi(next());
        else if (arg == "--playlist-entries") options.playlistEntries = std::stoi(next());
        else if (arg == "--playlist-groups") options.playlistGroups = std::stoi(next());
        else if (arg == "--media-cache") options.mediaCache = next();
        else if (arg == "--guide-days") options.guideDays = std::stoi(next());
        else if (arg == "--guide-desc-bytes") options.guideDescBytes = std::stoi(next());
        else if (arg == "--unique-guide-ids") options.uniqueGuideIds = true;
        else if (arg == "--parent") endWithParent(pid_t(std::stol(next())));
        else { usage(); return 2; }
    }
    if (options.accounts.empty()) {
        demo::Account account;
        account.username = "demo";
        account.password = "demo";
        account.expDate = 1893456000; // 2030-01-01
        account.maxConnections = 4;
        options.accounts.push_back(account);
    }

    demo::Panel panel(options);
    demo::Catalogue catalogue(options);
    demo::registerPlaylistRoutes(panel, catalogue, options);
    demo::registerLargePlaylistRoutes(panel, catalogue, options);
    demo::registerCatalogueRoutes(panel, catalogue, options);
    demo::registerVodFaults(panel, catalogue);
    demo::registerGeoRoutes(panel);
    demo::registerUpdateRoutes(panel, TESSEL_PLAYER_VERSION);
    demo::registerXmltvRoutes(panel, catalogue, options);
    demo::registerStreamFaultRoutes(panel);
    // Last: its short live form "/USER/PASS/ID" must not shadow other routes.
    demo::registerMediaRoutes(panel, options.mediaCache);
    runningPanel = &panel;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    return panel.run();
}
