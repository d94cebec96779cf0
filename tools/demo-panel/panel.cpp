/*
 * Runs a demo panel over HTTP. The constructor sets the socket option and registers routes; run()
 * then binds and blocks, serving until stop(). Requests to player_api.php pass through playerApi,
 * which applies faults, looks up the account, answers a login when no action is given, and
 * otherwise calls a handler added with addAction. Routes under /__control let tests switch faults
 * and per-category delays, read the request log and count live streams. Three mutexes guard the
 * shared state: one for faults and delays, one for the log, and one for connection counts.
 */
#include "panel.h"

#include "hostile.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <thread>

namespace demo {

// Replaces &, < , > and the double quote with entities and leaves apostrophes as they are, so a<b
// becomes a&lt;b. Each character is handled once, so entities made here are never escaped twice.
std::string xmlEscape(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string jsonEscape(const std::string &text)
{
    std::string out;
    out.reserve(text.size() + 2);
    for (const unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += char(c);
            }
        }
    }
    return out;
}

namespace {

constexpr const char *helloText = "tessel demo panel";

// httplib's default adds SO_REUSEPORT, with which a second panel shares a taken port and the
// kernel splits the requests between the two. SO_REUSEADDR alone still allows a quick restart.
void reuseAddressOnly(int sock)
{
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

// Why binding HOST:PORT fails, as errno, from a bind of our own (httplib keeps no error).
int bindError(const std::string &host, int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    // A host that is not a dotted IPv4 address gives 0, so the caller reports the failure without
    // a reason and never probes the port.
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1)
        return 0;
    const int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock < 0)
        return errno;
    // Uses the same option as the server's sockets, so this trial bind meets the same conditions
    // the server's bind did.
    reuseAddressOnly(sock);
    const int result = bind(sock, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 ? 0 : errno;
    // The socket exists only to learn the errno, and closing it frees the port again.
    close(sock);
    return result;
}

} // namespace

Panel::Panel(Options options) : m_options(std::move(options))
{
    // Every socket the server opens then gets SO_REUSEADDR and nothing else.
    m_server.set_socket_options(reuseAddressOnly);
    registerRoutes();
}

bool Panel::hasFault(const std::string &name)
{
    // The lock is needed because /__control/fault changes the set from other request threads.
    std::lock_guard lock(m_faultsMutex);
    return m_options.faults.count(name) > 0;
}

const Account *Panel::findAccount(const std::string &username) const
{
    for (const Account &account : m_options.accounts)
        if (account.username == username)
            return &account;
    return nullptr;
}

std::shared_ptr<void> Panel::openLiveConnection(const Account &account)
{
    std::lock_guard lock(m_connectionsMutex);
    // operator[] creates a zero count for a user seen for the first time.
    int &count = m_liveConnections[account.username];
    // Accounts without an enforced limit are still counted but never refused. With maxConnections
    // 1, a second stream is refused while the first token lives.
    if (account.enforceConnections && count >= account.maxConnections)
        return nullptr;
    ++count;
    // Not null, so the caller can tell a token from a refusal; the count drops when it goes.
    return std::shared_ptr<void>(new int(0), [this, username = account.username](void *token) {
        delete static_cast<int *>(token);
        std::lock_guard lock(m_connectionsMutex);
        --m_liveConnections[username];
    });
}

int Panel::liveConnections(const std::string &username)
{
    std::lock_guard lock(m_connectionsMutex);
    // find is used instead of operator[], so asking about an unknown user adds no entry and
    // returns 0.
    const auto found = m_liveConnections.find(username);
    return found == m_liveConnections.end() ? 0 : found->second;
}

