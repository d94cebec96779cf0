#include "2_data/store/guide_store.h"

#include "1_foundation/log.h"
#include "2_data/store/key_value_store.h"

#include <QDir>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTimeZone>

#include <sqlite3.h>

#include <array>
#include <condition_variable>
#include <deque>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Statements are prepared once per use and always finalised, also on early returns.
class Statement
{
public:
    Statement(sqlite3 *db, const char *sql)
    {
        if (db && sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
            logLine(lcStore(), QStringLiteral("Guide store: ") + QString::fromUtf8(sqlite3_errmsg(db)));
            m_stmt = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    explicit operator bool() const { return m_stmt != nullptr; }
    sqlite3_stmt *get() const { return m_stmt; }

    void bind(int index, const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    void bind(int index, qint64 value) { sqlite3_bind_int64(m_stmt, index, value); }
    bool step() { return sqlite3_step(m_stmt) == SQLITE_ROW; }
    bool run() { return sqlite3_step(m_stmt) == SQLITE_DONE; }
    qint64 integer(int column) const { return sqlite3_column_int64(m_stmt, column); }
    QString text(int column) const
    {
        const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        return data ? QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, column)) : QString();
    }

private:
    sqlite3_stmt *m_stmt{nullptr};
};

// Which of an account's guide generations a deletion takes.
enum class Generations { all, newerThan, only };

// Deletes an account's programmes, channels and stream map of the generations asked.
void deleteGuideRows(sqlite3 *db, const QString &account, Generations which, qint64 gen = 0)
{
    static constexpr const char *statements[3][3] = {
        {"DELETE FROM programme WHERE channel IN (SELECT id FROM guide_channel WHERE account = ?1)",
         "DELETE FROM guide_channel WHERE account = ?1", "DELETE FROM guide_map WHERE account = ?1"},
        {"DELETE FROM programme WHERE channel IN (SELECT id FROM guide_channel WHERE account = ?1 AND gen > ?2)",
         "DELETE FROM guide_channel WHERE account = ?1 AND gen > ?2",
         "DELETE FROM guide_map WHERE account = ?1 AND gen > ?2"},
        {"DELETE FROM programme WHERE channel IN (SELECT id FROM guide_channel WHERE account = ?1 AND gen = ?2)",
         "DELETE FROM guide_channel WHERE account = ?1 AND gen = ?2",
         "DELETE FROM guide_map WHERE account = ?1 AND gen = ?2"}};
    for (const char *sql : statements[int(which)]) {
        Statement query(db, sql);
        query.bind(1, account);
        if (which != Generations::all)
            query.bind(2, gen);
        query.run();
    }
}

void bindText(sqlite3_stmt *stmt, int index, const QString &text)
{
    if (text.isEmpty()) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// The database and its -wal and -shm companions take the file's mode, so creating it 0600
// before SQLite opens it keeps all three owner-only.
bool createOwnerOnly(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray local = QFile::encodeName(path);
    const int fd = ::open(local.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool ok = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    return ok;
}

// `threads`: SQLITE_OPEN_FULLMUTEX for a connection shared between threads, NOMUTEX for one that
// a single thread owns (an import), which then takes no lock per call.
sqlite3 *openConnection(const QString &path, int threads = SQLITE_OPEN_FULLMUTEX)
{
    sqlite3 *db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | threads;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr) != SQLITE_OK) {
        logLine(lcStore(), QStringLiteral("Guide store: cannot open the guide file"));
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 5000);
    // Large pages for a new file (an existing one keeps its own): a guide is written and read
    // in hundreds of megabytes, and each page is a system call to the log and one more to the
    // file at each checkpoint.
    sqlite3_exec(db, "PRAGMA page_size=65536; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=OFF;", nullptr,
                 nullptr, nullptr);
    return db;
}

bool execute(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK)
        return true;
    logLine(lcStore(), QStringLiteral("Guide store: ") + QString::fromUtf8(error ? error : "error"));
    sqlite3_free(error);
    return false;
}

const char *const schema = R"sql(
CREATE TABLE IF NOT EXISTS guide_account(
    account TEXT PRIMARY KEY, gen INTEGER NOT NULL DEFAULT 0, updated INTEGER, message TEXT, user_source TEXT);
