#include "2_data/playlist/playlist_store.h"

#include "1_foundation/app_error.h"
#include "2_data/playlist/playlist_parser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Entries are stored packed, a block of consecutive entries of one category per row, rather than
// a row per entry: a 200,000-entry playlist is then some hundreds of rows, written without an
// index to maintain per entry, and a category still reads as a few rows in order. Stream ids
// are found through sorted pages of (id, block, offset).
const int formatVersion = 2;

const char *const schema = R"sql(
CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT) WITHOUT ROWID;
CREATE TABLE category(kind INTEGER NOT NULL, id TEXT NOT NULL, name TEXT NOT NULL, position INTEGER NOT NULL,
                      number INTEGER NOT NULL, PRIMARY KEY(kind, id)) WITHOUT ROWID;
CREATE TABLE block(id INTEGER PRIMARY KEY, kind INTEGER NOT NULL, category INTEGER NOT NULL, data BLOB NOT NULL);
CREATE TABLE stream_page(first_key INTEGER PRIMARY KEY, data BLOB NOT NULL);
)sql";

// Built after the rows are in; both are small.
const char *const indexes = R"sql(
CREATE INDEX block_by_category ON block(kind, category, id);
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
        if (end - p >= 8) {
            // Eight ASCII bytes at a time: nearly all playlist text.
            quint64 word;
            std::memcpy(&word, p, sizeof word);
            if (!(word & 0x8080808080808080ull)) {
                p += 8;
                continue;
            }
        }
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

bool equalsNoCase(std::string_view text, std::string_view word)
{
    return text.size() == word.size() && strncasecmp(text.data(), word.data(), word.size()) == 0;
}

// An entry's texts as views: its #EXTINF line taken apart, the rest as the parser read them, and
// the header's catch-up defaults as they stood where it was read.
struct EntryView
{
    std::string_view title, tvgName, tvgId, tvgLogo, tvgChno, tvgType, group, catchup, catchupDays, catchupSource,
        userAgent, referrer, headers, url, defaultCatchup, defaultCatchupDays, defaultCatchupSource;

    EntryView(const PlaylistParser::Entry &e, const PlaylistParser::Header &h)
        : userAgent(e.userAgent), referrer(e.referrer), headers(e.headers), url(e.url), defaultCatchup(h.catchup),
          defaultCatchupDays(h.catchupDays), defaultCatchupSource(h.catchupSource)
    {
        const PlaylistParser::Info parsed = PlaylistParser::readInfo(e.info);
        title = parsed.title;
        tvgName = parsed.tvgName;
        tvgId = parsed.tvgId;
        tvgLogo = parsed.tvgLogo;
        tvgChno = parsed.tvgChno;
        tvgType = parsed.tvgType;
        // group-title wins over #EXTGRP, as when the parser reads both.
        group = parsed.group.empty() ? std::string_view(e.group) : parsed.group;
        catchup = parsed.catchup;
        catchupDays = parsed.catchupDays;
        catchupSource = parsed.catchupSource;
    }
};

