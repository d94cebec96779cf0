#pragma once
#include "3_logic/blocs/auth_bloc.h"
#include "3_logic/blocs/category_blocs.h"
#include "3_logic/cubits/favorites_cubit.h"
#include "3_logic/cubits/recent_channels_cubit.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QTimer>
#include <QCoro/QCoroTask>

// What the home screen shows and decides, read from the shared holders: the tiles' count lines,
// the account footer, the tile layout for a window size and the first-login PIN notice. It also
// sends the loads the screen starts. Holds no data of its own.
//
// QML: HomeScreenModel { authBloc: AppRoot.authBloc; liveCatyBloc: AppRoot.liveCatyBloc; ... }
class HomeScreenModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AuthBloc *authBloc READ authBloc WRITE setAuthBloc NOTIFY holdersChanged REQUIRED)
    Q_PROPERTY(LiveCatyBloc *liveCatyBloc READ liveCatyBloc WRITE setLiveCatyBloc NOTIFY holdersChanged REQUIRED)
    Q_PROPERTY(MovieCatyBloc *movieCatyBloc READ movieCatyBloc WRITE setMovieCatyBloc NOTIFY holdersChanged REQUIRED)
    Q_PROPERTY(SeriesCatyBloc *seriesCatyBloc READ seriesCatyBloc WRITE setSeriesCatyBloc NOTIFY holdersChanged
                   REQUIRED)
    Q_PROPERTY(FavoritesCubit *favoritesCubit READ favoritesCubit WRITE setFavoritesCubit NOTIFY holdersChanged
                   REQUIRED)
    Q_PROPERTY(RecentChannelsCubit *recentChannelsCubit READ recentChannelsCubit WRITE setRecentChannelsCubit
                   NOTIFY holdersChanged REQUIRED)
    // "N Categories" / "N Movies" / "N Series" (N: the number of categories) once the loader
    // succeeded, "Loading..." in every other state.
    Q_PROPERTY(QString liveCountLine READ liveCountLine NOTIFY countLinesChanged)
    Q_PROPERTY(QString movieCountLine READ movieCountLine NOTIFY countLinesChanged)
    Q_PROPERTY(QString seriesCountLine READ seriesCountLine NOTIFY countLinesChanged)
    // "Expiration date: ..." and "Username: ..." for the logged-in account.
    Q_PROPERTY(QString expirationText READ expirationText NOTIFY accountChanged)
    Q_PROPERTY(QString usernameText READ usernameText NOTIFY accountChanged)
    // The default PIN as the notice shows it: digits two blanks apart ("4  8  2  6").
    Q_PROPERTY(QString pinNoticeText READ pinNoticeText CONSTANT)
public:
    explicit HomeScreenModel(QObject *parent = nullptr);

    static inline const QString loadingLine = QStringLiteral("Loading...");

    // Portrait when narrower than 600 or taller than wide; exactly 600 wide and not taller is
    // landscape.
    Q_INVOKABLE static bool isPortrait(qreal width, qreal height) { return width < 600 || height > width; }

    AuthBloc *authBloc() const { return m_authBloc; }
    void setAuthBloc(AuthBloc *bloc);
    LiveCatyBloc *liveCatyBloc() const { return m_liveCatyBloc; }
    void setLiveCatyBloc(LiveCatyBloc *bloc);
    MovieCatyBloc *movieCatyBloc() const { return m_movieCatyBloc; }
    void setMovieCatyBloc(MovieCatyBloc *bloc);
    SeriesCatyBloc *seriesCatyBloc() const { return m_seriesCatyBloc; }
    void setSeriesCatyBloc(SeriesCatyBloc *bloc);
    FavoritesCubit *favoritesCubit() const { return m_favoritesCubit; }
    void setFavoritesCubit(FavoritesCubit *cubit);
    RecentChannelsCubit *recentChannelsCubit() const { return m_recentChannelsCubit; }
    void setRecentChannelsCubit(RecentChannelsCubit *cubit);

    QString liveCountLine() const;
    QString movieCountLine() const;
    QString seriesCountLine() const;
    QString expirationText() const;
    QString usernameText() const;
    QString pinNoticeText() const;

    // The screen opened: the three category loads, the favourites and the recent channels,
    // none awaited.
    Q_INVOKABLE void open();
    // The three category loads again (favourites and recents stay as they are).
    Q_INVOKABLE void reloadCategories();

    // The first-login PIN notice for the logged-in account: false when nobody is logged in or
    // the account has had it; otherwise files it as shown, waits until that is on disk (so
    // closing the application during the notice does not bring it back) and yields true.
    QCoro::Task<bool> claimFirstLoginNotice();
    // The same for QML: firstLoginNoticeDecided(due) follows, due true when the notice is to
    // be shown now.
    Q_INVOKABLE void checkFirstLoginNotice();

Q_SIGNALS:
    void holdersChanged();
    void countLinesChanged();
    void accountChanged();
    void firstLoginNoticeDecided(bool due);

private:
    QCoro::Task<> announceFirstLoginNotice();
    // Follows `holder`'s emissions with `changed`, dropping the connection to the previous one.
    void follow(QMetaObject::Connection &connection, StateHolderBase *holder, void (HomeScreenModel::*changed)());

    QPointer<AuthBloc> m_authBloc;
    QPointer<LiveCatyBloc> m_liveCatyBloc;
    QPointer<MovieCatyBloc> m_movieCatyBloc;
    QPointer<SeriesCatyBloc> m_seriesCatyBloc;
    QPointer<FavoritesCubit> m_favoritesCubit;
    QPointer<RecentChannelsCubit> m_recentChannelsCubit;
    QMetaObject::Connection m_authConnection;
    QMetaObject::Connection m_liveConnection;
    QMetaObject::Connection m_movieConnection;
    QMetaObject::Connection m_seriesConnection;
};

// The title bar's clock: the local wall-clock time as "hh:mm AM" and the date as "MMM d, yyyy"
// in the default locale, redone every second while the object exists. The patterns are fixed:
// the clock follows neither the chosen time zone nor the time and date format settings.
class WelcomeClock : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString time READ time NOTIFY changed)
    Q_PROPERTY(QString date READ date NOTIFY changed)
public:
    explicit WelcomeClock(QObject *parent = nullptr);

    static QString formatTime(const QDateTime &moment);
    static QString formatDate(const QDateTime &moment);

    QString time() const { return m_time; }
    QString date() const { return m_date; }

Q_SIGNALS:
    void changed();

private:
    void tick();

    QTimer m_timer;
    QString m_time;
    QString m_date;
};
