#include "common/demo_panel_process.h"
#include "common/model_rows.h"
#include "common/stdout_capture.h"
#include "common/test_env.h"
#include "2_data/api/auth_api.h"
#include "2_data/api/ip_tv_api.h"
#include "2_data/store/settings.h"
#include "3_logic/catalogue_search.h"
#include "4_services/external_player_service.h"
#include "4_services/live_channel_player.h"
#include "5_app/ui/fav_sizes.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

namespace {

const QString password = QStringLiteral("s3cr3t-pw");

QStringList ids(const SearchResultModel &model)
{
    return roleTexts(model, SearchResultModel::IdRole);
}

// The plain filter the search must agree with: lower-cased names containing the lower-cased text.
template<typename T>
QStringList plainFilter(const QList<T> &items, const QString &text, OptString T::*id)
{
    QStringList list;
    for (const T &item : items)
        if (item.name && item.name->toLower().contains(text.toLower()))
            list << (item.*id).value_or(QString());
    return list;
}

} // namespace

class TestSearch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void matches_data();
    void matches();
    void keystrokesChangeRowsInPlace();
    void sampleIsTheFirstMovies_data();
    void sampleIsTheFirstMovies();
    void typedDuringDownloadThenFiltered_data();
    void typedDuringDownloadThenFiltered();
    void newerTextWins();
    void failedDownloadSaysSoAndRetries();
    void favSizes_data();
    void favSizes();
    void liveChannelPlays();

private:
    bool logIn();

    std::unique_ptr<DemoPanelProcess> m_panel;
    std::unique_ptr<TestEnvironment> m_env;
    QList<ChannelLive> m_live;
    QList<ChannelMovie> m_movies;
    QList<ChannelSerie> m_series;
};

void TestSearch::initTestCase()
{
    m_panel = std::make_unique<DemoPanelProcess>(QStringList{"--account", "searcher:" + password, "--live", "300",
                                                             "--movies", "400", "--series", "120", "--slow-ms", "1500"});
    QVERIFY(m_panel->isRunning());
}

void TestSearch::init()
{
    m_env = std::make_unique<TestEnvironment>();
    openAllContainers();
    m_panel->clearFaults();
}

void TestSearch::cleanup()
{
    m_panel->clearFaults();
    // Nothing of one test's filters may reach the next.
    QThreadPool::globalInstance()->waitForDone();
    m_env.reset();
}

bool TestSearch::logIn()
{
    if (!QCoro::waitFor(AuthApi().login(QStringLiteral("searcher"), password, m_panel->baseUrl())))
        return false;
    if (m_live.isEmpty()) {
        IpTvApi api;
        m_live = waitForOrThrow(api.getLiveChannels());
        m_movies = waitForOrThrow(api.getMovieChannels());
        m_series = waitForOrThrow(api.getSeriesChannels());
    }
    return true;
}

void TestSearch::matches_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("live");
    QTest::addColumn<QStringList>("movies");
    QTest::addColumn<QStringList>("series");

    QTest::newRow("bbc, any case") << "bbc" << QStringList{"1", "2"} << QStringList{} << QStringList{};
    QTest::newRow("one, across kinds") << "ONE" << QStringList{"1"} << QStringList{"11"} << QStringList{"21"};
    QTest::newRow("non-ASCII lower-cased") << "écol" << QStringList{} << QStringList{"12"} << QStringList{};
    // The names are joined inside the index; a text never matches across two of them.
    QTest::newRow("not across names") << "one\nbbc" << QStringList{} << QStringList{} << QStringList{};
    QTest::newRow("end of one name") << "heist" << QStringList{} << QStringList{"11"} << QStringList{"21"};
    QTest::newRow("nothing") << "zzz" << QStringList{} << QStringList{} << QStringList{};
}

// Names only, any letter case, in list order; items without a name are never found.
void TestSearch::matches()
{
    QFETCH(QString, text);
    const auto catalogue = SearchCatalogue::build(
        decodeRows<ChannelLive>(R"([{"stream_id":1,"name":"BBC One"},{"stream_id":2,"name":"bbc news"},
                                 {"stream_id":3},{"stream_id":4,"name":null},{"stream_id":5,"name":""}])"),
        decodeRows<ChannelMovie>(R"([{"stream_id":11,"name":"Money Heist"},{"stream_id":12,"name":"L'ÉCOLE"},
                                  {"stream_id":13}])"),
        decodeRows<ChannelSerie>(R"([{"series_id":21,"name":"One Heist"},{"series_id":22,"plot":"bbc one heist"}])"));
    CatalogueSearch search;
    search.setCatalogue(catalogue);
    QAbstractItemModelTester liveTester(search.live());
    QAbstractItemModelTester movieTester(search.movies());
    search.setQuery(text);
    QTEST(ids(*search.live()), "live");
    QTEST(ids(*search.movies()), "movies");
    QTEST(ids(*search.series()), "series");
    // An empty text clears every list.
    search.setQuery(QString());
    QCOMPARE(search.live()->count() + search.movies()->count() + search.series()->count(), 0);
}