CREATE TABLE IF NOT EXISTS guide_channel(
    id INTEGER PRIMARY KEY, account TEXT NOT NULL, gen INTEGER NOT NULL, xmltv_id TEXT NOT NULL,
    longest INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS guide_channel_by_account ON guide_channel(account, gen, xmltv_id);
CREATE TABLE IF NOT EXISTS guide_map(
    account TEXT NOT NULL, gen INTEGER NOT NULL, stream_id TEXT NOT NULL, channel INTEGER NOT NULL,
    longest INTEGER NOT NULL DEFAULT 0, PRIMARY KEY(account, gen, stream_id)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS programme(
    channel INTEGER NOT NULL, start INTEGER NOT NULL, stop INTEGER NOT NULL, title TEXT, sub_title TEXT,
    description TEXT, category TEXT, icon TEXT, episode TEXT);
DROP INDEX IF EXISTS programme_by_channel;
CREATE INDEX IF NOT EXISTS programme_window ON programme(channel, start, stop, title, episode);
)sql";

// The programmes of one covered channel in [from, to): the index on (channel, start, ...) bounds
// both ends, since nothing of the channel starts earlier than its longest programme before `from`.
const char *const programmesSql = R"sql(
SELECT m.stream_id, p.start, p.stop, p.title, p.sub_title, p.description, p.category, p.icon, p.episode
FROM guide_account a
JOIN guide_map m ON m.account = a.account AND m.gen = a.gen
JOIN guide_channel c ON c.id = m.channel
JOIN programme p ON p.channel = c.id AND p.start >= ?2 - c.longest AND p.start < ?3 AND p.stop > ?2
WHERE a.account = ?1 %1
ORDER BY m.stream_id, p.start
)sql";

GuideProgramme readProgramme(Statement &query)
{
    GuideProgramme p;
    p.start = query.integer(1);
    p.stop = query.integer(2);
    p.title = query.text(3);
    p.subTitle = query.text(4);
    p.description = query.text(5);
    p.category = query.text(6);
    p.icon = query.text(7);
    p.episode = query.text(8);
    return p;
}

std::unique_ptr<GuideStore> &sharedStore()
{
    static std::unique_ptr<GuideStore> store;
    return store;
}

} // namespace

EpgModel GuideProgramme::toEpgModel() const
{
    EpgModel model;
    model.title = QString::fromLatin1(title.toUtf8().toBase64());
    if (!description.isEmpty())
        model.description = QString::fromLatin1(description.toUtf8().toBase64());
    const QString pattern = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    model.start = QDateTime::fromSecsSinceEpoch(start).toLocalTime().toString(pattern);
    model.end = QDateTime::fromSecsSinceEpoch(stop).toLocalTime().toString(pattern);
    model.startTimestamp = QString::number(start);
    model.stopTimestamp = QString::number(stop);
    return model;
}

GuideStore *GuideStore::instance()
{
    std::unique_ptr<GuideStore> &store = sharedStore();
    if (!store)
        store = std::make_unique<GuideStore>(KeyValueStore::directory() + QStringLiteral("/guide.sqlite"));
    return store->isOpen() ? store.get() : nullptr;
}

void GuideStore::resetInstance()
{
    sharedStore().reset();
}

GuideStore::GuideStore(const QString &path) : m_path(path)
{
    if (!createOwnerOnly(path)) {
        logLine(lcStore(), QStringLiteral("Guide store: cannot create the guide file"));
        return;
    }
    m_read = openConnection(path);
    // A window of every channel touches a page or two of each channel's index entries, more than
    // a page cache holds: mapped, they are read where the system keeps them, without copies.
    if (m_read)
        sqlite3_exec(m_read, "PRAGMA cache_size=-16000; PRAGMA mmap_size=2147418112", nullptr, nullptr, nullptr);
    if (m_read && !prepareSchema()) {
        sqlite3_close(m_read);
        m_read = nullptr;
    }
}

GuideStore::~GuideStore()
{
    for (sqlite3 *db : m_extraReads)
        sqlite3_close(db);
    sqlite3_close(m_read);
}

bool GuideStore::prepareSchema()
{
    if (!execute(m_read, schema))
        return false;
    // Files written before streams carried their channel's longest programme.
    Statement columns(m_read, "SELECT 1 FROM pragma_table_info('guide_map') WHERE name = 'longest'");
    if (columns && !columns.step())
        return execute(m_read, "ALTER TABLE guide_map ADD COLUMN longest INTEGER NOT NULL DEFAULT 0");
    return true;
}

