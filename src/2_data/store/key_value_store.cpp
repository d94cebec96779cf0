#include "2_data/store/key_value_store.h"

#include "1_foundation/app_error.h"
#include "1_foundation/log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <vector>

namespace {

QString &storeDirectory()
{
    static QString dir;
    return dir;
}

std::map<QString, StoreContainer *> &openContainers()
{
    static std::map<QString, StoreContainer *> containers;
    return containers;
}

bool ensurePrivateDirectory(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (!QDir().mkpath(path))
        return false;
    return ::chmod(native.constData(), 0700) == 0;
}

bool writeAll(int fd, const QByteArray &data)
{
    const char *p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// A crash at any moment leaves either the old or the new file: the text goes to a temporary
// file in the same directory, reaches the disk, and only then replaces the old file.
bool writeFileAtomically(const QString &path, const QByteArray &data)
{
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temp = target + ".tmp";
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, data) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !ok || ::rename(temp.constData(), target.constData()) != 0) {
        ::unlink(temp.constData());
        return false;
    }
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    const int dirFd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

// The container's contents from one file, or nothing when it is missing, empty or not an object.
std::optional<QJsonObject> readObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = file.readAll();
    if (text.trimmed().isEmpty())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

// True when the file holds more than blanks: text that failed to decode is then someone's data.
bool hasText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && !file.readAll().trimmed().isEmpty();
}

QStringList &setAsideNames()
{
    static QStringList names;
    return names;
}

} // namespace

StoreContainer::StoreContainer(QString name, QString directory)
    : m_name(std::move(name)), m_directory(std::move(directory))
{
}

QString StoreContainer::filePath() const
{
    return m_directory + QLatin1Char('/') + KeyValueStore::fileBaseName(m_name) + QStringLiteral(".gs");
}

QString StoreContainer::backupPath() const
{
    return m_directory + QLatin1Char('/') + KeyValueStore::fileBaseName(m_name) + QStringLiteral(".bak");
}

QCoro::Task<> StoreContainer::load()
{
    const QString path = filePath();
    const bool mainExists = QFile::exists(path);
    if (auto main = readObject(path)) {
        m_data = *main;
        co_return;
    }
    // An empty or unreadable main file: the backup holds the last good contents. An empty
    // main file with a good backup is what an interrupted write leaves, so it is recovered too.
    const auto backup = readObject(backupPath());
    m_data = backup.value_or(QJsonObject{});
    if (mainExists && backup)
        logLine(lcStore(), QStringLiteral("Store: restored container '%1' from its backup").arg(m_name));
    if (!backup) {
        // Neither file can be read: starting empty would overwrite both with "{}". Whatever
        // text they hold moves aside first, so that nothing is lost for good.
        for (const QString &unreadable : {path, backupPath()})
            setAside(unreadable);
    }
    ++m_version;
    co_await flushed();
}

void StoreContainer::setAside(const QString &path)
{
    if (!hasText(path))
        return;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = path + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; QFile::exists(aside); ++n)
        aside = path + QStringLiteral(".unreadable-%1-%2").arg(stamp).arg(n);
    if (!QFile::rename(path, aside)) {
        logLine(lcStore(), QStringLiteral("Store: could not set aside unreadable container '%1'").arg(m_name));
        return;
    }
    const QString name = QFileInfo(aside).fileName();
    logLine(lcStore(), QStringLiteral("Store: container '%1' was unreadable and was set aside as %2").arg(m_name, name));
    setAsideNames().append(name);
}

QCoro::Task<> StoreContainer::write(const QString &key, const QJsonValue &value)
{
    m_data.insert(key, value);
    ++m_version;
    return flushed();
}

QCoro::Task<> StoreContainer::remove(const QString &key)
{
    m_data.remove(key);
    ++m_version;
    return flushed();
}

QCoro::Task<> StoreContainer::erase()
{
    m_data = QJsonObject{};
    ++m_version;
    return flushed();
}

QCoro::Task<> StoreContainer::flushed()
{
    const quint64 wanted = m_version;
    if (!m_flushing && m_flushedVersion < wanted)
        runFlushes();
    while (m_flushedVersion < wanted)
        co_await qCoro(this, &StoreContainer::flushFinished);
    if (!m_lastFlushOk)
        throw AppError::plain(QStringLiteral("Could not write the store container '%1'").arg(m_name));
}

// Flushes run one after another; whatever was written while one ran goes into the next.
QCoro::Task<> StoreContainer::runFlushes()
{
    m_flushing = true;
    while (m_flushedVersion < m_version) {
        const quint64 version = m_version;
        const QByteArray text = QJsonDocument(m_data).toJson(QJsonDocument::Compact);
        const QString mainPath = filePath();
        const QString bakPath = backupPath();
        const QString dir = m_directory;
        // g++ 12 destroys temporaries inside a co_await expression twice: keep them named.
        QFuture<bool> written = QtConcurrent::run([=] {
            return ensurePrivateDirectory(dir) && writeFileAtomically(mainPath, text)
                && writeFileAtomically(bakPath, text);
        });
        const bool ok = co_await written;
        m_lastFlushOk = ok;
        if (!ok)
            logLine(lcStore(), QStringLiteral("Store: could not write container '%1'").arg(m_name));
        m_flushedVersion = version;
        Q_EMIT flushFinished();
    }
    m_flushing = false;
}

QString KeyValueStore::directory()
{
    QString &dir = storeDirectory();
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return dir;
}

void KeyValueStore::setDirectory(const QString &directory)
{
    storeDirectory() = directory;
}

QString KeyValueStore::fileBaseName(const QString &name)
{
    return name.isEmpty() ? QStringLiteral("app") : name;
}

QCoro::Task<StoreContainer *> KeyValueStore::open(const QString &name)
{
    auto &containers = openContainers();
    if (auto it = containers.find(name); it != containers.end())
        co_return it->second;
    ensurePrivateDirectory(directory());
    auto *container = new StoreContainer(name, directory());
    containers.emplace(name, container);
    co_await container->load();
    co_return container;
}

StoreContainer *KeyValueStore::container(const QString &name)
{
    auto &containers = openContainers();
    if (auto it = containers.find(name); it != containers.end())
        return it->second;
    // Loading reads a small file and finishes synchronously unless it has to restore a backup,
    // whose flush then completes in the background.
    StoreContainer *container = nullptr;
    auto task = open(name);
    container = containers.at(name);
    return container;
}

void KeyValueStore::closeAll()
{
    // Containers may still be referenced by a running flush; they are kept, only forgotten.
    static std::vector<StoreContainer *> retired;
    for (auto &[name, container] : openContainers())
        retired.push_back(container);
    openContainers().clear();
}

QList<StoreContainer *> KeyValueStore::openedContainers()
{
    QList<StoreContainer *> list;
    for (auto &[name, container] : openContainers())
        list << container;
    return list;
}

QStringList KeyValueStore::setAsideFiles()
{
    return setAsideNames();
}
