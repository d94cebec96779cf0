/*
 * Guards a data directory with a lock file plus a local socket server named after it. claim()
 * tries the lock without waiting. If the lock is held, claim() asks the current owner's server to
 * raise and returns false. If it gets the lock, it starts the server, whose clients trigger
 * raiseRequested.
 */
#include "5_app/single_instance.h"

#include "1_foundation/log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>

SingleInstance::SingleInstance(const QString &dataDirectory, QObject *parent)
    : QObject(parent), m_directory(dataDirectory)
{
    // Sixteen hex characters of the SHA-1 of the absolute path give a short name that launches
    // naming the same directory relatively or absolutely share.
    const QByteArray hash = QCryptographicHash::hash(QDir(dataDirectory).absolutePath().toUtf8(),
                                                     QCryptographicHash::Sha1).toHex().left(16);
    m_serverName = QStringLiteral("tessel-player-") + QString::fromLatin1(hash);
}

bool SingleInstance::claim()
{
    QDir().mkpath(m_directory);
    m_lock = std::make_unique<QLockFile>(m_directory + QStringLiteral("/instance.lock"));
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        QLocalSocket socket;
        socket.connectToServer(m_serverName);
        // Waits at most 2 s to connect and 2 s to write. If no server answers, nothing is sent,
        // but this launch still returns false.
        if (socket.waitForConnected(2000)) {
            socket.write("raise\n");
            socket.waitForBytesWritten(2000);
            socket.disconnectFromServer();
        }
        logLine(lcApp(), QStringLiteral("Tessel Player is already running; raising its window"));
        return false;
    }
    // The lock proves no other player owns the directory, so a leftover socket is stale.
    QLocalServer::removeServer(m_serverName);
    // Only processes of the same user may connect.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(m_serverName))
        logLine(lcApp(), QStringLiteral("Single-instance channel unavailable: ") + m_server.errorString());
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        // Drains every pending connection on each signal; each socket deletes itself once
        // disconnected.
        while (QLocalSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // Any read chunk containing "raise" emits once, and other data is discarded.
                if (socket->readAll().contains("raise"))
                    Q_EMIT raiseRequested();
            });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    return true;
}
