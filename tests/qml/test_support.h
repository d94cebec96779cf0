#pragma once
#include "common/demo_panel_process.h"
#include "common/test_env.h"
#include "3_logic/catalogue_list_model.h"

#include <QObject>
#include <QQmlEngine>

// What QML tests need from outside the product: the demo panel and a fresh store per test.
class TestSupport : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString panelUrl READ panelUrl CONSTANT)
public:
    explicit TestSupport(QObject *parent = nullptr);

    QString panelUrl() const { return m_panel.baseUrl(); }
    // The panel's request log since the last clear ("PATH action" lines).
    Q_INVOKABLE QStringList panelRequests(bool clear = false) { return m_panel.requests(clear); }
    Q_INVOKABLE void setPanelFault(const QString &name, bool on = true) { m_panel.setFault(name, on); }
    Q_INVOKABLE void clearPanelFaults()
    {
        m_panel.clearFaults();
        m_panel.clearStreamFaults();
    }
    // One live stream that ends ("close") or goes silent ("stall") after `afterMs` of serving.
    Q_INVOKABLE void setLiveDrop(const QString &streamId, int afterMs, const QString &mode)
    {
        m_panel.setLiveDrop(streamId, afterMs, mode);
    }
    // One channel's short guide: after `delayMs`, and `body` as the reply when given.
    Q_INVOKABLE void setGuideScript(const QString &streamId, int delayMs, const QString &body = QString())
    {
        m_panel.setGuideScript(streamId, delayMs, body);
    }
    // Stream lists of the category ("*": every request without one) answer after `ms`.
    Q_INVOKABLE void setPanelSlowCategory(const QString &categoryId, int ms) { m_panel.setSlowCategory(categoryId, ms); }
    // The version the panel's update document announces ("" for the player's own).
    Q_INVOKABLE void setPanelUpdateVersion(const QString &version) { m_panel.setUpdateVersion(version); }
    // Speed-test and update-package downloads the panel is sending now.
    Q_INVOKABLE int panelTransfers() { return m_panel.transfers(); }
    // The account's live streams the panel serves now ("demo" may have 4 at once, "two" 2).
    Q_INVOKABLE int panelLiveConnections(const QString &user) { return m_panel.liveConnections(user); }
    // The panel's broken-connection faults ("live-after=N&refuse=K", "reset=1"); returns how
    // many live requests it has refused so far.
    Q_INVOKABLE int panelDrops(const QString &query) { return m_panel.drops(query).value(QStringLiteral("refused")); }
    // Empties every container, like a first start.
    Q_INVOKABLE void resetStore();
    // Writes one value into a container ("" for the default one) and waits for the disk.
    Q_INVOKABLE void storeWrite(const QString &container, const QString &key, const QVariant &value);
    // The same with the value given as JSON text (lists of objects as the store keeps them).
    Q_INVOKABLE void storeWriteJson(const QString &container, const QString &key, const QString &json);
    Q_INVOKABLE QVariant storeRead(const QString &container, const QString &key) const;
    Q_INVOKABLE void storeRemove(const QString &container, const QString &key);
    // Like a restart of the application: waits for the pending flushes, then reads every
    // container from its file again.
    Q_INVOKABLE void restartStore();
    // Logs in to the demo panel directly (stores the account and profile).
    Q_INVOKABLE bool loginDemo(const QString &user = QStringLiteral("demo"), const QString &password = QStringLiteral("demo"));
    // Logs in with a playlist address on the panel (e.g. "/lists/channels.m3u").
    Q_INVOKABLE bool loginM3uDemo(const QString &name, const QString &path);

    // Files under the test's own XDG directories ("config" is XDG_CONFIG_HOME).
    Q_INVOKABLE QString configDir() const { return m_env.root() + QStringLiteral("/config"); }
    Q_INVOKABLE bool fileExists(const QString &path) const;
    Q_INVOKABLE QString readFile(const QString &path) const;
    Q_INVOKABLE bool writeFile(const QString &path, const QString &text);
    Q_INVOKABLE bool makePath(const QString &path);
    // A file or a whole directory.
    Q_INVOKABLE bool removePath(const QString &path);

    // A category list as a loader holds it, decoded from a panel's JSON text (owned here).
    Q_INVOKABLE CatalogueListModel *categoryList(const QString &json);
    // `count` live channels "Test channel N" with stream ids from `firstId` on (owned here).
    Q_INVOKABLE CatalogueListModel *liveChannels(int count, int firstId);

private:
    TestEnvironment m_env;
    DemoPanelProcess m_panel;
};
