#pragma once
#include <QLocalServer>
#include <QLockFile>
#include <QObject>

#include <memory>

// One running player per data directory: two would overwrite each other's store files.
// A second launch asks the first to raise its window and then exits.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString &dataDirectory, QObject *parent = nullptr);

    // True when this process is now the only player for the directory; otherwise the running
    // one has been asked to raise its window.
    bool claim();

Q_SIGNALS:
    void raiseRequested();

private:
    QString m_directory;
    QString m_serverName;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};