void Panel::registerRoutes()
{
    // A 204 reply with an empty body gets no content and no Content-Type. Any other reply, even an
    // empty one, carries reply.contentType.
    auto send = [](httplib::Response &res, const Reply &reply) {
        res.status = reply.status;
        if (!reply.body.empty() || reply.status != 204)
            res.set_content(reply.body, reply.contentType);
    };
    // Panels behind nginx answer a doubled slash too, which a base address ending in "/" produces.
    m_server.Get(R"(/+player_api\.php)", [this, send](const httplib::Request &req, httplib::Response &res) {
        // When the hostile-reply helper returns true, it has already written the response and the
        // normal reply is skipped.
        if (serveHostileReply(*this, m_server, res))
            return;
        send(res, playerApi(req));
    });
    // Control requests are left out, so tests see only client traffic. Only the path and the
    // action parameter are kept, so the username and password query parameters never reach the
    // log.
    m_server.set_logger([this](const httplib::Request &req, const httplib::Response &) {
        if (req.path.rfind("/__control", 0) == 0)
            return;
        std::string path = req.path;
        for (const Account &account : m_options.accounts) {
            const std::string secret = "/" + account.password + "/";
            for (auto at = path.find(secret); !account.password.empty() && at != std::string::npos; at = path.find(secret))
                path.replace(at, secret.size(), "/***/");
        }
        std::lock_guard lock(m_requestLogMutex);
        m_requestLog.push_back(path + " " + req.get_param_value("action"));
    });
    // Lets a panel that cannot bind tell another panel from a foreign program on its port.
    m_server.Get("/__control/hello", [](const httplib::Request &, httplib::Response &res) {
        res.set_content(helloText, "text/plain");
    });
    m_server.Get("/__control/slow-category", [this](const httplib::Request &req, httplib::Response &res) {
        std::lock_guard lock(m_faultsMutex);
        // Without ms the delay is 1000 ms. The key is a category_id, or "*" for actions sent
        // without one, which is the key playerApi looks up.
        m_slowCategories[req.get_param_value("set")] = req.has_param("ms") ? std::stoi(req.get_param_value("ms")) : 1000;
        res.set_content("ok", "text/plain");
    });
    // How many live streams of an account are being served now.
    m_server.Get("/__control/live-connections", [this](const httplib::Request &req, httplib::Response &res) {
        res.set_content(std::to_string(liveConnections(req.get_param_value("user"))), "text/plain");
    });
    m_server.Get("/__control/requests", [this](const httplib::Request &req, httplib::Response &res) {
        // Reading and clearing happen under one lock, so no request logged between them is lost.
        std::lock_guard lock(m_requestLogMutex);
        std::string text;
        for (const std::string &line : m_requestLog)
            text += line + "\n";
        if (req.has_param("clear"))
            m_requestLog.clear();
        res.set_content(text, "text/plain");
    });
    m_server.Get("/__control/fault", [this](const httplib::Request &req, httplib::Response &res) {
        std::lock_guard lock(m_faultsMutex);
        // set, clear and reset may arrive together and are applied in that order, so reset wins.
        // reset also drops every category delay.
        if (req.has_param("set"))
            m_options.faults.insert(req.get_param_value("set"));
        if (req.has_param("clear"))
            m_options.faults.erase(req.get_param_value("clear"));
        if (req.has_param("reset")) {
            m_options.faults.clear();
            m_slowCategories.clear();
        }
        res.set_content("ok", "text/plain");
    });
}

// Builds the JSON by hand so faults can change field types. auth is normally the string "1" or
// "0", a number under auth-number, and absent under no-auth.
Reply Panel::loginReply(const Account &account, bool authorised)
{
    using namespace std::chrono;
    const long long now = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
    std::ostringstream user;
    user << "{\"username\":\"" << jsonEscape(account.username) << "\","
         << "\"password\":\"" << jsonEscape(account.password) << "\","
         << "\"message\":\"Welcome to the Tessel demo panel\",";
    if (!hasFault(fault::noAuth)) {
        if (hasFault(fault::authNumber))
            user << "\"auth\":" << (authorised ? 1 : 0) << ",";
        else
            user << "\"auth\":" << (authorised ? "\"1\"" : "\"0\"") << ",";
    }
    user << "\"status\":\"" << jsonEscape(account.status) << "\",";
    // exp_date is null for 0, a number under exp-date-number, and a string otherwise.
    if (account.expDate == 0)
        user << "\"exp_date\":null,";
    else if (hasFault(fault::expDateNumber))
        user << "\"exp_date\":" << account.expDate << ",";
    else
        user << "\"exp_date\":\"" << account.expDate << "\",";
    // active_cons is always "0", whatever liveConnections reports.
    user << "\"is_trial\":\"" << (account.trial ? 1 : 0) << "\","
         << "\"active_cons\":\"0\","
         << "\"created_at\":\"1700000000\","
         << "\"max_connections\":\"" << account.maxConnections << "\","
         << "\"allowed_output_formats\":[\"m3u8\",\"ts\",\"rtmp\"]}";

    std::ostringstream server;
    // run() replaces port with the bound port, so with port 0 this still names the real one.
    server << "{\"url\":\"" << jsonEscape(m_options.serverName) << "\","
           << "\"port\":\"" << m_options.port << "\","
           << "\"https_port\":\"443\","
           << "\"server_protocol\":\"http\","
           << "\"rtmp_port\":\"8880\","
           << "\"timezone\":\"Europe/London\","
           << "\"timestamp_now\":" << now << ","
           << "\"time_now\":\"2026-01-01 00:00:00\","
           << "\"process\":true}";

    std::ostringstream body;
    if (hasFault(fault::noUserInfo))
        body << "{\"server_info\":" << server.str() << "}";
    else
        body << "{\"user_info\":" << user.str() << ",\"server_info\":" << server.str() << "}";
    return {200, body.str()};
}

