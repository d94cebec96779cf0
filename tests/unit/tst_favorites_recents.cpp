#include "common/state_recorder.h"
#include "common/test_env.h"
#include "1_foundation/app_error.h"
#include "3_logic/cubits/favorites_cubit.h"
#include "3_logic/cubits/recent_channels_cubit.h"
#include "3_logic/cubits/watching_cubit.h"
#include "2_data/store/favorite_locale.h"
#include "2_data/store/key_value_store.h"
#include "2_data/store/locale_api.h"
#include "2_data/store/recent_locale.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

// Builds a live channel whose streamId is the decimal id and whose name is "Channel <id>", so
// ids() can turn a list back into the numbers that were saved.
ChannelLive live(int id)
{
    ChannelLive c;
    c.streamId = QString::number(id);
    c.name = QStringLiteral("Channel %1").arg(id);
    return c;
}

ChannelMovie movie(const char *id, const char *name)
{
    ChannelMovie m;
    m.streamId = QString::fromLatin1(id);
    m.name = QString::fromLatin1(name);
    return m;
}

// Fills both optional parts, user info and server info; saving such a user is what lets the cubits
// below act instead of doing nothing.
UserModel account(const char *user)
{
    UserModel u;
    u.userInfo = UserInfo{};
    u.userInfo->username = QString::fromLatin1(user);
    u.serverInfo = ServerInfo{};
    u.serverInfo->url = QStringLiteral("panel.tv");
    return u;
}

// Dereferences streamId without a check, so every channel passed in must carry one, as every
// channel made by live() does.
QStringList ids(const QList<ChannelLive> &channels)
{
    QStringList list;
    for (const ChannelLive &c : channels)
        list << *c.streamId;
    return list;
}

} // namespace

class TestFavoritesRecents : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void favoritesMigrateToFirstReader();
    void favoritesSaveRemoveAndClear();
    void recentsKeepTenMostRecentFirst();
    void storedValuesOfWrongShapeFail();
    void favoritesCubitFollowsCurrentAccount();
    void recentCubitMovesReplayedChannelFirst();
    void watchingKeepsOneEntryPerStream();
};

void TestFavoritesRecents::favoritesMigrateToFirstReader()
{
    TestEnvironment env;
    QCoro::waitFor(favoritesLocale().write(QStringLiteral("live"), QJsonArray{live(1).toJson(), live(2).toJson()}));
    QCOMPARE(ids(QCoro::waitFor(FavoriteLocale::getChannelLive("a@panel.tv"))), (QStringList{"1", "2"}));
    QVERIFY(!favoritesLocale().hasKey(QStringLiteral("live")));
    QCOMPARE(favoritesLocale().read(QStringLiteral("live_a@panel.tv")).toArray().size(), 2);
    QVERIFY(QCoro::waitFor(FavoriteLocale::getChannelLive("b@panel.tv")).isEmpty());
}

void TestFavoritesRecents::favoritesSaveRemoveAndClear()
{
    TestEnvironment env;
    const QString a = QStringLiteral("a@panel.tv");
    QCoro::waitFor(FavoriteLocale::saveMovie(movie("7", "First"), a));
    QCoro::waitFor(FavoriteLocale::saveMovie(movie("8", "Second"), a));
    // The same identity again keeps the first copy in its place.
    QCoro::waitFor(FavoriteLocale::saveMovie(movie("7", "Renamed"), a));
    // The save of "7" named "Renamed" was dropped: two entries remain and the first still has the
    // name "First".
    QList<ChannelMovie> movies = QCoro::waitFor(FavoriteLocale::getMovies(a));
    QCOMPARE(movies.size(), 2);
    QCOMPARE(*movies[0].name, QStringLiteral("First"));
    QVERIFY(QCoro::waitFor(FavoriteLocale::getMovies("b@panel.tv")).isEmpty());

    // Removing something that is not there writes the list anyway and raises nothing.
    QCoro::waitFor(FavoriteLocale::removeSeries("404", a));
    // After removing an id that was never saved, "series_" plus the account still holds an array,
    // with zero elements.
    QCOMPARE(favoritesLocale().read(QStringLiteral("series_") + a).toArray().size(), 0);
    QCoro::waitFor(FavoriteLocale::removeMovie("7", a));
    QCOMPARE(QCoro::waitFor(FavoriteLocale::getMovies(a)).size(), 1);
    QCoro::waitFor(FavoriteLocale::clearMovies(a));
    // Clearing deletes the key outright rather than storing an empty array.
    QVERIFY(!favoritesLocale().hasKey(QStringLiteral("movie_") + a));
}