std::optional<QList<GuideProgramme>> GuideStore::programmes(const QString &account, const QString &streamId,
                                                           qint64 from, qint64 to)
{
    std::lock_guard guard(m_lock);
    {
        Statement covered(m_read, "SELECT 1 FROM guide_account a JOIN guide_map m ON m.account = a.account "
                                  "AND m.gen = a.gen AND m.stream_id = ?2 WHERE a.account = ?1");
        if (!covered)
            return std::nullopt;
        covered.bind(1, account);
        covered.bind(2, streamId);
        if (!covered.step())
            return std::nullopt;
    }
    Statement query(m_read, QString::fromLatin1(programmesSql).arg(QStringLiteral("AND m.stream_id = ?4")).toUtf8());
    if (!query)
        return std::nullopt;
    query.bind(1, account);
    query.bind(2, from);
    query.bind(3, to);
    query.bind(4, streamId);
    QList<GuideProgramme> result;
    while (query.step())
        result.append(readProgramme(query));
    return result;
}

namespace {

// A window of the account's streams from `first` (inclusive) to `end` (exclusive; empty: to the
// last), or of one stream: one statement, the current streams by their primary key, each stream
// one seek into the programme index, which holds every column read here (the wide rows with the
// descriptions are never touched). Rows of one stream come together and in start order, so
// nothing is sorted. Each stream's row carries its channel's longest programme, which bounds how
// early a programme still running at `from` can start.
void readWindow(sqlite3 *db, const QByteArray &account, const QByteArray *only, const QByteArray &first,
                const QByteArray &end, qint64 from, qint64 to, QHash<QString, QList<GuideProgramme>> &result)
{
    static constexpr char sql[] = R"sql(
SELECT m.stream_id, p.start, p.stop, p.title, p.episode
FROM guide_account a
JOIN guide_map m ON m.account = a.account AND m.gen = a.gen %1
JOIN programme p ON p.channel = m.channel AND p.start >= ?2 - m.longest AND p.start < ?3 AND p.stop > ?2
WHERE a.account = ?1
)sql";
    QString bounds;
    if (only)
        bounds = QStringLiteral("AND m.stream_id = ?4");
    else if (!first.isEmpty() || !end.isEmpty())
        bounds = end.isEmpty() ? QStringLiteral("AND m.stream_id >= ?4") : QStringLiteral("AND m.stream_id >= ?4 AND m.stream_id < ?5");
    Statement query(db, QString::fromLatin1(sql).arg(bounds).toUtf8());
    if (!query)
        return;
    sqlite3_stmt *s = query.get();
    sqlite3_bind_text(s, 1, account.constData(), int(account.size()), SQLITE_STATIC);
    sqlite3_bind_int64(s, 2, from);
    sqlite3_bind_int64(s, 3, to);
    const QByteArray &low = only ? *only : first;
    sqlite3_bind_text(s, 4, low.constData(), int(low.size()), SQLITE_STATIC);
    sqlite3_bind_text(s, 5, end.constData(), int(end.size()), SQLITE_STATIC);
    QList<GuideProgramme> *list = nullptr;
    QByteArray currentId;
    while (sqlite3_step(s) == SQLITE_ROW) {
        const auto *id = reinterpret_cast<const char *>(sqlite3_column_text(s, 0));
        const int idLength = sqlite3_column_bytes(s, 0);
        if (!list || currentId != QByteArrayView(id, idLength)) {
            currentId = QByteArray(id, idLength);
            list = &result[QString::fromUtf8(currentId)];
            list->reserve(8);
        }
        GuideProgramme &p = list->emplace_back();
        p.start = sqlite3_column_int64(s, 1);
        p.stop = sqlite3_column_int64(s, 2);
        if (const auto *title = reinterpret_cast<const char *>(sqlite3_column_text(s, 3)))
            p.title = QString::fromUtf8(title, sqlite3_column_bytes(s, 3));
        if (const auto *episode = reinterpret_cast<const char *>(sqlite3_column_text(s, 4)))
            p.episode = QString::fromUtf8(episode, sqlite3_column_bytes(s, 4));
    }
}

// A window of every stream is read in parts of at least this many streams, at most this many
// parts at once.
constexpr qint64 streamsPerPart = 1000;
constexpr qint64 maxParts = 4;

} // namespace

