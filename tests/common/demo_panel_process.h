#pragma once
#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>

// A real demo panel on a free loopback port, for the lifetime of the object and never longer
// than the process that started it.
class DemoPanelProcess
{
public:
    explicit DemoPanelProcess(const QStringList &arguments = {});
    ~DemoPanelProcess();

    bool isRunning() const { return !m_baseUrl.isEmpty(); }
    // "http://127.0.0.1:PORT", without a trailing slash.
    QString baseUrl() const { return m_baseUrl; }
    int port() const { return m_port; }
    qint64 processId() const { return m_process.processId(); }

    // Switches a misbehaviour on or off while the panel runs.
    void setFault(const QString &name, bool on = true);
    void clearFaults();
    // The version the update document announces (the player's own until set).
    void setUpdateVersion(const QString &version);
    // Speed-test and update-package downloads the panel is sending now.
    int transfers();
    // Stream lists of this category answer only after `ms` milliseconds (cleared with the faults).
    void setSlowCategory(const QString &categoryId, int ms);
    // The requests the panel answered since the last clear, one "PATH action" line each
    // (credentials masked).
    QStringList requests(bool clear = false);
    // How many live streams of the account the panel is serving now.
    int liveConnections(const QString &username);

    // The panel's count of guide requests: "in-flight", "max", "total", "repeated". `query` may
    // set "delay=MS" or "reset=1" first.
    QHash<QString, int> guideMeter(const QString &query = {});

    // The broken-connection faults: `query` sets "live-after=N", "refuse=K", "cut-files=1|0" or
    // "reset=1"; the answer counts "live-after", "refuse-left", "refused" and "files-cut".
    QHash<QString, int> drops(const QString &query = {});
    // One channel misbehaving among good ones. A live stream of `streamId` served for `afterMs`
    // ends its connection ("close") or goes silent ("stall"), streams already playing too.
    void setLiveDrop(const QString &streamId, int afterMs, const QString &mode);
    // The short guide of `streamId` answers after `delayMs`, with `body` (the whole reply) when
    // it is not null.
    void setGuideScript(const QString &streamId, int delayMs, const QString &body = QString());
    // Ends both of the above for every channel.
    void clearStreamFaults();

private:
    QByteArray control(const QString &pathAndQuery);
    QProcess m_process;
    QString m_baseUrl;
    int m_port{0};
};

