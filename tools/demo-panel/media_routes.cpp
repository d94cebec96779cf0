// Stream addresses: live channels paced in real time, movie and episode files with byte
// ranges, catch-up recordings, each behind the account's credentials.
#include "connection_drops.h"
#include "media.h"
#include "panel.h"
#include "stream_faults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <thread>

namespace demo {

namespace {

constexpr const char *tsType = "video/mp2t";
constexpr const char *hlsType = "application/vnd.apple.mpegurl";

using Clock = std::chrono::steady_clock;

// 401 for an unknown user or a wrong password, 403 for an account that may not watch.
bool authorise(Panel &panel, const std::string &username, const std::string &password, httplib::Response &res)
{
    const Account *account = panel.findAccount(username);
    if (!account || account->password != password) {
        res.status = 401;
        res.set_content("Unauthorized", "text/plain");
        return false;
    }
    using namespace std::chrono;
    const long long now = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
    if (account->status != "Active" || (account->expDate != 0 && account->expDate < now)) {
        res.status = 403;
        res.set_content("Forbidden", "text/plain");
        return false;
    }
    return true;
}

void unavailable(httplib::Response &res)
{
    res.status = 503;
    res.set_content("Media unavailable", "text/plain");
}

struct OpenFile
{
    int fd{-1};
    ~OpenFile()
    {
        if (fd >= 0)
            close(fd);
    }
};

// The whole file, or the asked range of it: the server answers Range requests itself for a
// provider of known length.
void serveFile(httplib::Response &res, const std::string &path, const char *contentType)
{
    auto file = std::make_shared<OpenFile>();
    file->fd = path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info{};
    if (file->fd < 0 || fstat(file->fd, &info) != 0) {
        unavailable(res);
        return;
    }
    res.set_header("Accept-Ranges", "bytes");
    res.set_content_provider(size_t(info.st_size), contentType,
                             [file](size_t offset, size_t length, httplib::DataSink &sink) {
                                 char buffer[64 * 1024];
                                 const ssize_t got = pread(file->fd, buffer, std::min(length, sizeof buffer), off_t(offset));
                                 return got > 0 && sink.write(buffer, size_t(got));
                             });
}

// The live channels' feed: the loop, repeated at playback speed (ffmpeg keeps the timestamps
// running on across repeats), on the air from the first viewer until the panel ends. Every
// channel shows the same loop, so one feed serves them all.
//
// A viewer joins as at a panel that restreams: from the newest key frame, with the stream's
// tables in front, the picture group so far sent at once and the rest as it comes. Starting an
// encoder per viewer instead made every open wait for a process start (a second and more on a
// busy machine), which no real panel does.
class LiveBroadcast
{
public:
    struct Viewer
    {
        std::mutex mutex;
        std::condition_variable ready;
        std::string pending;
        bool closed{false};
    };

    explicit LiveBroadcast(std::string loop) : m_loop(std::move(loop)) {}

    ~LiveBroadcast()
    {
        std::unique_lock lock(m_mutex);
        m_stopping = true;
        if (m_feed)
            m_feed->terminate();
        lock.unlock();
        if (m_reader.joinable())
            m_reader.join();
    }

    // Null when the feed cannot start.
    std::shared_ptr<Viewer> join()
    {
        std::lock_guard lock(m_mutex);
        if (!m_onAir && !start())
            return nullptr;
        auto viewer = std::make_shared<Viewer>();
        viewer->pending = m_group;
        m_viewers.push_back(viewer);
        return viewer;
    }

    void leave(const std::shared_ptr<Viewer> &viewer)
    {
        std::lock_guard lock(m_mutex);
        std::erase(m_viewers, viewer);
    }

private:
    static constexpr size_t packetSize = 188;
    // A viewer this far behind has stopped reading; a picture group is far smaller.
    static constexpr size_t viewerBacklog = 8 << 20;
    static constexpr size_t groupLimit = 8 << 20;

    // Under m_mutex.
    bool start()
    {
        if (m_reader.joinable())
            m_reader.join(); // the previous feed has ended
        m_feed = std::make_unique<ChildProcess>(std::vector<std::string>{
            "ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-re", "-stream_loop", "-1", "-i", m_loop,
            "-map", "0", "-c", "copy", "-flush_packets", "1", "-f", "mpegts", "pipe:1"});
        if (!m_feed->started()) {
            m_feed.reset();
            return false;
        }
        m_onAir = true;
        m_group.clear();
        m_pat.clear();
        m_pmt.clear();
        m_pmtPid = -1;
        m_reader = std::thread([this] { read(m_feed->output()); });
        return true;
    }

