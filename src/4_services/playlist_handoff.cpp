/*
 * Writes a stream address into an owner-only, one-entry playlist in a per-user directory, then
 * keeps an object parented to the application until the file can go. create checks the directory
 * and the address, writes the file and tries an inotify watch. The object removes the file when a
 * reader closes it, when its lifetime timer fires, or when the object is destroyed, including
 * along with the application.
 */
#include "4_services/playlist_handoff.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimer>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A directory only we may enter: the runtime directory when the session has one.
QString privateDirectory()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    const QString dir = base + QStringLiteral("/tessel-player-") + QString::number(::getuid());
    // Mode 0700 is forced even on an existing directory; lstat then refuses a symlink or another
    // user's directory, and any failure gives an empty path so nothing is written.
    if (!QDir().mkpath(dir) || ::chmod(QFile::encodeName(dir).constData(), 0700) != 0)
        return {};
    struct stat st {};
    if (::lstat(QFile::encodeName(dir).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return {};
    return dir;
}

QString oneLine(QString text)
{
    // Stops a title with line breaks from adding lines to the playlist.
    return text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

} // namespace

bool PlaylistHandoff::readsPlaylists(const QString &program)
{
    static const QStringList readers{QStringLiteral("mpv"), QStringLiteral("vlc"), QStringLiteral("celluloid"),
                                     QStringLiteral("totem")};
    // Only the file name counts, matched exactly, so "/usr/bin/mpv" matches.
    return readers.contains(QFileInfo(program).fileName());
}

QString PlaylistHandoff::create(const QString &title, const QString &address, int lifetimeMs)
{
    const QString dir = privateDirectory();
    if (dir.isEmpty() || address.contains(QLatin1Char('\n')) || address.contains(QLatin1Char('\r')))
        return {};
    // QTemporaryFile creates the file owner-only (0600) under a name nobody can guess.
    QTemporaryFile file(dir + QStringLiteral("/stream-XXXXXX.m3u"));
    // The handoff object, not this QTemporaryFile, removes the file.
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    const QByteArray text = "#EXTM3U\n#EXTINF:-1," + oneLine(title).toUtf8() + '\n' + address.toUtf8() + '\n';
    const bool written = file.write(text) == text.size() && file.flush();
    const QString path = file.fileName();
    file.close();
    if (!written) {
        QFile::remove(path);
        return {};
    }
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // Without a watch only the timer removes the file: a failed watch passes -1, and a failed
    // inotify_init1 passes its negative result.
    if (fd >= 0 && ::inotify_add_watch(fd, QFile::encodeName(path).constData(), IN_CLOSE_NOWRITE) < 0) {
        ::close(fd);
        new PlaylistHandoff(path, -1, lifetimeMs);
        return path;
    }
    new PlaylistHandoff(path, fd, lifetimeMs);
    return path;
}

PlaylistHandoff::PlaylistHandoff(QString path, int inotifyFd, int lifetimeMs)
    : QObject(QCoreApplication::instance()), m_path(std::move(path)), m_fd(inotifyFd)
{
    if (m_fd >= 0) {
        auto *notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        // Any close after reading means the player has the address: it reads the whole file at once.
        connect(notifier, &QSocketNotifier::activated, this, &PlaylistHandoff::finish);
    }
    QTimer::singleShot(lifetimeMs, this, &PlaylistHandoff::finish);
}

PlaylistHandoff::~PlaylistHandoff()
{
    if (m_fd >= 0)
        ::close(m_fd);
    QFile::remove(m_path);
}

void PlaylistHandoff::finish()
{
    QFile::remove(m_path);
    deleteLater();
}
