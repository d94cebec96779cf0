#pragma once
#include <QObject>
#include <QString>

// Hands a stream address to another program without putting it on that program's command line,
// where every local user could read it (with the password in it) through `ps`. The address goes
// into an owner-only one-entry playlist, removed once the program has read it.
class PlaylistHandoff : public QObject
{
    Q_OBJECT
public:
    // The playlist's path, or empty when none could be written. The file goes when a reader has
    // opened and closed it, and at the latest after `lifetimeMs`.
    static QString create(const QString &title, const QString &address, int lifetimeMs = 120000);

    // Players known to read a playlist file given in place of an address.
    static bool readsPlaylists(const QString &program);

private:
    PlaylistHandoff(QString path, int inotifyFd, int lifetimeMs);
    ~PlaylistHandoff() override;
    void finish();

    QString m_path;
    int m_fd{-1};
};