QHash<QString, QList<GuideProgramme>> GuideStore::window(const QString &account, const QStringList &streamIds,
                                                         qint64 from, qint64 to)
{
    std::lock_guard guard(m_lock);
    QHash<QString, QList<GuideProgramme>> result;
    const QByteArray accountUtf8 = account.toUtf8();
    if (!streamIds.isEmpty()) {
        // The rows a grid shows, one by one.
        QSet<QString> asked;
        for (const QString &streamId : streamIds) {
            if (asked.contains(streamId))
                continue;
            asked.insert(streamId);
            const QByteArray id = streamId.toUtf8();
            readWindow(m_read, accountUtf8, &id, {}, {}, from, to, result);
        }
        return result;
    }
    // Every stream: thousands of seeks, so the streams are read in parts at once, each on a
    // connection and thread of its own, split where their ids (the order they are read in) divide.
    qint64 streams = 0;
    QList<QByteArray> bounds; // the first id of each part but the first
    {
        Statement count(m_read, "SELECT count(*) FROM guide_account a JOIN guide_map m ON m.account = a.account "
                                "AND m.gen = a.gen WHERE a.account = ?1");
        count.bind(1, account);
        streams = count && count.step() ? count.integer(0) : 0;
        const int parts = streams < streamsPerPart ? 1 : int(std::min<qint64>(streams / streamsPerPart, maxParts));
        if (parts > 1 && openExtraReaders(parts - 1)) {
            Statement ids(m_read, "SELECT m.stream_id FROM guide_account a JOIN guide_map m ON m.account = a.account "
                                  "AND m.gen = a.gen WHERE a.account = ?1 ORDER BY m.stream_id");
            ids.bind(1, account);
            qint64 index = 0;
            while (ids && ids.step() && bounds.size() < parts - 1) {
                if (index++ == streams * (bounds.size() + 1) / parts) {
                    const auto *id = reinterpret_cast<const char *>(sqlite3_column_text(ids.get(), 0));
                    bounds.append(QByteArray(id, sqlite3_column_bytes(ids.get(), 0)));
                }
            }
        }
    }
    result.reserve(streams);
    QList<QHash<QString, QList<GuideProgramme>>> others(bounds.size());
    std::vector<std::thread> threads;
    try {
        for (qsizetype i = 0; i < bounds.size(); ++i) {
            const QByteArray first = i == 0 ? QByteArray() : bounds[i - 1];
            QHash<QString, QList<GuideProgramme>> *part = &others[i];
            sqlite3 *db = m_extraReads[size_t(i)];
            part->reserve(streams / (bounds.size() + 1) + 1);
            threads.emplace_back([db, &accountUtf8, first, end = bounds[i], from, to, part] {
                readWindow(db, accountUtf8, nullptr, first, end, from, to, *part);
            });
        }
    } catch (const std::system_error &) {
        // No more threads to be had: the parts not started are read here.
    }
    const qsizetype started = qsizetype(threads.size());
    readWindow(m_read, accountUtf8, nullptr, started == 0 ? QByteArray() : bounds[started - 1], {}, from, to, result);
    for (std::thread &thread : threads)
        thread.join();
    for (qsizetype i = 0; i < started; ++i)
        for (auto it = others[i].begin(); it != others[i].end(); ++it)
            result.insert(it.key(), std::move(it.value()));
    return result;
}

bool GuideStore::openExtraReaders(int count)
{
    while (int(m_extraReads.size()) < count) {
        sqlite3 *db = openConnection(m_path);
        if (!db)
            return false;
        sqlite3_exec(db, "PRAGMA cache_size=-16000; PRAGMA mmap_size=2147418112", nullptr, nullptr, nullptr);
        m_extraReads.push_back(db);
    }
    return true;
}

GuideStatus GuideStore::status(const QString &account)
{
    std::lock_guard guard(m_lock);
    GuideStatus status;
    Statement query(m_read, "SELECT a.updated, a.message, a.user_source, "
                            "(SELECT count(*) FROM guide_map m WHERE m.account = a.account AND m.gen = a.gen) "
                            "FROM guide_account a WHERE a.account = ?1");
    if (!query)
        return status;
    query.bind(1, account);
    if (!query.step())
        return status;
    if (sqlite3_column_type(query.get(), 0) != SQLITE_NULL)
        status.updated = QDateTime::fromSecsSinceEpoch(query.integer(0)).toLocalTime();
    status.message = query.text(1);
    status.userSource = query.text(2);
    status.channels = int(query.integer(3));
    return status;
}

