// Generates a 100,000-movie "get_vod_streams" reply and a 20,000-channel "get_live_streams" reply
// the way real panels write them (PHP's encoder: "\/" in addresses, "\u00e9" for non-ASCII, some
// numbers as strings) and compares, in one run:
//   (a) QJsonDocument parsing plus fromJson on every element,
//   (b) the fast decoders (decodeMovieChannels, decodeLiveChannels).
// Each is measured after one warm-up run. Memory is counted by this program's own malloc: every
// allocation of the process goes through the functions below, which keep the bytes in use and
// their peak (usable sizes, so allocator rounding counts too).

#include "2_data/models/catalogue_decode.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

// ---- malloc accounting ------------------------------------------------------------------------

extern "C" {
// glibc's own allocation entry points. The replacements below call these, so that defining malloc,
// free and the rest in this program does not call back into itself.
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void __libc_free(void *);
void *__libc_memalign(size_t, size_t);
}

namespace {
// Off while timing, so that the counting does not slow down what is timed.
std::atomic<bool> g_counting{false};
// Usable bytes added minus usable bytes removed while counting is on. memoryOf zeroes it before
// each measure, so it reads as bytes above the start.
std::atomic<long long> g_inUse{0};
// Highest value the running total reached since memoryOf last zeroed it. Frees never lower it.
std::atomic<long long> g_peak{0};

// Counts a new block. A null pointer from a failed allocation, or a call while counting is off,
// changes nothing.
void added(void *p)
{
    if (!p || !g_counting.load(std::memory_order_relaxed))
        return;
    // fetch_add returns the total before the add, so the block's size is added again to get the
    // total including it. For example, an old total of 1000 and a block of 48 usable bytes give
    // now = 1048.
    const long long now = g_inUse.fetch_add(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed) +
                          static_cast<long long>(malloc_usable_size(p));
    // Raises the peak only while this total is larger. When compare_exchange_weak fails it reloads
    // `peak` with the stored value, so a higher peak stored meanwhile by another thread ends the
    // loop instead of being overwritten.
    long long peak = g_peak.load(std::memory_order_relaxed);
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

// Counterpart of added. It must run while the block is still allocated, because malloc_usable_size
// needs a live block.
void removed(void *p)
{
    if (p && g_counting.load(std::memory_order_relaxed))
        g_inUse.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
}
} // namespace

extern "C" {
// Every allocation of the process passes through here and the functions below, including Qt's and
// the standard library's.
void *malloc(size_t size)
{
    void *p = __libc_malloc(size);
    added(p);
    return p;
}
void *calloc(size_t n, size_t size)
{
    void *p = __libc_calloc(n, size);
    added(p);
    return p;
}
// The old block's usable size is read before the call, because a moved block is gone afterwards.
// Growing a block therefore subtracts its old usable size and adds the new block's usable size,
// whether or not it moved.
void *realloc(void *old, size_t size)
{
    const bool counting = g_counting.load(std::memory_order_relaxed);
    const long long before = old && counting ? static_cast<long long>(malloc_usable_size(old)) : 0;
    void *p = __libc_realloc(old, size);
    // A failed realloc with a nonzero size leaves the old block in place, so nothing changes. With
    // size 0 the old block is released, so its size is taken off, and added ignores a null result.
    if (counting && (p || size == 0)) {
        g_inUse.fetch_sub(before, std::memory_order_relaxed);
        added(p);
    }
    return p;
}
// removed runs before __libc_free for the same reason as in removed: the size can only be read
// from a live block.
void free(void *p)
{
    removed(p);
    __libc_free(p);
}
void *memalign(size_t alignment, size_t size)
{
    void *p = __libc_memalign(alignment, size);
    added(p);
    return p;
}
// aligned_alloc and posix_memalign go through memalign, so aligned blocks are counted in one
// place.
void *aligned_alloc(size_t alignment, size_t size)
{
    return memalign(alignment, size);
}
// Reports failure by its return value and leaves *out untouched, instead of setting errno.
int posix_memalign(void **out, size_t alignment, size_t size)
{
    void *p = memalign(alignment, size);
    if (!p)
        return 12; // ENOMEM
    *out = p;
    return 0;
}
}

namespace {

// ---- reply generation -------------------------------------------------------------------------

struct Generator
{
    // A fixed seed makes every run generate the same two replies, so figures from separate runs
    // compare.
    std::mt19937 random{20240307};

