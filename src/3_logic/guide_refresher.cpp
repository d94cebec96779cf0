/*
 * Runs one guide refresh at a time for the account LocaleApi reports as current, and mirrors that
 * account's stored guide status into properties. The 30-minute check and a successful login go
 * through refreshIfDue, while refresh and setGuideAddress call runRefresh directly. runRefresh
 * marks busy, loads channels, gathers sources, awaits importGuides with shared byte and cancel
 * counters, then clears busy and re-reads the status. A failure to read the current user counts as
 * no user.
 */
#include "3_logic/guide_refresher.h"

#include "1_foundation/app_error.h"
#include "1_foundation/log.h"
#include "2_data/api/ip_tv_api.h"
#include "2_data/playlist/playlist_catalogue.h"
#include "2_data/store/guide_store.h"
#include "2_data/store/locale_api.h"
#include "3_logic/blocs/auth_bloc.h"

#include <QPointer>
#include <QUrl>

#include <algorithm>

GuideRefresher *GuideRefresher::instance()
{
    // Created on first call and never deleted; create hands QML this same object under C++
    // ownership so the JS engine never destroys it.
    static GuideRefresher *refresher = new GuideRefresher;
    return refresher;
}

GuideRefresher *GuideRefresher::create(QQmlEngine *, QJSEngine *)
{
    GuideRefresher *refresher = instance();
    QJSEngine::setObjectOwnership(refresher, QJSEngine::CppOwnership);
    return refresher;
}

GuideRefresher::GuideRefresher(QObject *parent) : QObject(parent)
{
    // Checked often rather than timed exactly: a machine that slept past the 12 hours
    // refreshes soon after it wakes.
    m_dueCheck.setInterval(std::chrono::minutes(30));
    connect(&m_dueCheck, &QTimer::timeout, this, &GuideRefresher::refreshIfDue);
    m_dueCheck.start();
    m_progress.setInterval(500);
    connect(&m_progress, &QTimer::timeout, this, [this] {
        // The counter is shared with the running import and read every 500 ms; before any import
        // it is null and reads as 0. 3,670,016 bytes shows as 3.5 MB.
        const qint64 bytes = m_received ? m_received->load() : 0;
        m_progressText = QStringLiteral("Reading the guide… %1 MB").arg(double(bytes) / (1 << 20), 0, 'f', 1);
        Q_EMIT progressChanged();
    });
}

GuideStore *GuideRefresher::store() const
{
    return m_store ? m_store : GuideStore::instance();
}

void GuideRefresher::follow(AuthBloc *auth)
{
    QPointer<AuthBloc> bloc(auth);
    // The QPointer guards against a bloc deleted before it emits; reload runs first so the
    // properties match the account that just logged in.
    connect(auth, &AuthBloc::stateEmitted, this, [this, bloc] {
        if (bloc && bloc->status() == AuthBloc::Status::AuthSuccess) {
            reload();
            refreshIfDue();
        }
    });
}

void GuideRefresher::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    if (busy) {
        m_progressText = QStringLiteral("Reading the guide…");
        m_progress.start();
    } else {
        m_progress.stop();
        m_progressText.clear();
    }
    Q_EMIT progressChanged();
    Q_EMIT busyChanged();
}

void GuideRefresher::setMessage(const QString &message)
{
    m_message = message;
    Q_EMIT statusChanged();
}

void GuideRefresher::reload()
{
    std::optional<UserModel> user;
    try {
        user = LocaleApi::currentUser();
    } catch (...) {
    }
    GuideStore *guides = store();
    if (!user || !guides) {
        m_lastUpdated = {};
        m_message.clear();
        m_channels = 0;
        m_guideAddress.clear();
        Q_EMIT statusChanged();
        return;
    }
    const GuideStatus status = guides->status(user->id());
    m_lastUpdated = status.updated.value_or(QDateTime());
    m_message = status.message;
    m_channels = status.channels;
    m_guideAddress = status.userSource;
    Q_EMIT statusChanged();
}

void GuideRefresher::refreshIfDue()
{
    std::optional<UserModel> user;
    try {
        user = LocaleApi::currentUser();
    } catch (...) {
        return;
    }
    if (!user || m_busy || !store())
        return;
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 due = qint64(refreshHours) * 3600;
    const GuideStatus status = store()->status(user->id());
    // A guide stored at 08:00 is fresh until 20:00, 43,200 s later; a guide with no stored time is
    // always due.
    if (status.updated && status.updated->secsTo(now) < due)
        return;
    // A source that failed is not asked again before its next turn.
    if (m_lastAttemptAccount == user->id() && m_lastAttempt.isValid() && m_lastAttempt.secsTo(now) < due)
        return;
    // Reached only when the stored guide is stale and this account has no attempt in the last 12
    // hours; the attempt time is set when a run starts, whatever its outcome.
    runRefresh();
}

