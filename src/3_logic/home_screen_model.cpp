/*
 * Feeds the home screen from state holders set from QML: a count line for each catalogue loader,
 * the account's expiration and username, and the parental PIN spaced out. Each setter swaps one
 * holder, rewires its stateEmitted to the matching change signal and emits that signal, so the
 * texts are recomputed from current state on each read. open starts the loads, and the first-login
 * notice is claimed once per account and reported through firstLoginNoticeDecided. WelcomeClock
 * re-reads the clock each second and signals only when the shown text differs.
 */
#include "3_logic/home_screen_model.h"

#include "2_data/playlist/playlist_catalogue.h"
#include "2_data/store/settings.h"

#include <QLocale>

namespace {

// A loader's count line: the number of categories it loaded, or "Loading..." until it has.
template<typename Success, typename Loader>
QString countLineOf(const Loader *loader, const QString &suffix)
{
    if (loader) {
        // Any state of the loader other than Success gives loadingLine; 12 loaded categories with
        // " Movies" give "12 Movies".
        if (const Success *success = loader->template stateAs<Success>())
            return QString::number(success->categories.size()) + suffix;
    }
    return HomeScreenModel::loadingLine;
}

} // namespace

HomeScreenModel::HomeScreenModel(QObject *parent) : QObject(parent)
{
    // A playlist refreshed in the background shows without a Reload press; loads still waiting
    // for a first download get it on their own.
    connect(PlaylistCatalogue::instance(), &PlaylistCatalogue::refreshFinished, this, [this] {
        // Skipped while the live loader is still loading, and then for all three loaders, since
        // reloadCategories sends all three requests together.
        if (m_liveCatyBloc && m_liveCatyBloc->status() != LiveCatyBloc::Status::LiveCatyLoading)
            reloadCategories();
    });
}

void HomeScreenModel::follow(QMetaObject::Connection &connection, StateHolderBase *holder,
                             void (HomeScreenModel::*changed)())
{
    disconnect(connection);
    // Disconnecting first keeps at most one connection per holder slot; a null holder leaves the
    // slot unconnected.
    connection = holder ? connect(holder, &StateHolderBase::stateEmitted, this, changed) : QMetaObject::Connection();
}

void HomeScreenModel::setAuthBloc(AuthBloc *bloc)
{
    if (m_authBloc == bloc)
        return;
    m_authBloc = bloc;
    // The auth holder drives accountChanged and the three loaders drive countLinesChanged; the
    // favourites and recent-channels holders are not followed, only loaded by open.
    follow(m_authConnection, bloc, &HomeScreenModel::accountChanged);
    Q_EMIT holdersChanged();
    Q_EMIT accountChanged();
}

void HomeScreenModel::setLiveCatyBloc(LiveCatyBloc *bloc)
{
    if (m_liveCatyBloc == bloc)
        return;
    m_liveCatyBloc = bloc;
    follow(m_liveConnection, bloc, &HomeScreenModel::countLinesChanged);
    Q_EMIT holdersChanged();
    Q_EMIT countLinesChanged();
}

void HomeScreenModel::setMovieCatyBloc(MovieCatyBloc *bloc)
{
    if (m_movieCatyBloc == bloc)
        return;
    m_movieCatyBloc = bloc;
    follow(m_movieConnection, bloc, &HomeScreenModel::countLinesChanged);
    Q_EMIT holdersChanged();
    Q_EMIT countLinesChanged();
}

void HomeScreenModel::setSeriesCatyBloc(SeriesCatyBloc *bloc)
{
    if (m_seriesCatyBloc == bloc)
        return;
    m_seriesCatyBloc = bloc;
    follow(m_seriesConnection, bloc, &HomeScreenModel::countLinesChanged);
    Q_EMIT holdersChanged();
    Q_EMIT countLinesChanged();
}

void HomeScreenModel::setFavoritesCubit(FavoritesCubit *cubit)
{
    if (m_favoritesCubit == cubit)
        return;
    m_favoritesCubit = cubit;
    Q_EMIT holdersChanged();
}

void HomeScreenModel::setRecentChannelsCubit(RecentChannelsCubit *cubit)
{
    if (m_recentChannelsCubit == cubit)
        return;
    m_recentChannelsCubit = cubit;
    Q_EMIT holdersChanged();
}

QString HomeScreenModel::liveCountLine() const
{
    return countLineOf<LiveCatySuccess>(m_liveCatyBloc.get(), QStringLiteral(" Categories"));
}

