#pragma once
#include "2_data/api/guide_import.h"

#include <QDateTime>
#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QTimer>
#include <QCoro/QCoroTask>

#include <atomic>
#include <memory>

class AuthBloc;
class GuideStore;

// Keeps the current account's full programme guide (XMLTV) in the guide store: on login, every
// 12 hours while the application runs, and when the user asks. Its sources, in order: the
// account's Xtream "xmltv.php", the guide address the user added for the account, and any the
// catalogue source adds (a playlist's "url-tvg"). The download and the storing run on a thread
// of their own; this object only starts them and reports. The guide screens read the store
// through the provider client, which falls back to the provider's per-channel requests where
// the stored guide has nothing.
//
// QML: `GuideRefresher.refresh()`, `GuideRefresher.lastUpdated`, `GuideRefresher.message`.
class GuideRefresher : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QDateTime lastUpdated READ lastUpdated NOTIFY statusChanged)
    Q_PROPERTY(QString message READ message NOTIFY statusChanged)
    Q_PROPERTY(int channels READ channels NOTIFY statusChanged)
    Q_PROPERTY(QString guideAddress READ guideAddress NOTIFY statusChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY progressChanged)
    // "Guide downloads stop at 1024 MB or after 15 minutes.": the bounds, told before they bite.
    Q_PROPERTY(QString limitsText READ limitsText NOTIFY statusChanged)
public:
    static constexpr int refreshHours = 12;

    static GuideRefresher *instance();
    static GuideRefresher *create(QQmlEngine *, QJSEngine *);

    // Refreshes when a login succeeds and the account's guide is due.
    void follow(AuthBloc *auth);

    bool busy() const { return m_busy; }
    QDateTime lastUpdated() const { return m_lastUpdated; }
    QString message() const { return m_message; }
    int channels() const { return m_channels; }
    QString guideAddress() const { return m_guideAddress; }
    QString progressText() const { return m_progressText; }
    QString limitsText() const;

    // Starts a refresh now, unless one runs. The returned task ends with it.
    Q_INVOKABLE void refresh() { runRefresh(); }
    QCoro::Task<> runRefresh();
    // Refreshes when the stored guide is older than 12 hours or missing.
    Q_INVOKABLE void refreshIfDue();
    // Stores the guide address of the current account (empty removes it) and refreshes. An
    // address that is not http(s) is refused, and so is any change while a refresh runs: false,
    // with the reason in `message`.
    Q_INVOKABLE bool setGuideAddress(const QString &address);
    // Reads the current account's stored state again (after a profile switch).
    Q_INVOKABLE void reload();

    // Where the guide goes; by default the store of the data directory (tests set their own).
    void setStore(GuideStore *store) { m_store = store; }
    void setLimits(GuideLimits limits)
    {
        m_limits = limits;
        Q_EMIT statusChanged();
    }

    // The address shown for an address: scheme, host and path, without credentials or query.
    static QString displayAddress(const QString &address);

Q_SIGNALS:
    void busyChanged();
    void statusChanged();
    void progressChanged();
    void refreshed();

private:
    explicit GuideRefresher(QObject *parent = nullptr);
    GuideStore *store() const;
    void setMessage(const QString &message);
    void setBusy(bool busy);

    GuideStore *m_store{nullptr};
    GuideLimits m_limits;
    bool m_busy{false};
    QDateTime m_lastUpdated;
    QString m_message;
    int m_channels{0};
    QString m_guideAddress;
    QString m_progressText;
    QDateTime m_lastAttempt;
    QString m_lastAttemptAccount;
    QTimer m_dueCheck;
    QTimer m_progress;
    std::shared_ptr<std::atomic<qint64>> m_received;
    std::shared_ptr<std::atomic<bool>> m_cancel;
};
