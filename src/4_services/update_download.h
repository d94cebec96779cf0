#pragma once
#include <QObject>
#include <QQmlEngine>
#include <QCoro/QCoroTask>

#include <memory>

class RequestCancel;

// The update package's download and its hand-over to the system installer, behind the
// download dialog. The package is installed only when it came over https (plain http only
// from the loopback address, and only in builds made for tests) and its SHA-256 matches the
// version document's; otherwise the download fails and nothing stays on disk. The hand-over
// asks the desktop's default application for the file's type, with the path as one argument
// and no shell. Going away cancels a download that still runs.
//
// QML: `UpdateDownload { id: download }`, `download.start(address, targetPath, sha256)`; draw
// `progress` and `status`, offer Close while `failed`, close the dialog on `installed`.
class UpdateDownload : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    // The status reports a failed download or a failed install.
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
public:
    explicit UpdateDownload(QObject *parent = nullptr);
    ~UpdateDownload() override;

    double progress() const { return m_progress; }
    QString status() const { return m_status; }
    bool failed() const { return m_failed; }
    bool running() const { return m_running; }

    Q_INVOKABLE void start(const QString &downloadUrl, const QString &targetPath, const QString &sha256);
    // Ends a running download; it leaves no file and writes "Download cancelled".
    Q_INVOKABLE void cancel();

    // Why the package at `downloadUrl` may not be fetched at all; empty when it may.
    static QString refusal(const QString &downloadUrl, const QString &sha256);
    // Opens `path` with the desktop's default application for its type; empty on success,
    // else the reason.
    static QString openWithDefaultHandler(const QString &path);

Q_SIGNALS:
    void changed();
    // The system took the package: the dialog closes.
    void installed();

private:
    QCoro::Task<> run(int round, QString downloadUrl, QString targetPath, QString sha256);
    void fail(const QString &status);

    double m_progress{0};
    QString m_status{QStringLiteral("Downloading...")};
    bool m_failed{false};
    bool m_running{false};
    std::shared_ptr<RequestCancel> m_cancel;
    int m_round{0};
};
