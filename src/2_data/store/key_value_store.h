#pragma once
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>

#include <memory>

// One named container of the persistent store: a JSON object held in memory and flushed to
// "<name>.gs" (and its ".bak" copy) after every write. Reads never touch the disk.
class StoreContainer : public QObject
{
    Q_OBJECT
public:
    StoreContainer(QString name, QString directory);

    const QString &name() const { return m_name; }
    QString filePath() const;
    QString backupPath() const;

    bool hasKey(const QString &key) const { return m_data.contains(key); }
    // QJsonValue::Undefined when absent.
    QJsonValue read(const QString &key) const { return m_data.value(key); }
    QStringList keys() const { return m_data.keys(); }
    const QJsonObject &contents() const { return m_data; }

    // Each changes memory at once; the returned task finishes when a flush that includes the
    // change has reached the disk. Callers may drop the task: the flush still happens.
    QCoro::Task<> write(const QString &key, const QJsonValue &value);
    QCoro::Task<> remove(const QString &key);
    QCoro::Task<> erase();

    // Loads the file (or its backup); used once per container by the store.
    QCoro::Task<> load();
    // Finishes when everything written so far is on disk.
    QCoro::Task<> flushed();

Q_SIGNALS:
    void flushFinished();

private:
    void setAside(const QString &path);
    QCoro::Task<> scheduleFlush();
    QCoro::Task<> runFlushes();

    QString m_name;
    QString m_directory;
    QJsonObject m_data;
    quint64 m_version{0};        // bumped by every change
    quint64 m_flushedVersion{0}; // the newest version on disk
    bool m_flushing{false};
    bool m_lastFlushOk{true};
};

// The store: containers opened once at start-up and looked up by name afterwards.
class KeyValueStore
{
public:
    // The default container has no name of its own.
    static inline const QString defaultContainer{};

    // Where the files live; by default the application data directory. Tests and the
    // single-instance guard read it; set it before the first open.
    static QString directory();
    static void setDirectory(const QString &directory);

    // Opens (loads) a container once; later calls return the already opened one.
    static QCoro::Task<StoreContainer *> open(const QString &name);
    // A handle on an opened container; opens it synchronously from disk if start-up did not.
    static StoreContainer *container(const QString &name);
    // Forgets every opened container (tests simulate a restart with it, after awaiting their
    // pending flushes).
    static void closeAll();
    static QList<StoreContainer *> openedContainers();

    static QString fileBaseName(const QString &name);

    // The files found unreadable since start-up and renamed beside the store, so the user can
    // be told once that stored data could not be read.
    static QStringList setAsideFiles();
};