void TestFavoritesRecents::recentsKeepTenMostRecentFirst()
{
    TestEnvironment env;
    const QString a = QStringLiteral("a@panel.tv");
    // Eleven saves in order 1 to 11; the list keeps the ten newest, newest first, so channel 1
    // falls off the end.
    for (int id = 1; id <= 11; ++id)
        QCoro::waitFor(RecentLocale::saveRecentLive(live(id), a));
    QCOMPARE(ids(QCoro::waitFor(RecentLocale::getRecentLive(a))),
             (QStringList{"11", "10", "9", "8", "7", "6", "5", "4", "3", "2"}));
    // Channel 9 is third: playing it again moves it first without growing the list.
    QCoro::waitFor(RecentLocale::saveRecentLive(live(9), a));
    QCOMPARE(ids(QCoro::waitFor(RecentLocale::getRecentLive(a))),
             (QStringList{"9", "11", "10", "8", "7", "6", "5", "4", "3", "2"}));
    // Recents of one account never show up for another.
    QVERIFY(QCoro::waitFor(RecentLocale::getRecentLive("b@panel.tv")).isEmpty());
}

void TestFavoritesRecents::storedValuesOfWrongShapeFail()
{
    TestEnvironment env;
    // A plain string is stored where a list of channels belongs; reading it raises AppError, which
    // waitForOrThrow passes on.
    QCoro::waitFor(recentLocale().write(QStringLiteral("recent_live_a"), QStringLiteral("oops")));
    QVERIFY_THROWS_EXCEPTION(AppError, waitForOrThrow(RecentLocale::getRecentLive("a")));
    // An array of numbers has the right outer shape, but its elements are not channel objects, and
    // this also raises AppError.
    QCoro::waitFor(favoritesLocale().write(QStringLiteral("live_a"), QJsonArray{1, 2}));
    QVERIFY_THROWS_EXCEPTION(AppError, waitForOrThrow(FavoriteLocale::getChannelLive("a")));
    // Nothing was repaired behind the user's back.
    QCOMPARE(favoritesLocale().read(QStringLiteral("live_a")).toArray(), (QJsonArray{1, 2}));
}

void TestFavoritesRecents::favoritesCubitFollowsCurrentAccount()
{
    TestEnvironment env;
    FavoritesCubit cubit;
    StateRecorder states(cubit);
    // The tester checks that the live favorites model keeps consistent signals through every
    // change below.
    QAbstractItemModelTester tester(cubit.live(), QAbstractItemModelTester::FailureReportingMode::QtTest);

    // No account: loading, then failed; changes do nothing at all.
    QCoro::waitFor(cubit.initialData());
    QCOMPARE(states.names(), (QStringList{"FavoritesLoading", "FavoritesFailed"}));
    QCOMPARE(cubit.status(), FavoritesCubit::Status::FavoritesFailed);
    QCoro::waitFor(cubit.addMovie(movie("1", "M")));
    // With no account, addMovie emits no further state, and the next line shows it writes no key
    // either.
    QCOMPARE(states.names().size(), 2);
    QCOMPARE(favoritesLocale().keys(), QStringList{});

    QCoro::waitFor(LocaleApi::saveUser(account("ann")));
    // Drops the states recorded so far, so the comparison below sees only those caused by addLive.
    states.clear();
    QCoro::waitFor(cubit.addLive(live(5)));
    // QTRY is used because the reload that follows the save may finish later than addLive itself.
    QTRY_COMPARE(states.names(), (QStringList{"FavoritesLoading", "FavoritesSuccess"}));
    QCOMPARE(ids(states.last<FavoritesSuccess>().live), QStringList{"5"});
    QVERIFY(cubit.isLiveFavorite("5"));
    QCOMPARE(cubit.live()->count(), 1);

    // From QML: a row of a list, whole; a row of another kind is not a live channel.
    cubit.addLiveItem(CatalogueItem(live(7)));
    // addLiveItem returns nothing to wait on, so the count is polled until the saved row appears.
    QTRY_COMPARE(cubit.live()->count(), 2);
    QCOMPARE(cubit.live()->get(1).itemId(), QStringLiteral("7"));
    QCOMPARE(*cubit.live()->get(1).as<ChannelLive>(), live(7));
    // The count is taken before the non-live item, so that this item's share of the states can be
    // isolated.
    const qsizetype emitted = states.names().size();
    cubit.addLiveItem(CatalogueItem(movie("6", "Not live")));
    QCoro::waitFor(cubit.initialData());
    // initialData adds exactly Loading and Success; the extra two states show that the movie item
    // added none and stored nothing, since 5 and 7 are still the only live favorites.
    QCOMPARE(states.names().size(), emitted + 2);
    QCOMPARE(ids(states.last<FavoritesSuccess>().live), (QStringList{"5", "7"}));

    // Another account sees its own, empty lists.
    QCoro::waitFor(LocaleApi::saveUser(account("bob")));
    // After switching to bob, a reload reads bob's keys, which hold nothing.
    QCoro::waitFor(cubit.initialData());
    QVERIFY(states.last<FavoritesSuccess>().live.isEmpty());
    QVERIFY(!cubit.isLiveFavorite("5"));
}

