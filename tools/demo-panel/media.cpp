/*
 * Makes the panel's test media on demand with ffmpeg and keeps them in a versioned cache
 * directory. Each output is first written under a name unique to this process and call, then
 * renamed into place. A file under its final name is therefore complete, and other panels sharing
 * the cache can use it at once. A mutex lets one generation run at a time within the panel, and
 * HLS playlists read back from disk are kept in memory. ChildProcess starts programs without a
 * shell, with standard input and error on /dev/null and standard output on a pipe; runProgram
 * drains that pipe and reports the exit status.
 */
#include "media.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

// posix_spawnp receives this so that ffmpeg runs with the panel's environment.
extern char **environ;

namespace demo {

namespace fs = std::filesystem;

namespace {

// Bumped whenever the generated media change, so an old cache is not reused.
constexpr const char *cacheVersion = "media-v1";

std::string defaultCacheDirectory()
{
    if (const char *cache = std::getenv("XDG_CACHE_HOME"); cache && *cache)
        return std::string(cache) + "/tessel-demo-panel";
    if (const char *home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.cache/tessel-demo-panel";
    return (fs::temp_directory_path() / "tessel-demo-panel").string();
}

// A name no other generation (in this or another panel) is writing to.
std::string partName(const std::string &path)
{
    // The counter is atomic because generations run on several server threads; the process id
    // keeps two panels sharing one cache apart.
    static std::atomic<int> counter{0};
    return path + ".part-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

std::vector<std::string> ffmpeg(std::initializer_list<std::string> arguments)
{
    std::vector<std::string> all{"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y"};
    all.insert(all.end(), arguments);
    return all;
}

std::string srtTime(int milliseconds)
{
    char text[32];
    // For 61800 ms the fields are 0 hours, 61800 / 60000 % 60 = 1 minute, 61 % 60 = 1 second and
    // 800 ms, giving 00:01:01,800.
    std::snprintf(text, sizeof text, "%02d:%02d:%02d,%03d", milliseconds / 3600000, milliseconds / 60000 % 60,
                  milliseconds / 1000 % 60, milliseconds % 1000);
    return text;
}

// One numbered line every two seconds over the minute of the clip.
std::string subtitleText()
{
    std::ostringstream out;
    for (int i = 0; i < 30; ++i) {
        // Cue i starts at 2i seconds and lasts 1.8 seconds, so the 30 cues span 0 to 59.8 seconds.
        out << i + 1 << "\n"
            << srtTime(i * 2000) << " --> " << srtTime(i * 2000 + 1800) << "\n"
            << "Subtitle line " << i + 1 << "\n\n";
    }
    return out.str();
}

// Each address line takes the duration of the latest #EXTINF before it, and its path is joined to
// the playlist's directory. A missing index gives an empty playlist.
MediaLibrary::Playlist readPlaylist(const fs::path &directory)
{
    MediaLibrary::Playlist playlist;
    std::ifstream in(directory / "index.m3u8");
    std::string line;
    double duration = 0;
    while (std::getline(in, line)) {
        if (line.rfind("#EXTINF:", 0) == 0) {
            // strtod stops at the comma after the number, so "#EXTINF:2.000000," reads as 2.
            duration = std::strtod(line.c_str() + 8, nullptr);
        } else if (!line.empty() && line[0] != '#') {
            playlist.segments.push_back({(directory / line).string(), duration});
            playlist.totalDuration += duration;
        }
    }
    return playlist;
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string> &arguments)
{
    int pipeFds[2];
    // Close-on-exec keeps both pipe ends out of spawned children. The copy made onto descriptor 1
    // by dup2 does not carry the flag, so only the child's standard output stays open.
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end, or reads on m_output would never reach end of file after
    // the child exits.
    close(pipeFds[1]);
    if (error != 0) {
        close(pipeFds[0]);
        return;
    }
    m_pid = pid;
    m_output = pipeFds[0];
}

ChildProcess::~ChildProcess()
{
    // The read end is closed first so a child still writing gets an error instead of blocking on a
    // full pipe; SIGTERM and waitpid then end and reap it.
    if (m_output >= 0)
        close(m_output);
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
}

void ChildProcess::terminate()
{
    if (m_pid > 0)
        kill(m_pid, SIGTERM);
}

int ChildProcess::wait()
{
    if (m_pid <= 0)
        return -1;
    int status = 0;
    // m_pid is cleared whatever waitpid returns, so the destructor never signals or reaps a
    // process that was already waited for.
    const pid_t done = waitpid(m_pid, &status, 0);
    m_pid = -1;
    return done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool runProgram(const std::vector<std::string> &arguments)
{
    ChildProcess child(arguments);
    if (!child.started())
        return false;
    char buffer[4096];
    // The output is read to end of file so the child never blocks on a full pipe before it exits.
    while (read(child.output(), buffer, sizeof buffer) > 0) {
    }
    return child.wait() == 0;
}

// The media live in a subdirectory named by cacheVersion. With an empty argument, HOME=/h and
// XDG_CACHE_HOME unset, this gives /h/.cache/tessel-demo-panel/media-v1.
MediaLibrary::MediaLibrary(const std::string &cacheDirectory)
    : m_directory((fs::path(cacheDirectory.empty() ? defaultCacheDirectory() : cacheDirectory) / cacheVersion).string())
{
}

std::string MediaLibrary::ensure(const std::string &name, const std::vector<std::string> &arguments,
                                 const std::string &format)
{
    const std::string path = m_directory + "/" + name;
    std::error_code error;
    // An unlocked check lets finished files be used without waiting behind another generation. The
    // check is repeated under the lock because another thread may have made the file in the
    // meantime.
    if (fs::exists(path, error))
        return path;
    std::lock_guard lock(m_mutex);
    if (fs::exists(path, error))
        return path;
    fs::create_directories(m_directory, error);
    const std::string part = partName(path);
    std::vector<std::string> command = arguments;
    // The format is named explicitly because the part name's suffix tells ffmpeg nothing about the
    // container.
    command.insert(command.end(), {"-f", format, part});
    if (!runProgram(command) || !fs::exists(part, error)) {
        std::fprintf(stderr, "demo-panel: ffmpeg could not make %s\n", name.c_str());
        fs::remove(part, error);
        return {};
    }
    // A rename within one directory replaces the name in one step, so readers never see a partial
    // file; a failed rename returns empty.
    fs::rename(part, path, error);
    return error ? std::string() : path;
}

std::string MediaLibrary::liveLoop()
{
    // A key frame every second, so a player that joins starts drawing soon.
    return ensure("live.ts",
                  ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=25", "-f", "lavfi", "-i",
                          "sine=frequency=440:sample_rate=48000", "-t", "6", "-map", "0:v", "-map", "1:a", "-c:v",
                          "libx264", "-preset", "ultrafast", "-tune", "zerolatency", "-pix_fmt", "yuv420p", "-g", "25",
                          "-keyint_min", "25", "-sc_threshold", "0", "-c:a", "aac", "-b:a", "64k", "-ac", "2"}),
                  "mpegts");
}

std::string MediaLibrary::baseClip()
{
    // The subtitle file is the clip's fourth input and must exist before ffmpeg runs. It is
    // written outside the mutex, but each writer uses its own part name and writes identical text.
    const std::string subtitles = m_directory + "/clip.srt";
    std::error_code error;
    if (!fs::exists(subtitles, error)) {
        fs::create_directories(m_directory, error);
        const std::string part = partName(subtitles);
        std::ofstream(part) << subtitleText();
        fs::rename(part, subtitles, error);
    }
    return ensure("clip.mkv",
                  ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=25", "-f", "lavfi", "-i",
                          "sine=frequency=440:sample_rate=48000", "-f", "lavfi", "-i",
                          "sine=frequency=660:sample_rate=48000", "-i", subtitles, "-t", "60", "-map", "0:v", "-map",
                          "1:a", "-map", "2:a", "-map", "3:s", "-c:v", "libx264", "-preset", "ultrafast", "-crf", "30",
                          "-pix_fmt", "yuv420p", "-g", "50", "-c:a", "aac", "-b:a", "48k", "-ac", "2", "-c:s", "srt",
                          "-metadata:s:a:0", "language=eng", "-metadata:s:a:0", "title=English",
                          "-metadata:s:a:1", "language=fra", "-metadata:s:a:1", "title=French",
                          "-metadata:s:s:0", "language=eng", "-metadata:s:s:0", "title=English"}),
                  "matroska");
}

std::string MediaLibrary::clip(const std::string &extension)
{
    // Only these four containers are ever made; any other extension returns empty without
    // generating anything.
    if (extension != "mp4" && extension != "mkv" && extension != "avi" && extension != "ts")
        return {};
    const std::string base = baseClip();
    if (base.empty() || extension == "mkv")
        return base;
    // The other containers are copies of the same streams; AVI and MPEG-TS carry no text
    // subtitles, so they keep the two audio tracks only.
    if (extension == "mp4")
        return ensure("clip.mp4",
                      ffmpeg({"-i", base, "-map", "0", "-c", "copy", "-c:s", "mov_text", "-movflags", "+faststart"}),
                      "mp4");
    if (extension == "avi")
        return ensure("clip.avi", ffmpeg({"-i", base, "-map", "0:v", "-map", "0:a", "-c", "copy", "-bsf:v", "h264_mp4toannexb"}),
                      "avi");
    return ensure("clip.ts", ffmpeg({"-i", base, "-map", "0:v", "-map", "0:a", "-c", "copy"}), "mpegts");
}

MediaLibrary::Playlist MediaLibrary::ensureHls(const std::string &name, const std::string &source, int segmentSeconds)
{
    if (source.empty())
        return {};
    const fs::path directory = fs::path(m_directory) / name;
    // The lock covers the memo lookup, the generation and the memo update together.
    std::lock_guard lock(m_mutex);
    if (const auto known = m_playlists.find(name); known != m_playlists.end())
        return known->second;
    std::error_code error;
    if (!fs::exists(directory / "index.m3u8", error)) {
        // The whole HLS directory is built under a part name and then renamed, so an index.m3u8
        // under the final name means all of its segments are present.
        const fs::path part = partName(directory.string());
        fs::create_directories(part, error);
        const bool made = runProgram(ffmpeg({"-i", source, "-map", "0", "-c", "copy", "-f", "hls", "-hls_time",
                                             std::to_string(segmentSeconds), "-hls_list_size", "0",
                                             "-hls_playlist_type", "vod", "-hls_segment_filename",
                                             (part / "seg_%03d.ts").string(), (part / "index.m3u8").string()}));
        if (!made) {
            std::fprintf(stderr, "demo-panel: ffmpeg could not make %s\n", name.c_str());
            fs::remove_all(part, error);
            return {};
        }
        fs::rename(part, directory, error);
        if (error) // another panel finished first
            fs::remove_all(part, error);
    }
    Playlist playlist = readPlaylist(directory);
    // Only a playlist with segments is memoised, so a later call reads an empty or missing one
    // again.
    if (!playlist.segments.empty())
        m_playlists[name] = playlist;
    return playlist;
}

MediaLibrary::Playlist MediaLibrary::liveSegments()
{
    // liveLoop() runs before ensureHls takes m_mutex, which matters because a std::mutex cannot be
    // locked twice by one thread.
    return ensureHls("live-hls", liveLoop(), 2);
}

MediaLibrary::Playlist MediaLibrary::catchUpSegments()
{
    // Cutting the 60-second clip every 4 seconds gives about fifteen segments. As with the live
    // loop, clip("ts") is made before the lock is taken.
    return ensureHls("catchup-hls", clip("ts"), 4);
}

} // namespace demo