PlaylistStore::Kind kindOf(const EntryView &entry)
{
    // Xtream panels' own playlists keep on-demand files under these paths.
    if (entry.url.find("/movie/") != std::string::npos)
        return PlaylistStore::Kind::movies;
    if (entry.url.find("/series/") != std::string::npos)
        return PlaylistStore::Kind::series;
    if (equalsNoCase(entry.tvgType, "movie") || equalsNoCase(entry.tvgType, "movies") || equalsNoCase(entry.tvgType, "vod"))
        return PlaylistStore::Kind::movies;
    if (equalsNoCase(entry.tvgType, "series"))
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
quint64 idHash(std::string_view a, std::string_view b)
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

// One entry packed into a block: fixed fields, then texts as a length (LEB128) and UTF-8 bytes.
// An empty text reads back as absent, as a NULL column did.
struct Packed
{
    quint32 position{0};
    quint32 repeat{1};
    quint64 hash{0};
    qint64 num{0};
    quint32 catchupDays{0};
    enum Text { name, logo, tvgId, url, userAgent, referrer, headers, catchup, catchupSource, textCount };
    std::string_view texts[textCount];
};
constexpr std::size_t packedFixed = 4 + 4 + 8 + 8 + 4;
// Where packInto() puts the fields set once the entry's place in the playlist is known.
constexpr std::size_t packedPositionAt = 0;
constexpr std::size_t packedHashAt = 4 + 4;
constexpr std::size_t packedNumAt = 4 + 4 + 8;

char *writeLength(char *out, std::size_t length)
{
    while (length >= 0x80) {
        *out++ = char(0x80 | (length & 0x7F));
        length >>= 7;
    }
    *out++ = char(length);
    return out;
}

// One resize and plain copies, as this runs for every entry.
void packInto(std::string &out, const Packed &entry)
{
    std::size_t total = packedFixed;
    for (const std::string_view text : entry.texts)
        total += 10 + text.size(); // 10: the longest length in LEB128
    const std::size_t start = out.size();
    out.resize(start + total);
    char *at = out.data() + start;
    const auto put = [&at](const auto &value) {
        std::memcpy(at, &value, sizeof value);
        at += sizeof value;
    };
    put(entry.position);
    put(entry.repeat);
    put(entry.hash);
    put(entry.num);
    put(entry.catchupDays);
    for (const std::string_view text : entry.texts) {
        at = writeLength(at, text.size());
        if (!text.empty())
            std::memcpy(at, text.data(), text.size());
        at += text.size();
    }
    out.resize(std::size_t(at - out.data()));
}

template<typename T>
void appendFixed(std::string &out, T value)
{
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

// Reads entries back from a block; a damaged block ends the reading rather than reading past it.
class BlockReader
{
public:
    BlockReader(const char *data, std::size_t size) : m_at(data), m_end(data + size) {}

    bool atEnd() const { return m_at >= m_end; }
    std::size_t offsetFrom(const char *start) const { return std::size_t(m_at - start); }

    bool next(Packed &entry)
    {
        if (std::size_t(m_end - m_at) < packedFixed)
            return fail();
        readFixed(entry.position);
        readFixed(entry.repeat);
        readFixed(entry.hash);
        readFixed(entry.num);
        readFixed(entry.catchupDays);
        for (std::string_view &text : entry.texts) {
            std::size_t length = 0;
            int shift = 0;
            for (;;) {
                if (m_at >= m_end || shift > 28)
                    return fail();
                const auto byte = quint8(*m_at++);
                length |= std::size_t(byte & 0x7F) << shift;
                shift += 7;
                if (!(byte & 0x80))
                    break;
            }
            if (std::size_t(m_end - m_at) < length)
                return fail();
            text = std::string_view(m_at, length);
            m_at += length;
        }
        return true;
    }

private:
    template<typename T>
    void readFixed(T &value)
    {
        std::memcpy(&value, m_at, sizeof(T));
        m_at += sizeof(T);
    }
    bool fail()
    {
        m_at = m_end;
        return false;
    }

    const char *m_at;
    const char *m_end;
};

// Where one stream id's entry sits: its block and the byte offset in it.
struct StreamRef
{
    quint64 hash;
    quint32 repeat;
    quint32 block;
    quint32 offset;
    quint32 position; // while importing: repeats are numbered in playlist order
};
constexpr std::size_t streamRefSize = 8 + 4 + 4 + 4;
constexpr std::size_t streamsPerPage = 512;
// Blocks are cut at about this size; pending blocks of all categories together stay under the
// second figure, so memory does not grow with the playlist.
constexpr std::size_t blockBytes = 32 << 10;
constexpr std::size_t pendingBytes = 4 << 20;

// Page keys are the first hash of the page; flipping the top bit keeps unsigned order as SQLite's
// signed order.
qint64 pageKey(quint64 hash)
{
    return qint64(hash ^ (quint64(1) << 63));
}

QString streamIdText(quint64 hash, quint32 repeat)
{
    char id[40];
    const int length = repeat <= 1
        ? std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(hash))
        : std::snprintf(id, sizeof id, "%016llx-%u", static_cast<unsigned long long>(hash), repeat);
    return QString::fromLatin1(id, length);
}

// The hash and repeat a stream id was made of; nothing for text that is no id of ours.
std::optional<std::pair<quint64, quint32>> parseStreamId(const QString &id)
{
    const QByteArray text = id.toLatin1();
    if (text.size() < 16)
        return std::nullopt;
    quint64 hash = 0;
    const char *begin = text.constData();
    auto [end, error] = std::from_chars(begin, begin + 16, hash, 16);
    if (error != std::errc() || end != begin + 16)
        return std::nullopt;
    if (text.size() == 16)
        return std::make_pair(hash, quint32(1));
    if (text.at(16) != '-')
        return std::nullopt;
    quint32 repeat = 0;
    auto [rest, wrong] = std::from_chars(begin + 17, begin + text.size(), repeat);
    if (wrong != std::errc() || rest != begin + text.size() || repeat < 2)
        return std::nullopt;
    return std::make_pair(hash, repeat);
}

// What the queues between an import's threads share: a lock, the changes waited for, and a stop
// that wakes every waiter.
class Queue
{
public:
    void stop()
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_changed.notify_all();
    }

protected:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopped{false};
};

// A bounded queue between two threads of an import. The receiver stops it when it fails, which
// makes the sender's next push fail.
template<typename T>
class Handoff : public Queue
{
public:
    explicit Handoff(std::size_t capacity) : m_capacity(capacity) {}

    bool push(T item)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_items.size() < m_capacity || m_stopped; });
        if (m_stopped)
            return false;
        m_items.push_back(std::move(item));
        m_changed.notify_all();
        return true;
    }
    // For buffers handed back for reuse: never waits, and drops the buffer when the queue is full,
    // so that two threads handing buffers to each other cannot wait on each other.
    void offer(T item)
    {
        std::lock_guard lock(m_mutex);
        if (m_items.size() < m_capacity && !m_stopped) {
            m_items.push_back(std::move(item));
            m_changed.notify_all();
        }
    }
    // Nothing once the sender closed the queue and it is empty, or it was stopped.
    std::optional<T> pop()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_items.empty() || m_closed || m_stopped; });
        if (m_stopped || m_items.empty())
            return std::nullopt;
        T item = std::move(m_items.front());
        m_items.pop_front();
        m_changed.notify_all();
        return item;
    }
    std::optional<T> tryPop()
    {
        std::lock_guard lock(m_mutex);
        if (m_items.empty())
            return std::nullopt;
        T item = std::move(m_items.front());
        m_items.pop_front();
        m_changed.notify_all();
        return item;
    }
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_changed.notify_all();
    }

