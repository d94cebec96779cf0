#pragma once
#include <sys/types.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace demo {

class Panel;

// Small test media (320x180), made with ffmpeg on first use and kept in a cache directory:
// a 6-second loop for live channels and a 60-second clip with two audio tracks ("eng", "fra")
// and one subtitle track for movies, episodes and catch-up. Files appear under their final
// names only when complete, so several panels can share one cache.
class MediaLibrary
{
public:
    // An empty directory means $XDG_CACHE_HOME/tessel-demo-panel (or ~/.cache/...).
    explicit MediaLibrary(const std::string &cacheDirectory);

    struct Segment
    {
        std::string path;
        double duration{0};
    };
    struct Playlist
    {
        std::vector<Segment> segments;
        double totalDuration{0};
    };

    // Each returns an empty path or playlist when ffmpeg failed.
    std::string liveLoop();            // MPEG-TS, loops cleanly
    Playlist liveSegments();           // the loop cut for HLS
    std::string clip(const std::string &extension); // "mp4", "mkv", "avi" or "ts"; else empty
    Playlist catchUpSegments();        // the clip as an HLS recording

    const std::string &directory() const { return m_directory; }

private:
    std::string ensure(const std::string &name, const std::vector<std::string> &arguments, const std::string &format);
    Playlist ensureHls(const std::string &name, const std::string &source, int segmentSeconds);
    std::string baseClip();

    std::string m_directory;
    std::mutex m_mutex; // one generation at a time; others wait for its file
    std::map<std::string, Playlist> m_playlists;
};

// A program started without a shell, its standard output readable from `output`.
class ChildProcess
{
public:
    explicit ChildProcess(const std::vector<std::string> &arguments);
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    bool started() const { return m_pid > 0; }
    int output() const { return m_output; }
    // Waits for the end; returns the exit status, or -1.
    int wait();
    // Asks the program to end (SIGTERM) without waiting for it.
    void terminate();

private:
    pid_t m_pid{-1};
    int m_output{-1};
};

// Runs a program to its end with its output discarded; true when it exited with 0.
bool runProgram(const std::vector<std::string> &arguments);

// Live channels ("/live/U/P/ID.ts", "/U/P/ID", ".m3u8" for HLS), movies and episodes
// ("/movie/U/P/ID.EXT", "/series/U/P/ID.EXT", with byte ranges) and catch-up
// ("/timeshift/U/P/MINUTES/YYYY-MM-DD:HH-MM/ID.ts" or ".m3u8").
void registerMediaRoutes(Panel &panel, const std::string &cacheDirectory);

} // namespace demo