Reply Panel::playerApi(const httplib::Request &request)
{
    // Faults are checked before the lookup, so unknown users and bad passwords see them too.
    if (hasFault(fault::login500))
        return {500, "{\"error\":\"internal\"}"};
    if (hasFault(fault::loginHtml))
        return {200, "<html><body><h1>Welcome to nginx!</h1></body></html>", "text/html"};

    const std::string username = request.get_param_value("username");
    const std::string password = request.get_param_value("password");
    const Account *account = findAccount(username);
    // Under refuse-logins the account is still found, so the login reply keeps its user_info but
    // with auth 0.
    const bool authorised = account && account->password == password && !hasFault(fault::refuseLogins);
    const std::string action = request.get_param_value("action");

    if (action.empty()) {
        if (account)
            return loginReply(*account, authorised);
        // Unknown users get the refused shape real panels send.
        Account unknown{username, password, "Disabled"};
        return loginReply(unknown, false);
    }
    if (!authorised)
        return {200, "{\"user_info\":{\"auth\":0}}"};
    int categoryDelay = 0;
    {
        std::lock_guard lock(m_faultsMutex);
        // "*" slows the actions that name no category (the whole stream lists among them).
        const auto slow = m_slowCategories.find(request.has_param("category_id") ? request.get_param_value("category_id") : "*");
        if (slow != m_slowCategories.end())
            categoryDelay = slow->second;
    }
    // The sleep runs after the lock is released, so other requests can still change faults during
    // the wait.
    if (categoryDelay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(categoryDelay));
    const auto it = m_actions.find(action);
    // Unknown actions answer an empty JSON array with status 200.
    if (it == m_actions.end())
        return {200, "[]"};
    return it->second(request, *account);
}

int Panel::run()
{
    // With port 0 httplib picks a free port and returns it. Otherwise the bool from bind_to_port
    // becomes the port or -1.
    const int port = m_options.port == 0 ? m_server.bind_to_any_port(m_options.host)
                                         : (m_server.bind_to_port(m_options.host, m_options.port) ? m_options.port : -1);
    if (port <= 0)
        return explainBindFailure();
    // Stored so that server_info in login replies reports the bound port.
    m_options.port = port;
    std::printf("Demo panel listening on http://%s:%d\n", m_options.host.c_str(), port);
    // The flush lets a parent process reading a pipe see the line before listen blocks.
    std::fflush(stdout);
    // Blocks until stop().
    return m_server.listen_after_bind() ? Stopped : CannotListen;
}

int Panel::explainBindFailure() const
{
    const std::string &host = m_options.host;
    const int port = m_options.port;
    // When the any-port bind has failed there is nothing to probe, so the error stays 0.
    const int error = port > 0 ? bindError(host, port) : 0;
    if (error != EADDRINUSE) {
        std::fprintf(stderr, "demo-panel: cannot listen on %s:%d%s%s\n", host.c_str(), port,
                     error ? ": " : "", error ? std::strerror(error) : "");
        return CannotListen;
    }
    // The port is in use, so this asks its holder for the hello text. Two-second connect and read
    // timeouts keep a silent program from stalling the exit.
    httplib::Client client(host, port);
    client.set_connection_timeout(2);
    client.set_read_timeout(2);
    const auto reply = client.Get("/__control/hello");
    // Only an exact match of status and body counts as another demo panel.
    if (reply && reply->status == 200 && reply->body == helloText) {
        std::fprintf(stderr, "demo-panel: another demo panel already listens on http://%s:%d\n", host.c_str(), port);
        return PanelAlreadyThere;
    }
    std::fprintf(stderr,
                 "demo-panel: port %d on %s is in use by another program; stop that program or choose another "
                 "port (--port N)\n",
                 port, host.c_str());
    return CannotListen;
}

} // namespace demo