    // Value in [0, n) by modulo; n must be positive.
    int below(int n) { return int(random() % unsigned(n)); }
    // True for about `percent` draws in 100. For example, chance(30) is true when below(100) gives
    // 0 to 29.
    bool chance(int percent) { return below(100) < percent; }

    std::string title()
    {
        static const char *words[] = {"Silent", "River", "Last", "Night", "Harbour", "Empire", "Shadow", "Garden",
                                      "Winter", "Code", "Broken", "Crown", "Dream", "Falls", "Signal", "Echo",
                                      "Caf\\u00e9", "M\\u00fcnchen", "Stra\\u00dfe", "Ni\\u00f1o", "Blue", "Iron"};
        std::string t;
        // One to four words, separated by single spaces.
        const int n = 1 + below(4);
        for (int i = 0; i < n; ++i) {
            if (i)
                t += ' ';
            t += words[below(int(std::size(words)))];
        }
        return t;
    }

    std::string token(int length)
    {
        // 62 letters and digits; the string's closing NUL is never picked, since below(62) stays
        // under 62.
        static const char chars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        std::string s;
        for (int i = 0; i < length; ++i)
            s += chars[below(62)];
        return s;
    }

    // Some panels send numbers as JSON strings.
    std::string number(long long value, int stringPercent)
    {
        const std::string digits = std::to_string(value);
        return chance(stringPercent) ? '"' + digits + '"' : digits;
    }

    // One VOD element in the panel's style. Some fields switch between text and number or null:
    // stream_id is quoted 15% of the time, rating is an empty string 10%, rating_5based is quoted
    // 20%, is_adult is 0 or "0", and custom_sid is "" or null. Addresses escape slashes as \/.
    std::string movie(int i)
    {
        const int year = 1970 + below(55);
        const std::string name = title();
        // rating10 runs from 10 to 89. For 68, rating is "6.8" and rating5 is 68 / 20.0 printed
        // with one decimal, "3.4".
        const int rating10 = 10 + below(80); // 1.0 .. 8.9
        // Eight bytes are enough for the longest text, three characters and a NUL.
        char rating[8], rating5[8];
        std::snprintf(rating, sizeof rating, "%d.%d", rating10 / 10, rating10 % 10);
        std::snprintf(rating5, sizeof rating5, "%.1f", rating10 / 20.0);
        const int category = 1 + below(120);
        std::string s = "{\"num\":" + std::to_string(i + 1) + ",\"name\":\"" + name + " (" + std::to_string(year) +
                        ")\",\"title\":\"" + name + "\",\"year\":\"" + std::to_string(year) +
                        "\",\"stream_type\":\"movie\",\"stream_id\":" + number(100000 + i, 15) +
                        ",\"stream_icon\":\"https:\\/\\/image.tmdb.org\\/t\\/p\\/w600_and_h900_bestv2\\/" + token(27) +
                        ".jpg\",\"rating\":" + (chance(10) ? std::string("\"\"") : '"' + std::string(rating) + '"') +
                        ",\"rating_5based\":" + (chance(20) ? '"' + std::string(rating5) + '"' : std::string(rating5)) +
                        ",\"added\":\"" + std::to_string(1600000000 + below(100000000)) +
                        "\",\"is_adult\":" + (chance(50) ? "0" : "\"0\"") + ",\"category_id\":\"" +
                        std::to_string(category) + "\",\"category_ids\":[" + std::to_string(category) +
                        "],\"container_extension\":\"" + (chance(70) ? "mkv" : "mp4") + "\",\"custom_sid\":" +
                        (chance(70) ? "\"\"" : "null") + ",\"direct_source\":\"\"}";
        return s;
    }