    void read(int fd)
    {
        std::string carry;
        char buffer[32 * 1024];
        for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
            carry.append(buffer, size_t(got));
            const size_t whole = carry.size() - carry.size() % packetSize;
            std::lock_guard lock(m_mutex);
            for (size_t at = 0; at < whole; at += packetSize)
                takePacket(reinterpret_cast<const unsigned char *>(carry.data() + at));
            for (const auto &viewer : m_viewers) {
                std::lock_guard viewerLock(viewer->mutex);
                if (viewer->pending.size() > viewerBacklog)
                    viewer->closed = true;
                else
                    viewer->pending.append(carry, 0, whole);
                viewer->ready.notify_all();
            }
            carry.erase(0, whole);
        }
        std::lock_guard lock(m_mutex);
        m_onAir = false;
        for (const auto &viewer : m_viewers) {
            std::lock_guard viewerLock(viewer->mutex);
            viewer->closed = true;
            viewer->ready.notify_all();
        }
        m_viewers.clear();
        if (!m_stopping)
            m_feed.reset();
    }

    // Keeps the newest program tables and the packets since the newest video key frame.
    void takePacket(const unsigned char *packet)
    {
        const auto asText = [packet] { return std::string(reinterpret_cast<const char *>(packet), packetSize); };
        if (packet[0] != 0x47)
            return;
        const int pid = ((packet[1] & 0x1f) << 8) | packet[2];
        const bool unitStart = packet[1] & 0x40;
        const bool adaptation = packet[3] & 0x20;
        const size_t payload = adaptation ? 5 + size_t(packet[4]) : 4;
        if (pid == 0 && unitStart && payload < packetSize) {
            m_pat = asText();
            // The first program of the table: number (2 bytes), then its map's PID.
            const size_t section = payload + 1 + packet[payload];
            if (section + 12 <= packetSize && packet[section] == 0)
                m_pmtPid = ((packet[section + 10] & 0x1f) << 8) | packet[section + 11];
        } else if (pid == m_pmtPid && unitStart) {
            m_pmt = asText();
        }
        // A video key frame: a random access point opening a video PES packet.
        const bool randomAccess = adaptation && packet[4] > 0 && (packet[5] & 0x40);
        const bool videoStart = unitStart && payload + 4 <= packetSize && packet[payload] == 0
                                && packet[payload + 1] == 0 && packet[payload + 2] == 1
                                && (packet[payload + 3] & 0xf0) == 0xe0;
        if (randomAccess && videoStart && !m_pat.empty() && !m_pmt.empty()) {
            // The muxer repeats the tables right before each key frame, so they join it in order.
            m_group = m_pat + m_pmt;
        } else if (m_group.empty() || m_group.size() > groupLimit) {
            m_group.clear();
            return;
        }
        m_group.append(reinterpret_cast<const char *>(packet), packetSize);
    }

    const std::string m_loop;
    std::mutex m_mutex;
    std::unique_ptr<ChildProcess> m_feed;
    std::thread m_reader;
    bool m_onAir{false};
    bool m_stopping{false};
    std::vector<std::shared_ptr<Viewer>> m_viewers;
    std::string m_group;
    std::string m_pat, m_pmt;
    int m_pmtPid{-1};
};

// An MPEG-TS null packet (PID 0x1FFF): filler that players read and drop.
const std::string &nullPacket()
{
    static const std::string packet = [] {
        std::string bytes(188, char(0xFF));
        bytes[0] = 0x47;
        bytes[1] = 0x1F;
        bytes[2] = char(0xFF);
        bytes[3] = 0x10;
        return bytes;
    }();
    return packet;
}

// `connection` counts against the account's limit for as long as the stream is served.
void serveLiveLoop(Panel &panel, MediaLibrary &media, std::shared_ptr<LiveBroadcast> &broadcast,
                   std::mutex &broadcastMutex, httplib::Response &res, std::shared_ptr<void> connection,
                   const std::string &streamId)
{
    std::shared_ptr<LiveBroadcast> feed;
    {
        std::lock_guard lock(broadcastMutex);
        if (!broadcast) {
            const std::string loop = media.liveLoop();
            if (!loop.empty())
                broadcast = std::make_shared<LiveBroadcast>(loop);
        }
        feed = broadcast;
    }
    auto viewer = feed ? feed->join() : nullptr;
    if (!viewer) {
        unavailable(res);
        return;
    }
    const Clock::time_point servedSince = Clock::now();
    res.set_chunked_content_provider(
        tsType,
        [viewer, &panel, streamId, servedSince](size_t, httplib::DataSink &sink) {
            std::string data;
            if (drops::cutLiveStream(servedSince))
                return false; // the connection breaks, without the closing chunk
            const LiveDrop drop = liveDropFor(streamId, Clock::now() - servedSince);
            if (drop == LiveDrop::close)
                return false;
            if (drop == LiveDrop::stall) {
                // Filler only (a null packet now and then): no picture arrives, yet a viewer
                // that leaves is noticed at the next write, so its connection is given back.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                {
                    std::lock_guard lock(viewer->mutex);
                    viewer->pending.clear();
                }
                return sink.write(nullPacket().data(), nullPacket().size());
            }
            // A stalled stream keeps its connection open and sends nothing.
            if (panel.hasFault(fault::liveStalled)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                std::lock_guard lock(viewer->mutex);
                viewer->pending.clear();
                return true;
            }
            {
                std::unique_lock lock(viewer->mutex);
                // Bounded, so a viewer that left is noticed at the next write and a stopping
                // server is not held up.
                viewer->ready.wait_for(lock, std::chrono::seconds(1),
                                       [&] { return !viewer->pending.empty() || viewer->closed; });
                if (viewer->pending.empty() && viewer->closed) {
                    sink.done();
                    return true;
                }
                data.swap(viewer->pending);
            }
            // False once the client has gone.
            return data.empty() || sink.write(data.data(), data.size());
        },
        [feed, viewer, connection](bool) { feed->leave(viewer); });
}

