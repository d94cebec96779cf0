#pragma once
#include "2_data/models/epg_model.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// One programme as a guide file describes it: Unix seconds and plain (not Base64) texts.
struct GuideProgramme
{
    qint64 start{0};
    qint64 stop{0};
    QString title;
    QString subTitle;
    QString description;
    QString category; // several categories joined by ", "
    QString icon;
    QString episode;  // "S1 E5" or the file's own on-screen form

    // The form the guide screens read, with title and description Base64-encoded as panels
    // send them, so decodeEpgText gives the plain text back whatever it looks like.
    EpgModel toEpgModel() const;
};

// What the store knows about one account's stored guide.
struct GuideStatus
{
    std::optional<QDateTime> updated; // the last refresh that stored anything
    QString message;                  // why the last refresh failed or stopped early; empty after success
    int channels{0};                  // account channels the stored guide covers
    QString userSource;               // the guide address the user added, empty when none
};

// The full programme guides (XMLTV) of every account, in one SQLite file of the data directory,
// readable by its owner only. Guides are kept per account id (`UserModel::id`) and reached by
// the account's stream ids, so the guide screens ask with what they have.
//
// An import writes a new generation beside the stored one: readers keep seeing the old guide
// until the import ends. A complete import then replaces it; one that stopped early (a cut or
// broken file) keeps what it read and, where it read nothing, what was there before.
//
// Thread-safe: the reads share one connection under a lock (a window of every stream reads parts
// of them on further ones meanwhile); an import has its own connection, which its writer thread
// shares, and belongs to the thread that runs it.
class GuideStore
{
public:
    // The store in the data directory, opened on first use; null when the file cannot be
    // opened (the guide screens then use the provider's per-channel requests).
    static GuideStore *instance();
    // A store on its own file (tests, benchmarks). Check isOpen().
    explicit GuideStore(const QString &path);
    ~GuideStore();
    GuideStore(const GuideStore &) = delete;
    GuideStore &operator=(const GuideStore &) = delete;

    bool isOpen() const { return m_read != nullptr; }
    QString path() const { return m_path; }
    // Forgets the process-wide store, so the next instance() opens the file again (tests).
    static void resetInstance();

    // The stored programmes of a channel that overlap [from, to), by start; none when the stored
    // guide does not cover the channel (the caller asks the provider instead).
    std::optional<QList<GuideProgramme>> programmes(const QString &account, const QString &streamId, qint64 from,
                                                   qint64 to);
    // What a grid of many channels shows (stream id → programmes with times, title and episode
    // only); channels the guide does not cover are left out. An empty list of ids means every
    // covered channel.
    QHash<QString, QList<GuideProgramme>> window(const QString &account, const QStringList &streamIds, qint64 from,
                                                 qint64 to);
    GuideStatus status(const QString &account);
    void setUserSource(const QString &account, const QString &address);
    // Drops an account's guide (its profile was removed).
    void removeAccount(const QString &account);

    // One import into a new generation. Made on the thread that runs it and used only there.
    class Import
    {
    public:
        ~Import();
        Import(const Import &) = delete;
        Import &operator=(const Import &) = delete;

        bool isOpen() const { return m_db != nullptr; }
        // The handle of a file's channel id, made on first use; add() and map() take it.
        qint64 channel(const QString &xmltvId);
        void add(qint64 channel, const GuideProgramme &programme);
        // The account's stream `streamId` shows guide channel `channel`.
        void map(const QString &streamId, qint64 channel);
        qint64 programmeCount() const { return m_count; }
        // Ends the import: complete replaces the stored guide, otherwise what was read is
        // merged over it. `message` is kept as the refresh's outcome ("" after success). An
        // import that read nothing leaves the stored guide as it was. False when the file
        // refused the write.
        bool finish(bool complete, const QString &message);

    private:
        friend class GuideStore;
        Import(const QString &path, const QString &account);
        bool exec(const char *sql);
        // Rows are written by a thread of the import's own while the file is still being read;
        // the methods above only queue them. Both threads use the connection, never at once.
        struct Row;
        struct Writer;
        void submit();
        Row &nextRow();
        void drain(); // until every queued row is written and the writer waits
        void writeQueued(); // the writer thread
        void write(std::vector<Row> &rows);
        void commitBatch();
        qint64 rowId(qint64 handle);

        sqlite3 *m_db{nullptr};
        QString m_account;
        qint64 m_gen{0};
        qint64 m_oldGen{0};
        qint64 m_count{0};
        qint64 m_inBatch{0}; // the writer's
        std::atomic<bool> m_failed{false};
        QHash<QString, qint64> m_handles; // a file's channel id → its handle (what channel() gives)
        QHash<QString, qint64> m_channels; // a file's channel id → its stored channel, once written
        struct Extent
        {
            qint64 first{0};
            qint64 last{0};
            qint64 longest{0};
        };
        QHash<qint64, Extent> m_extents; // by handle while reading, by stored channel in finish()
        sqlite3_stmt *m_insertChannel{nullptr};
        sqlite3_stmt *m_insertProgramme{nullptr};
        sqlite3_stmt *m_insertMap{nullptr};
        std::vector<Row> m_pending; // rows [0, m_filled) are to be written
        size_t m_filled{0};
        std::unique_ptr<Writer> m_writer;
    };
    std::unique_ptr<Import> beginImport(const QString &account);

private:
    bool prepareSchema();
    bool openExtraReaders(int count);
    QString m_path;
    std::mutex m_lock;
    sqlite3 *m_read{nullptr};
    std::vector<sqlite3 *> m_extraReads; // a whole window's other parts, opened on first use
};