    // One live element. num and stream_id are quoted 10% of the time, and epg_channel_id is null
    // 20%. tv_archive_duration is nonzero only when tv_archive is 1, and then quoted half the
    // time.
    std::string live(int i)
    {
        const int category = 1 + below(60);
        const bool archive = chance(30);
        std::string s = "{\"num\":" + number(i + 1, 10) + ",\"name\":\"" + (chance(30) ? "UK: " : "FR: ") + title() +
                        (chance(40) ? " HD" : " FHD") + "\",\"stream_type\":\"live\",\"stream_id\":" +
                        number(5000 + i, 10) + ",\"stream_icon\":\"http:\\/\\/logos.example-panel.net\\/picons\\/" +
                        token(12) + ".png\",\"epg_channel_id\":" +
                        (chance(20) ? std::string("null") : '"' + token(8) + ".uk\"") + ",\"added\":\"" +
                        std::to_string(1500000000 + below(200000000)) + "\",\"is_adult\":\"0\",\"category_id\":\"" +
                        std::to_string(category) + "\",\"category_ids\":[" + std::to_string(category) +
                        "],\"custom_sid\":\"" + (chance(20) ? token(6) : "") + "\",\"tv_archive\":" +
                        (archive ? "1" : "0") + ",\"direct_source\":\"\",\"tv_archive_duration\":" +
                        (archive ? number(3 + below(5), 50) : std::string("0")) + ",\"thumbnail\":\"\"}";
        return s;
    }