// A keystroke changes the result rows in place (views refill the cards they have): rows added or
// removed at the end, changed rows announced as such; only a new catalogue resets the lists.
void TestSearch::keystrokesChangeRowsInPlace()
{
    const auto catalogue = SearchCatalogue::build(
        decodeRows<ChannelLive>(R"([{"stream_id":1,"name":"Sky One"},{"stream_id":2,"name":"Sky Two"},
                                 {"stream_id":3,"name":"Skyline"},{"stream_id":4,"name":"BBC Two"}])"),
        {}, {});
    CatalogueSearch search;
    search.setCatalogue(catalogue);
    SearchResultModel &live = *search.live();
    QAbstractItemModelTester tester(&live);
    QSignalSpy resets(&live, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&live, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&live, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&live, &QAbstractItemModel::dataChanged);

    search.setQuery(QStringLiteral("sky"));
    QCOMPARE(ids(live), (QStringList{"1", "2", "3"}));
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(changed.count(), 0);

    // "two": both rows left show other items than before, the third goes.
    search.setQuery(QStringLiteral("two"));
    QCOMPARE(ids(live), (QStringList{"2", "4"}));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.last().at(1).toInt(), 2);
    QCOMPARE(removed.last().at(2).toInt(), 2);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.last().at(0).toModelIndex().row(), 0);
    QCOMPARE(changed.last().at(1).toModelIndex().row(), 1);
    QCOMPARE(live.data(live.index(1), SearchResultModel::NameRole).toString(), QStringLiteral("BBC Two"));

    search.setQuery(QString());
    QCOMPARE(live.count(), 0);
    QCOMPARE(resets.count(), 0);

    // Another download: the old rows mean nothing in it.
    search.setQuery(QStringLiteral("sky"));
    search.setCatalogue(SearchCatalogue::build(decodeRows<ChannelLive>(R"([{"stream_id":9,"name":"Sky Max"}])"), {}, {}));
    QCOMPARE(ids(live), QStringList{"9"});
    QCOMPARE(resets.count(), 1);
}

void TestSearch::sampleIsTheFirstMovies_data()
{
    QTest::addColumn<int>("movies");
    QTest::addColumn<int>("sampled");
    QTest::newRow("none") << 0 << 0;
    QTest::newRow("fewer than a sample") << 3 << 3;
    QTest::newRow("more than a sample") << 9 << CatalogueSearch::sampleSize;
}

// The cards drawn out of sight before the first keystroke: the catalogue's first movies, there
// with every download and whatever is typed.
void TestSearch::sampleIsTheFirstMovies()
{
    QFETCH(int, movies);
    QFETCH(int, sampled);
    QStringList rows;
    QStringList expected;
    for (int i = 0; i < movies; ++i) {
        rows << QStringLiteral(R"({"stream_id":%1,"name":"Movie %1"})").arg(i + 10);
        if (i < sampled)
            expected << QString::number(i + 10);
    }
    CatalogueSearch search;
    QCOMPARE(search.sample()->count(), 0);
    const QByteArray json = ('[' + rows.join(',') + ']').toUtf8();
    search.setCatalogue(SearchCatalogue::build({}, decodeRows<ChannelMovie>(json.constData()), {}));
    QCOMPARE(ids(*search.sample()), expected);
    search.setQuery(QStringLiteral("nothing like it"));
    QCOMPARE(search.movies()->count(), 0);
    QCOMPARE(ids(*search.sample()), expected);
}

void TestSearch::typedDuringDownloadThenFiltered_data()
{
    QTest::addColumn<int>("backgroundFrom");
    QTest::newRow("on the UI thread") << 1000000;
    QTest::newRow("off the UI thread") << 0;
}

