#include "common/demo_panel_process.h"
#include "common/model_rows.h"
#include "common/test_env.h"
#include "2_data/api/auth_api.h"
#include "2_data/models/catalogue_decode.h"
#include "3_logic/cubits/watching_cubit.h"
#include "3_logic/vod_grid_model.h"
#include "3_logic/vod_text.h"
#include "4_services/external_player_service.h"
#include "4_services/vod_details.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

// The movie and series pages' rules (texts, seasons, the player's result, resume) and the poster
// grid; playback goes through the real player service with the demo panel's account.
namespace {

QStringList names(const QAbstractItemModel &model)
{
    return roleTexts(model, VodGridModel::NameRole);
}

// What the player service hands to the built-in player, and the means to close it with a result.
struct BuiltInPlayer
{
    QSignalSpy requested{ExternalPlayerService::instance(), &ExternalPlayerService::builtInRequested};
    QString address() const { return requested.last().at(2).toString(); }
    QVariantMap properties() const { return requested.last().at(3).toMap(); }
    void close(const QVariant &result) const
    {
        ExternalPlayerService::instance()->builtInClosed(requested.last().at(0).toInt(), result);
    }
};

} // namespace

class TestVodPages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void texts_data();
    void texts();
    void cleanEpisodeTitle_data();
    void cleanEpisodeTitle();
    void gridFiltersAndAnnouncesHearts();
    void playerResult_data();
    void playerResult();
    void movieWithoutDetailsPlaysFromList();
    void seasonsAndEpisodes();
    void episodeResumeAndMissingExtension();

private:
    std::unique_ptr<DemoPanelProcess> m_panel;
    std::unique_ptr<TestEnvironment> m_env;
};

void TestVodPages::initTestCase()
{
    m_panel = std::make_unique<DemoPanelProcess>(QStringList{"--movies", "50", "--series", "10"});
    QVERIFY(m_panel->isRunning());
    // The application answers the player service; here the test does.
    QObject::connect(ExternalPlayerService::instance(), &ExternalPlayerService::builtInRequested, this, [] {});
}

void TestVodPages::init()
{
    m_env = std::make_unique<TestEnvironment>();
    openAllContainers();
    QVERIFY(QCoro::waitFor(AuthApi().login("demo", "demo", m_panel->baseUrl())));
}

void TestVodPages::cleanup()
{
    m_env.reset();
}

void TestVodPages::texts_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    QTest::newRow("full date") << VodText::year("2019-05-02") << "2019";
    QTest::newRow("year only") << VodText::year("2019") << "2019";
    QTest::newRow("hh:mm:ss unchanged") << VodText::movieDuration("01:52:00") << "01:52:00";
    QTest::newRow("minutes") << VodText::movieDuration("112") << "112 min";
    QTest::newRow("no duration") << VodText::movieDuration("") << "";
    QTest::newRow("first genre") << VodText::firstGenre("Drama , Crime") << "Drama";
    QTest::newRow("cast of 150") << VodText::shortCast(QString(150, QLatin1Char('a'))) << QString(100, QLatin1Char('a')) + "...";
    QTest::newRow("cast of 100") << VodText::shortCast(QString(100, QLatin1Char('a'))) << QString(100, QLatin1Char('a'));
    QTest::newRow("four of five") << VodText::fourCast("A, B, C, D, E") << "A,  B,  C,  D";
    QTest::newRow("rating 7.5") << QString::number(VodText::ratingPercent("7.5")) << "75";
    QTest::newRow("rating 8") << QString::number(VodText::ratingPercent("8")) << "80";
    QTest::newRow("rating 85") << QString::number(VodText::ratingPercent("85")) << "85";
    QTest::newRow("rating 4.2") << QString::number(VodText::ratingPercent("4.2")) << "42";
    QTest::newRow("rating not a number") << QString::number(VodText::ratingPercent("good")) << "0";
    QTest::newRow("45:12") << VodText::duration(2712) << "45:12";
    QTest::newRow("1:02:05") << VodText::duration(3725) << "1:02:05";
    QTest::newRow("2 hours") << VodText::duration(7200) << "2:00:00";
    QTest::newRow("one season") << VodText::seasonCount(1) << "1 Season";
    QTest::newRow("three seasons") << VodText::seasonCount(3) << "3 Seasons";
}