void GuideStore::setUserSource(const QString &account, const QString &address)
{
    std::lock_guard guard(m_lock);
    Statement query(m_read, "INSERT INTO guide_account(account, user_source) VALUES(?1, ?2) "
                            "ON CONFLICT(account) DO UPDATE SET user_source = excluded.user_source");
    if (!query)
        return;
    query.bind(1, account);
    bindText(query.get(), 2, address.trimmed());
    query.run();
}

void GuideStore::removeAccount(const QString &account)
{
    std::lock_guard guard(m_lock);
    execute(m_read, "BEGIN IMMEDIATE");
    deleteGuideRows(m_read, account, Generations::all);
    Statement forget(m_read, "DELETE FROM guide_account WHERE account = ?1");
    forget.bind(1, account);
    forget.run();
    execute(m_read, "COMMIT");
}

std::unique_ptr<GuideStore::Import> GuideStore::beginImport(const QString &account)
{
    std::unique_ptr<Import> import(new Import(m_path, account));
    if (!import->isOpen())
        return nullptr;
    return import;
}

// ----- Import -----

namespace {
// Rows per transaction: large enough that commits cost little, small enough that the write-ahead
// log stays a few tens of megabytes.
constexpr qint64 batchRows = 50000;
// Rows handed to the writer at once, and how many such hand-overs may wait for it.
constexpr size_t rowsPerHandOver = 1024;
constexpr size_t handOversAhead = 4;
} // namespace

struct GuideStore::Import::Row
{
    qint64 channel{0}; // a handle
    qint64 start{0};
    qint64 stop{0};
    bool newChannel{false}; // a channel to store (its file id in texts[0]), not a programme
    std::array<QByteArray, 6> texts; // title, sub-title, description, category, icon, episode (UTF-8)
};

struct GuideStore::Import::Writer
{
    std::thread thread;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::vector<Row>> queue;
    // Hand-overs written, given back with their texts' buffers: rows are filled in place, so
    // neither thread allocates per row nor frees what the other allocated.
    std::vector<std::vector<Row>> spare;
    bool busy{false};
    bool stopping{false};
    std::vector<qint64> rowIds; // handle → stored channel; the writer's until drained
    QStringEncoder utf8{QStringEncoder::Utf8, QStringConverter::Flag::Stateless}; // the reading thread's
};

namespace {

// `text` as UTF-8 in `out`, in the room it already has.
void encodeInto(QStringEncoder &encoder, const QString &text, QByteArray &out)
{
    if (text.isEmpty()) {
        out.resize(0);
        return;
    }
    out.resize(encoder.requiredSpace(text.size()));
    const char *end = encoder.appendToBuffer(out.data(), text);
    out.resize(end - out.constData());
}

} // namespace

GuideStore::Import::Import(const QString &path, const QString &account) : m_account(account)
{
    m_db = openConnection(path, SQLITE_OPEN_NOMUTEX);
    if (!m_db)
        return;
    // The rows come in a few hundred megabytes: a cache that holds the pages being filled, and a
    // log checkpointed every few batches rather than every few megabytes (each checkpoint syncs).
    sqlite3_exec(m_db, "PRAGMA cache_size=-8000; PRAGMA wal_autocheckpoint=8192", nullptr, nullptr, nullptr);
    // Leftovers of an import that never finished (the application was closed meanwhile).
    execute(m_db, "BEGIN IMMEDIATE");
    {
        Statement ensure(m_db, "INSERT OR IGNORE INTO guide_account(account) VALUES(?1)");
        ensure.bind(1, account);
        ensure.run();
        Statement gens(m_db, "SELECT a.gen, max(a.gen, coalesce((SELECT max(gen) FROM guide_channel c "
                             "WHERE c.account = a.account), 0)) FROM guide_account a WHERE a.account = ?1");
        gens.bind(1, account);
        if (gens.step()) {
            m_oldGen = gens.integer(0);
            m_gen = gens.integer(1) + 1;
        }
    }
    deleteGuideRows(m_db, account, Generations::newerThan, m_oldGen);
    if (!execute(m_db, "COMMIT")) {
        sqlite3_close(m_db);
        m_db = nullptr;
        return;
    }
    sqlite3_prepare_v2(m_db, "INSERT INTO guide_channel(account, gen, xmltv_id) VALUES(?1, ?2, ?3)", -1,
                       &m_insertChannel, nullptr);
    sqlite3_prepare_v2(m_db,
                       "INSERT INTO programme(channel, start, stop, title, sub_title, description, category, icon, "
                       "episode) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
                       -1, &m_insertProgramme, nullptr);
    sqlite3_prepare_v2(m_db, "INSERT OR REPLACE INTO guide_map(account, gen, stream_id, channel) VALUES(?1, ?2, ?3, ?4)",
                       -1, &m_insertMap, nullptr);
    if (!m_insertChannel || !m_insertProgramme || !m_insertMap) {
        m_failed = true;
        return;
    }
    execute(m_db, "BEGIN");
    m_writer = std::make_unique<Writer>();
    try {
        m_writer->thread = std::thread([this] { writeQueued(); });
    } catch (const std::system_error &) {
        m_writer.reset();
        m_failed = true;
    }
}

