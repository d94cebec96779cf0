#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace demo {

struct Options;
class Panel;

// A generated catalogue: categories, live channels with guides, movies and series with their
// details. The same seed and sizes give the same catalogue on every run; guides are laid out
// per UTC day, so they stay the same while the clock moves.
class Catalogue
{
public:
    enum class Kind { live, movies, series };

    struct Category
    {
        std::string id;
        std::string name;
        bool adult{false};
    };

    struct LiveChannel
    {
        int streamId{0};
        int category{0}; // index into the live categories
        std::string name;
        std::string epgChannelId; // empty: the channel has no guide
        int archive{0};           // "tv_archive"
        int archiveDays{0};       // "tv_archive_duration"
        long long added{0};
        std::uint32_t style{0}; // seeded variations of the JSON form
    };

    struct Movie
    {
        int streamId{0};
        int category{0};
        std::string name;
        int year{0};
        int rating10{0}; // 74 is a rating of 7.4
        int minutes{0};
        long long added{0};
        std::uint32_t style{0};
    };

    struct Series
    {
        int seriesId{0};
        int category{0};
        std::string name;
        int year{0};
        int rating10{0};
        long long added{0};
        std::uint32_t style{0};
    };

    struct Programme
    {
        long long start{0};
        long long stop{0};
        std::string title;
        std::string description;
    };

    explicit Catalogue(const Options &options);

    const std::vector<Category> &categories(Kind kind) const;
    const std::vector<LiveChannel> &liveChannels() const { return m_live; }
    const std::vector<Movie> &movies() const { return m_movies; }
    const std::vector<Series> &series() const { return m_series; }

    std::string categoriesJson(Kind kind) const;
    // The streams of one category (an unknown one gives "[]"), or all of them without one.
    // `base` ("http://host:port") prefixes the image addresses. Cached: the big lists are built once.
    std::shared_ptr<const std::string> streamsJson(Kind kind, const std::optional<std::string> &categoryId,
                                                   const std::string &base);
    // None for an unknown id.
    std::optional<std::string> vodInfoJson(const std::string &vodId, const std::string &base,
                                           bool infoEmptyArray) const;
    std::optional<std::string> seriesInfoJson(const std::string &seriesId, const std::string &base,
                                              bool episodesArray, bool infoEmptyArray) const;

    // Guides around `now` (Unix seconds): the running programme and the next `limit` (on a
    // channel with an archive also those that ended in the last three hours, marked
    // "has_archive", as a guide grid wants them), and the whole table (the archive days back,
    // two days ahead).
    std::string shortEpgJson(const std::string &streamId, int limit, long long now) const;
    std::string simpleDataTableJson(const std::string &streamId, long long now) const;

    // The programmes of a channel's guide that overlap [from, to).
    std::vector<Programme> programmes(const LiveChannel &channel, long long from, long long to) const;
    const LiveChannel *findLive(const std::string &streamId) const;

private:
    std::string liveJson(const LiveChannel &channel, int num, const std::string &base) const;
    std::string movieJson(const Movie &movie, int num, const std::string &base) const;
    std::string seriesJson(const Series &series, int num, const std::string &base) const;
    // What a guide entry carries beyond the programme: nothing (short guides), "has_archive"
    // (short guides of archive channels), or "now_playing" and "has_archive" (the table).
    enum class GuideFields { plain, archive, table };
    std::string programmeJson(const LiveChannel &channel, const Programme &programme, long long now,
                              GuideFields fields) const;

    std::uint64_t m_seed;
    std::vector<Category> m_liveCategories, m_movieCategories, m_seriesCategories;
    std::vector<LiveChannel> m_live;
    std::vector<Movie> m_movies;
    std::vector<Series> m_series;
    int m_firstEpisodeId{0};

    std::mutex m_cacheMutex;
    std::map<std::string, std::shared_ptr<const std::string>> m_cache;
};

// The catalogue and guide actions of "/player_api.php", and the images they point at.
void registerCatalogueRoutes(Panel &panel, Catalogue &catalogue, const Options &options);

std::string base64(const std::string &bytes);

} // namespace demo