QString HomeScreenModel::movieCountLine() const
{
    return countLineOf<MovieCatySuccess>(m_movieCatyBloc.get(), QStringLiteral(" Movies"));
}

QString HomeScreenModel::seriesCountLine() const
{
    return countLineOf<SeriesCatySuccess>(m_seriesCatyBloc.get(), QStringLiteral(" Series"));
}

QString HomeScreenModel::expirationText() const
{
    const AuthSuccess *success = m_authBloc ? m_authBloc->stateAs<AuthSuccess>() : nullptr;
    const OptString expDate = success && success->user.userInfo ? success->user.userInfo->expDate : OptString();
    // formatExpiration reads an empty value as "Unlimited", like a missing one.
    return QStringLiteral("Expiration date: ") + formatExpiration(expDate.value_or(QString()));
}

QString HomeScreenModel::usernameText() const
{
    QString name;
    if (const AuthSuccess *success = m_authBloc ? m_authBloc->stateAs<AuthSuccess>() : nullptr) {
        const OptString username = success->user.userInfo ? success->user.userInfo->username : OptString();
        // With no auth success the name stays empty, giving "Username: "; a success without a
        // username gives "User".
        name = username.value_or(QStringLiteral("User"));
    }
    return QStringLiteral("Username: ") + name;
}

QString HomeScreenModel::pinNoticeText() const
{
    const QString pin = Settings::instance()->defaultParentalPin();
    QStringList digits;
    for (const QChar digit : pin)
        digits.append(digit);
    // A PIN of "1234" shows as "1  2  3  4", digits joined by two spaces.
    return digits.join(QStringLiteral("  "));
}

void HomeScreenModel::open()
{
    reloadCategories();
    if (m_favoritesCubit)
        m_favoritesCubit->load();
    if (m_recentChannelsCubit)
        m_recentChannelsCubit->load();
}

// Each add posts a load request to that loader; loaders not yet set are skipped.
void HomeScreenModel::reloadCategories()
{
    // The three loads run side by side; each loader reports on its own.
    if (m_liveCatyBloc)
        m_liveCatyBloc->add(GetLiveCategories{});
    if (m_movieCatyBloc)
        m_movieCatyBloc->add(GetMovieCategories{});
    if (m_seriesCatyBloc)
        m_seriesCatyBloc->add(GetSeriesCategories{});
}

QCoro::Task<bool> HomeScreenModel::claimFirstLoginNotice()
{
    const AuthSuccess *success = m_authBloc ? m_authBloc->stateAs<AuthSuccess>() : nullptr;
    if (!success)
        co_return false;
    const QString accountId = success->user.id();
    Settings *settings = Settings::instance();
    if (settings->firstLoginShown(accountId))
        co_return false;
    // Filed before the notice shows, so it is never shown twice for the account.
    settings->markFirstLoginShown(accountId);
    // The answer waits for the setting to be written, so the mark is stored before any notice
    // appears.
    QCoro::Task<> flushed = settings->flushed();
    co_await flushed;
    co_return true;
}

void HomeScreenModel::checkFirstLoginNotice()
{
    // The task is started and not awaited; its answer arrives later through
    // firstLoginNoticeDecided.
    announceFirstLoginNotice();
}

QCoro::Task<> HomeScreenModel::announceFirstLoginNotice()
{
    // The QPointer drops the answer if the model is destroyed while the flush is awaited.
    QPointer<HomeScreenModel> self(this);
    QCoro::Task<bool> claim = claimFirstLoginNotice();
    const bool due = co_await claim;
    if (self)
        Q_EMIT self->firstLoginNoticeDecided(due);
}

WelcomeClock::WelcomeClock(QObject *parent) : QObject(parent)
{
    // Precise, so a new minute shows within a second of its start.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &WelcomeClock::tick);
    // An immediate tick fills the texts before the first second passes.
    tick();
    m_timer.start();
}

QString WelcomeClock::formatTime(const QDateTime &moment)
{
    // Qt's "AP" is the pattern letter for an upper-case AM/PM, and makes "hh" a 12-hour hour.
    return QLocale().toString(moment, QStringLiteral("hh:mm AP"));
}

QString WelcomeClock::formatDate(const QDateTime &moment)
{
    return QLocale().toString(moment, QStringLiteral("MMM d, yyyy"));
}

void WelcomeClock::tick()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString time = formatTime(now);
    const QString date = formatDate(now);
    // It ticks every second but signals only when the minute or day text changes, so about once a
    // minute.
    if (time == m_time && date == m_date)
        return;
    m_time = time;
    m_date = date;
    Q_EMIT changed();
}