// What is typed while the lists download finds nothing yet; once they are in, the whole text
// typed so far is searched, with the results a plain filter of the same lists gives.
void TestSearch::typedDuringDownloadThenFiltered()
{
    QFETCH(int, backgroundFrom);
    QVERIFY(logIn());
    m_panel->setFault(QStringLiteral("slow-reply"));
    CatalogueSearch search;
    search.setBackgroundFrom(backgroundFrom);
    QAbstractItemModelTester tester(search.movies());
    search.load();
    QCOMPARE(search.status(), CatalogueSearch::Status::Loading);
    search.setQuery(QStringLiteral("th"));
    search.setQuery(QStringLiteral("The"));
    QCOMPARE(search.movies()->count(), 0);
    QCOMPARE(search.status(), CatalogueSearch::Status::Loading);

    QSignalSpy results(&search, &CatalogueSearch::resultsChanged);
    QTRY_COMPARE_WITH_TIMEOUT(search.status(), CatalogueSearch::Status::Ready, 20000);
    QTRY_VERIFY(results.count() > 0);
    QVERIFY(search.error().isEmpty());
    const QStringList movies = plainFilter(m_movies, QStringLiteral("The"), &ChannelMovie::streamId);
    QVERIFY(movies.size() > 10);
    QCOMPARE(ids(*search.movies()), movies);
    QCOMPARE(ids(*search.live()), plainFilter(m_live, QStringLiteral("The"), &ChannelLive::streamId));
    QCOMPARE(ids(*search.series()), plainFilter(m_series, QStringLiteral("The"), &ChannelSerie::seriesId));

    // Each keystroke after that, including a deletion back to a shorter text.
    for (const QString &text : {QStringLiteral("the s"), QStringLiteral("the "), QStringLiteral("HD")}) {
        results.clear();
        search.setQuery(text);
        QTRY_VERIFY(results.count() > 0);
        QCOMPARE(ids(*search.movies()), plainFilter(m_movies, text, &ChannelMovie::streamId));
        QCOMPARE(ids(*search.live()), plainFilter(m_live, text, &ChannelLive::streamId));
    }
    // A row hands out the whole item, for opening it.
    const CatalogueItem first = search.live()->get(0);
    QVERIFY(first.as<ChannelLive>());
    QCOMPARE(first.itemId(), ids(*search.live()).first());
    QVERIFY(!search.live()->get(search.live()->count()).isValid());
}

// Off the UI thread, the results shown are always those of the text in the field: a filter that
// a newer keystroke overtook is dropped, also when it ends after the newer one's.
void TestSearch::newerTextWins()
{
    QVERIFY(logIn());
    CatalogueSearch search;
    search.setBackgroundFrom(0);
    search.load();
    QTRY_COMPARE_WITH_TIMEOUT(search.status(), CatalogueSearch::Status::Ready, 20000);

    // Each time results are applied: the text then in the field, and the live rows shown.
    QList<QPair<QString, QStringList>> shown;
    connect(&search, &CatalogueSearch::resultsChanged, this,
            [&] { shown.append({search.query(), ids(*search.live())}); });
    const QStringList keystrokes{"s", "sp", "spo", "spor", "sport", "sporx", "spor", "h", "hd"};
    for (int round = 0; round < 20; ++round)
        for (const QString &text : keystrokes)
            search.setQuery(text);
    QTRY_VERIFY(!shown.isEmpty() && shown.last().first == QStringLiteral("hd"));
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    for (const auto &[text, rows] : std::as_const(shown))
        QCOMPARE(rows, plainFilter(m_live, text, &ChannelLive::streamId));
    QCOMPARE(shown.last().first, QStringLiteral("hd"));
    QCOMPARE(ids(*search.live()), plainFilter(m_live, QStringLiteral("hd"), &ChannelLive::streamId));
    QVERIFY(search.live()->count() > 0);
}

// A failed download is a failure with its error (logged without the account's secrets), not an
// empty result; Retry loads again and searching works.
void TestSearch::failedDownloadSaysSoAndRetries()
{
    QVERIFY(logIn());
    m_panel->setFault(QStringLiteral("catalogue-html"));
    CatalogueSearch search;
    QSignalSpy status(&search, &CatalogueSearch::statusChanged);
    StdoutCapture log;
    search.load();
    QTRY_COMPARE_WITH_TIMEOUT(search.status(), CatalogueSearch::Status::Failed, 20000);
    QVERIFY(search.error().startsWith(QStringLiteral("Exception: Failed to load ")));
    search.setQuery(QStringLiteral("a"));
    QCOMPARE(search.live()->count() + search.movies()->count() + search.series()->count(), 0);
    const QByteArray written = log.text();
    QVERIFY2(written.contains("Search Fetch Error: Exception: Failed to load "), written.constData());
    QVERIFY(!written.contains(password.toUtf8()));

    m_panel->clearFaults();
    search.load();
    QCOMPARE(search.status(), CatalogueSearch::Status::Loading);
    QTRY_COMPARE_WITH_TIMEOUT(search.status(), CatalogueSearch::Status::Ready, 20000);
    QVERIFY(search.error().isEmpty());
    QCOMPARE(ids(*search.live()), plainFilter(m_live, QStringLiteral("a"), &ChannelLive::streamId));
}

