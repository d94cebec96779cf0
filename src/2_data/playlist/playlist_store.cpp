#include "2_data/playlist/playlist_store.h"

#include "1_foundation/app_error.h"
#include "2_data/playlist/playlist_parser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

const char *const schema = R"sql(
CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT) WITHOUT ROWID;
CREATE TABLE category(kind INTEGER NOT NULL, id TEXT NOT NULL, name TEXT NOT NULL, position INTEGER NOT NULL,
                      PRIMARY KEY(kind, id)) WITHOUT ROWID;
CREATE TABLE entry(position INTEGER PRIMARY KEY, kind INTEGER NOT NULL, category_id TEXT NOT NULL,
                   stream_id TEXT NOT NULL, num INTEGER, name TEXT, logo TEXT, tvg_id TEXT, url TEXT NOT NULL,
                   user_agent TEXT, referrer TEXT, headers TEXT, catchup TEXT, catchup_source TEXT,
                   catchup_days INTEGER);
)sql";

// Built after the rows are in: one sort per index instead of 200,000 tree inserts.
const char *const indexes = R"sql(
CREATE INDEX entry_by_category ON entry(kind, category_id, position);
CREATE UNIQUE INDEX entry_by_stream ON entry(stream_id);
CREATE INDEX category_by_position ON category(kind, position);
)sql";

class Statement
{
public:
    Statement(sqlite3 *db, const char *sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            throw AppError::plain(QStringLiteral("Playlist store: ") + QString::fromUtf8(sqlite3_errmsg(db)));
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    sqlite3_stmt *get() const { return m_stmt; }

    void bind(int index, std::string_view text)
    {
        sqlite3_bind_text(m_stmt, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
    }
    void bindStatic(int index, std::string_view text)
    {
        // The caller keeps `text` alive until step().
        sqlite3_bind_text(m_stmt, index, text.data(), int(text.size()), SQLITE_STATIC);
    }
    void bind(int index, const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    void bind(int index, qint64 value) { sqlite3_bind_int64(m_stmt, index, value); }
    void bindNull(int index) { sqlite3_bind_null(m_stmt, index); }
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            throw AppError::plain(QStringLiteral("Playlist store: ")
                                  + QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_stmt))));
        return false;
    }
    void reset()
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    OptString text(int column) const
    {
        if (sqlite3_column_type(m_stmt, column) == SQLITE_NULL)
            return std::nullopt;
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column)),
                                 sqlite3_column_bytes(m_stmt, column));
    }
    std::optional<qint64> integer(int column) const
    {
        if (sqlite3_column_type(m_stmt, column) == SQLITE_NULL)
            return std::nullopt;
        return sqlite3_column_int64(m_stmt, column);
    }

private:
    sqlite3_stmt *m_stmt{nullptr};
};

void exec(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const QString text = QString::fromUtf8(error ? error : "unknown error");
        sqlite3_free(error);
        throw AppError::plain(QStringLiteral("Playlist store: ") + text);
    }
}

// Bytes that are not UTF-8 are replaced by U+FFFD rather than dropped, so a mixed-encoding
// name still shows, visibly damaged. Valid text (nearly all of it) passes without a copy.
bool isValidUtf8(std::string_view text)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const auto *end = p + text.size();
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        int extra = 0;
        unsigned min = 0;
        unsigned code = 0;
        if ((*p & 0xE0) == 0xC0) { extra = 1; min = 0x80; code = *p & 0x1F; }
        else if ((*p & 0xF0) == 0xE0) { extra = 2; min = 0x800; code = *p & 0x0F; }
        else if ((*p & 0xF8) == 0xF0) { extra = 3; min = 0x10000; code = *p & 0x07; }
        else return false;
        if (end - p <= extra)
            return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        p += extra + 1;
    }
    return true;
}

class TextCleaner
{
public:
    std::string_view operator()(std::string_view text, std::string &scratch)
    {
        if (isValidUtf8(text))
            return text;
        ++replaced;
        scratch = QString::fromUtf8(text.data(), qsizetype(text.size())).toStdString();
        return scratch;
    }
    int replaced{0};
};

bool hasScheme(std::string_view address)
{
    const std::size_t colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = address[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))))
            return false;
    }
    return true;
}