void GuideStore::Import::writeQueued()
{
    Writer &w = *m_writer;
    for (;;) {
        std::vector<Row> rows;
        {
            std::unique_lock lock(w.lock);
            w.changed.wait(lock, [&w] { return w.stopping || !w.queue.empty(); });
            if (w.queue.empty())
                return;
            rows = std::move(w.queue.front());
            w.queue.pop_front();
            w.busy = true;
        }
        w.changed.notify_all();
        write(rows);
        {
            std::lock_guard lock(w.lock);
            w.busy = false;
            w.spare.push_back(std::move(rows));
        }
        w.changed.notify_all();
    }
}

GuideStore::Import::~Import()
{
    if (m_writer) {
        {
            std::lock_guard lock(m_writer->lock);
            m_writer->stopping = true;
            m_writer->queue.clear();
        }
        m_writer->changed.notify_all();
        m_writer->thread.join();
    }
    if (m_db && sqlite3_get_autocommit(m_db) == 0)
        execute(m_db, "ROLLBACK");
    sqlite3_finalize(m_insertChannel);
    sqlite3_finalize(m_insertProgramme);
    sqlite3_finalize(m_insertMap);
    sqlite3_close(m_db);
}

bool GuideStore::Import::exec(const char *sql)
{
    return execute(m_db, sql);
}

void GuideStore::Import::submit()
{
    if (m_filled == 0 || !m_writer)
        return;
    Writer &w = *m_writer;
    {
        std::unique_lock lock(w.lock);
        // A few hand-overs ahead at most, so a reader faster than the disk waits instead of
        // filling memory.
        w.changed.wait(lock, [&w] { return w.queue.size() < handOversAhead; });
        m_pending.resize(m_filled);
        w.queue.push_back(std::move(m_pending));
        m_pending = {};
        if (!w.spare.empty()) {
            m_pending = std::move(w.spare.back());
            w.spare.pop_back();
        }
    }
    w.changed.notify_all();
    m_filled = 0;
}

GuideStore::Import::Row &GuideStore::Import::nextRow()
{
    if (m_filled == m_pending.size())
        m_pending.emplace_back();
    return m_pending[m_filled++];
}

void GuideStore::Import::drain()
{
    submit();
    if (!m_writer)
        return;
    Writer &w = *m_writer;
    std::unique_lock lock(w.lock);
    w.changed.wait(lock, [&w] { return w.queue.empty() && !w.busy; });
}

qint64 GuideStore::Import::rowId(qint64 handle)
{
    // Read after drain(): the writer has stored every channel handed over.
    const std::vector<qint64> &ids = m_writer->rowIds;
    return handle >= 0 && size_t(handle) < ids.size() ? ids[size_t(handle)] : -1;
}

void GuideStore::Import::commitBatch()
{
    if (!exec("COMMIT") || !exec("BEGIN"))
        m_failed = true;
    m_inBatch = 0;
}