private:
    std::deque<T> m_items;
    std::size_t m_capacity;
    bool m_closed{false};
};

// A block of packed entries on its way to the file.
struct Block
{
    quint32 id;
    int kind;
    qint64 category;
    std::string data;
};

// The receiver of the blocks stopped (it failed): the import ends with its error.
struct StoppedDownstream
{
};

// Writes the blocks as they come, on a thread of its own.
void storeBlocks(sqlite3 *db, Handoff<Block> &blocks, Handoff<std::string> &spare)
{
    Statement insert(db, "INSERT INTO block(id, kind, category, data) VALUES(?1,?2,?3,?4)");
    while (std::optional<Block> block = blocks.pop()) {
        insert.bind(1, qint64(block->id));
        insert.bind(2, qint64(block->kind));
        insert.bind(3, block->category);
        sqlite3_bind_blob(insert.get(), 4, block->data.data(), int(block->data.size()), SQLITE_STATIC);
        insert.step();
        insert.reset();
        block->data.clear();
        spare.offer(std::move(block->data));
    }
}

// Results handed over in the order of their numbers, whichever sender finishes first. A sender
// more than `window` ahead of the receiver waits, so memory stays bounded; the one holding the
// next number never waits.
template<typename T>
class InOrder : public Queue
{
public:
    InOrder(std::size_t window, int senders) : m_window(window), m_senders(senders) {}

    bool push(std::size_t number, T item)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return number < m_next + m_window || m_stopped; });
        if (m_stopped)
            return false;
        m_items.emplace(number, std::move(item));
        m_changed.notify_all();
        return true;
    }
    void senderDone()
    {
        std::lock_guard lock(m_mutex);
        --m_senders;
        m_changed.notify_all();
    }
    // Nothing once every sender is done and the next number never came, or it was stopped.
    std::optional<T> pop()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_items.count(m_next) || m_senders == 0 || m_stopped; });
        const auto found = m_items.find(m_next);
        if (m_stopped || found == m_items.end())
            return std::nullopt;
        T item = std::move(found->second);
        m_items.erase(found);
        ++m_next;
        m_changed.notify_all();
        return item;
    }

private:
    std::map<std::size_t, T> m_items;
    std::size_t m_next{0};
    std::size_t m_window;
    int m_senders;
};

// What a parsing thread makes of a batch's entries: each entry whole but for what depends on the
// entries before it (its category, position and default number), which Writer adds in playlist
// order. A record: its size (u32), kind (u8), whether the entry has its own number (u8), its
// group's length (u32) and bytes, then the entry packed with position 0.
constexpr std::size_t recordHead = 4 + 1 + 1 + 4;

struct PreparedBatch
{
    std::string records;
    int withoutAddress{0};
    int refused{0};
    int replaced{0};
    bool sawHeader{false};
    bool sawInfo{false};
};

class EntryPreparer
{
public:
    explicit EntryPreparer(const QUrl &playlistUrl)
        : m_playlistUrl(playlistUrl),
          m_origin(playlistUrl.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
                       .toString(QUrl::StripTrailingSlash)
                       .toStdString())
    {
    }

    void add(const EntryView &entry, PreparedBatch &out)
    {
        // The address: relative ones are resolved against the playlist's own.
        const std::string_view url = resolved(entry.url, m_urlScratch);
        if (!isNetworkScheme(url)) {
            ++out.refused;
            return;
        }
        const PlaylistStore::Kind kind = kindOf(entry);
        const std::string_view name = entry.title.empty() ? std::string_view(entry.tvgName) : std::string_view(entry.title);
        const std::optional<qint64> number = wholeNumber(entry.tvgChno);

        Packed packed;
        packed.repeat = 1;
        packed.num = number.value_or(0);
        // The id is the hash of the address and name as written.
        packed.hash = idHash(url, name);
        packed.texts[Packed::name] = m_clean(name, m_s1);
        if (!entry.tvgLogo.empty())
            packed.texts[Packed::logo] = m_clean(resolved(entry.tvgLogo, m_logoScratch), m_s2);
        packed.texts[Packed::tvgId] = m_clean(entry.tvgId, m_s3);
        packed.texts[Packed::url] = m_clean(url, m_s4);
        packed.texts[Packed::userAgent] = m_clean(entry.userAgent, m_s5);
        packed.texts[Packed::referrer] = m_clean(entry.referrer, m_s6);
        packed.texts[Packed::headers] = m_clean(entry.headers, m_s7);
        if (kind == PlaylistStore::Kind::live) {
            const std::string_view catchup = catchupKind(entry.catchup.empty() ? entry.defaultCatchup : entry.catchup,
                                                         m_kindScratch);
            if (!catchup.empty()) {
                packed.texts[Packed::catchup] = catchup;
                packed.texts[Packed::catchupSource] = m_clean(entry.catchupSource.empty() ? entry.defaultCatchupSource : entry.catchupSource,
                                                              m_s8);
                const std::optional<qint64> days = wholeNumber(entry.catchupDays.empty() ? entry.defaultCatchupDays : entry.catchupDays);
                if (days && *days > 0)
                    packed.catchupDays = quint32(std::min<qint64>(*days, 0xFFFFFFFF));
            }
        }

        std::string &records = out.records;
        const std::size_t start = records.size();
        records.resize(start + recordHead);
        records.append(entry.group);
        packInto(records, packed);
        char *head = records.data() + start;
        const auto size = quint32(records.size() - start);
        const auto groupLength = quint32(entry.group.size());
        std::memcpy(head, &size, 4);
        head[4] = char(kind);
        head[5] = number ? 1 : 0;
        std::memcpy(head + 6, &groupLength, 4);
    }