void TestVodPages::texts()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

void TestVodPages::cleanEpisodeTitle_data()
{
    QTest::addColumn<QVariant>("title");
    QTest::addColumn<QVariant>("number");
    QTest::addColumn<QString>("expected");
    QTest::newRow("name and text") << QVariant("Dark - Secrets") << QVariant(3) << "Secrets";
    QTest::newRow("name and code") << QVariant("Dark \u2013 S01E03") << QVariant(3) << "Ep 3";
    QTest::newRow("name only") << QVariant("Dark") << QVariant(3) << "Ep 3";
    QTest::newRow("other text") << QVariant("Secrets") << QVariant(3) << "Secrets";
    QTest::newRow("no title, no number") << QVariant() << QVariant() << "Episode";
    QTest::newRow("lower-case code") << QVariant("Dark - s2e10") << QVariant() << "Episode";
}

void TestVodPages::cleanEpisodeTitle()
{
    QFETCH(QVariant, title);
    QFETCH(QVariant, number);
    QFETCH(QString, expected);
    const std::optional<QString> text = title.isValid() ? std::optional(title.toString()) : std::nullopt;
    const std::optional<qint64> num = number.isValid() ? std::optional(number.toLongLong()) : std::nullopt;
    QCOMPARE(VodText::cleanEpisodeTitle(text, num, QStringLiteral("Dark")), expected);
}