void GuideStore::Import::write(std::vector<Row> &rows)
{
    std::vector<qint64> &ids = m_writer->rowIds;
    const QByteArray account = m_account.toUtf8();
    for (Row &row : rows) {
        if (m_failed)
            return;
        if (row.newChannel) {
            sqlite3_bind_text(m_insertChannel, 1, account.constData(), int(account.size()), SQLITE_STATIC);
            sqlite3_bind_int64(m_insertChannel, 2, m_gen);
            const QByteArray &id = row.texts[0];
            sqlite3_bind_text(m_insertChannel, 3, id.constData(), int(id.size()), SQLITE_STATIC);
            const bool ok = sqlite3_step(m_insertChannel) == SQLITE_DONE;
            sqlite3_reset(m_insertChannel);
            if (!ok) {
                m_failed = true;
                return;
            }
            if (ids.size() <= size_t(row.channel))
                ids.resize(size_t(row.channel) + 1, -1);
            ids[size_t(row.channel)] = sqlite3_last_insert_rowid(m_db);
            continue;
        }
        sqlite3_stmt *s = m_insertProgramme;
        sqlite3_bind_int64(s, 1, ids[size_t(row.channel)]);
        sqlite3_bind_int64(s, 2, row.start);
        sqlite3_bind_int64(s, 3, row.stop);
        for (int i = 0; i < int(row.texts.size()); ++i) {
            const QByteArray &text = row.texts[size_t(i)];
            if (text.isEmpty())
                sqlite3_bind_null(s, 4 + i);
            else
                sqlite3_bind_text(s, 4 + i, text.constData(), int(text.size()), SQLITE_STATIC);
        }
        const bool ok = sqlite3_step(s) == SQLITE_DONE;
        sqlite3_reset(s);
        if (!ok) {
            m_failed = true;
            return;
        }
        if (++m_inBatch >= batchRows)
            commitBatch();
    }
}

qint64 GuideStore::Import::channel(const QString &xmltvId)
{
    if (const auto it = m_handles.constFind(xmltvId); it != m_handles.cend())
        return *it;
    if (m_failed || !m_writer)
        return -1;
    // Stored by the writer in turn; its row id is known from then on.
    const qint64 handle = m_handles.size();
    m_handles.insert(xmltvId, handle);
    Row &row = nextRow();
    row.newChannel = true;
    row.channel = handle;
    encodeInto(m_writer->utf8, xmltvId, row.texts[0]);
    return handle;
}

void GuideStore::Import::add(qint64 channel, const GuideProgramme &p)
{
    if (m_failed || channel < 0 || channel >= m_handles.size() || p.stop <= p.start)
        return;
    Row &row = nextRow();
    row.newChannel = false;
    row.channel = channel;
    row.start = p.start;
    row.stop = p.stop;
    // Made UTF-8 here, so the writer has only SQLite's part to do.
    QStringEncoder &utf8 = m_writer->utf8;
    encodeInto(utf8, p.title, row.texts[0]);
    encodeInto(utf8, p.subTitle, row.texts[1]);
    encodeInto(utf8, p.description, row.texts[2]);
    encodeInto(utf8, p.category, row.texts[3]);
    encodeInto(utf8, p.icon, row.texts[4]);
    encodeInto(utf8, p.episode, row.texts[5]);
    auto it = m_extents.find(channel);
    if (it == m_extents.end())
        m_extents.insert(channel, {p.start, p.stop, p.stop - p.start});
    else {
        it->first = std::min(it->first, p.start);
        it->last = std::max(it->last, p.stop);
        it->longest = std::max(it->longest, p.stop - p.start);
    }
    ++m_count;
    if (m_filled >= rowsPerHandOver)
        submit();
}

void GuideStore::Import::map(const QString &streamId, qint64 channel)
{
    drain();
    if (m_failed || channel < 0)
        return;
    const qint64 stored = rowId(channel);
    if (stored < 0)
        return;
    const QByteArray account = m_account.toUtf8();
    const QByteArray id = streamId.toUtf8();
    sqlite3_bind_text(m_insertMap, 1, account.constData(), int(account.size()), SQLITE_STATIC);
    sqlite3_bind_int64(m_insertMap, 2, m_gen);
    sqlite3_bind_text(m_insertMap, 3, id.constData(), int(id.size()), SQLITE_STATIC);
    sqlite3_bind_int64(m_insertMap, 4, stored);
    if (sqlite3_step(m_insertMap) != SQLITE_DONE)
        m_failed = true;
    sqlite3_reset(m_insertMap);
}