void TestFavoritesRecents::recentCubitMovesReplayedChannelFirst()
{
    TestEnvironment env;
    RecentChannelsCubit cubit;
    StateRecorder states(cubit);
    QCoro::waitFor(cubit.addLive(live(1)));
    QVERIFY(states.names().isEmpty()); // no account: nothing
    QCoro::waitFor(LocaleApi::saveUser(account("ann")));
    QCoro::waitFor(cubit.addLive(live(1)));
    QCoro::waitFor(cubit.addLive(live(2)));
    // Channels are added in the order 1, 2, 1; the replayed 1 moves back to the front instead of
    // appearing twice.
    QCoro::waitFor(cubit.addLive(live(1)));
    // Recorded states are polled because each addLive may emit its success state later.
    QTRY_COMPARE(states.names().last(), QStringLiteral("RecentChannelsSuccess"));
    QTRY_COMPARE(ids(states.last<RecentChannelsSuccess>().channels), (QStringList{"1", "2"}));
    QCOMPARE(cubit.status(), RecentChannelsCubit::Status::RecentChannelsSuccess);
    // From QML: the row of a list.
    cubit.addLiveItem(CatalogueItem(live(2)));
    // Adding 2 again through addLiveItem moves it ahead of 1.
    QTRY_COMPARE(ids(states.last<RecentChannelsSuccess>().channels), (QStringList{"2", "1"}));
}

void TestFavoritesRecents::watchingKeepsOneEntryPerStream()
{
    TestEnvironment env;
    {
        WatchingCubit cubit;
        // Records first and again share stream id "7"; other has a different id.
        WatchingModel first{QStringLiteral("7"), {}, QStringLiteral("Old"), 10, {}, 100};
        WatchingModel other{QStringLiteral("8"), {}, QStringLiteral("Other"), 5, {}, 50};
        WatchingModel again{QStringLiteral("7"), {}, QStringLiteral("New"), 42, {}, 100};
        QCoro::waitFor(cubit.addMovie(first));
        QCoro::waitFor(cubit.addMovie(other));
        QCoro::waitFor(cubit.addMovie(again));
        const WatchingState &state = std::get<WatchingState>(cubit.state());
        // The second record for "7" replaces the first and moves to the front, ahead of "8".
        QCOMPARE(state.movies, (QList<WatchingModel>{again, other}));
        QVERIFY(state.series.isEmpty());
        // Stored as text holding the JSON of the list.
        const QJsonValue stored = watchingLocale().read(QStringLiteral("movies"));
        QVERIFY(stored.isString());
        QCOMPARE(QJsonDocument::fromJson(stored.toString().toUtf8()).array().size(), 2);
    }
    // A later run starts from the stored record, so a new entry does not wipe it.
    TestEnvironment::restartStore();
    WatchingCubit later;
    // A new cubit starts with the two stored movies already in its state.
    QCOMPARE(std::get<WatchingState>(later.state()).movies.size(), 2);
    QCoro::waitFor(later.addSerie(WatchingModel{QStringLiteral("e1"), {}, QStringLiteral("Ep"), 1, {}, 2}));
    QCoro::waitFor(later.addMovie(WatchingModel{QStringLiteral("9"), {}, QStringLiteral("Third"), 1, {}, 2}));
    // Adding a third movie keeps the two loaded ones, and the series list grows separately.
    QCOMPARE(std::get<WatchingState>(later.state()).movies.size(), 3);
    QCOMPARE(std::get<WatchingState>(later.state()).series.size(), 1);
}

QTEST_GUILESS_MAIN(TestFavoritesRecents)
#include "tst_favorites_recents.moc"