bool GuideRefresher::setGuideAddress(const QString &address)
{
    std::optional<UserModel> user;
    try {
        user = LocaleApi::currentUser();
    } catch (...) {
    }
    if (!user || !store())
        return false;
    // The running import holds the file's write lock between its batches.
    if (m_busy) {
        setMessage(QStringLiteral("The guide is being refreshed; change the address when it has finished"));
        return false;
    }
    const QString trimmed = address.trimmed();
    // An empty address is allowed and removes the account's own address; anything else must parse
    // as http or https with a host.
    if (!trimmed.isEmpty()) {
        const QUrl url(trimmed);
        if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https") || url.host().isEmpty()) {
            setMessage(QStringLiteral("A guide address starts with http:// or https://"));
            return false;
        }
    }
    store()->setUserSource(user->id(), trimmed);
    reload();
    // The true result only means the address was stored; the refresh it starts reports through
    // busy and message.
    runRefresh();
    return true;
}

QString GuideRefresher::displayAddress(const QString &address)
{
    const QUrl url(address);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

QCoro::Task<> GuideRefresher::runRefresh()
{
    // A call made while busy returns here without touching the attempt time.
    if (m_busy)
        co_return;
    std::optional<UserModel> user;
    try {
        user = LocaleApi::currentUser();
    } catch (...) {
    }
    GuideStore *guides = store();
    if (!user || !guides)
        co_return;
    // This object may be destroyed while a co_await waits, so each resume checks self before
    // touching members.
    QPointer<GuideRefresher> self(this);
    setBusy(true);
    m_lastAttempt = QDateTime::currentDateTime();
    m_lastAttemptAccount = user->id();

    const QString account = user->id();
    GuideImportRequest request;
    request.account = account;
    request.store = guides;
    request.limits = m_limits;
    // The channel list comes first: for a playlist account it waits for the playlist, whose
    // header names the guide addresses.
    try {
        IpTvApi api;
        QCoro::Task<QList<ChannelLive>> channels = api.getLiveChannels();
        request.channels = co_await channels;
    } catch (...) {
        if (!self)
            co_return;
        setBusy(false);
        setMessage(QStringLiteral("The guide was not refreshed: the channel list could not be loaded"));
        co_return;
    }
    if (!self)
        co_return;
    // Sources in order: the Xtream address, the user's own, then playlist addresses; only the
    // playlist step skips duplicates.
    if (user->connectionType == ConnectionType::xtream)
        request.sources.append(xtreamGuideAddress(user->serverUrl(), user->username(), user->password()));
    if (const QString own = guides->status(user->id()).userSource; !own.isEmpty())
        request.sources.append(own);
    if (PlaylistCatalogue::serves(*user))
        for (const QString &address : PlaylistCatalogue::instance()->guideUrls())
            if (!request.sources.contains(address))
                request.sources.append(address);
    // With no source there is nothing to import: busy clears, but message and lastUpdated keep
    // their old values and refreshed is not emitted.
    if (request.sources.isEmpty()) {
        setBusy(false);
        co_return;
    }
    m_received = std::make_shared<std::atomic<qint64>>(0);
    request.received = m_received;
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    request.cancel = m_cancel;
    QCoro::Task<GuideImportResult> import = importGuides(std::move(request));
    const GuideImportResult result = co_await import;
    // The profile may have gone while the guide was read: what it stored belongs to nobody.
    bool orphaned = false;
    // Runs before the self check, with the store pointer taken at the start; if the profile list
    // cannot be read, nothing is removed.
    try {
        const QList<UserModel> profiles = LocaleApi::getProfiles();
        orphaned = std::none_of(profiles.begin(), profiles.end(), [&account](const UserModel &p) { return p.id() == account; });
    } catch (...) {
        orphaned = false;
    }
    if (orphaned)
        guides->removeAccount(account);
    if (!self)
        co_return;
    logLine(lcApi(), QStringLiteral("Guide refresh: %1 programmes for %2 channels%3")
                         .arg(result.programmes)
                         .arg(result.channels)
                         .arg(result.complete ? QString() : QStringLiteral(" (") + result.message + u')'));
    setBusy(false);
    reload();
    Q_EMIT refreshed();
}

QString GuideRefresher::limitsText() const
{
    const qint64 minutes = std::chrono::duration_cast<std::chrono::minutes>(m_limits.total).count();
    const QString time = minutes >= 2 ? QString::number(minutes) + QStringLiteral(" minutes")
                                      : QString::number(std::chrono::duration_cast<std::chrono::seconds>(m_limits.total).count())
            + QStringLiteral(" s");
    // 1 GiB and 15 minutes give "1024 MB or after 15 minutes"; a total under two minutes is given
    // in seconds, so 90 s reads "90 s".
    return QStringLiteral("Guide downloads stop at ") + QString::number(m_limits.maxDownloadBytes >> 20)
        + QStringLiteral(" MB or after ") + time + QLatin1Char('.');
}