// A live HLS window of three segments that moves with the clock; sequence numbers run on
// across repeats of the loop.
std::string livePlaylist(const MediaLibrary::Playlist &loop, double elapsed, const std::string &segmentBase)
{
    const long long count = static_cast<long long>(loop.segments.size());
    // One whole loop counts as already on the air, so a window exists from the start.
    const double onAir = elapsed + loop.totalDuration;
    const long long repeats = (long long)std::floor(onAir / loop.totalDuration);
    double within = onAir - double(repeats) * loop.totalDuration;
    long long index = 0;
    while (index < count - 1 && within >= loop.segments[size_t(index)].duration) {
        within -= loop.segments[size_t(index)].duration;
        ++index;
    }
    const long long last = repeats * count + index - 1; // the newest complete segment
    const long long first = std::max(0LL, last - 2);
    double target = 0;
    for (const auto &segment : loop.segments)
        target = std::max(target, segment.duration);
    std::string body = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:" + std::to_string(int(std::ceil(target)))
                       + "\n#EXT-X-MEDIA-SEQUENCE:" + std::to_string(first) + "\n";
    for (long long sequence = first; sequence <= last; ++sequence) {
        body += "#EXTINF:" + std::to_string(loop.segments[size_t(sequence % count)].duration) + ",\n";
        body += segmentBase + std::to_string(sequence) + ".ts\n";
    }
    return body;
}

// Segment `sequence` of the endless live stream: the loop's segment with its timestamps moved
// on by the repeats before it. Each segment comes from a muxer of its own, so it is marked as
// a discontinuity; otherwise players see its restarted packet counters as corruption.
void serveLiveSegment(MediaLibrary &media, long long sequence, httplib::Response &res)
{
    const MediaLibrary::Playlist loop = media.liveSegments();
    if (loop.segments.empty()) {
        unavailable(res);
        return;
    }
    const long long count = static_cast<long long>(loop.segments.size());
    const std::string offset = std::to_string(double(sequence / count) * loop.totalDuration);
    ChildProcess child({"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-copyts", "-i",
                        loop.segments[size_t(sequence % count)].path, "-map", "0", "-c", "copy", "-output_ts_offset",
                        offset, "-muxdelay", "0", "-muxpreload", "0", "-mpegts_flags", "+initial_discontinuity",
                        "-f", "mpegts", "pipe:1"});
    std::string body;
    char buffer[64 * 1024];
    for (ssize_t got; child.started() && (got = read(child.output(), buffer, sizeof buffer)) > 0;)
        body.append(buffer, size_t(got));
    if (child.wait() != 0) {
        unavailable(res);
        return;
    }
    res.set_content(body, tsType);
}

std::string recordingPlaylist(const MediaLibrary::Playlist &recording, const std::string &segmentBase)
{
    double target = 0;
    for (const auto &segment : recording.segments)
        target = std::max(target, segment.duration);
    std::string body = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:" + std::to_string(int(std::ceil(target)))
                       + "\n#EXT-X-MEDIA-SEQUENCE:0\n#EXT-X-PLAYLIST-TYPE:VOD\n";
    for (size_t i = 0; i < recording.segments.size(); ++i) {
        body += "#EXTINF:" + std::to_string(recording.segments[i].duration) + ",\n";
        body += segmentBase + std::to_string(i) + ".ts\n";
    }
    return body + "#EXT-X-ENDLIST\n";
}

const char *fileType(const std::string &extension)
{
    if (extension == "mp4")
        return "video/mp4";
    if (extension == "mkv")
        return "video/x-matroska";
    if (extension == "avi")
        return "video/x-msvideo";
    return tsType;
}

} // namespace