    // Joins the elements into one JSON array, calling element(i) once per index in order, so the
    // generator's random sequence is drawn in a fixed order. The text is then copied into a
    // QByteArray.
    template <class F>
    QByteArray list(int count, F element)
    {
        std::string body = "[";
        for (int i = 0; i < count; ++i) {
            if (i)
                body += ',';
            body += element(i);
        }
        body += ']';
        return QByteArray(body.data(), qsizetype(body.size()));
    }
};

// ---- measuring --------------------------------------------------------------------------------

struct Measure
{
    // Median time in milliseconds of the timed runs.
    double ms{0};
    long long peak{0};     // most bytes in use above the start, during the run
    long long retained{0}; // bytes still in use above the start, with the result alive
};

// Time with the counting off.
template <class F>
double timeOf(F run)
{
    // The result stays alive until the function returns, after t1, so freeing it is not part of
    // the time. The empty check guards against a path that produced nothing.
    const auto t0 = std::chrono::steady_clock::now();
    const auto result = run();
    const auto t1 = std::chrono::steady_clock::now();
    if (result.isEmpty())
        std::printf("error: empty result\n");
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

// Memory with the counting on. Blocks allocated before counting starts are freed uncounted, so
// the figures are taken only from blocks of this run: everything is freed before counting stops.
template <class F>
void memoryOf(F run, Measure &m)
{
    // Zeroed before counting starts, so the figures are bytes above this point.
    g_inUse.store(0);
    g_peak.store(0);
    g_counting.store(true);
    {
        // The inner scope ends while counting is still on, so the result's frees are subtracted.
        // retained is read before that, while the list is alive.
        const auto result = run();
        m.retained = g_inUse.load();
        if (result.isEmpty())
            std::printf("error: empty result\n");
    }
    // Read after the result is gone; the peak still holds the highest total of the whole run.
    m.peak = g_peak.load();
    g_counting.store(false);
}

// Parses the whole reply into one document and then builds each model from its object. A body that
// is not a JSON array yields an empty list.
template <class M>
QList<M> viaQJsonDocument(const QByteArray &body)
{
    const QJsonArray array = QJsonDocument::fromJson(body).array();
    QList<M> list;
    list.reserve(array.size());
    for (const QJsonValue &element : array)
        list.append(M::fromJson(element.toObject()));
    return list;
}

template <class M, class Fast>
void compare(const char *label, const QByteArray &body, Fast fast, int runs)
{
    const double mb = 1024.0 * 1024.0;
    const double size = double(body.size());
    // Warm-up runs, also checking that both give the same models.
    if (viaQJsonDocument<M>(body) != fast(body))
        std::printf("%s: ERROR: the two decodings differ\n", label);

    // The two paths alternate within each run, so both see similar machine load.
    std::vector<double> ta, tb;
    for (int i = 0; i < runs; ++i) {
        ta.push_back(timeOf([&] { return viaQJsonDocument<M>(body); }));
        tb.push_back(timeOf([&] { return fast(body); }));
    }
    // Takes the vector by value, so sorting leaves ta and tb as they were. With an even count it
    // picks the upper middle value; for example, with 4 runs it takes index 2.
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    Measure ma, mbst;
    ma.ms = median(ta);
    mbst.ms = median(tb);
    memoryOf([&] { return viaQJsonDocument<M>(body); }, ma);
    // On a new thread, so that the parser it keeps per thread is counted too.
    memoryOf(
        [&] {
            // Default-constructed here and assigned on the worker. join() comes before the return,
            // so the list is complete when it leaves the thread. The worker's own allocations fall
            // inside the count.
            decltype(fast(body)) result;
            std::thread worker([&] { result = fast(body); });
            worker.join();
            return result;
        },
        mbst);
    std::printf("%s: reply size: %.1f MiB (%lld bytes)\n", label, size / mb, (long long)body.size());
    std::printf("%s: (a) QJsonDocument + fromJson time: %.1f ms\n", label, ma.ms);
    std::printf("%s: (a) QJsonDocument + fromJson peak memory: %.1f MiB (%.2fx reply)\n", label, ma.peak / mb, ma.peak / size);
    std::printf("%s: (b) fast decoder time: %.1f ms\n", label, mbst.ms);
    std::printf("%s: (b) fast decoder peak memory: %.1f MiB (%.2fx reply)\n", label, mbst.peak / mb, mbst.peak / size);
    std::printf("%s: speed ratio (a)/(b): %.2f\n", label, ma.ms / mbst.ms);
    std::printf("%s: retained by decoded list (b): %.1f MiB (%.2fx reply)\n", label, mbst.retained / mb,
                mbst.retained / size);
    std::printf("%s: retained by decoded list (a): %.1f MiB (%.2fx reply)\n", label, ma.retained / mb,
                ma.retained / size);
}

} // namespace

int main(int argc, char **argv)
{
    // Runs from the first argument. Text that is not a number makes atoi return 0, which is raised
    // to 1. The default is 3.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::printf("memory: malloc accounting (this program's malloc/free count the bytes in use, usable sizes)\n");
    std::printf("time: median of %d runs after one warm-up run, each decoding on one thread\n", runs);
    std::printf("memory of (b): one run on a new thread, its per-thread parser included\n");
    Generator generator;
    // Movies are generated first from the same generator, so the live reply depends on the state
    // the movie reply leaves behind.
    const QByteArray movies = generator.list(100000, [&](int i) { return generator.movie(i); });
    const QByteArray live = generator.list(20000, [&](int i) { return generator.live(i); });
    std::printf("movies: elements: 100000\n");
    compare<ChannelMovie>("movies", movies, [](const QByteArray &b) { return decodeMovieChannels(b); }, runs);
    std::printf("live: elements: 20000\n");
    compare<ChannelLive>("live", live, [](const QByteArray &b) { return decodeLiveChannels(b); }, runs);
    std::printf("targets: speed ratio >= 4; movies retained < 2x reply; peak during (b) < 3x reply\n");
    return 0;
}
