#pragma once
#include <httplib.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace demo {

struct Account
{
    std::string username;
    std::string password;
    std::string status{"Active"};
    long long expDate{1893456000}; // 2030-01-01; 0: no end
    int maxConnections{1};
    // Only a limit given on the command line or in the accounts file is enforced: at most
    // maxConnections live streams of the account are served at once, as real panels do.
    bool enforceConnections{false};
    bool trial{false};
};

struct Reply
{
    int status{200};
    std::string body;
    std::string contentType{"application/json"};
};

// Misbehaviours that real panels show; switched on from the command line or at run time
// through "/__control/fault?set=NAME" and "/__control/fault?clear=NAME".
namespace fault {
inline constexpr const char *login500 = "login-500";           // login answers status 500
inline constexpr const char *loginHtml = "login-html";         // login answers an HTML page
inline constexpr const char *expDateNumber = "exp-date-number"; // "exp_date" as a JSON number
inline constexpr const char *noUserInfo = "no-user-info";      // reply without "user_info"
inline constexpr const char *authNumber = "auth-number";       // "auth" as the JSON number
inline constexpr const char *noAuth = "no-auth";               // "user_info" without "auth"
inline constexpr const char *refuseLogins = "refuse-logins";   // every login answered "auth" 0
inline constexpr const char *slowPlaylist = "slow-playlist";   // playlists answer after --slow-ms (12 s)
// Logins, catalogue actions and playlists (hostile.cpp):
inline constexpr const char *endlessReply = "endless-reply"; // a body that never ends
inline constexpr const char *stalledReply = "stalled-reply"; // never a header (for two minutes)
inline constexpr const char *trickleReply = "trickle-reply"; // one byte a second (for two minutes)
inline constexpr const char *truncatedReply = "truncated-reply"; // half the announced length, then closed
// Catalogue and guide actions (categories, stream lists, details, guides):
inline constexpr const char *catalogueHtml = "catalogue-html";     // an HTML page with status 200
inline constexpr const char *listAsObject = "list-as-object";      // lists and guides as an error object
inline constexpr const char *replyNull = "reply-null";             // the JSON text null
inline constexpr const char *status204 = "status-204";             // status 204 without a body
inline constexpr const char *episodesArray = "episodes-array";     // series details with "episodes" as an array
inline constexpr const char *infoEmptyArray = "info-empty-array";  // details with "info" as []
inline constexpr const char *detailsRefused = "details-refused";   // details as a refused login's object
inline constexpr const char *slowReply = "slow-reply";             // answer only after --slow-ms (12 s)
inline constexpr const char *emptyLiveCategories = "empty-live-categories"; // live categories as []
inline constexpr const char *noArchive = "no-archive"; // live stream lists of two channels that keep no archive
// Streams:
inline constexpr const char *liveRefused = "live-refused"; // live streams answer 403, as for a channel not in the package
inline constexpr const char *liveStalled = "live-stalled"; // live "ts" streams keep their connection and send nothing
// Images: the first live channel's logo answers an HTML page, the second's never answers.
inline constexpr const char *brokenLogos = "broken-logos";
} // namespace fault

struct Options
{
    std::string host{"127.0.0.1"};
    int port{0}; // 0: any free port
    std::vector<Account> accounts;
    std::set<std::string> faults;
    std::string serverName{"demo.tessel.local"};
    unsigned seed{1};
    // Catalogue sizes (--live, --movies, --series) and the delay of the "slow-reply" fault.
    int liveCount{60};
    int movieCount{200};
    int seriesCount{40};
    int slowReplyMs{12000};
    // The plain playlist "/large.m3u" (--playlist-entries, --playlist-groups).
    int playlistEntries{1000};
    int playlistGroups{20};
    // Where generated stream media are kept (--media-cache); empty: the user's cache directory.
    std::string mediaCache;
    // XMLTV guides (--guide-days, --guide-desc-bytes): days covered, least description length;
    // --unique-guide-ids gives every live channel a guide of its own.
    int guideDays{3};
    int guideDescBytes{0};
    bool uniqueGuideIds{false};
};

class Panel
{
public:
    explicit Panel(Options options);

    // Exit statuses of run().
    static constexpr int Stopped = 0;
    static constexpr int CannotListen = 1;
    // The port is taken by another demo panel, which the caller may use instead.
    static constexpr int PanelAlreadyThere = 3;

    // Binds and serves until stop(); prints "Demo panel listening on http://HOST:PORT" first.
    // Returns one of the exit statuses above.
    int run();
    void stop() { m_server.stop(); }
    bool isServing() const { return m_server.is_running(); }

    // One handler per "action" of "/player_api.php"; the login has none.
    using ActionHandler = std::function<Reply(const httplib::Request &, const Account &)>;
    void addAction(const std::string &action, ActionHandler handler) { m_actions[action] = std::move(handler); }
    // The handler of an action (empty when none), for faults that wrap it.
    ActionHandler action(const std::string &name) const
    {
        const auto it = m_actions.find(name);
        return it == m_actions.end() ? ActionHandler() : it->second;
    }

    bool hasFault(const std::string &name);

    // For routes outside "/player_api.php" (playlists), registered before run().
    httplib::Server &server() { return m_server; }
    const Account *findAccount(const std::string &username) const;

    // A live stream of the account starts: a token that holds its connection until released,
    // or none when the account's enforced limit is reached.
    std::shared_ptr<void> openLiveConnection(const Account &account);
    int liveConnections(const std::string &username);

private:
    void registerRoutes();
    // After a failed bind: explains why on standard error and picks the exit status.
    int explainBindFailure() const;
    Reply playerApi(const httplib::Request &request);
    Reply loginReply(const Account &account, bool authorised);

    Options m_options;
    httplib::Server m_server;
    std::map<std::string, ActionHandler> m_actions;
    std::mutex m_faultsMutex;
    // Categories whose stream lists answer only after a delay ("/__control/slow-category?set=ID&ms=N"),
    // so tests can make replies arrive in the reverse order of the requests.
    std::map<std::string, int> m_slowCategories;
    // What was asked, for tests: "PATH action" per request, never the credentials.
    std::vector<std::string> m_requestLog;
    std::mutex m_requestLogMutex;
    // Live streams being served, per user name.
    std::map<std::string, int> m_liveConnections;
    std::mutex m_connectionsMutex;
};

std::string jsonEscape(const std::string &text);
// Text for an XML attribute or element (SVG labels, XMLTV guides).
std::string xmlEscape(const std::string &text);

} // namespace demo