    // Texts replaced since the last call.
    int takeReplaced() { return std::exchange(m_clean.replaced, 0); }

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

    QUrl m_playlistUrl;
    std::string m_origin; // scheme://host:port
    TextCleaner m_clean;
    std::string m_urlScratch, m_logoScratch, m_kindScratch;
    std::string m_s1, m_s2, m_s3, m_s4, m_s5, m_s6, m_s7, m_s8;
};

// Packs entries into blocks; the blocks go to the thread that writes them, the rest (categories,
// the stream id pages) is written by finish() once that thread is done.
class Writer
{
public:
    Writer(sqlite3 *db, Handoff<Block> &blocks, Handoff<std::string> &spare)
        : m_db(db), m_blocks(blocks), m_spare(spare)
    {
    }

    // A batch's records (see EntryPreparer), in playlist order.
    void place(std::string_view records)
    {
        while (records.size() >= recordHead) {
            quint32 size = 0, groupLength = 0;
            std::memcpy(&size, records.data(), 4);
            const int k = quint8(records[4]);
            const bool ownNumber = records[5] != 0;
            std::memcpy(&groupLength, records.data() + 6, 4);
            const std::string_view group = records.substr(recordHead, groupLength);
            const std::string_view packed = records.substr(recordHead + groupLength, size - recordHead - groupLength);
            records.remove_prefix(size);

            const std::size_t categoryIndex = categoryOf(k, group);
            ++m_position;
            const qint64 number = ++m_counts[k];

            Category &category = m_categories[categoryIndex];
            std::string &data = category.pending;
            if (data.empty())
                m_pendingOrder.push_back(categoryIndex);
            const std::size_t before = data.size();
            data.append(packed);
            const auto position = quint32(m_position);
            std::memcpy(data.data() + before + packedPositionAt, &position, sizeof position);
            if (!ownNumber)
                std::memcpy(data.data() + before + packedNumAt, &number, sizeof number);
            // Where the entry goes: its block is known once the block is cut.
            quint64 hash = 0;
            std::memcpy(&hash, packed.data() + packedHashAt, sizeof hash);
            category.pendingStreams.push_back(quint32(m_streams.size()));
            m_streams.push_back({hash, 1, 0, quint32(before), position});
            m_pendingTotal += packed.size();
            if (data.size() >= blockBytes)
                writeBlock(categoryIndex);
            if (m_pendingTotal >= pendingBytes)
                writePending();
        }
    }

    // Texts replaced while the entries were prepared.
    void addReplaced(int count) { m_replacedElsewhere += count; }

    // The last blocks.
    void flush() { writePending(); }