void registerMediaRoutes(Panel &panel, const std::string &cacheDirectory)
{
    auto media = std::make_shared<MediaLibrary>(cacheDirectory);
    // Made with the first live viewer; ends, with its feed, when the routes go.
    struct Live
    {
        std::mutex mutex;
        std::shared_ptr<LiveBroadcast> broadcast;
    };
    auto live = std::make_shared<Live>();
    const Clock::time_point started = Clock::now();
    httplib::Server &server = panel.server();
    drops::registerRoutes(panel);

    // Every live viewer holds a worker for as long as it watches (multi-view alone takes four),
    // so the default pool of eight would soon leave API requests waiting.
    server.new_task_queue = [] { return new httplib::ThreadPool(64); };

    const auto liveRoute = [&panel, media, live, started](const httplib::Request &req, httplib::Response &res) {
        const std::string username = req.matches[1], password = req.matches[2], id = req.matches[3];
        const std::string extension = req.matches[4];
        if (!authorise(panel, username, password, res))
            return;
        if (panel.hasFault(fault::liveRefused)) {
            res.status = 403;
            res.set_content("Forbidden", "text/plain");
            return;
        }
        if (extension != "m3u8") {
            if (drops::refuseLiveRequest()) {
                unavailable(res);
                return;
            }
            // Only the endless stream holds a connection; playlist requests come and go.
            std::shared_ptr<void> connection = panel.openLiveConnection(*panel.findAccount(username));
            if (!connection) {
                res.status = 403;
                res.set_content("Maximum connections reached", "text/plain");
                return;
            }
            serveLiveLoop(panel, *media, live->broadcast, live->mutex, res, std::move(connection), id);
            return;
        }
        const MediaLibrary::Playlist loop = media->liveSegments();
        if (loop.segments.empty()) {
            unavailable(res);
            return;
        }
        const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
        res.set_content(livePlaylist(loop, elapsed, "/hls/" + username + "/" + password + "/" + id + "/"), hlsType);
    };
    // Panels behind nginx also answer a doubled slash, which a base address ending in "/" makes.
    server.Get(R"(/+live/([^/]+)/([^/]+)/(\d+)(?:\.(ts|m3u8))?)", liveRoute);
    server.Get(R"(/+([^/]+)/([^/]+)/(\d+)(?:\.(ts|m3u8))?)", liveRoute);

    server.Get(R"(/hls/([^/]+)/([^/]+)/(\d+)/(\d+)\.ts)", [&panel, media](const httplib::Request &req, httplib::Response &res) {
        if (authorise(panel, req.matches[1], req.matches[2], res))
            serveLiveSegment(*media, std::stoll(req.matches[4]), res);
    });

    const auto file = [&panel, media](const httplib::Request &req, httplib::Response &res) {
        const std::string extension = req.matches[4];
        if (!authorise(panel, req.matches[1], req.matches[2], res))
            return;
        const std::string path = media->clip(extension);
        if (path.empty() && extension != "mp4" && extension != "mkv" && extension != "avi" && extension != "ts") {
            res.status = 404;
            res.set_content("Unknown container", "text/plain");
            return;
        }
        if (drops::cutFiles()) {
            drops::serveCutFile(req, res, path, fileType(extension));
            return;
        }
        serveFile(res, path, fileType(extension));
    };
    server.Get(R"(/+movie/([^/]+)/([^/]+)/(\d+)\.(\w+))", file);
    server.Get(R"(/+series/([^/]+)/([^/]+)/(\d+)\.(\w+))", file);

    // Catch-up: length in minutes, then the start as year-month-day:hour-minute; every
    // programme plays the same recording.
    server.Get(R"(/+timeshift/([^/]+)/([^/]+)/(\d+)/(\d{4}-\d{2}-\d{2}:\d{2}-\d{2})/(\d+)\.(ts|m3u8))",
               [&panel, media](const httplib::Request &req, httplib::Response &res) {
                   const std::string username = req.matches[1], password = req.matches[2];
                   if (!authorise(panel, username, password, res))
                       return;
                   if (req.matches[6] == "ts") {
                       serveFile(res, media->clip("ts"), tsType);
                       return;
                   }
                   const MediaLibrary::Playlist recording = media->catchUpSegments();
                   if (recording.segments.empty()) {
                       unavailable(res);
                       return;
                   }
                   res.set_content(recordingPlaylist(recording, "/hls/" + username + "/" + password + "/catchup/"),
                                   hlsType);
               });
    server.Get(R"(/hls/([^/]+)/([^/]+)/catchup/(\d+)\.ts)", [&panel, media](const httplib::Request &req, httplib::Response &res) {
        if (!authorise(panel, req.matches[1], req.matches[2], res))
            return;
        const MediaLibrary::Playlist recording = media->catchUpSegments();
        const size_t index = std::stoul(req.matches[3]);
        if (index >= recording.segments.size()) {
            res.status = 404;
            return;
        }
        serveFile(res, recording.segments[index].path, tsType);
    });
}

} // namespace demo
