/*
 * Generates a reproducible demo media catalogue of live channels, movies and series from a single
 * seed, and renders it as the JSON that panel endpoints return. The constructor rolls every item
 * once, each from its own seed, and stores compact records that each carry a `style` value. The
 * JSON writers later re-derive the bulky text (plots, cast, episodes, guide entries) from fresh
 * seeded Rng streams, and use `style` through `varies` to choose each item's formatting quirks.
 * Because of this, a given item renders the same way on every call. Category listings and filtered
 * stream lists are cached under `m_cacheMutex`, and programme guides are built per calendar day so
 * that any time window sees the same schedule.
 */
#include "catalogue.h"

#include "panel.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>

namespace demo {

namespace {

// Turns a 64-bit value into a well-scrambled one through an add, then xor-shift and multiply
// rounds; nearby inputs such as 5 and 6 give unrelated outputs, which is what lets a counter serve
// as a random stream.
std::uint64_t mix(std::uint64_t x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// Folds up to three values into one seed by mixing after each xor, so mix(seed, 1, i) and
// mix(seed, 2, i) differ; the middle number is used throughout as a tag that keeps live, movie,
// series and episode streams apart.
std::uint64_t mix(std::uint64_t a, std::uint64_t b, std::uint64_t c = 0)
{
    return mix(mix(mix(a) ^ b) ^ c);
}

// A byte-wise xor-then-multiply string hash, deterministic across runs, used to seed a guide from
// its channel id.
std::uint64_t hashText(const std::string &text)
{
    std::uint64_t h = 1469598103934665603ULL;
    for (const unsigned char c : text)
        h = (h ^ c) * 1099511628211ULL;
    return h;
}

// A counter-based generator: the state is just an incrementing counter passed through mix, so two
// Rngs built from the same seed produce identical sequences, and every draw consumes exactly one
// counter step.
class Rng
{
public:
    explicit Rng(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next() { return mix(m_state++); }
    // Returns 0 for n <= 0 instead of dividing by zero; otherwise a modulo of the next value, e.g.
    // below(7) is in 0..6.
    int below(int n) { return n <= 0 ? 0 : int(next() % std::uint64_t(n)); }
    // Inclusive on both ends: between(1, 6) can return 1 and 6.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // True on roughly p out of 100 draws; percent(0) is never true and percent(100) always is.
    bool percent(int p) { return below(100) < p; }
    // Picks from a fixed array using its compile-time length, so adding words to a list needs no
    // count updated elsewhere.
    template<typename T, std::size_t N>
    const T &pick(const T (&items)[N]) { return items[below(int(N))]; }

private:
    std::uint64_t m_state;
};

// A seeded variation of an item's JSON form: `percent` of the items get it.
bool varies(std::uint32_t style, int slot, int percent)
{
    // The slot number makes each quirk an independent choice for the same item; reusing a slot
    // across writers (as stream_id does with slot 1 in both movie writers) keeps that item's
    // formatting consistent between endpoints.
    return int((mix(style, std::uint64_t(slot)) % 100)) < percent;
}

// ---- word lists -------------------------------------------------------------------------------

const char *const countries[] = {"UK", "US", "FR", "DE", "ES", "IT", "NL", "PT", "PL", "TR", "AR", "IN"};
const char *const liveGenres[] = {"News", "Entertainment", "Sports", "Movies", "Kids", "Music", "Documentary",
                                  "Lifestyle", "Regional", "Religious"};
// Names containing "xxx" or "adult" in any case get flagged by looksAdult, which gives
// pickCategory adult candidates when an item rolls adult.
const char *const baseLiveCategories[] = {"UK | News", "UK | Entertainment", "UK | Sports", "US | News",
                                          "US | Entertainment", "US | Sports", "FR | Généraliste",
                                          "DE | Nachrichten", "ES | Deportes", "Kids", "Music", "Documentary",
                                          "XXX Adult", "Adults 18+"};
const char *const baseMovieCategories[] = {"Action", "Comedy", "Drama", "Horror", "Science Fiction",
                                           "Documentary", "Family", "Thriller", "Romance", "Animation",
                                           "4K Movies", "Cinéma Français", "XXX Adult", "For Adults"};
const char *const baseSeriesCategories[] = {"Drama Series", "Comedy Series", "Crime", "Sci-Fi & Fantasy",
                                            "Kids Series", "Documentary Series", "Reality", "Anime",
                                            "XXX Adult"};
const char *const movieGenres[] = {"Action", "Comedy", "Drama", "Horror", "Sci-Fi", "Thriller", "Romance",
                                   "Animation", "Adventure", "Crime", "Mystery", "Fantasy"};

const char *const channelBrands[] = {"Tessel One", "Northwind News", "Harbor TV", "Cinema Star", "Kids Planet",
                                     "Sport Arena", "Music Box", "Discovery Lane", "Le Journal", "Nachrichten 24",
                                     "Deportes Plus", "Café TV", "Über Kultur", "Blue Coast", "Metro Live",
                                     "Golden Screen", "World Report", "Racing Zone", "Cartoon Hub",
                                     "Nature Wild", "History Vault", "Comedy Central Park", "Retro Hits",
                                     "Business Daily", "Weather Now", "Cooking Fire", "Travel Globe"};
const char *const adultBrands[] = {"XXX Lounge", "Adult Night", "Red Velvet 18+", "Hot Club XXX"};
// Repeated entries weight the pick: no suffix and " HD" each come up 2 times in 8.
const char *const channelSuffixes[] = {"", "", " HD", " HD", " FHD", " 4K", " +1", " SD"};

const char *const adjectives[] = {"Silent", "Broken", "Golden", "Last", "Hidden", "Frozen", "Burning", "Lost",
                                  "Midnight", "Crimson", "Endless", "Secret", "Wild", "Distant", "Iron",
                                  "Electric", "Forgotten", "Hollow", "Quiet", "Restless", "Shattered", "Velvet",
                                  "Northern", "Savage", "Brave", "Dark", "Bright", "Little", "Final", "Fearless"};
const char *const nouns[] = {"River", "Kingdom", "Promise", "Horizon", "Garden", "Empire", "Shadow", "Harbor",
                             "Storm", "Mirror", "Winter", "Summer", "Code", "Island", "Road", "City", "Heart",
                             "Signal", "Voyage", "Frontier", "Legacy", "Witness", "Orchard", "Tide", "Engine",
                             "Crown", "Echo", "Desert", "Lighthouse", "Station", "Château", "Straße"};
const char *const seriesSuffixes[] = {"", "", "", " (US)", " (UK)", ": Origins", " Chronicles", " Files"};
const char *const people[] = {"Ava Moreno", "Liam Carter", "Noah Schmidt", "Emma Dubois", "Lucas Rossi",
                              "Mia Novak", "Olivia Jensen", "Ethan Brooks", "Zoë Laurent", "Jonas Müller",
                              "Sofia García", "Leo Tanaka", "Chloé Martin", "Hugo Silva", "Nina Kowalski"};
const char *const plotOpenings[] = {"A retired detective", "Two estranged siblings", "A young engineer",
                                    "A small-town doctor", "An ambitious reporter", "A crew of misfits",
                                    "A reluctant heir", "A former soldier"};
const char *const plotMiddles[] = {"must uncover a conspiracy", "races against time", "returns home",
                                   "finds an old letter", "is drawn into a heist", "fights to save a family farm",
                                   "follows a mysterious signal"};
const char *const plotEnds[] = {"before the storm hits.", "that changes everything.", "across three continents.",
                                "while the city sleeps.", "with nothing left to lose.", "in a single night."};

const char *const programmeTitles[] = {"Morning Briefing", "World Report", "The Evening News", "Sports Tonight",
                                       "Match of the Week", "Cartoon Club", "Nature's Secrets", "Kitchen Heroes",
                                       "Late Night Talk", "Classic Cinema", "Weather Update", "Music Charts",
                                       "History Uncovered", "Tagesschau – Überblick", "Le Journal de 20h",
                                       "Télé-Matin", "Los Informativos", "Business Today", "Travel Diaries",
                                       "The Quiz Hour", "Documentary: Oceans", "Rugby Highlights"};
const char *const programmeBlurbs[] = {"Live coverage and analysis.", "Stories from around the world.",
                                       "Repeat of Tuesday's edition.", "New episode.",
                                       "Guests discuss the week's events.", "Season finale.",
                                       "Les dernières nouvelles, en direct.", "Aktuelle Nachrichten und Wetter."};
// The duplicates bias slot lengths: 60 minutes is drawn 3 times in 9, 30 minutes 2 in 9.
const int programmeMinutes[] = {15, 30, 30, 45, 60, 60, 60, 90, 120};
// mp4 is listed three times, so it is chosen about 3 in 7 times.
const char *const containerExtensions[] = {"mp4", "mp4", "mp4", "mkv", "mkv", "avi", "ts"};

// ---- small writers ----------------------------------------------------------------------------

void appendInt(std::string &out, long long value)
{
    // 24 chars holds any long long, whose longest form is 20 characters with the sign, so to_chars
    // cannot run out of room here.
    char buf[24];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, std::size_t(result.ptr - buf));
}

// "7.4" from 74.
std::string tenths(int value)
{
    // Integer tenths to a one-decimal string: 74 gives "7.4", and 5 gives "0.5".
    return std::to_string(value / 10) + "." + std::to_string(value % 10);
}

void key(std::string &out, const char *name)
{
    // Adds the separating comma unless the object has just been opened, so `out` must be
    // non-empty; every caller starts its buffer with '{' before the first key.
    if (out.back() != '{')
        out += ',';
    out += '"';
    out += name;
    out += "\":";
}

// String values pass through jsonEscape; keys are written as given, so names must be plain
// literals without quotes.
void text(std::string &out, const char *name, const std::string &value)
{
    key(out, name);
    out += '"';
    out += jsonEscape(value);
    out += '"';
}

void number(std::string &out, const char *name, long long value)
{
    key(out, name);
    appendInt(out, value);
}

// A number, written as a JSON string when `asText` (as many panels do).
void numberMaybeText(std::string &out, const char *name, long long value, bool asText)
{
    key(out, name);
    if (asText)
        out += '"';
    appendInt(out, value);
    if (asText)
        out += '"';
}

// Inserts the value verbatim, with no escaping or quoting; callers must pass already-valid JSON
// such as "null", "[]", a number or a built object.
void raw(std::string &out, const char *name, const std::string &json)
{
    key(out, name);
    out += json;
}

std::string localDateTime(long long seconds)
{
    // Formats in the process's local time zone via POSIX localtime_r, so the same timestamp prints
    // differently on machines set to different zones.
    const std::time_t t = std::time_t(seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

std::string dateOf(int year, std::uint64_t salt)
{
    char buf[40];
    // The month comes from salt % 12 and the day from (salt / 12) % 28, capped at 28 so every
    // month is valid; for example year 2019 with salt 30 gives "2019-07-03".
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, int(salt % 12) + 1, int((salt / 12) % 28) + 1);
    return buf;
}

std::string hms(int totalSeconds)
{
    char buf[40];
    // For example 6720 seconds gives "01:52:00"; hours are not wrapped at 24.
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", totalSeconds / 3600, (totalSeconds / 60) % 60, totalSeconds % 60);
    return buf;
}

std::string slug(const std::string &name)
{
    // Keeps ASCII digits and letters (lowered) and drops everything else, including spaces and the
    // bytes of accented letters: "Café TV" becomes "caftv".
    std::string out;
    for (const unsigned char c : name)
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            out += char(c);
        else if (c >= 'A' && c <= 'Z')
            out += char(c - 'A' + 'a');
    return out;
}

std::string lower(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

bool looksAdult(const std::string &name)
{
    // Case-insensitive substring test, so "Adults 18+" and "For Adults" both count, while a name
    // like "Grownup" would not.
    const std::string l = lower(name);
    return l.find("xxx") != std::string::npos || l.find("adult") != std::string::npos;
}

std::optional<long long> parseId(const std::string &text)
{
    long long value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // Accepts only a string that is wholly a base-10 integer: "12" parses, while "", "12a", " 12"
    // and "+12" all give nullopt; a leading '-' is accepted.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::vector<Catalogue::Category> makeCategories(const char *const *base, std::size_t baseCount, int extra,
                                                int &nextId)
{
    std::vector<Catalogue::Category> categories;
    for (std::size_t i = 0; i < baseCount; ++i)
        categories.push_back({std::to_string(nextId++), base[i], looksAdult(base[i])});
    // The extra names walk the countries first and then the genres: with 12 countries and 10
    // genres, k=0 is "UK | News", k=1 "US | News", k=12 "UK | Entertainment", and past 120 the
    // names repeat with a number, so k=120 is "UK | News 2".
    const int combos = int(std::size(countries) * std::size(liveGenres));
    for (int k = 0; k < extra; ++k) {
        std::string name = std::string(countries[k % std::size(countries)]) + " | "
            + liveGenres[(k / std::size(countries)) % std::size(liveGenres)];
        if (k >= combos) {
            name += ' ';
            name += std::to_string(k / combos + 1);
        }
        // Generated extras are always non-adult; only base names can be flagged. Ids keep counting
        // from `nextId`, which the caller shares across all three kinds.
        categories.push_back({std::to_string(nextId++), name, false});
    }
    return categories;
}

// Items go to ordinary categories, a few to the adult-looking ones.
int pickCategory(Rng &rng, const std::vector<Catalogue::Category> &categories, bool adult)
{
    std::vector<int> candidates;
    for (int i = 0; i < int(categories.size()); ++i)
        if (categories[i].adult == adult)
            candidates.push_back(i);
    // If no category matches the wanted adult flag, any category is taken; either way exactly one
    // draw is consumed, so later draws from this Rng do not shift.
    if (candidates.empty())
        return rng.below(int(categories.size()));
    return candidates[rng.below(int(candidates.size()))];
}

std::string title(Rng &rng)
{
    // Draw order is the "The " roll, then adjective, then noun; changing it changes every later
    // value drawn from the same Rng.
    return std::string(rng.percent(60) ? "The " : "") + rng.pick(adjectives) + " " + rng.pick(nouns);
}

std::string plot(Rng &rng)
{
    return std::string(rng.pick(plotOpenings)) + " " + rng.pick(plotMiddles) + " " + rng.pick(plotEnds);
}

std::string genres(Rng &rng)
{
    const std::string first = rng.pick(movieGenres);
    std::string second = rng.pick(movieGenres);
    // When both picks match, the genre is listed once rather than as "Drama, Drama".
    return second == first ? first : first + ", " + second;
}

std::string cast(Rng &rng)
{
    return std::string(rng.pick(people)) + ", " + rng.pick(people) + ", " + rng.pick(people);
}

} // namespace

// Standard base64 with '=' padding; the reserve is the exact output length, e.g. 5 input bytes
// reserve (5+2)/3*4 = 8.
std::string base64(const std::string &bytes)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = unsigned((unsigned char)bytes[i]) << 16 | unsigned((unsigned char)bytes[i + 1]) << 8
            | unsigned((unsigned char)bytes[i + 2]);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    // One leftover byte yields two characters plus "==", two leftover bytes yield three characters
    // plus "=".
    if (i < bytes.size()) {
        unsigned v = unsigned((unsigned char)bytes[i]) << 16;
        if (i + 1 < bytes.size())
            v |= unsigned((unsigned char)bytes[i + 1]) << 8;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

Catalogue::Catalogue(const Options &options) : m_seed(options.seed)
{
    // A single counter runs through all three lists, so category ids are unique across live, movie
    // and series categories.
    int nextCategoryId = 1;
    // Extra categories scale with catalogue size, e.g. 5000 channels add 5000/200 = 25 generated
    // live categories; negative counts add none.
    m_liveCategories = makeCategories(baseLiveCategories, std::size(baseLiveCategories),
                                      std::max(0, options.liveCount / 200), nextCategoryId);
    m_movieCategories = makeCategories(baseMovieCategories, std::size(baseMovieCategories),
                                       std::max(0, options.movieCount / 1000), nextCategoryId);
    m_seriesCategories = makeCategories(baseSeriesCategories, std::size(baseSeriesCategories),
                                        std::max(0, options.seriesCount / 100), nextCategoryId);

    // Stream ids are unique across live channels, movies and episodes, as on real panels.
    int nextStreamId = 1;
    m_live.reserve(std::size_t(std::max(0, options.liveCount)));
    for (int i = 0; i < options.liveCount; ++i) {
        // Each channel is seeded only from the catalogue seed, the live tag 1 and its index, so
        // channel i comes out the same whatever the total count.
        Rng rng(mix(m_seed, 1, std::uint64_t(i)));
        LiveChannel channel;
        channel.streamId = nextStreamId++;
        const bool adult = rng.percent(4);
        channel.category = pickCategory(rng, m_liveCategories, adult);
        const std::string &categoryName = m_liveCategories[std::size_t(channel.category)].name;
        const auto bar = categoryName.find(" | ");
        // Only "CC | Genre" style names yield a country prefix; names like "Kids" produce a bare
        // brand and later the "int" guide suffix.
        const std::string country = bar == std::string::npos ? std::string() : categoryName.substr(0, bar);
        const std::string brand = adult ? rng.pick(adultBrands) : rng.pick(channelBrands);
        channel.name = (country.empty() ? std::string() : country + ": ") + brand;
        if (rng.percent(30))
            channel.name += " " + std::to_string(rng.between(1, 9));
        channel.name += rng.pick(channelSuffixes);
        // The guide id is built from the brand and country alone, so several channels (say an HD
        // and an SD copy of one brand) can share one guide.
        if (rng.percent(85))
            channel.epgChannelId = slug(brand) + "." + (country.empty() ? std::string("int") : lower(country));
        // Appending the stream id makes every guide id distinct, which also stops those channels
        // from sharing a schedule in programmes.
        if (options.uniqueGuideIds && !channel.epgChannelId.empty())
            channel.epgChannelId += "-" + std::to_string(channel.streamId);
        if (rng.percent(35)) {
            channel.archive = 1;
            const int days[] = {1, 2, 3, 5, 7};
            channel.archiveDays = rng.pick(days);
        } else if (rng.percent(5)) {
            channel.archive = 1; // an archive flag without days, which catch-up must not list
        }
        // Added times fall in a fixed window starting at 1600000000 seconds and spanning up to
        // 90000000 seconds.
        channel.added = 1600000000 + rng.below(90000000);
        // The last draw becomes the item's formatting fingerprint for varies; it is stored so the
        // writers need not replay this Rng.
        channel.style = std::uint32_t(rng.next());
        m_live.push_back(std::move(channel));
    }

    m_movies.reserve(std::size_t(std::max(0, options.movieCount)));
    for (int i = 0; i < options.movieCount; ++i) {
        Rng rng(mix(m_seed, 2, std::uint64_t(i)));
        Movie movie;
        movie.streamId = nextStreamId++;
        const bool adult = rng.percent(3);
        movie.category = pickCategory(rng, m_movieCategories, adult);
        movie.year = rng.between(1960, 2025);
        // Adult movies get a generated name with their 1-based index, which keeps them distinct
        // from each other.
        movie.name = adult ? std::string("XXX ") + rng.pick(adjectives) + " Nights " + std::to_string(i + 1)
                           : title(rng);
        if (!adult && rng.percent(35))
            movie.name += " (" + std::to_string(movie.year) + ")";
        // A rating10 of 0 marks an unrated item; the writers test for it to emit empty or zero
        // ratings.
        movie.rating10 = rng.percent(8) ? 0 : rng.between(15, 95);
        movie.minutes = rng.between(75, 180);
        movie.added = 1600000000 + rng.below(90000000);
        movie.style = std::uint32_t(rng.next());
        m_movies.push_back(std::move(movie));
    }

    // Live ids occupy 1..L and movie ids L+1..L+M; episode ids are computed from this first free
    // id, and the lookups rely on each range being contiguous.
    m_firstEpisodeId = nextStreamId;
    m_series.reserve(std::size_t(std::max(0, options.seriesCount)));
    for (int i = 0; i < options.seriesCount; ++i) {
        Rng rng(mix(m_seed, 3, std::uint64_t(i)));
        Series series;
        // Series ids are 1-based indexes, which seriesInfoJson relies on to find a series without
        // searching.
        series.seriesId = i + 1;
        const bool adult = rng.percent(3);
        series.category = pickCategory(rng, m_seriesCategories, adult);
        series.name = adult ? std::string("Adult Stories ") + std::to_string(i + 1)
                            : std::string(rng.pick(adjectives)) + " " + rng.pick(nouns) + rng.pick(seriesSuffixes);
        series.year = rng.between(1990, 2025);
        series.rating10 = rng.percent(8) ? 0 : rng.between(30, 95);
        series.added = 1600000000 + rng.below(90000000);
        series.style = std::uint32_t(rng.next());
        m_series.push_back(std::move(series));
    }
}

// The series case breaks out to the shared return, so any kind outside live and movies yields the
// series list.
const std::vector<Catalogue::Category> &Catalogue::categories(Kind kind) const
{
    switch (kind) {
    case Kind::live: return m_liveCategories;
    case Kind::movies: return m_movieCategories;
    case Kind::series: break;
    }
    return m_seriesCategories;
}

std::string Catalogue::categoriesJson(Kind kind) const
{
    std::string out = "[";
    for (const Category &category : categories(kind)) {
        // A comma goes before every entry except the first, i.e. whenever more than "[" is already
        // written.
        if (out.size() > 1)
            out += ',';
        out += '{';
        text(out, "category_id", category.id);
        text(out, "category_name", category.name);
        number(out, "parent_id", 0);
        out += '}';
    }
    out += ']';
    return out;
}

std::string Catalogue::liveJson(const LiveChannel &channel, int num, const std::string &base) const
{
    const std::string &categoryId = m_liveCategories[std::size_t(channel.category)].id;
    std::string out = "{";
    // `num` is the item's 1-based position in the full list, as given by streamsJson, so it has
    // gaps when a category filter applies.
    numberMaybeText(out, "num", num, varies(channel.style, 0, 10));
    text(out, "name", channel.name);
    text(out, "stream_type", "live");
    numberMaybeText(out, "stream_id", channel.streamId, varies(channel.style, 1, 15));
    text(out, "stream_icon",
         // The first two always list theirs: the "broken-logos" fault breaks exactly those.
         varies(channel.style, 2, 10) && channel.streamId > 2 ? std::string() : base + "/images/live/" + std::to_string(channel.streamId) + ".svg");
    // Channels without a guide id are written with either null or an empty string, chosen by style
    // slot 3.
    if (!channel.epgChannelId.empty())
        text(out, "epg_channel_id", channel.epgChannelId);
    else if (varies(channel.style, 3, 50))
        raw(out, "epg_channel_id", "null");
    else
        text(out, "epg_channel_id", "");
    text(out, "added", std::to_string(channel.added));
    // is_adult follows the chosen category's flag; if pickCategory had to fall back, this can
    // differ from the channel's adult roll.
    numberMaybeText(out, "is_adult", m_liveCategories[std::size_t(channel.category)].adult ? 1 : 0,
                    varies(channel.style, 4, 50));
    text(out, "category_id", categoryId);
    raw(out, "category_ids", "[" + categoryId + "]");
    raw(out, "custom_sid", varies(channel.style, 5, 50) ? "null" : "\"\"");
    numberMaybeText(out, "tv_archive", channel.archive, varies(channel.style, 6, 20));
    text(out, "direct_source", "");
    // Channels without an archive report 0 days here, and the flag-only archives from the
    // constructor also report 0.
    numberMaybeText(out, "tv_archive_duration", channel.archiveDays, varies(channel.style, 7, 50));
    out += '}';
    return out;
}

std::string Catalogue::movieJson(const Movie &movie, int num, const std::string &base) const
{
    const Category &category = m_movieCategories[std::size_t(movie.category)];
    std::string out = "{";
    numberMaybeText(out, "num", num, varies(movie.style, 0, 10));
    text(out, "name", movie.name);
    text(out, "stream_type", "movie");
    numberMaybeText(out, "stream_id", movie.streamId, varies(movie.style, 1, 15));
    text(out, "stream_icon",
         varies(movie.style, 2, 5) ? std::string() : base + "/images/movie/" + std::to_string(movie.streamId) + ".svg");
    // Unrated movies get an empty string; rated ones get a bare number in 20% of styles and a
    // quoted number otherwise.
    if (movie.rating10 == 0)
        text(out, "rating", "");
    else if (varies(movie.style, 3, 20))
        raw(out, "rating", tenths(movie.rating10));
    else
        text(out, "rating", tenths(movie.rating10));
    // Halving the tenths value before formatting gives the 5-point scale: rating10 74 gives 37,
    // written as "3.7".
    const int fiveBased = movie.rating10 / 2;
    if (movie.rating10 == 0)
        raw(out, "rating_5based", varies(movie.style, 4, 50) ? "0" : "\"\"");
    else if (varies(movie.style, 4, 20))
        text(out, "rating_5based", tenths(fiveBased));
    else
        raw(out, "rating_5based", tenths(fiveBased));
    text(out, "added", std::to_string(movie.added));
    numberMaybeText(out, "is_adult", category.adult ? 1 : 0, varies(movie.style, 5, 50));
    text(out, "category_id", category.id);
    raw(out, "category_ids", "[" + category.id + "]");
    // The extension is derived from style alone, so the list and vodInfoJson always name the same
    // container for a movie.
    text(out, "container_extension", containerExtensions[mix(movie.style, 6) % std::size(containerExtensions)]);
    raw(out, "custom_sid", varies(movie.style, 7, 50) ? "null" : "\"\"");
    text(out, "direct_source", "");
    out += '}';
    return out;
}

std::string Catalogue::seriesJson(const Series &series, int num, const std::string &base) const
{
    const Category &category = m_seriesCategories[std::size_t(series.category)];
    // Tag 4 reseeds per series on each call, so plot, cast, director, genre and run time repeat
    // exactly; they are drawn separately from seriesInfoJson's tag 6 stream, and their draw order
    // must stay fixed.
    Rng rng(mix(m_seed, 4, std::uint64_t(series.seriesId)));
    std::string out = "{";
    numberMaybeText(out, "num", num, varies(series.style, 0, 10));
    text(out, "name", series.name);
    numberMaybeText(out, "series_id", series.seriesId, varies(series.style, 1, 15));
    text(out, "cover", base + "/images/series/" + std::to_string(series.seriesId) + ".svg");
    text(out, "plot", plot(rng));
    text(out, "cast", cast(rng));
    text(out, "director", rng.pick(people));
    text(out, "genre", genres(rng));
    text(out, "releaseDate", dateOf(series.year, series.style));
    // Last modified is set 30 days (30 × 86400 seconds) after the added time.
    text(out, "last_modified", std::to_string(series.added + 86400 * 30));
    text(out, "rating", series.rating10 ? tenths(series.rating10) : std::string("0"));
    if (series.rating10 == 0)
        text(out, "rating_5based", "");
    else if (varies(series.style, 2, 30))
        text(out, "rating_5based", tenths(series.rating10 / 2));
    else
        raw(out, "rating_5based", tenths(series.rating10 / 2));
    raw(out, "backdrop_path",
        varies(series.style, 3, 30) ? "[]"
                                    : "[\"" + base + "/images/series/" + std::to_string(series.seriesId) + ".svg\"]");
    text(out, "youtube_trailer", "");
    text(out, "episode_run_time", std::to_string(rng.between(20, 60)));
    text(out, "category_id", category.id);
    raw(out, "category_ids", "[" + category.id + "]");
    out += '}';
    return out;
}

std::shared_ptr<const std::string> Catalogue::streamsJson(Kind kind, const std::optional<std::string> &categoryId,
                                                          const std::string &base)
{
    const std::string cacheKey = std::to_string(int(kind)) + "|" + (categoryId ? "c" + *categoryId : "*") + "|" + base;
    {
        // The lock is held only for the lookup; the list is built unlocked, so two threads may
        // build the same key at once.
        std::lock_guard lock(m_cacheMutex);
        const auto it = m_cache.find(cacheKey);
        if (it != m_cache.end())
            return it->second;
    }
    // The category as an index; an unknown category lists nothing.
    int category = -1;
    if (categoryId) {
        const auto &list = categories(kind);
        const auto it = std::find_if(list.begin(), list.end(), [&](const Category &c) { return c.id == *categoryId; });
        // An unknown category returns a fresh "[]" and is not stored in the cache.
        if (it == list.end())
            return std::make_shared<const std::string>("[]");
        category = int(it - list.begin());
    }
    auto out = std::make_shared<std::string>("[");
    // Writes a comma before every item but the first, judged by whether anything follows the
    // opening "[".
    auto append = [&](const std::string &item) {
        if (out->size() > 1)
            *out += ',';
        *out += item;
    };
    switch (kind) {
    case Kind::live:
        // Reserving about 420 bytes per item (700 for series) avoids repeated regrowth on large
        // lists; shrink_to_fit later gives back the unused part.
        out->reserve(m_live.size() * 420);
        for (std::size_t i = 0; i < m_live.size(); ++i)
            if (category < 0 || m_live[i].category == category)
                append(liveJson(m_live[i], int(i) + 1, base));
        break;
    case Kind::movies:
        out->reserve(m_movies.size() * 420);
        for (std::size_t i = 0; i < m_movies.size(); ++i)
            if (category < 0 || m_movies[i].category == category)
                append(movieJson(m_movies[i], int(i) + 1, base));
        break;
    case Kind::series:
        out->reserve(m_series.size() * 700);
        for (std::size_t i = 0; i < m_series.size(); ++i)
            if (category < 0 || m_series[i].category == category)
                append(seriesJson(m_series[i], int(i) + 1, base));
        break;
    }
    *out += ']';
    out->shrink_to_fit();
    std::lock_guard lock(m_cacheMutex);
    // If another thread cached this key first, emplace keeps the existing entry and returns it, so
    // every caller ends up sharing one string.
    return m_cache.emplace(cacheKey, std::move(out)).first->second;
}

std::optional<std::string> Catalogue::vodInfoJson(const std::string &vodId, const std::string &base,
                                                  bool infoEmptyArray) const
{
    const auto id = parseId(vodId);
    // Movie ids are contiguous, so an id inside the first..last range maps straight to an index;
    // anything else, including text that fails parseId, yields nullopt.
    if (!id || m_movies.empty() || *id < m_movies.front().streamId || *id > m_movies.back().streamId)
        return std::nullopt;
    const Movie &movie = m_movies[std::size_t(*id - m_movies.front().streamId)];
    const Category &category = m_movieCategories[std::size_t(movie.category)];
    // Tag 5 reseeds per movie, so repeated calls repeat the same tmdb id, people, plot, country
    // and genre, provided the draws keep their current order.
    Rng rng(mix(m_seed, 5, std::uint64_t(movie.streamId)));
    const std::string image = base + "/images/movie/" + std::to_string(movie.streamId) + ".svg";

    std::string info = "{";
    text(info, "kinopoisk_url", "");
    text(info, "tmdb_id", std::to_string(10000 + rng.below(900000)));
    text(info, "name", movie.name);
    text(info, "o_name", movie.name);
    text(info, "cover_big", image);
    text(info, "movie_image", image);
    // Some panels give the full date, some only the year.
    text(info, "releasedate", varies(movie.style, 8, 25) ? std::to_string(movie.year) : dateOf(movie.year, movie.style));
    text(info, "episode_run_time", std::to_string(movie.minutes));
    text(info, "youtube_trailer", "");
    const std::string director = rng.pick(people);
    const std::string actors = cast(rng);
    const std::string story = plot(rng);
    text(info, "director", director);
    text(info, "actors", actors);
    text(info, "cast", actors);
    text(info, "description", story);
    text(info, "plot", story);
    text(info, "age", "");
    text(info, "country", rng.pick(countries));
    text(info, "genre", genres(rng));
    raw(info, "backdrop_path", "[\"" + image + "\"]");
    number(info, "duration_secs", movie.minutes * 60);
    // Mostly "01:52:00"; some panels write the minutes alone.
    text(info, "duration", varies(movie.style, 9, 20) ? std::to_string(movie.minutes) : hms(movie.minutes * 60));
    number(info, "bitrate", 0);
    // Unlike movieJson, a known rating is always written as a bare number here.
    if (movie.rating10)
        raw(info, "rating", tenths(movie.rating10));
    else
        text(info, "rating", "");
    text(info, "status", "Released");
    info += '}';

    std::string data = "{";
    numberMaybeText(data, "stream_id", movie.streamId, varies(movie.style, 1, 15));
    text(data, "name", movie.name);
    text(data, "added", std::to_string(movie.added));
    text(data, "category_id", category.id);
    raw(data, "category_ids", "[" + category.id + "]");
    text(data, "container_extension", containerExtensions[mix(movie.style, 6) % std::size(containerExtensions)]);
    raw(data, "custom_sid", "null");
    text(data, "direct_source", "");
    data += '}';

    std::string out = "{";
    // With infoEmptyArray, info is sent as an empty JSON array in place of the object, while
    // movie_data is unchanged.
    raw(out, "info", infoEmptyArray ? std::string("[]") : info);
    raw(out, "movie_data", data);
    out += '}';
    return out;
}

std::optional<std::string> Catalogue::seriesInfoJson(const std::string &seriesIdText, const std::string &base,
                                                     bool episodesArray, bool infoEmptyArray) const
{
    const auto id = parseId(seriesIdText);
    // Valid ids are 1..size because seriesId equals index + 1.
    if (!id || *id < 1 || *id > (long long)m_series.size())
        return std::nullopt;
    const Series &series = m_series[std::size_t(*id - 1)];
    const Category &category = m_seriesCategories[std::size_t(series.category)];
    // Season count (1 to 6), per-season episode counts (3 to 12) and run time are drawn first,
    // before the info fields use the same Rng, so those fields depend on these draws staying in
    // place.
    Rng rng(mix(m_seed, 6, std::uint64_t(series.seriesId)));
    const std::string cover = base + "/images/series/" + std::to_string(series.seriesId) + ".svg";
    const int seasonCount = rng.between(1, 6);
    std::vector<int> episodeCounts;
    for (int s = 0; s < seasonCount; ++s)
        episodeCounts.push_back(rng.between(3, 12));
    const int runMinutes = rng.between(20, 60);

    // "seasons" as panels send it: usually a list, sometimes empty or null while episodes exist.
    std::string seasons;
    // Slots 10 and 11 are independent: seasons is null in about 8% of styles, and of the rest
    // about 10% get an empty list; episodes are written in full either way.
    if (varies(series.style, 10, 8)) {
        seasons = "null";
    } else if (varies(series.style, 11, 10)) {
        seasons = "[]";
    } else {
        seasons = "[";
        for (int s = 1; s <= seasonCount; ++s) {
            if (s > 1)
                seasons += ',';
            seasons += '{';
            text(seasons, "air_date", dateOf(series.year + s - 1, series.style + std::uint32_t(s)));
            number(seasons, "episode_count", episodeCounts[std::size_t(s - 1)]);
            // Season ids are seriesId × 100 + season, e.g. series 7 season 2 gets 702.
            number(seasons, "id", series.seriesId * 100 + s);
            text(seasons, "name", "Season " + std::to_string(s));
            text(seasons, "overview", "");
            numberMaybeText(seasons, "season_number", s, varies(series.style, 12, 20));
            text(seasons, "cover", cover);
            text(seasons, "cover_big", cover);
            seasons += '}';
        }
        seasons += ']';
    }

    std::string info = "{";
    text(info, "name", series.name);
    text(info, "cover", cover);
    text(info, "plot", plot(rng));
    text(info, "cast", cast(rng));
    text(info, "director", rng.pick(people));
    text(info, "genre", genres(rng));
    text(info, "releaseDate", dateOf(series.year, series.style));
    text(info, "last_modified", std::to_string(series.added + 86400 * 30));
    text(info, "rating", series.rating10 ? tenths(series.rating10) : std::string("0"));
    raw(info, "rating_5based", series.rating10 ? tenths(series.rating10 / 2) : std::string("0"));
    raw(info, "backdrop_path", varies(series.style, 3, 30) ? std::string("[]") : "[\"" + cover + "\"]");
    text(info, "youtube_trailer", "");
    text(info, "episode_run_time", std::to_string(runMinutes));
    text(info, "category_id", category.id);
    raw(info, "category_ids", "[" + category.id + "]");
    info += '}';

    // Episodes per season key. With "episodes-array" they come as a list of lists, which is what
    // PHP encodes when the season keys happen to run 0, 1, 2...
    std::string episodes = episodesArray ? "[" : "{";
    // Decided once per series, so either every episode has a top-level duration or none does.
    const bool flatDuration = varies(series.style, 13, 70);
    for (int s = 1; s <= seasonCount; ++s) {
        if (s > 1)
            episodes += ',';
        if (!episodesArray)
            episodes += "\"" + std::to_string(s) + "\":";
        episodes += '[';
        for (int e = 1; e <= episodeCounts[std::size_t(s - 1)]; ++e) {
            // The per-episode seed combines tag 7 with series, season and episode numbers, so an
            // episode's title, plot and extension are stable and unaffected by the other episodes.
            Rng episodeRng(mix(m_seed, 7, std::uint64_t(series.seriesId) * 1000 + std::uint64_t(s) * 50 + e));
            // With at most 12 episodes per season and 6 seasons, s × 50 + e stays below 1000, so
            // ids never collide across series: if the first episode id is 1001, then series 2,
            // season 3, episode 4 is 1001 + 1000 + 150 + 4 = 2155.
            const int episodeId = m_firstEpisodeId + (series.seriesId - 1) * 1000 + s * 50 + e;
            // Runtime jitters by up to five minutes either way: a 45-minute show gives 2400 to
            // 3000 seconds, and the 20-minute minimum keeps it at least 900.
            const int seconds = runMinutes * 60 + episodeRng.between(-300, 300);
            char code[32];
            std::snprintf(code, sizeof code, "S%02dE%02d", s, e);
            if (e > 1)
                episodes += ',';
            episodes += '{';
            text(episodes, "id", std::to_string(episodeId));
            numberMaybeText(episodes, "episode_num", e, varies(series.style, 14, 20));
            text(episodes, "title", series.name + " - " + code + " - " + title(episodeRng));
            text(episodes, "container_extension", episodeRng.percent(70) ? "mp4" : "mkv");
            std::string episodeInfo = "{";
            text(episodeInfo, "tmdb_id", std::to_string(episodeId));
            text(episodeInfo, "releasedate", dateOf(series.year + s - 1, std::uint64_t(e) * 7));
            text(episodeInfo, "plot", plot(episodeRng));
            number(episodeInfo, "duration_secs", seconds);
            text(episodeInfo, "duration", hms(seconds));
            text(episodeInfo, "movie_image", cover);
            number(episodeInfo, "bitrate", 0);
            raw(episodeInfo, "rating", tenths(episodeRng.between(50, 95)));
            number(episodeInfo, "season", s);
            episodeInfo += '}';
            raw(episodes, "info", episodeInfo);
            if (flatDuration)
                numberMaybeText(episodes, "duration", seconds, varies(series.style, 15, 40));
            text(episodes, "custom_sid", "");
            // Each season is added a week later than the previous one and each episode a day
            // later: season 2 episode 3 is series.added + 14 days + 3 days.
            text(episodes, "added", std::to_string(series.added + s * 86400 * 7 + e * 86400));
            number(episodes, "season", s);
            text(episodes, "direct_source", "");
            episodes += '}';
        }
        episodes += ']';
    }
    episodes += episodesArray ? "]" : "}";

    std::string out = "{";
    raw(out, "seasons", seasons);
    raw(out, "info", infoEmptyArray ? std::string("[]") : info);
    raw(out, "episodes", episodes);
    out += '}';
    return out;
}

const Catalogue::LiveChannel *Catalogue::findLive(const std::string &streamId) const
{
    const auto id = parseId(streamId);
    // Same contiguous-range mapping as the movie lookup; the returned pointer points into m_live.
    if (!id || m_live.empty() || *id < m_live.front().streamId || *id > m_live.back().streamId)
        return nullptr;
    return &m_live[std::size_t(*id - m_live.front().streamId)];
}

std::vector<Catalogue::Programme> Catalogue::programmes(const LiveChannel &channel, long long from,
                                                       long long to) const
{
    std::vector<Programme> result;
    // A channel without a guide id has no schedule, and an empty or reversed window returns
    // nothing.
    if (channel.epgChannelId.empty() || to <= from)
        return result;
    // Channels that share a guide id (the HD and SD copies) share the guide.
    const std::uint64_t guide = hashText(channel.epgChannelId);
    // Whole days are generated from the day containing `from` until a day starts at or after `to`,
    // each day from its own seed of catalogue seed, guide hash and day number, so any window
    // overlapping a day sees that day's identical schedule.
    for (long long day = from / 86400; day * 86400 < to; ++day) {
        Rng rng(mix(m_seed, guide, std::uint64_t(day)));
        const long long dayEnd = (day + 1) * 86400;
        for (long long start = day * 86400; start < dayEnd;) {
            // Slots run back to back from midnight, and the last one is cut at the day's end, so
            // no programme crosses a day boundary.
            const long long stop = std::min(dayEnd, start + 60LL * rng.pick(programmeMinutes));
            std::string name = rng.pick(programmeTitles);
            if (rng.percent(25))
                name += " (S" + std::to_string(rng.between(1, 9)) + " E" + std::to_string(rng.between(1, 24)) + ")";
            std::string blurb = name + ": " + rng.pick(programmeBlurbs);
            // Everything is drawn even for slots outside the window, which keeps later slots
            // stable; only slots overlapping [from, to) are kept, e.g. with from = 90000 a slot
            // 86400–88200 is dropped and one 88200–91800 is kept.
            if (stop > from && start < to)
                result.push_back({start, stop, std::move(name), std::move(blurb)});
            start = stop;
        }
    }
    return result;
}

std::string Catalogue::programmeJson(const LiveChannel &channel, const Programme &programme, long long now,
                                     GuideFields fields) const
{
    std::string out = "{";
    // A numeric id derived from start time and stream id, so the same programme on the same
    // channel keeps its id between requests.
    text(out, "id", std::to_string(mix(programme.start, std::uint64_t(channel.streamId)) % 100000000));
    // The category index plus one, not the category's id string.
    text(out, "epg_id", std::to_string(1 + channel.category));
    text(out, "title", base64(programme.title));
    text(out, "lang", "en");
    // Panels write these in their own time zone; this one runs where the player does.
    text(out, "start", localDateTime(programme.start));
    text(out, "end", localDateTime(programme.stop));
    text(out, "description", base64(programme.description));
    text(out, "channel_id", channel.epgChannelId);
    text(out, "start_timestamp", std::to_string(programme.start));
    text(out, "stop_timestamp", std::to_string(programme.stop));
    // Archived means the channel has catch-up days, the programme has already ended, and it began
    // within the last archiveDays: with 3 days, a show that started 2 days ago qualifies, one from
    // 4 days ago does not.
    const bool archived = channel.archive == 1 && channel.archiveDays > 0 && programme.stop <= now
        && programme.start >= now - channel.archiveDays * 86400LL;
    // The table form carries both now_playing and has_archive, the archive form only has_archive,
    // and the plain form neither.
    if (fields == GuideFields::table) {
        const bool running = programme.start <= now && now < programme.stop;
        number(out, "now_playing", running ? 1 : 0);
        number(out, "has_archive", archived ? 1 : 0);
    } else if (fields == GuideFields::archive) {
        number(out, "has_archive", archived ? 1 : 0);
    }
    out += '}';
    return out;
}

std::string Catalogue::shortEpgJson(const std::string &streamId, int limit, long long now) const
{
    std::string out = "{\"epg_listings\":[";
    if (const LiveChannel *channel = findLive(streamId)) {
        // A grid's axis begins up to three hours back; what ended since is in the archive.
        const bool archived = channel->archive == 1 && channel->archiveDays > 0;
        const long long since = archived ? now - 3 * 3600 : now;
        int count = 0;
        // The fetch window is six hours back to three days ahead; entries that ended before
        // `since` are then skipped.
        for (const Programme &programme : programmes(*channel, now - 6 * 3600, now + 3 * 86400)) {
            if (programme.stop <= since)
                continue;
            // Counting before the check caps output at `limit` entries: with limit 4, the fifth
            // qualifying programme breaks out, and a limit of 0 or less lists nothing.
            if (count++ >= limit)
                break;
            if (count > 1)
                out += ',';
            out += programmeJson(*channel, programme, now, archived ? GuideFields::archive : GuideFields::plain);
        }
    }
    out += "]}";
    return out;
}

std::string Catalogue::simpleDataTableJson(const std::string &streamId, long long now) const
{
    std::string out = "{\"epg_listings\":[";
    if (const LiveChannel *channel = findLive(streamId)) {
        // Looks back at least one day, and as many days as the archive keeps when that is more,
        // e.g. 7 days for a 7-day archive; the window always reaches two days ahead.
        const long long back = std::max(1, channel->archiveDays) * 86400LL;
        bool first = true;
        for (const Programme &programme : programmes(*channel, now - back, now + 2 * 86400)) {
            if (!first)
                out += ',';
            first = false;
            out += programmeJson(*channel, programme, now, GuideFields::table);
        }
    }
    out += "]}";
    return out;
}

} // namespace demo