    void finish(const PlaylistParser::Header &header, int withoutAddress, const QDateTime &updatedAt)
    {
        sortStreams();
        numberRepeats();
        writeStreamPages();
        Statement category(m_db, "INSERT INTO category(kind, id, name, position, number) VALUES(?1,?2,?3,?4,?5)");
        for (std::size_t i = 0; i < m_categories.size(); ++i) {
            const Category &c = m_categories[i];
            category.bind(1, qint64(c.kind));
            category.bindStatic(2, c.id);
            std::string scratch;
            category.bindStatic(3, m_clean(c.name, scratch));
            category.bind(4, qint64(i));
            category.bind(5, qint64(i));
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
        put("replaced_text", QString::number(replaced()));
    }

    int entries() const { return m_position; }
    int replaced() const { return m_clean.replaced + m_replacedElsewhere; }

private:
    struct Category
    {
        int kind;
        std::string id;
        std::string name;
        std::string pending;                 // entries not yet written, packed
        std::vector<quint32> pendingStreams; // their places in m_streams
    };

    void writeBlock(std::size_t categoryIndex)
    {
        Category &category = m_categories[categoryIndex];
        if (category.pending.empty())
            return;
        const quint32 id = ++m_blockCount;
        for (const quint32 stream : category.pendingStreams)
            m_streams[stream].block = id;
        category.pendingStreams.clear();
        m_pendingTotal -= category.pending.size();
        if (!m_blocks.push({id, category.kind, qint64(categoryIndex), std::move(category.pending)}))
            throw StoppedDownstream();
        // A written block's buffer comes back, so buffers are not grown again for each block.
        category.pending = m_spare.tryPop().value_or(std::string());
    }

    void writePending()
    {
        // A category's entries stay in order whichever order its blocks are written in: each
        // block holds the entries that came after those of its previous block.
        for (const std::size_t index : m_pendingOrder)
            writeBlock(index);
        m_pendingOrder.clear();
    }

    // By hash, then playlist order: spread by the hash's top bits first (the hashes are even), then
    // each small bucket sorted on its own, some times faster than one sort of 200,000.
    void sortStreams()
    {
        constexpr int shift = 48;
        std::vector<quint32> starts((std::size_t(1) << (64 - shift)) + 1, 0);
        for (const StreamRef &ref : m_streams)
            ++starts[(ref.hash >> shift) + 1];
        for (std::size_t i = 1; i < starts.size(); ++i)
            starts[i] += starts[i - 1];
        std::vector<StreamRef> sorted(m_streams.size());
        std::vector<quint32> at(starts.begin(), starts.end() - 1);
        for (const StreamRef &ref : m_streams)
            sorted[at[ref.hash >> shift]++] = ref;
        for (std::size_t bucket = 0; bucket + 1 < starts.size(); ++bucket) {
            if (starts[bucket + 1] - starts[bucket] < 2)
                continue;
            std::sort(sorted.begin() + starts[bucket], sorted.begin() + starts[bucket + 1], [](const StreamRef &a, const StreamRef &b) {
                return a.hash != b.hash ? a.hash < b.hash : a.position < b.position;
            });
        }
        m_streams.swap(sorted);
    }

    // Sorting the ids finds the repeats, which are rare, without a lookup per entry; their
    // number is then written into their entries in place (blocks keep their size).
    void numberRepeats()
    {
        sqlite3_blob *blob = nullptr;
        for (std::size_t i = 1; i < m_streams.size(); ++i) {
            StreamRef &ref = m_streams[i];
            if (ref.hash != m_streams[i - 1].hash)
                continue;
            ref.repeat = m_streams[i - 1].repeat + 1;
            const int opened = blob ? sqlite3_blob_reopen(blob, ref.block)
                                    : sqlite3_blob_open(m_db, "main", "block", "data", ref.block, 1, &blob);
            char bytes[sizeof(quint32)];
            std::memcpy(bytes, &ref.repeat, sizeof bytes);
            if (opened != SQLITE_OK || sqlite3_blob_write(blob, bytes, int(sizeof bytes), int(ref.offset + 4)) != SQLITE_OK) {
                const QString error = QString::fromUtf8(sqlite3_errmsg(m_db));
                sqlite3_blob_close(blob);
                throw AppError::plain(QStringLiteral("Playlist store: ") + error);
            }
        }
        sqlite3_blob_close(blob);
    }

    void writeStreamPages()
    {
        Statement page(m_db, "INSERT INTO stream_page(first_key, data) VALUES(?1, ?2)");
        std::string data;
        std::size_t at = 0;
        while (at < m_streams.size()) {
            // A page never splits the repeats of one hash: a lookup finds them all on one page.
            std::size_t end = std::min(at + streamsPerPage, m_streams.size());
            while (end < m_streams.size() && m_streams[end].hash == m_streams[end - 1].hash)
                ++end;
            data.clear();
            for (std::size_t i = at; i < end; ++i) {
                appendFixed(data, m_streams[i].hash);
                appendFixed(data, m_streams[i].repeat);
                appendFixed(data, m_streams[i].block);
                appendFixed(data, m_streams[i].offset);
            }
            page.bind(1, pageKey(m_streams[at].hash));
            sqlite3_bind_blob(page.get(), 2, data.data(), int(data.size()), SQLITE_STATIC);
            page.step();
            page.reset();
            at = end;
        }
    }

    // Category ids carry a prefix so that no group name can stand for "no group". Entries of one
    // group mostly come together, so the last group is tried first.
    std::size_t categoryOf(int kind, std::string_view group)
    {
        if (m_lastCategory && kind == m_lastKind && group == m_lastGroup)
            return *m_lastCategory;
        m_groupKey.assign(1, char('0' + kind));
        m_groupKey.append(group);
        auto found = m_groups.find(m_groupKey);
        if (found == m_groups.end()) {
            const int position = int(m_categories.size());
            found = m_groups.emplace(m_groupKey, position).first;
            m_categories.push_back({kind, group.empty() ? std::string("none") : "g:" + std::string(group),
                                    group.empty() ? std::string("Uncategorized") : std::string(group), {}, {}});
        }
        m_lastKind = kind;
        m_lastGroup.assign(group);
        m_lastCategory = std::size_t(found->second);
        return *m_lastCategory;
    }

    sqlite3 *m_db;
    Handoff<Block> &m_blocks;
    Handoff<std::string> &m_spare;
    TextCleaner m_clean;
    std::unordered_map<std::string, int> m_groups;
    std::vector<Category> m_categories;
    std::vector<std::size_t> m_pendingOrder;
    std::vector<StreamRef> m_streams;
    std::size_t m_pendingTotal{0};
    std::string m_groupKey, m_lastGroup;
    std::optional<std::size_t> m_lastCategory;
    int m_lastKind{0};
    int m_position{0};
    int m_replacedElsewhere{0};
    quint32 m_blockCount{0};
    qint64 m_counts[3]{0, 0, 0};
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
            // The page size first: a cache size in KiB is turned into pages of the size set then.
            exec(db, "PRAGMA page_size=16384; PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; "
                     "PRAGMA locking_mode=EXCLUSIVE; PRAGMA cache_size=-4096;");
            exec(db, ("PRAGMA user_version=" + std::to_string(formatVersion)).c_str());
            exec(db, schema);
            exec(db, "BEGIN");

            // Threads: one reads the file and cuts it into batches of whole entries; some parse
            // the batches at once, each entry but for its place in the playlist; this one gives
            // the entries their places, in order, and packs them into blocks; the last writes the
            // blocks. Buffers go back for reuse.
            const int parsers = std::clamp(int(std::thread::hardware_concurrency()) / 2, 1, 4);
            Handoff<PlaylistSplitter::Batch> batches(std::size_t(parsers) * 2);
            Handoff<std::string> spareTexts(std::size_t(parsers) * 4), spareRecords(std::size_t(parsers) * 4);
            InOrder<PreparedBatch> prepared(std::size_t(parsers) * 2 + 2, parsers);
            Handoff<Block> blocks(64);
            Handoff<std::string> spareBlocks(128);
            Writer writer(db, blocks, spareBlocks);

            std::exception_ptr readError, storeError;
            std::vector<std::exception_ptr> parseErrors(std::size_t(parsers), nullptr);
            // Small enough that the parsing threads have little left to do when the reading ends.
            constexpr std::size_t batchBytes = std::size_t(256) << 10;
            PlaylistSplitter splitter(
                batchBytes,
                [&batches](PlaylistSplitter::Batch &&batch) {
                    if (!batches.push(std::move(batch)))
                        throw StoppedDownstream();
                },
                [&spareTexts] { return spareTexts.tryPop().value_or(std::string()); });
            qint64 total = 0; // read so far, by the reading thread

            // Everything the threads use is declared above: however this thread leaves, they end
            // before it goes, and before the connection closes.
            std::thread storing;
            std::vector<std::thread> parsing;
            struct Join
            {
                Handoff<PlaylistSplitter::Batch> &batches;
                InOrder<PreparedBatch> &prepared;
                Handoff<Block> &blocks;
                std::thread &storing;
                std::vector<std::thread> &parsing;
                std::thread reading;
                ~Join()
                {
                    batches.stop();
                    prepared.stop();
                    if (reading.joinable())
                        reading.join();
                    for (std::thread &thread : parsing)
                        if (thread.joinable())
                            thread.join();
                    blocks.stop();
                    if (storing.joinable())
                        storing.join();
                }
            } join{batches, prepared, blocks, storing, parsing, {}};

            storing = std::thread([db, &blocks, &spareBlocks, &storeError] {
                try {
                    storeBlocks(db, blocks, spareBlocks);
                } catch (...) {
                    storeError = std::current_exception();
                }
                blocks.stop();
            });

            for (int i = 0; i < parsers; ++i) {
                parsing.emplace_back([&, i] {
                    try {
                        EntryPreparer preparer(playlistUrl);
                        while (std::optional<PlaylistSplitter::Batch> batch = batches.pop()) {
                            PreparedBatch out;
                            out.records = spareRecords.tryPop().value_or(std::string());
                            const PlaylistParser *self = nullptr;
                            PlaylistParser parser(
                                [&](const PlaylistParser::Entry &entry) { preparer.add(EntryView(entry, self->header()), out); },
                                true);
                            self = &parser;
                            parser.resumeAt(*batch->header, batch->atStart);
                            parser.feed(batch->text.data(), batch->text.size());
                            parser.finish();
                            out.withoutAddress = parser.entriesWithoutAddress();
                            out.sawHeader = parser.sawHeaderLine();
                            out.sawInfo = parser.sawInfoLine();
                            out.replaced = preparer.takeReplaced();
                            batch->text.clear();
                            spareTexts.offer(std::move(batch->text));
                            if (!prepared.push(batch->index, std::move(out)))
                                break;
                        }
                    } catch (...) {
                        parseErrors[std::size_t(i)] = std::current_exception();
                        batches.stop();
                        prepared.stop();
                    }
                    prepared.senderDone();
                });
            }

            join.reading = std::thread([&] {
                try {
                    constexpr std::size_t chunkBytes = std::size_t(1) << 20;
                    std::string chunk(chunkBytes, '\0');
                    for (;;) {
                        const qint64 got = read(chunk.data(), qint64(chunk.size()));
                        if (got <= 0)
                            break;
                        if (total == 0) {
                            // The start decides: a web page or an error text is no playlist.
                            const QByteArray start = QByteArray::fromRawData(chunk.data(), qsizetype(std::min<qint64>(got, 4096)));
                            if (start.trimmed().startsWith('<'))
                                throw AppError::plain(QStringLiteral("The address sent a web page, not a playlist"));
                        }
                        total += got;
                        splitter.feed(chunk.data(), std::size_t(got));
                    }
                    splitter.finish();
                } catch (const StoppedDownstream &) {
                    // A parsing thread failed: its error is the import's.
                } catch (...) {
                    readError = std::current_exception();
                }
                batches.close();
            });

            int withoutAddress = 0, refused = 0;
            bool sawHeader = false, sawInfo = false;
            try {
                while (std::optional<PreparedBatch> part = prepared.pop()) {
                    writer.place(part->records);
                    writer.addReplaced(part->replaced);
                    withoutAddress += part->withoutAddress;
                    refused += part->refused;
                    sawHeader = sawHeader || part->sawHeader;
                    sawInfo = sawInfo || part->sawInfo;
                    part->records.clear();
                    spareRecords.offer(std::move(part->records));
                }
                writer.flush();
            } catch (const StoppedDownstream &) {
                // The writing thread failed: its error is the import's.
                batches.stop();
                prepared.stop();
            }
            join.reading.join();
            for (std::thread &thread : parsing)
                thread.join();
            blocks.close();
            storing.join();
            if (readError)
                std::rethrow_exception(readError);
            if (storeError)
                std::rethrow_exception(storeError);
            for (const std::exception_ptr &error : parseErrors)
                if (error)
                    std::rethrow_exception(error);
            if (total == 0)
                throw AppError::plain(QStringLiteral("The playlist is empty"));
            if (!sawHeader && !sawInfo)
                throw AppError::plain(QStringLiteral("The address did not send a playlist"));
            writer.finish(splitter.header(), withoutAddress, updatedAt);
            exec(db, "COMMIT");
            exec(db, indexes);
            result.entries = writer.entries();
            result.withoutAddress = withoutAddress;
            result.replacedText = writer.replaced();
            result.refusedAddress = refused;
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

namespace {

int userVersion(sqlite3 *db)
{
    Statement query(db, "PRAGMA user_version");
    return query.step() ? int(query.integer(0).value_or(0)) : 0;
}

} // namespace

bool PlaylistStore::hasCurrentFormat(const QString &databasePath)
{
    try {
        const PlaylistStore store(databasePath);
        return true;
    } catch (const AppError &) {
        return false;
    }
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
    bool current = false;
    try {
        current = userVersion(m_db) == formatVersion;
    } catch (const AppError &) {
        current = false;
    }
    if (!current) {
        // Written by an older version: a refresh writes it anew.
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

OptString optText(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString plainText(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// What a live channel and a movie take alike from an entry.
template<typename Stream>
Stream streamFrom(const Packed &entry, const QString &categoryId, const QString &streamType)
{
    Stream stream;
    stream.streamId = streamIdText(entry.hash, entry.repeat);
    stream.num = entry.num;
    stream.name = optText(entry.texts[Packed::name]);
    stream.streamIcon = optText(entry.texts[Packed::logo]);
    stream.categoryId = categoryId;
    stream.streamType = streamType;
    return stream;
}

ChannelLive liveFrom(const Packed &entry, const QString &categoryId)
{
    ChannelLive channel = streamFrom<ChannelLive>(entry, categoryId, QStringLiteral("live"));
    channel.epgChannelId = optText(entry.texts[Packed::tvgId]);
    if (!entry.texts[Packed::catchup].empty()) {
        channel.tvArchive = 1;
        if (entry.catchupDays > 0)
            channel.tvArchiveDuration = qint64(entry.catchupDays);
    } else {
        channel.tvArchive = 0;
    }
    return channel;
}

ChannelMovie movieFrom(const Packed &entry, const QString &categoryId)
{
    return streamFrom<ChannelMovie>(entry, categoryId, QStringLiteral("movie"));
}

ChannelSerie serieFrom(const Packed &entry, const QString &categoryId)
{
    ChannelSerie serie;
    serie.seriesId = streamIdText(entry.hash, entry.repeat);
    serie.num = QString::number(entry.num);
    serie.name = optText(entry.texts[Packed::name]);
    serie.cover = optText(entry.texts[Packed::logo]);
    serie.categoryId = categoryId;
    return serie;
}

// Calls `visit(entry, categoryId)` for the entries of one kind, or of one of its categories, in
// playlist order.
template<typename Visit>
void forEachEntry(sqlite3 *db, PlaylistStore::Kind kind, const std::optional<QString> &categoryId, Visit visit)
{
    // Category numbers to ids, for the blocks' rows.
    std::unordered_map<qint64, QString> ids;
    {
        Statement query(db, categoryId ? "SELECT number, id FROM category WHERE kind = ?1 AND id = ?2"
                                       : "SELECT number, id FROM category WHERE kind = ?1");
        query.bind(1, qint64(kind));
        if (categoryId)
            query.bind(2, *categoryId);
        while (query.step())
            ids.emplace(query.integer(0).value_or(-1), query.text(1).value_or(QString()));
    }
    if (ids.empty())
        return;
    Statement blocks(db, categoryId ? "SELECT category, data FROM block WHERE kind = ?1 AND category = ?2 ORDER BY id"
                                    : "SELECT category, data FROM block WHERE kind = ?1 ORDER BY id");
    blocks.bind(1, qint64(kind));
    if (categoryId)
        blocks.bind(2, ids.begin()->first);
    // One category's blocks are in playlist order; several categories' blocks interleave, so
    // those entries are put in order by their position.
    // Where each entry sits, small, rather than the decoded entries: the whole catalogue can be
    // 200,000 of them.
    struct Held
    {
        quint32 position;
        quint32 block;
        quint32 offset;
        const QString *categoryId;
    };
    std::vector<Held> held;
    std::vector<QByteArray> data;
    while (blocks.step()) {
        const auto found = ids.find(blocks.integer(0).value_or(-1));
        if (found == ids.end())
            continue;
        const auto *bytes = static_cast<const char *>(sqlite3_column_blob(blocks.get(), 1));
        const int size = sqlite3_column_bytes(blocks.get(), 1);
        BlockReader reader(bytes, std::size_t(size));
        Packed entry;
        if (categoryId) {
            while (reader.next(entry))
                visit(entry, found->second);
            continue;
        }
        data.emplace_back(bytes, size);
        for (std::size_t offset = 0; reader.next(entry); offset = reader.offsetFrom(bytes))
            held.push_back({entry.position, quint32(data.size() - 1), quint32(offset), &found->second});
    }
    std::sort(held.begin(), held.end(), [](const Held &a, const Held &b) { return a.position < b.position; });
    for (const Held &h : held) {
        const QByteArray &block = data[h.block];
        BlockReader reader(block.constData() + h.offset, std::size_t(block.size()) - h.offset);
        Packed entry;
        if (reader.next(entry))
            visit(entry, *h.categoryId);
    }
}

template<typename T, typename Make>
QList<T> entries(sqlite3 *db, PlaylistStore::Kind kind, const std::optional<QString> &categoryId, Make make)
{
    QList<T> list;
    forEachEntry(db, kind, categoryId, [&list, make](const Packed &entry, const QString &category) {
        list.append(make(entry, category));
    });
    return list;
}

} // namespace

QList<ChannelLive> PlaylistStore::liveChannels(const std::optional<QString> &categoryId) const
{
    return entries<ChannelLive>(m_db, Kind::live, categoryId, &liveFrom);
}

QList<ChannelMovie> PlaylistStore::movies(const std::optional<QString> &categoryId) const
{
    return entries<ChannelMovie>(m_db, Kind::movies, categoryId, &movieFrom);
}

QList<ChannelSerie> PlaylistStore::series(const std::optional<QString> &categoryId) const
{
    return entries<ChannelSerie>(m_db, Kind::series, categoryId, &serieFrom);
}

std::optional<PlaylistStore::Playback> PlaylistStore::playback(const QString &streamId) const
{
    const std::optional<std::pair<quint64, quint32>> key = parseStreamId(streamId);
    if (!key)
        return std::nullopt;
    Statement page(m_db, "SELECT data FROM stream_page WHERE first_key <= ?1 ORDER BY first_key DESC LIMIT 1");
    page.bind(1, pageKey(key->first));
    if (!page.step())
        return std::nullopt;
    const auto *refs = static_cast<const char *>(sqlite3_column_blob(page.get(), 0));
    const std::size_t count = std::size_t(sqlite3_column_bytes(page.get(), 0)) / streamRefSize;
    const auto refAt = [refs](std::size_t i) {
        StreamRef ref;
        const char *at = refs + i * streamRefSize;
        std::memcpy(&ref.hash, at, 8);
        std::memcpy(&ref.repeat, at + 8, 4);
        std::memcpy(&ref.block, at + 12, 4);
        std::memcpy(&ref.offset, at + 16, 4);
        return ref;
    };
    std::size_t low = 0, high = count;
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        const StreamRef ref = refAt(middle);
        if (ref.hash < key->first || (ref.hash == key->first && ref.repeat < key->second))
            low = middle + 1;
        else
            high = middle;
    }
    if (low >= count)
        return std::nullopt;
    const StreamRef ref = refAt(low);
    if (ref.hash != key->first || ref.repeat != key->second)
        return std::nullopt;

    Statement block(m_db, "SELECT kind, data FROM block WHERE id = ?1");
    block.bind(1, qint64(ref.block));
    if (!block.step())
        return std::nullopt;
    const auto *bytes = static_cast<const char *>(sqlite3_column_blob(block.get(), 1));
    const auto size = std::size_t(sqlite3_column_bytes(block.get(), 1));
    if (ref.offset >= size)
        return std::nullopt;
    BlockReader reader(bytes + ref.offset, size - ref.offset);
    Packed entry;
    if (!reader.next(entry) || entry.hash != ref.hash || entry.repeat != ref.repeat)
        return std::nullopt;
    Playback playback;
    playback.url = plainText(entry.texts[Packed::url]);
    playback.userAgent = plainText(entry.texts[Packed::userAgent]);
    playback.referrer = plainText(entry.texts[Packed::referrer]);
    playback.headers = plainText(entry.texts[Packed::headers]);
    playback.catchup = plainText(entry.texts[Packed::catchup]);
    playback.catchupSource = plainText(entry.texts[Packed::catchupSource]);
    playback.catchupDays = int(std::min<quint32>(entry.catchupDays, 0x7FFFFFFF));
    playback.kind = Kind(block.integer(0).value_or(0));
    playback.name = optText(entry.texts[Packed::name]);
    return playback;
}

QList<ChannelLive> PlaylistStore::searchLive(const QString &text) const
{
    // Folds ASCII letters only, as SQLite's lower() did; names in other scripts match as written.
    const QByteArray needle = text.toUtf8().toLower();
    const std::string_view wanted(needle.constData(), std::size_t(needle.size()));
    std::string folded;
    QList<ChannelLive> list;
    forEachEntry(m_db, Kind::live, std::nullopt, [&](const Packed &entry, const QString &categoryId) {
        const std::string_view name = entry.texts[Packed::name];
        if (name.empty())
            return;
        folded.assign(name);
        for (char &c : folded)
            c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        if (folded.find(wanted) != std::string::npos)
            list.append(liveFrom(entry, categoryId));
    });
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