void TestVodPages::gridFiltersAndAnnouncesHearts()
{
    VodGridModel grid;
    QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::QtTest);
    grid.setRows(decodeRows<ChannelMovie>(R"([
        {"stream_id":1,"name":"The Matrix"},
        {"stream_id":2},
        {"stream_id":3,"name":"Matilda","rating":7.1},
        {"stream_id":4,"name":"Heat"}])"));
    QCOMPARE(grid.count(), 4);
    QCOMPARE(names(grid), (QStringList{"The Matrix", "", "Matilda", "Heat"}));

    // Letter case is the caller's; a nameless movie never matches.
    grid.setQuery("mat");
    QCOMPARE(names(grid), (QStringList{"The Matrix", "Matilda"}));
    QCOMPARE(grid.get(1).itemId(), QStringLiteral("3"));
    // A rating sent as a JSON number reads as the panel wrote it.
    QCOMPARE(grid.get(1).rating(), QStringLiteral("7.1"));
    QVERIFY(!grid.get(2).isValid());

    // Only rows whose heart changes are announced.
    QSignalSpy changed(&grid, &QAbstractItemModel::dataChanged);
    grid.setFavoriteIds({"3", "4"});
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
    QVERIFY(grid.index(1).data(VodGridModel::FavoriteRole).toBool());
    QVERIFY(!grid.index(0).data(VodGridModel::FavoriteRole).toBool());
    changed.clear();
    grid.setFavoriteIds({"3", "4"});
    QCOMPARE(changed.count(), 0);

    grid.setQuery("");
    QCOMPARE(grid.count(), 4);
    QVERIFY(grid.index(3).data(VodGridModel::FavoriteRole).toBool());

    // Series use their own id and cover.
    grid.setRows(decodeRows<ChannelSerie>(R"([{"series_id":"9","name":"Dark","cover":"http://x/c.png"}])"));
    QCOMPARE(grid.index(0).data(VodGridModel::IdRole).toString(), QStringLiteral("9"));
    QCOMPARE(grid.index(0).data(VodGridModel::IconRole).toString(), QStringLiteral("http://x/c.png"));
}

void TestVodPages::playerResult_data()
{
    QTest::addColumn<QVariant>("result");
    QTest::addColumn<bool>("recorded");
    QTest::addColumn<double>("position");
    QTest::addColumn<double>("duration");
    QTest::newRow("position and duration") << QVariant(QVariantList{2530.5, 6000.0}) << true << 2530.5 << 6000.0;
    QTest::newRow("position only") << QVariant(QVariantList{42.0}) << true << 42.0 << 0.0;
    QTest::newRow("two hours") << QVariant(QVariantList{7200.0, 7200.0}) << true << 7200.0 << 7200.0;
    QTest::newRow("nothing watched") << QVariant(QVariantList{0.0, 0.0}) << false << 0.0 << 0.0;
    QTest::newRow("empty list") << QVariant(QVariantList{}) << false << 0.0 << 0.0;
    QTest::newRow("no result") << QVariant() << false << 0.0 << 0.0;
    QTest::newRow("not a number") << QVariant(QVariantList{"soon"}) << false << 0.0 << 0.0;
    QTest::newRow("bad duration") << QVariant(QVariantList{60.0, "?"}) << true << 60.0 << 0.0;
}

void TestVodPages::playerResult()
{
    QFETCH(QVariant, result);
    QFETCH(bool, recorded);
    QFETCH(double, position);
    QFETCH(double, duration);
    WatchingModel base;
    base.streamId = QStringLiteral("5");
    const std::optional<WatchingModel> entry = VodDetailsBase::entryFromResult(result, base);
    QCOMPARE(entry.has_value(), recorded);
    if (!entry)
        return;
    QCOMPARE(entry->streamId, QStringLiteral("5"));
    QCOMPARE(entry->sliderValue, position);
    QCOMPARE(entry->durationStrm, duration);
    // A film left in its last seconds is over: no offer to resume it.
    QCOMPARE(VodDetailsBase::resumable(*entry), position < duration - 10 || duration == 0);
}

void TestVodPages::movieWithoutDetailsPlaysFromList()
{
    WatchingCubit watching;
    MovieDetailsPage page;
    page.setWatchingCubit(&watching);
    ChannelMovie movie = decodeRows<ChannelMovie>(
        R"([{"stream_id":"77","name":"Heat","stream_icon":"http://x/p.png","container_extension":"mkv"}])")
                             .first();
    page.setItem(CatalogueItem(movie));
    // While the details load nothing plays.
    QVERIFY(!page.watch());
    QCOMPARE(page.title(), QStringLiteral("Heat"));

    // "info": [] makes the whole reply undecodable; the list entry still names the file.
    QVERIFY_THROWS_EXCEPTION(std::exception, decodeMovieDetail(R"({"info":[],"movie_data":{"stream_id":77}})"));
    page.setDetails(std::nullopt);
    QVERIFY(!page.loading());
    BuiltInPlayer player;
    QVERIFY(page.watch());
    QTRY_COMPARE(player.requested.count(), 1);
    QVERIFY(player.address().endsWith("/movie/demo/demo/77.mkv"));
    QVERIFY(!player.properties().contains("startPosition"));
    QCOMPARE(page.resumeLabel(), QString());

    // The player's result becomes the continue-watching entry, and the page offers to resume.
    QSignalSpy resumeChanged(&page, &VodDetailsBase::resumeChanged);
    player.close(QVariantList{2530.0, 6000.0});
    QTRY_COMPARE(resumeChanged.count(), 1);
    QCOMPARE(page.resumeLabel(), QStringLiteral("Resume from 42:10"));
    const QList<WatchingModel> movies = std::get<WatchingState>(watching.state()).movies;
    QCOMPARE(movies.size(), 1);
    QCOMPARE(movies.first().streamId, QStringLiteral("77"));
    QCOMPARE(movies.first().image, QStringLiteral("http://x/p.png"));
    QCOMPARE(movies.first().title, QStringLiteral("Heat"));
    QCOMPARE(movies.first().stream, player.address());

    // Resume opens there; a player closed before anything played leaves the entry as it was.
    QVERIFY(page.resume());
    QTRY_COMPARE(player.requested.count(), 2);
    QCOMPARE(player.properties().value("startPosition").toDouble(), 2530.0);
    player.close(QVariantList{0.0, 0.0});
    QTest::qWait(0);
    QCOMPARE(std::get<WatchingState>(watching.state()).movies.first().sliderValue, 2530.0);

    // Details with movie data name the file themselves.
    page.setDetails(decodeMovieDetail(
        R"({"info":{"duration":"112","releasedate":"2019-05-02"},"movie_data":{"stream_id":"78","name":"Heat Extended","container_extension":"mp4"}})"));
    QCOMPARE(page.duration(), QStringLiteral("112 min"));
    QCOMPARE(page.year(), QStringLiteral("2019"));
    QVERIFY(page.watch());
    QTRY_COMPARE(player.requested.count(), 3);
    QVERIFY(player.address().endsWith("/movie/demo/demo/78.mp4"));
    QCOMPARE(player.requested.last().at(1).toString(), QStringLiteral("Heat Extended"));
    player.close(QVariant());

    // Neither the details nor the list name a file type: a message, not a silent button.
    MovieDetailsPage bare;
    ChannelMovie nameless;
    nameless.streamId = QStringLiteral("79");
    bare.setItem(CatalogueItem(nameless));
    bare.setDetails(std::nullopt);
    QCOMPARE(bare.title(), QStringLiteral("Unknown Movie"));
    QSignalSpy notice(&bare, &VodDetailsBase::notice);
    QVERIFY(!bare.watch());
    QCOMPARE(notice.count(), 1);
}

void TestVodPages::seasonsAndEpisodes()
{
    // Seasons listed as 2, 1: the page starts on season 2, whose first episode "Play S1:E1" plays.
    const SerieDetails details = decodeSerieDetails(R"({
        "seasons":[{"name":"Second","season_number":2},{"season_number":"1"},{"season_number":3}],
        "info":{"rating":"4.2","releaseDate":"2017-12-01","backdrop_path":["a","","b"],"cast":"A, B, C, D, E"},
        "episodes":{"1":[{"id":"101","episode_num":1,"title":"Dark - One","container_extension":"mp4"}],
                    "2":[{"id":"201","episode_num":5,"title":"Dark - S02E05","container_extension":"mkv","duration":"2712"},
                         {"id":"202","episode_num":6,"title":"","container_extension":"mkv","info":{"plot":"x"}}]}})");
    SeriesDetailsPage page;
    QAbstractItemModelTester seasonTester(page.seasons(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester episodeTester(page.episodes(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    ChannelSerie series;
    series.seriesId = QStringLiteral("9");
    series.name = QStringLiteral("Dark");
    series.rating = QStringLiteral("9");
    page.setItem(CatalogueItem(series));
    page.setDetails(details);

    QCOMPARE(page.matchText(), QStringLiteral("42% Match"));
    QCOMPARE(page.year(), QStringLiteral("2017"));
    QCOMPARE(page.seasonCountText(), QStringLiteral("3 Seasons"));
    QCOMPARE(page.cast(), QStringLiteral("A,  B,  C,  D"));
    QCOMPARE(page.backdrops(), (QStringList{"a", "b"}));
    QCOMPARE(page.selectedSeasonLabel(), QStringLiteral("Second"));
    QCOMPARE(page.seasons()->index(1).data(SeasonListModel::LabelRole).toString(), QStringLiteral("Season 1"));
    QCOMPARE(page.episodes()->count(), 2);
    const QModelIndex first = page.episodes()->index(0);
    QCOMPARE(first.data(EpisodeListModel::NumberRole).toInt(), 1);
    QCOMPARE(first.data(EpisodeListModel::TitleRole).toString(), QStringLiteral("Ep 5"));
    QCOMPARE(first.data(EpisodeListModel::DurationRole).toString(), QStringLiteral("45:12"));
    QCOMPARE(page.episodes()->index(1).data(EpisodeListModel::InfoRole).toString(), QString());
    QVERIFY(page.hasFirstEpisode());

    BuiltInPlayer player;
    QVERIFY(page.playFirst());
    QTRY_COMPARE(player.requested.count(), 1);
    QVERIFY(player.address().endsWith("/series/demo/demo/201.mkv"));
    player.close(QVariant());

    // A season whose number has no episodes: the header and no rows.
    page.setSelectedSeason(2);
    QCOMPARE(page.episodes()->count(), 0);
    page.setSelectedSeason(1);
    QCOMPARE(page.episodes()->count(), 1);
    QCOMPARE(page.episodes()->index(0).data(EpisodeListModel::TitleRole).toString(), QStringLiteral("One"));

    // No season list but episodes: one season per key, so the episodes stay reachable.
    page.setDetails(decodeSerieDetails(
        R"({"seasons":null,"episodes":{"1":[{"id":"7","container_extension":"mp4"}],"2":[]}})"));
    QCOMPARE(page.seasons()->count(), 1);
    QCOMPARE(page.seasonCountText(), QStringLiteral("1 Season"));
    QVERIFY(page.hasFirstEpisode());
    // The list item's rating stands in; "0" shows no match badge.
    QCOMPARE(page.matchText(), QStringLiteral("90% Match"));
    series.rating = QStringLiteral("0");
    page.setItem(CatalogueItem(series));
    QCOMPARE(page.matchText(), QString());

    // A failed request leaves the header from the list item alone.
    page.setDetails(std::nullopt);
    QCOMPARE(page.title(), QStringLiteral("Dark"));
    QVERIFY(!page.hasFirstEpisode());
    QCOMPARE(page.seasons()->count(), 0);
    QVERIFY(!page.playFirst());
}

void TestVodPages::episodeResumeAndMissingExtension()
{
    WatchingCubit watching;
    SeriesDetailsPage page;
    page.setWatchingCubit(&watching);
    ChannelSerie series;
    series.seriesId = QStringLiteral("9");
    series.name = QStringLiteral("Dark");
    page.setItem(CatalogueItem(series));
    page.setDetails(decodeSerieDetails(R"({
        "seasons":[{"season_number":1}],"info":{"cover":"http://x/cover.png"},
        "episodes":{"1":[{"id":"301","episode_num":1,"title":"Dark - One","container_extension":"mp4"},
                         {"id":"302","episode_num":2,"title":"Dark - Two"}]}})"));

    // An episode without a file type says so.
    QSignalSpy notice(&page, &VodDetailsBase::notice);
    QVERIFY(!page.playEpisode(1));
    QCOMPARE(notice.count(), 1);

    BuiltInPlayer player;
    QVERIFY(page.playEpisode(0));
    QTRY_COMPARE(player.requested.count(), 1);
    QCOMPARE(player.requested.last().at(1).toString(), QStringLiteral("Dark - One"));
    player.close(QVariantList{754.0, 2400.0});
    QTRY_COMPARE(page.resumeLabel(), QStringLiteral("Resume S1:E1 from 12:34"));
    const WatchingModel entry = std::get<WatchingState>(watching.state()).series.first();
    QCOMPARE(entry.streamId, QStringLiteral("301"));
    QCOMPARE(entry.image, QStringLiteral("http://x/cover.png"));

    QVERIFY(page.resume());
    QTRY_COMPARE(player.requested.count(), 2);
    QCOMPARE(player.properties().value("startPosition").toDouble(), 754.0);
    QVERIFY(player.address().endsWith("/series/demo/demo/301.mp4"));
    player.close(QVariant());

    // The record outlives the page: a new holder reads it back from the store.
    WatchingCubit again;
    QCOMPARE(std::get<WatchingState>(again.state()).series.first().sliderValue, 754.0);
}

QTEST_GUILESS_MAIN(TestVodPages)
#include "tst_vod_pages.moc"