bool isWordPrefix(std::string_view text, std::string_view word)
{
    if (text.size() < word.size() || strncasecmp(text.data(), word.data(), word.size()) != 0)
        return false;
    if (text.size() == word.size())
        return true;
    const char next = text[word.size()];
    return !((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z'));
}

PlaylistStore::Kind kindOf(const PlaylistParser::Entry &entry)
{
    // Xtream panels' own playlists keep on-demand files under these paths.
    if (entry.url.find("/movie/") != std::string::npos)
        return PlaylistStore::Kind::movies;
    if (entry.url.find("/series/") != std::string::npos)
        return PlaylistStore::Kind::series;
    if (strcasecmp(entry.tvgType.c_str(), "movie") == 0 || strcasecmp(entry.tvgType.c_str(), "movies") == 0
        || strcasecmp(entry.tvgType.c_str(), "vod") == 0)
        return PlaylistStore::Kind::movies;
    if (strcasecmp(entry.tvgType.c_str(), "series") == 0)
        return PlaylistStore::Kind::series;
    const std::string_view group = entry.group;
    if (isWordPrefix(group, "vod") || isWordPrefix(group, "movies") || isWordPrefix(group, "movie"))
        return PlaylistStore::Kind::movies;
    if (isWordPrefix(group, "series"))
        return PlaylistStore::Kind::series;
    return PlaylistStore::Kind::live;
}

// A whole decimal number, blanks around it allowed; parsed without allocating, once per entry.
std::optional<qint64> wholeNumber(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    qint64 value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool isNetworkScheme(std::string_view address)
{
    static constexpr std::string_view schemes[] = {"http:", "https:", "rtmp:", "rtmps:", "rtsp:", "rtsps:", "rtp:",
                                                   "udp:", "srt:", "mms:", "mmsh:", "mmst:"};
    for (const std::string_view scheme : schemes)
        if (address.size() > scheme.size() && strncasecmp(address.data(), scheme.data(), scheme.size()) == 0)
            return true;
    return false;
}

// 64-bit FNV-1a: the same address and name give the same id in every run and build.
quint64 fnv1a(std::string_view a, std::string_view b)
{
    quint64 hash = 14695981039346656037ull;
    for (const char c : a) {
        hash ^= quint8(c);
        hash *= 1099511628211ull;
    }
    hash ^= 0xFF;
    hash *= 1099511628211ull;
    for (const char c : b) {
        hash ^= quint8(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// The ids handed out so far: open addressing over a flat array, since a node-based set spends
// more time than SQLite itself on 200,000 entries.
class SeenHashes
{
public:
    // True when `hash` was not seen before.
    bool insert(quint64 hash)
    {
        if (hash == 0) {
            const bool first = !m_zero;
            m_zero = true;
            return first;
        }
        if ((m_used + 1) * 2 > m_table.size())
            grow();
        if (!place(m_table, hash))
            return false;
        ++m_used;
        return true;
    }

private:
    static bool place(std::vector<quint64> &table, quint64 hash)
    {
        const std::size_t mask = table.size() - 1;
        for (std::size_t i = std::size_t(hash ^ (hash >> 29)) & mask;; i = (i + 1) & mask) {
            if (table[i] == hash)
                return false;
            if (table[i] == 0) {
                table[i] = hash;
                return true;
            }
        }
    }
    void grow()
    {
        std::vector<quint64> bigger(std::max<std::size_t>(1024, m_table.size() * 2), 0);
        for (const quint64 hash : m_table)
            if (hash)
                place(bigger, hash);
        m_table.swap(bigger);
    }

    std::vector<quint64> m_table;
    std::size_t m_used{0};
    bool m_zero{false};
};

std::string_view catchupKind(std::string_view value, std::string &scratch)
{
    scratch.assign(value);
    for (char &c : scratch)
        c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    if (scratch == "default" || scratch == "append" || scratch == "shift" || scratch == "flussonic"
        || scratch == "flussonic-hls" || scratch == "flussonic-ts" || scratch == "fs")
        return scratch;
    return {};
}

// Writes one import into a fresh file; the caller renames it into place.
class Writer
{
public:
    Writer(sqlite3 *db, const QUrl &playlistUrl)
        : m_db(db), m_playlistUrl(playlistUrl),
          m_origin(playlistUrl.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
                       .toString(QUrl::StripTrailingSlash)
                       .toStdString()),
          m_insert(db, "INSERT INTO entry(position, kind, category_id, stream_id, num, name, logo, tvg_id, url, "
                       "user_agent, referrer, headers, catchup, catchup_source, catchup_days) "
                       "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15)")
    {
    }

    void add(const PlaylistParser::Entry &entry, const PlaylistParser::Header &header)
    {
        // The address: relative ones are resolved against the playlist's own.
        const std::string_view url = resolved(entry.url, m_urlScratch);
        if (!isNetworkScheme(url)) {
            ++m_refused;
            return;
        }
        const PlaylistStore::Kind kind = kindOf(entry);
        const int k = int(kind);
        // Category ids carry a prefix so that no group name can stand for "no group".
        std::string_view group = entry.group;
        m_groupKey.assign(1, char('0' + k));
        m_groupKey.append(group);
        auto found = m_groups.find(m_groupKey);
        if (found == m_groups.end()) {
            const int position = int(m_categories.size());
            found = m_groups.emplace(m_groupKey, position).first;
            m_categories.push_back({k, group.empty() ? std::string("none") : "g:" + std::string(group),
                                    group.empty() ? std::string("Uncategorized") : std::string(group)});
        }
        const std::string &categoryId = m_categories[std::size_t(found->second)].id;

        ++m_position;
        const int number = ++m_counts[k];

        const std::string_view name = entry.title.empty() ? std::string_view(entry.tvgName) : std::string_view(entry.title);

        // Stable across refreshes, never shared: a repeat of the same address and name gets a suffix.
        const quint64 hash = fnv1a(url, name);
        const int repeat = m_seen.insert(hash) ? 1 : ++m_repeats[hash] + 1;
        char id[40];
        const int idLength = repeat == 1
            ? std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(hash))
            : std::snprintf(id, sizeof id, "%016llx-%d", static_cast<unsigned long long>(hash), repeat);

        m_insert.bind(1, qint64(m_position));
        m_insert.bind(2, qint64(k));
        m_insert.bindStatic(3, categoryId);
        m_insert.bindStatic(4, std::string_view(id, std::size_t(idLength)));
        m_insert.bind(5, wholeNumber(entry.tvgChno).value_or(qint64(number)));
        bindText(6, name, m_s1);
        if (!entry.tvgLogo.empty()) {
            bindText(7, resolved(entry.tvgLogo, m_logoScratch), m_s2);
        }
        bindText(8, entry.tvgId, m_s3);
        bindText(9, url, m_s4);
        bindText(10, entry.userAgent, m_s5);
        bindText(11, entry.referrer, m_s6);
        bindText(12, entry.headers, m_s7);
        if (kind == PlaylistStore::Kind::live) {
            const std::string_view catchup = catchupKind(entry.catchup.empty() ? std::string_view(header.catchup)
                                                                               : std::string_view(entry.catchup),
                                                         m_kindScratch);
            if (!catchup.empty()) {
                m_insert.bindStatic(13, catchup);
                bindText(14, entry.catchupSource.empty() ? std::string_view(header.catchupSource)
                                                         : std::string_view(entry.catchupSource), m_s8);
                const std::optional<qint64> days = wholeNumber(entry.catchupDays.empty() ? header.catchupDays : entry.catchupDays);
                if (days && *days > 0)
                    m_insert.bind(15, *days);
            }
        }
        m_insert.step();
        m_insert.reset();
    }

    void finish(const PlaylistParser::Header &header, int withoutAddress, const QDateTime &updatedAt)
    {
        Statement category(m_db, "INSERT INTO category(kind, id, name, position) VALUES(?1,?2,?3,?4)");
        for (std::size_t i = 0; i < m_categories.size(); ++i) {
            const Category &c = m_categories[i];
            category.bind(1, qint64(c.kind));
            category.bindStatic(2, c.id);
            std::string scratch;
            category.bindStatic(3, m_clean(c.name, scratch));
            category.bind(4, qint64(i));
            category.step();
            category.reset();
        }
        Statement meta(m_db, "INSERT INTO meta(key, value) VALUES(?1, ?2)");
        const auto put = [&meta](const char *key, const QString &value) {
            meta.bindStatic(1, key);
            meta.bind(2, value);
            meta.step();
            meta.reset();
        };
        std::string scratch;
        const std::string_view guides = m_clean(header.guideUrls, scratch);
        put("guide_urls", QString::fromUtf8(guides.data(), qsizetype(guides.size())));
        put("updated_at", QString::number(updatedAt.toSecsSinceEpoch()));
        put("entries", QString::number(m_position));
        put("without_address", QString::number(withoutAddress));
        put("replaced_text", QString::number(m_clean.replaced));
    }

    int entries() const { return m_position; }
    int replaced() const { return m_clean.replaced; }
    int refused() const { return m_refused; }

private:
    // Relative addresses against the playlist's own; a path from the root, the usual case, without
    // going through QUrl for each of 200,000 entries.
    std::string_view resolved(std::string_view address, std::string &scratch)
    {
        if (hasScheme(address))
            return address;
        if (address.size() > 1 && address[0] == '/' && address[1] != '/') {
            scratch = m_origin;
            scratch.append(address);
            return scratch;
        }
        scratch = m_playlistUrl.resolved(QUrl(QString::fromUtf8(address.data(), qsizetype(address.size()))))
                      .toString()
                      .toStdString();
        return scratch;
    }

    void bindText(int index, std::string_view text, std::string &scratch)
    {
        if (text.empty())
            return; // stays NULL: absent, as the models read it
        m_insert.bindStatic(index, m_clean(text, scratch));
    }

    struct Category
    {
        int kind;
        std::string id;
        std::string name;
    };

    sqlite3 *m_db;
    QUrl m_playlistUrl;
    std::string m_origin; // scheme://host:port
    Statement m_insert;
    TextCleaner m_clean;
    std::unordered_map<std::string, int> m_groups;
    std::vector<Category> m_categories;
    SeenHashes m_seen;
    std::unordered_map<quint64, int> m_repeats; // a repeated hash gets its count as a suffix
    std::string m_groupKey, m_urlScratch, m_logoScratch, m_kindScratch;
    std::string m_s1, m_s2, m_s3, m_s4, m_s5, m_s6, m_s7, m_s8;
    int m_position{0};
    int m_refused{0};
    int m_counts[3]{0, 0, 0};
};

struct Connection
{
    sqlite3 *db{nullptr};
    ~Connection()
    {
        if (db)
            sqlite3_close_v2(db);
    }
};

// Reads the playlist through `read` (which fills a buffer and yields the byte count, 0 at the end).
template<typename Read>
PlaylistStore::ImportResult importWith(Read read, const QString &databasePath, const QUrl &playlistUrl,
                                       const QDateTime &updatedAt)
{
    const QFileInfo target(databasePath);
    QDir().mkpath(target.absolutePath());
    QFile::setPermissions(target.absolutePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray partPath = QFile::encodeName(databasePath + QStringLiteral(".part"));
    ::unlink(partPath.constData());
    // Created owner-only before SQLite opens it: the addresses in it may carry credentials.
    const int fd = ::open(partPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw AppError::plain(QStringLiteral("Cannot write the playlist store"));
    ::close(fd);

    PlaylistStore::ImportResult result;
    {
        Connection connection;
        if (sqlite3_open_v2(partPath.constData(), &connection.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr)
            != SQLITE_OK)
            throw AppError::plain(QStringLiteral("Cannot write the playlist store"));
        sqlite3 *db = connection.db;
        try {
            // A half-written file is never renamed into place, so it needs no journal of its own.
            exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA locking_mode=EXCLUSIVE; "
                     "PRAGMA cache_size=-16384; PRAGMA page_size=8192;");
            exec(db, schema);
            exec(db, "BEGIN");
            Writer writer(db, playlistUrl);
            PlaylistParser *parserRef = nullptr;
            PlaylistParser parser([&writer, &parserRef](const PlaylistParser::Entry &entry) {
                writer.add(entry, parserRef->header());
            });
            parserRef = &parser;
            std::vector<char> buffer(std::size_t(4) << 20);
            qint64 total = 0;
            for (;;) {
                const qint64 got = read(buffer.data(), qint64(buffer.size()));
                if (got <= 0)
                    break;
                if (total == 0) {
                    // The start decides: a web page or an error text is no playlist.
                    const QByteArray start = QByteArray::fromRawData(buffer.data(), qsizetype(std::min<qint64>(got, 4096)));
                    if (start.trimmed().startsWith('<'))
                        throw AppError::plain(QStringLiteral("The address sent a web page, not a playlist"));
                }
                total += got;
                parser.feed(buffer.data(), std::size_t(got));
            }
            parser.finish();
            if (total == 0)
                throw AppError::plain(QStringLiteral("The playlist is empty"));
            if (!parser.sawHeaderLine() && !parser.sawInfoLine())
                throw AppError::plain(QStringLiteral("The address did not send a playlist"));
            writer.finish(parser.header(), parser.entriesWithoutAddress(), updatedAt);
            exec(db, "COMMIT");
            exec(db, indexes);
            result.entries = writer.entries();
            result.withoutAddress = parser.entriesWithoutAddress();
            result.replacedText = writer.replaced();
            result.refusedAddress = writer.refused();
        } catch (...) {
            sqlite3_close_v2(connection.db);
            connection.db = nullptr;
            ::unlink(partPath.constData());
            throw;
        }
    }
    if (::rename(partPath.constData(), QFile::encodeName(databasePath).constData()) != 0) {
        ::unlink(partPath.constData());
        throw AppError::plain(QStringLiteral("Cannot write the playlist store"));
    }
    return result;
}

} // namespace

PlaylistStore::ImportResult PlaylistStore::import(const QString &playlistPath, const QString &databasePath,
                                                  const QUrl &playlistUrl, const QDateTime &updatedAt)
{
    QFile file(playlistPath);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError::plain(QStringLiteral("Cannot read the downloaded playlist"));
    return importWith([&file](char *data, qint64 size) { return file.read(data, size); }, databasePath, playlistUrl,
                      updatedAt);
}

PlaylistStore::ImportResult PlaylistStore::importBytes(const QByteArray &playlist, const QString &databasePath,
                                                       const QUrl &playlistUrl, const QDateTime &updatedAt)
{
    qsizetype at = 0;
    return importWith(
        [&playlist, &at](char *data, qint64 size) {
            const qint64 n = std::min<qint64>(size, playlist.size() - at);
            std::memcpy(data, playlist.constData() + at, std::size_t(n));
            at += qsizetype(n);
            return n;
        },
        databasePath, playlistUrl, updatedAt);
}

bool PlaylistStore::isStreamAddress(const QString &address)
{
    const QByteArray utf8 = address.toUtf8();
    return isNetworkScheme(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

PlaylistStore::PlaylistStore(const QString &databasePath)
{
    const QByteArray path = QFile::encodeName(databasePath);
    if (!QFile::exists(databasePath)
        || sqlite3_open_v2(path.constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        if (m_db)
            sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw AppError::plain(QStringLiteral("No stored playlist"));
    }
}

PlaylistStore::~PlaylistStore()
{
    if (m_db)
        sqlite3_close_v2(m_db);
}

QList<CategoryModel> PlaylistStore::categories(Kind kind) const
{
    Statement query(m_db, "SELECT id, name FROM category WHERE kind = ?1 ORDER BY position");
    query.bind(1, qint64(kind));
    QList<CategoryModel> list;
    while (query.step()) {
        CategoryModel category;
        category.categoryId = query.text(0);
        category.categoryName = query.text(1);
        list.append(std::move(category));
    }
    return list;
}

namespace {

const char *const entryColumns = "stream_id, num, name, logo, tvg_id, category_id, catchup, catchup_days";

std::string entryQuery(bool byCategory)
{
    return std::string("SELECT ") + entryColumns + " FROM entry WHERE kind = ?1"
        + (byCategory ? " AND category_id = ?2" : "") + " ORDER BY position";
}

ChannelLive liveFrom(const Statement &row)
{
    ChannelLive channel;
    channel.streamId = row.text(0);
    channel.num = row.integer(1);
    channel.name = row.text(2);
    channel.streamIcon = row.text(3);
    channel.epgChannelId = row.text(4);
    channel.categoryId = row.text(5);
    channel.streamType = QStringLiteral("live");
    if (row.text(6)) {
        channel.tvArchive = 1;
        channel.tvArchiveDuration = row.integer(7);
    } else {
        channel.tvArchive = 0;
    }
    return channel;
}

template<typename T, typename Make>
QList<T> entries(sqlite3 *db, PlaylistStore::Kind kind, const std::optional<QString> &categoryId, Make make)
{
    Statement query(db, entryQuery(categoryId.has_value()).c_str());
    query.bind(1, qint64(kind));
    if (categoryId)
        query.bind(2, *categoryId);
    QList<T> list;
    while (query.step())
        list.append(make(query));
    return list;
}

} // namespace

QList<ChannelLive> PlaylistStore::liveChannels(const std::optional<QString> &categoryId) const
{
    return entries<ChannelLive>(m_db, Kind::live, categoryId, &liveFrom);
}

QList<ChannelMovie> PlaylistStore::movies(const std::optional<QString> &categoryId) const
{
    return entries<ChannelMovie>(m_db, Kind::movies, categoryId, [](const Statement &row) {
        ChannelMovie movie;
        movie.streamId = row.text(0);
        movie.num = row.integer(1);
        movie.name = row.text(2);
        movie.streamIcon = row.text(3);
        movie.categoryId = row.text(5);
        movie.streamType = QStringLiteral("movie");
        return movie;
    });
}

QList<ChannelSerie> PlaylistStore::series(const std::optional<QString> &categoryId) const
{
    return entries<ChannelSerie>(m_db, Kind::series, categoryId, [](const Statement &row) {
        ChannelSerie serie;
        serie.seriesId = row.text(0);
        const std::optional<qint64> num = row.integer(1);
        if (num)
            serie.num = QString::number(*num);
        serie.name = row.text(2);
        serie.cover = row.text(3);
        serie.categoryId = row.text(5);
        return serie;
    });
}

std::optional<PlaylistStore::Playback> PlaylistStore::playback(const QString &streamId) const
{
    Statement query(m_db, "SELECT url, user_agent, referrer, headers, catchup, catchup_source, catchup_days, kind, name "
                          "FROM entry WHERE stream_id = ?1");
    query.bind(1, streamId);
    if (!query.step())
        return std::nullopt;
    Playback playback;
    playback.url = query.text(0).value_or(QString());
    playback.userAgent = query.text(1).value_or(QString());
    playback.referrer = query.text(2).value_or(QString());
    playback.headers = query.text(3).value_or(QString());
    playback.catchup = query.text(4).value_or(QString());
    playback.catchupSource = query.text(5).value_or(QString());
    playback.catchupDays = int(query.integer(6).value_or(0));
    playback.kind = Kind(query.integer(7).value_or(0));
    playback.name = query.text(8);
    return playback;
}

QList<ChannelLive> PlaylistStore::searchLive(const QString &text) const
{
    // SQLite's lower() folds ASCII letters only; names in other scripts match as written.
    Statement query(m_db, (std::string("SELECT ") + entryColumns
                           + " FROM entry WHERE kind = 0 AND instr(lower(name), lower(?1)) > 0 ORDER BY position")
                              .c_str());
    query.bind(1, text);
    QList<ChannelLive> list;
    while (query.step())
        list.append(liveFrom(query));
    return list;
}

namespace {

QString metaValue(sqlite3 *db, const char *key)
{
    Statement query(db, "SELECT value FROM meta WHERE key = ?1");
    query.bindStatic(1, key);
    return query.step() ? query.text(0).value_or(QString()) : QString();
}

} // namespace

QStringList PlaylistStore::guideUrls() const
{
    QStringList urls;
    for (const QString &url : metaValue(m_db, "guide_urls").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString trimmed = url.trimmed();
        if (!trimmed.isEmpty() && !urls.contains(trimmed))
            urls.append(trimmed);
    }
    return urls;
}

QDateTime PlaylistStore::updatedAt() const
{
    bool ok = false;
    const qint64 seconds = metaValue(m_db, "updated_at").toLongLong(&ok);
    return ok ? QDateTime::fromSecsSinceEpoch(seconds) : QDateTime();
}

int PlaylistStore::entryCount() const
{
    return metaValue(m_db, "entries").toInt();
}