bool GuideStore::Import::finish(bool complete, const QString &message)
{
    if (!m_db)
        return false;
    drain();
    if (m_writer) {
        // From here on the handles are the stored channels.
        for (auto it = m_handles.cbegin(); it != m_handles.cend(); ++it)
            if (const qint64 stored = rowId(*it); stored >= 0)
                m_channels.insert(it.key(), stored);
        QHash<qint64, Extent> extents;
        for (auto it = m_extents.cbegin(); it != m_extents.cend(); ++it)
            if (const qint64 stored = rowId(it.key()); stored >= 0)
                extents.insert(stored, *it);
        m_extents = std::move(extents);
        m_handles.clear();
    }
    const auto recordMessage = [this, &message](bool switchGen) {
        Statement outcome(m_db, switchGen ? "UPDATE guide_account SET gen = ?2, updated = ?3, message = ?4 WHERE account = ?1"
                                          : "UPDATE guide_account SET message = ?4 WHERE account = ?1");
        outcome.bind(1, m_account);
        outcome.bind(2, m_gen);
        outcome.bind(3, QDateTime::currentSecsSinceEpoch());
        bindText(outcome.get(), 4, message);
        return outcome.run();
    };
    if (m_failed || m_count == 0) {
        // Nothing usable was read: the stored guide stays as it was; only the outcome changes.
        exec("ROLLBACK");
        exec("BEGIN");
        deleteGuideRows(m_db, m_account, Generations::only, m_gen);
        recordMessage(false);
        return exec("COMMIT") && !m_failed;
    }

    {
        Statement longest(m_db, "UPDATE guide_channel SET longest = ?2 WHERE id = ?1");
        for (auto it = m_extents.cbegin(); it != m_extents.cend(); ++it) {
            longest.bind(1, it.key());
            longest.bind(2, it->longest);
            longest.run();
            sqlite3_reset(longest.get());
        }
    }
    if (!complete) {
        // What the cut file did not reach stays: an old channel the new file read is merged
        // into the new one outside the stretch the new one covers; other old channels and their
        // streams move to the new generation whole.
        Statement olds(m_db, "SELECT id, xmltv_id, longest FROM guide_channel WHERE account = ?1 AND gen = ?2");
        olds.bind(1, m_account);
        olds.bind(2, m_oldGen);
        QList<std::tuple<qint64, QString, qint64>> oldChannels;
        while (olds.step())
            oldChannels.append({olds.integer(0), olds.text(1), olds.integer(2)});
        Statement cut(m_db, "DELETE FROM programme WHERE channel = ?1 AND start < ?3 AND stop > ?2");
        Statement move(m_db, "UPDATE programme SET channel = ?2 WHERE channel = ?1");
        Statement grow(m_db, "UPDATE guide_channel SET longest = max(longest, ?2) WHERE id = ?1");
        Statement rehome(m_db, "UPDATE guide_channel SET gen = ?2 WHERE id = ?1");
        Statement forget(m_db, "DELETE FROM guide_channel WHERE id = ?1");
        Statement keepMap(m_db, "INSERT OR IGNORE INTO guide_map(account, gen, stream_id, channel) "
                                "SELECT account, ?3, stream_id, ?4 FROM guide_map WHERE account = ?1 AND gen = ?2 "
                                "AND channel = ?5");
        for (const auto &[oldId, xmltvId, oldLongest] : oldChannels) {
            const auto found = m_channels.constFind(xmltvId);
            qint64 target = oldId;
            if (found != m_channels.cend() && m_extents.contains(*found)) {
                target = *found;
                const Extent extent = m_extents.value(target);
                cut.bind(1, oldId);
                cut.bind(2, extent.first);
                cut.bind(3, extent.last);
                cut.run();
                sqlite3_reset(cut.get());
                move.bind(1, oldId);
                move.bind(2, target);
                move.run();
                sqlite3_reset(move.get());
                grow.bind(1, target);
                grow.bind(2, oldLongest);
                grow.run();
                sqlite3_reset(grow.get());
                forget.bind(1, oldId);
                forget.run();
                sqlite3_reset(forget.get());
            } else {
                rehome.bind(1, oldId);
                rehome.bind(2, m_gen);
                rehome.run();
                sqlite3_reset(rehome.get());
            }
            keepMap.bind(1, m_account);
            keepMap.bind(2, m_oldGen);
            keepMap.bind(3, m_gen);
            keepMap.bind(4, target);
            keepMap.bind(5, oldId);
            keepMap.run();
            sqlite3_reset(keepMap.get());
        }
    }
    {
        Statement longest(m_db, "UPDATE guide_map SET longest = coalesce((SELECT c.longest FROM guide_channel c "
                                "WHERE c.id = guide_map.channel), 0) WHERE account = ?1 AND gen = ?2");
        longest.bind(1, m_account);
        longest.bind(2, m_gen);
        longest.run();
    }
    // Switch readers to the new generation, then drop what is left of the old one.
    if (!recordMessage(true)) {
        m_failed = true;
        return false;
    }
    deleteGuideRows(m_db, m_account, Generations::only, m_oldGen);
    const bool ok = exec("COMMIT") && !m_failed;
    // Give the space of the old guide back to the file's free list without blocking readers.
    sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return ok;
}