void TestSearch::favSizes_data()
{
    QTest::addColumn<qreal>("width");
    QTest::addColumn<qreal>("liveCard");
    QTest::addColumn<qreal>("liveRow");
    QTest::addColumn<qreal>("posterCard");
    QTest::addColumn<qreal>("posterRow");
    QTest::addColumn<qreal>("sectionGap");
    QTest::addColumn<qreal>("title");

    QTest::newRow("359") << 359.0 << 80.0 << 80.0 << 90.0 << 130.0 << 20.0 << 15.0;
    QTest::newRow("360") << 360.0 << 80.0 << 80.0 << 100.0 << 145.0 << 24.0 << 16.0;
    QTest::newRow("800") << 800.0 << 190.0 << 160.0 << 150.0 << 215.0 << 32.0 << 20.0;
    QTest::newRow("900") << 900.0 << 100.0 << 100.0 << 100.0 << 100.0 << 36.0 << 22.0;
    QTest::newRow("1000") << 1000.0 << 100.0 << 100.0 << 100.0 << 100.0 << 36.0 << 22.0;
    QTest::newRow("1279.5") << 1279.5 << 100.0 << 100.0 << 100.0 << 100.0 << 36.0 << 22.0;
    QTest::newRow("1280") << 1280.0 << 200.0 << 200.0 << 190.0 << 270.0 << 48.0 << 28.0;
}

void TestSearch::favSizes()
{
    QFETCH(qreal, width);
    FavSizes sizes;
    QSignalSpy changed(&sizes, &FavSizes::changed);
    sizes.setWindowWidth(width);
    QTEST(sizes.liveCardWidth(), "liveCard");
    QTEST(sizes.liveRowHeight(), "liveRow");
    QTEST(sizes.movieCardWidth(), "posterCard");
    QTEST(sizes.seriesRowHeight(), "posterRow");
    QTEST(sizes.sectionGap(), "sectionGap");
    QTEST(sizes.sectionTitleSize(), "title");
    // Width 0 is the first band; anything else announces its new table.
    QCOMPARE(changed.count(), width < 360 ? 0 : 1);
}

// A live result or favourite: the live address with the format's extension, the name ("" for a
// nameless channel) as title, live mode and the channel; nothing without an account or for an
// item that is no live channel.
void TestSearch::liveChannelPlays()
{
    ExternalPlayerService *service = ExternalPlayerService::instance();
    QSignalSpy builtIn(service, &ExternalPlayerService::builtInRequested);
    const auto channels = decodeRows<ChannelLive>(R"([{"stream_id":"42","category_id":"3"},{"stream_id":7,"name":"News"}])");
    const CatalogueItem nameless(channels.at(0));
    QCOMPARE(LiveChannelPlayer::play(nameless), 0);

    QVERIFY(logIn());
    QCOMPARE(LiveChannelPlayer::play(CatalogueItem(decodeRows<ChannelMovie>(R"([{"stream_id":"42"}])").at(0))), 0);
    QCOMPARE(builtIn.count(), 0);

    QVERIFY(LiveChannelPlayer::play(nameless) > 0);
    QTRY_COMPARE(builtIn.count(), 1);
    QCOMPARE(builtIn.at(0).at(1).toString(), QString());
    const QString address = builtIn.at(0).at(2).toString();
    QVERIFY(address.startsWith(m_panel->baseUrl()));
    QVERIFY2(address.endsWith(QStringLiteral("/searcher/") + password + QStringLiteral("/42")), qPrintable(address));
    const QVariantMap properties = builtIn.at(0).at(3).toMap();
    QCOMPARE(properties.value(QStringLiteral("isLive")).toBool(), true);
    QCOMPARE(properties.value(QStringLiteral("channel")).value<CatalogueItem>(), nameless);
    service->builtInClosed(builtIn.at(0).at(0).toInt(), {});

    Settings::instance()->setStreamFormat(Settings::StreamFormat::Ts);
    QVERIFY(LiveChannelPlayer::play(CatalogueItem(channels.at(1))) > 0);
    QTRY_COMPARE(builtIn.count(), 2);
    QCOMPARE(builtIn.at(1).at(1).toString(), QStringLiteral("News"));
    QVERIFY(builtIn.at(1).at(2).toString().endsWith(QStringLiteral("/7.ts")));
    service->builtInClosed(builtIn.at(1).at(0).toInt(), {});
}

QTEST_GUILESS_MAIN(TestSearch)
#include "tst_search.moc"
