/*
 * Runs IpTvApi against a demo panel process started with 40 live channels, 60 movies and 12
 * series, and compares what it decodes with the panel's raw JSON. Each test starts from a fresh
 * TestEnvironment and logs in through AuthApi, which leaves the current account that IpTvApi
 * reads. Faults set on the panel make it answer with HTML, wrongly shaped JSON, null, 204 or 500.
 * Stream lists raise an error on these replies, caught into an Outcome, while categories, details
 * and guides return empty results. withLog captures standard output so that the log line of each
 * failure can be checked.
 */
#include "common/demo_panel_process.h"
#include "common/stdout_capture.h"
#include "common/test_env.h"
#include "1_foundation/app_error.h"
#include "2_data/models/epg_helpers.h"
#include "2_data/api/auth_api.h"
#include "1_foundation/http_client.h"
#include "2_data/api/ip_tv_api.h"
#include "2_data/store/key_value_store.h"
#include "2_data/store/locale_api.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// What a stream request ended with: its list size, or the text of the error it raised.
// (QCoro::waitFor cannot carry an exception out, so the coroutine catches it here.)
struct Outcome
{
    // -1 means no list arrived, so an error outcome never looks like an empty list.
    qsizetype count{-1};
    QString error;
};

// The task is awaited inside this coroutine, so an exception from the request turns into error
// text before waitFor sees it.
template<typename T>
QCoro::Task<Outcome> outcomeOf(QCoro::Task<QList<T>> task)
{
    Outcome outcome;
    try {
        const QList<T> list = co_await task;
        outcome.count = list.size();
    } catch (...) {
        // errorText yields the prefixed text the rows compare, such as "Exception: Failed to load
        // live channels: ...".
        outcome.error = errorText(std::current_exception());
    }
    co_return outcome;
}

// Chooses which of the three stream list calls streams() makes; Q_DECLARE_METATYPE below lets it
// serve as a data column.
enum class Kind { live, movies, series };

Outcome streams(Kind kind, std::optional<QString> categoryId = std::nullopt)
{
    IpTvApi api;
    switch (kind) {
    case Kind::live: return QCoro::waitFor(outcomeOf(api.getLiveChannels(categoryId)));
    case Kind::movies: return QCoro::waitFor(outcomeOf(api.getMovieChannels(categoryId)));
    // series leaves the switch, so the return after it covers that case and every path returns.
    case Kind::series: break;
    }
    return QCoro::waitFor(outcomeOf(api.getSeriesChannels(categoryId)));
}

// Runs `call` with standard output captured and yields its result and the log lines it wrote.
// The capture ends before any check, so a failing check still reaches the test's output.
template<typename Call>
auto withLog(Call call)
{
    // Created before call runs, so every line the call prints is kept.
    StdoutCapture capture;
    auto result = call();
    // Empty pieces are dropped, so a trailing newline adds no empty line and a silent call gives
    // an empty list.
    const QStringList lines = QString::fromUtf8(capture.text()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return std::pair{std::move(result), lines};
}

} // namespace

Q_DECLARE_METATYPE(Kind)

// No log line when `logStart` is empty; otherwise exactly one, starting with it.
static void verifyLogged(const QStringList &logged, const QString &logStart)
{
    // logStart is only a prefix, so rows can leave out exception details that vary.
    if (logStart.isEmpty()) {
        QCOMPARE(logged, QStringList());
    } else {
        // Exactly one line, so a failure logged twice also fails the row.
        QCOMPARE(logged.size(), 1);
        QVERIFY2(logged.first().startsWith(logStart), qPrintable(logged.first()));
    }
}

class TestIpTvApi : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void categories_data();
    void categories();
    void streamLists_data();
    void streamLists();
    void streamListOfOneCategory();
    void movieAndSeriesDetails();
    void guides();
    void noCurrentAccount();
    void categoryFailures_data();
    void categoryFailures();
    void streamFailures_data();
    void streamFailures();
    void detailFailures_data();
    void detailFailures();
    void guideFailures_data();
    void guideFailures();
    void accountIsReadAtEachRequest();
    void requestsInFlightTogether();

private:
    // Logs in as demo/demo on the given panel; the stored account this leaves is what later
    // IpTvApi calls use, so logging in to another panel sends them there.
    void login(DemoPanelProcess &panel);
    // The reply as the panel sent it, for comparing against what the client decoded.
    QJsonValue rawReply(const QString &action, const QueryParams &extra = {});

    // Started once in initTestCase and shared by every test; init clears its faults so that no
    // fault carries over.
    std::unique_ptr<DemoPanelProcess> m_panel;
    std::unique_ptr<TestEnvironment> m_env;
};

void TestIpTvApi::initTestCase()
{
    // The counts 40, 60 and 12 are the sizes that accountIsReadAtEachRequest and
    // requestsInFlightTogether compare against.
    m_panel = std::make_unique<DemoPanelProcess>(
        QStringList{"--live", "40", "--movies", "60", "--series", "12", "--seed", "7"});
    QVERIFY(m_panel->isRunning());
}

void TestIpTvApi::init()
{
    // The old environment is destroyed before the new one is made, so two never exist at once.
    m_env.reset();
    m_env = std::make_unique<TestEnvironment>();
    // Faults are cleared before the login, so a fault left by the previous test cannot make the
    // login fail.
    m_panel->clearFaults();
    login(*m_panel);
}

void TestIpTvApi::login(DemoPanelProcess &panel)
{
    const auto user = QCoro::waitFor(AuthApi().login(QStringLiteral("demo"), QStringLiteral("demo"), panel.baseUrl()));
    QVERIFY(user);
}

QJsonValue TestIpTvApi::rawReply(const QString &action, const QueryParams &extra)
{
    // The same player_api.php query the client sends, with extra parameters such as series_id
    // appended.
    QueryParams params{{"username", "demo"}, {"password", "demo"}, {"action", action}};
    params += extra;
    const HttpReply reply = QCoro::waitFor(
        HttpClient::instance().get(HttpClient::buildUrl(m_panel->baseUrl(), "/player_api.php", params), RequestLimits::catalogue()));
    const QJsonDocument doc = QJsonDocument::fromJson(reply.body);
    // An array reply stays an array; anything else becomes an object, and a body that is not JSON
    // gives an empty one.
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

void TestIpTvApi::categories_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("live") << "get_live_categories";
    QTest::newRow("movies") << "get_vod_categories";
    QTest::newRow("series") << "get_series_categories";
}

void TestIpTvApi::categories()
{
    QFETCH(QString, action);
    const QList<CategoryModel> categories = QCoro::waitFor(IpTvApi().getCategories(action));
    const QJsonArray raw = rawReply(action).toArray();
    QVERIFY(!raw.isEmpty());
    // The same size and, entry by entry, the same id and name show that the client kept the
    // panel's order and dropped nothing.
    QCOMPARE(categories.size(), raw.size());
    bool adultSeen = false;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QJsonObject category = raw[i].toObject();
        QCOMPARE(categories[i].categoryId, category.value(u"category_id").toString());
        QCOMPARE(categories[i].categoryName, category.value(u"category_name").toString());
        adultSeen = adultSeen || categories[i].categoryName->contains(u"XXX");
    }
    QVERIFY2(adultSeen, "the parental filter needs adult-looking categories to work on");
}

void TestIpTvApi::streamLists_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("action");
    QTest::newRow("live") << Kind::live << "get_live_streams";
    QTest::newRow("movies") << Kind::movies << "get_vod_streams";
    QTest::newRow("series") << Kind::series << "get_series";
}

void TestIpTvApi::streamLists()
{
    QFETCH(Kind, kind);
    QFETCH(QString, action);
    const Outcome whole = streams(kind);
    QCOMPARE(whole.error, QString());
    // The decoded count equals the raw array's length; more than ten rules out a catalogue too
    // small to mean anything.
    QCOMPARE(whole.count, rawReply(action).toArray().size());
    QVERIFY(whole.count > 10);
}

void TestIpTvApi::streamListOfOneCategory()
{
    // The category's own list holds exactly that category's movies, in the panel's order.
    const QList<ChannelMovie> all = QCoro::waitFor(IpTvApi().getMovieChannels());
    QVERIFY(!all.isEmpty());
    // The last movie's category is used, so the filtered list is sure to hold at least that movie.
    const QString category = *all.last().categoryId;
    const QList<ChannelMovie> some = QCoro::waitFor(IpTvApi().getMovieChannels(category));
    QList<ChannelMovie> expected;
    for (const ChannelMovie &movie : all)
        if (movie.categoryId == category)
            expected << movie;
    QVERIFY(!some.isEmpty());
    QCOMPARE(some, expected);

    // An unknown category gives an empty list, not an error.
    QCOMPARE(QCoro::waitFor(IpTvApi().getLiveChannels(QStringLiteral("no-such-category"))).size(), 0);
}

void TestIpTvApi::movieAndSeriesDetails()
{
    const QList<ChannelMovie> movies = QCoro::waitFor(IpTvApi().getMovieChannels());
    QVERIFY(!movies.isEmpty());
    // The first movie's stream id is the id its details are asked for by.
    const QString vodId = *movies.first().streamId;
    const std::optional<MovieDetail> movie = QCoro::waitFor(IpTvApi::getMovieDetails(vodId));
    QVERIFY(movie);
    QVERIFY(movie->info && movie->info->plot && !movie->info->plot->isEmpty());
    QVERIFY(movie->movieData);
    QCOMPARE(movie->movieData->streamId, vodId);
    QCOMPARE(movie->movieData->name, movies.first().name);
    QVERIFY(movie->movieData->containerExtension);

    const QList<ChannelSerie> series = QCoro::waitFor(IpTvApi().getSeriesChannels());
    QVERIFY(!series.isEmpty());
    const QString seriesId = *series.first().seriesId;
    const std::optional<SerieDetails> details = QCoro::waitFor(IpTvApi::getSerieDetails(seriesId));
    QVERIFY(details);
    QVERIFY(details->info);
    QVERIFY(details->episodes && !details->episodes->isEmpty());
    // Season keys in the reply's order, each with its episodes.
    const QJsonObject rawEpisodes =
        rawReply("get_series_info", {{"series_id", seriesId}}).toObject().value(u"episodes").toObject();
    // Season i+1 must hold as many episodes as the raw key "i+1", so this also checks that seasons
    // come back in the order 1, 2, 3 with no gaps.
    QCOMPARE(details->episodes->size(), rawEpisodes.size());
    for (qsizetype i = 0; i < details->episodes->size(); ++i) {
        QCOMPARE(details->episodes->at(i).season, QString::number(i + 1));
        QCOMPARE(details->episodes->at(i).episodes.size(), rawEpisodes[QString::number(i + 1)].toArray().size());
        QVERIFY(details->episodes->at(i).episodes.first().id);
    }
}

void TestIpTvApi::guides()
{
    const QList<ChannelLive> channels = QCoro::waitFor(IpTvApi().getLiveChannels());
    // One channel with a guide id and one without are both needed, so that the empty path is
    // exercised too.
    const auto withGuide = std::find_if(channels.begin(), channels.end(), [](const ChannelLive &c) {
        return c.epgChannelId && !c.epgChannelId->isEmpty();
    });
    const auto withoutGuide = std::find_if(channels.begin(), channels.end(), [](const ChannelLive &c) {
        return !c.epgChannelId || c.epgChannelId->isEmpty();
    });
    QVERIFY(withGuide != channels.end());
    QVERIFY(withoutGuide != channels.end());
    const QDateTime now = QDateTime::currentDateTime();

    const auto [upcoming, upcomingLog] =
        withLog([&] { return QCoro::waitFor(IpTvApi::getEPGbyStreamId(*withGuide->streamId)); });
    QCOMPARE(upcomingLog, QStringList());
    QCOMPARE(upcoming.size(), 30); // the request's own limit
    const auto first = parseEpgWindow(upcoming.first().end, upcoming.first().start, upcoming.first().startTimestamp,
                                      upcoming.first().stopTimestamp);
    QVERIFY(first);
    // The first upcoming entry spans the present, with five seconds of slack either way for the
    // time between reading now and the reply.
    QVERIFY(first->start <= now.addSecs(5) && first->end > now.addSecs(-5));
    QVERIFY(!decodeEpgText(upcoming.first().title).isEmpty());
    // Decoding yields text different from the stored title, so the title arrives encoded and a raw
    // title shown as is would fail.
    QVERIFY(decodeEpgText(upcoming.first().title) != *upcoming.first().title);

    const QList<EpgModel> table = QCoro::waitFor(IpTvApi::getFullEPGbyStreamId(*withGuide->streamId));
    // The full table holds more than the limited upcoming list and exactly as many entries as the
    // raw epg_listings.
    QVERIFY(table.size() > upcoming.size());
    const QJsonValue rawTable = rawReply("get_simple_data_table", {{"stream_id", *withGuide->streamId}});
    QCOMPARE(table.size(), rawTable.toObject().value(u"epg_listings").toArray().size());
    // In the reply's order, which runs through time.
    for (qsizetype i = 1; i < table.size(); ++i)
        QVERIFY(table[i - 1].startTimestamp->toLongLong() < table[i].startTimestamp->toLongLong());

    // Both counts are summed, so zero means both are empty; with no log line either, a missing
    // guide id or an unknown stream is not treated as an error.
    const auto [none, noneLog] = withLog([&] {
        return QCoro::waitFor(IpTvApi::getEPGbyStreamId(*withoutGuide->streamId)).size()
            + QCoro::waitFor(IpTvApi::getFullEPGbyStreamId(QStringLiteral("999999"))).size();
    });
    QCOMPARE(none, 0);
    QCOMPARE(noneLog, QStringList());
}

void TestIpTvApi::noCurrentAccount()
{
    // Categories, details and guides stay quiet; stream lists raise what the loaders show.
    QCoro::waitFor(LocaleApi::clearUser());
    // Each field starts at a value the call cannot leave unchanged by succeeding quietly, -1 for
    // counts and true for details, so a call that was skipped shows up as a failure.
    struct Results
    {
        qsizetype categories{-1};
        Outcome live, movies, series;
        bool movieDetails{true}, serieDetails{true};
        qsizetype guides{-1};
    };
    const auto [results, logged] = withLog([] {
        Results r;
        r.categories = QCoro::waitFor(IpTvApi().getCategories(QStringLiteral("get_live_categories"))).size();
        r.live = streams(Kind::live);
        // Movies are asked for with category 3, so their log line names that id where the others
        // say null.
        r.movies = streams(Kind::movies, QStringLiteral("3"));
        r.series = streams(Kind::series);
        r.movieDetails = QCoro::waitFor(IpTvApi::getMovieDetails(QStringLiteral("50"))).has_value();
        r.serieDetails = QCoro::waitFor(IpTvApi::getSerieDetails(QStringLiteral("1"))).has_value();
        r.guides = QCoro::waitFor(IpTvApi::getEPGbyStreamId(QStringLiteral("1"))).size()
            + QCoro::waitFor(IpTvApi::getFullEPGbyStreamId(QStringLiteral("1"))).size();
        return r;
    });
    QCOMPARE(results.categories, 0);
    QCOMPARE(results.live.error, QStringLiteral("Exception: Failed to load live channels: Exception: User not found"));
    QCOMPARE(results.movies.error,
             QStringLiteral("Exception: Failed to load movie channels: Exception: User not found"));
    QCOMPARE(results.series.error,
             QStringLiteral("Exception: Failed to load series channels: Exception: User not found"));
    QVERIFY(!results.movieDetails);
    QVERIFY(!results.serieDetails);
    QCOMPARE(results.guides, 0);
    // Exactly these four lines in this order, so any other call that logged would fail the test.
    QCOMPARE(logged, (QStringList{
                         QStringLiteral("User session is missing"),
                         QStringLiteral("Error Channel null: Exception: User not found"),
                         QStringLiteral("Error Movie Channel 3: Exception: User not found"),
                         QStringLiteral("Error Series Channel null: Exception: User not found"),
                     }));
}

void TestIpTvApi::categoryFailures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("logStart"); // empty: no log line

    // Only decoding and HTTP errors log; a 204 or an empty list returns no categories silently.
    QTest::newRow("HTML page") << "catalogue-html"
                               << "Error fetching categories (get_live_categories): FormatException: ";
    QTest::newRow("object instead of a list") << "list-as-object"
                                              << "Error fetching categories (get_live_categories): TypeError: ";
    QTest::newRow("status 500") << "login-500"
                                << "Error fetching categories (get_live_categories): HttpException: Status code 500";
    QTest::newRow("status 204") << "status-204" << "";
    QTest::newRow("empty list") << "empty-live-categories" << "";
}

void TestIpTvApi::categoryFailures()
{
    QFETCH(QString, fault);
    QFETCH(QString, logStart);
    m_panel->setFault(fault);
    const auto [count, logged] =
        withLog([] { return QCoro::waitFor(IpTvApi().getCategories(QStringLiteral("get_live_categories"))).size(); });
    QCOMPARE(count, 0);
    verifyLogged(logged, logStart);
}

void TestIpTvApi::streamFailures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("categoryId"); // empty: none
    QTest::addColumn<QString>("errorStart"); // empty: an empty list, no error
    QTest::addColumn<QString>("logStart");

    // For stream lists a 204 is an error, unlike for categories, and the raised text nests the
    // inner exception after the outer "Failed to load ... channels:".
    QTest::newRow("live, 204") << "status-204" << Kind::live << ""
                               << "Exception: Failed to load live channels: Exception: Failed to load live "
                                  "channels. Status code: 204"
                               << "Error Channel null: Exception: Failed to load live channels. Status code: 204";
    QTest::newRow("movies of a category, 204")
        << "status-204" << Kind::movies << "16"
        << "Exception: Failed to load movie channels: Exception: Failed to load movie channels. Status code: 204"
        << "Error Movie Channel 16: Exception: Failed to load movie channels. Status code: 204";
    QTest::newRow("series, 204")
        << "status-204" << Kind::series << ""
        << "Exception: Failed to load series channels: Exception: Failed to load series channels. Status code: 204"
        << "Error Series Channel null: Exception: Failed to load series channels. Status code: 204";
    QTest::newRow("live, object instead of a list")
        << "list-as-object" << Kind::live << "1" << "Exception: Failed to load live channels: TypeError: "
        << "Error Channel 1: TypeError: ";
    QTest::newRow("movies, HTML page") << "catalogue-html" << Kind::movies << ""
                                       << "Exception: Failed to load movie channels: FormatException: "
                                       << "Error Movie Channel null: FormatException: ";
    QTest::newRow("series, status 500") << "login-500" << Kind::series << ""
                                        << "Exception: Failed to load series channels: HttpException: Status code 500"
                                        << "Error Series Channel null: HttpException: Status code 500";
    // A null body gives an empty list with no error and no log line, unlike the 204 rows.
    QTest::newRow("live, null") << "reply-null" << Kind::live << "" << "" << "";
    QTest::newRow("series, null") << "reply-null" << Kind::series << "20" << "" << "";
}

void TestIpTvApi::streamFailures()
{
    QFETCH(QString, fault);
    QFETCH(Kind, kind);
    QFETCH(QString, categoryId);
    QFETCH(QString, errorStart);
    QFETCH(QString, logStart);
    m_panel->setFault(fault);
    const auto [outcome, logged] =
        withLog([&] { return streams(kind, categoryId.isEmpty() ? std::nullopt : std::optional(categoryId)); });
    if (errorStart.isEmpty()) {
        QCOMPARE(outcome.error, QString());
        QCOMPARE(outcome.count, 0);
        QCOMPARE(logged, QStringList());
        return;
    }
    QVERIFY2(outcome.error.startsWith(errorStart), qPrintable(outcome.error));
    QCOMPARE(logged.size(), 1);
    QVERIFY2(logged.first().startsWith(logStart), qPrintable(logged.first()));
    // The raised text wraps exactly the error that the log line quotes.
    const QString caught = logged.first().mid(logged.first().indexOf(QStringLiteral(": ")) + 2);
    QVERIFY2(outcome.error.endsWith(QStringLiteral("channels: ") + caught), qPrintable(outcome.error));
}

void TestIpTvApi::detailFailures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("series");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("logStart"); // empty: no log line

    // Movie ids follow the 40 live channels; series ids start at 1.
    QTest::newRow("movie, info as an empty array") << "info-empty-array" << false << "45" << "Error Movie Detail 45: ";
    QTest::newRow("series, info as an empty array") << "info-empty-array" << true << "2" << "Error Serie Detail 2: ";
    QTest::newRow("series, episodes as an array") << "episodes-array" << true << "3" << "Error Serie Detail 3: ";
    QTest::newRow("movie, HTML page") << "catalogue-html" << false << "45"
                                      << "Error Movie Detail 45: FormatException: ";
    QTest::newRow("series, null") << "reply-null" << true << "3" << "Error Serie Detail 3: ";
    // An object with none of the details' members is no details, not empty ones.
    QTest::newRow("movie, refused login's object") << "details-refused" << false << "45"
                                                   << "Error Movie Detail 45: TypeError: ";
    QTest::newRow("series, refused login's object") << "details-refused" << true << "3"
                                                    << "Error Serie Detail 3: TypeError: ";
    // An empty fault leaves the panel answering normally; the unknown id gets an empty list, which
    // is logged as a failure.
    QTest::newRow("movie, unknown id (empty list)") << "" << false << "999999" << "Error Movie Detail 999999: ";
    // A 204 gives no details and no log line, for movies and series alike.
    QTest::newRow("movie, 204") << "status-204" << false << "45" << "";
    QTest::newRow("series, 204 (empty body)") << "status-204" << true << "3" << "";
}

void TestIpTvApi::detailFailures()
{
    QFETCH(QString, fault);
    QFETCH(bool, series);
    QFETCH(QString, id);
    QFETCH(QString, logStart);
    // The fault is set only when the row names one, since init has already cleared the panel.
    if (!fault.isEmpty())
        m_panel->setFault(fault);
    const auto [found, logged] = withLog([&] {
        return series ? QCoro::waitFor(IpTvApi::getSerieDetails(id)).has_value()
                      : QCoro::waitFor(IpTvApi::getMovieDetails(id)).has_value();
    });
    QVERIFY(!found);
    verifyLogged(logged, logStart);
}

void TestIpTvApi::guideFailures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("full");
    QTest::addColumn<QString>("logStart"); // empty: no log line

    // An object without epg_listings, null or a 204 give an empty guide silently; only HTML and a
    // 500 log.
    QTest::newRow("short, HTML page") << "catalogue-html" << false << "Error EPG 1: FormatException: ";
    QTest::newRow("full, HTML page") << "catalogue-html" << true << "Error Full EPG 1: FormatException: ";
    QTest::newRow("full, status 500") << "login-500" << true << "Error Full EPG 1: HttpException: Status code 500";
    QTest::newRow("short, object without epg_listings") << "list-as-object" << false << "";
    QTest::newRow("full, null") << "reply-null" << true << "";
    QTest::newRow("short, 204") << "status-204" << false << "";
}

void TestIpTvApi::guideFailures()
{
    QFETCH(QString, fault);
    QFETCH(bool, full);
    QFETCH(QString, logStart);
    m_panel->setFault(fault);
    // Every row uses stream 1; the fault decides the reply, not the id.
    const QString streamId = QStringLiteral("1");
    const auto [count, logged] = withLog([&] {
        return (full ? QCoro::waitFor(IpTvApi::getFullEPGbyStreamId(streamId))
                     : QCoro::waitFor(IpTvApi::getEPGbyStreamId(streamId)))
            .size();
    });
    QCOMPARE(count, 0);
    verifyLogged(logged, logStart);
}

void TestIpTvApi::accountIsReadAtEachRequest()
{
    // A profile switch between two requests sends the second one to the other panel.
    DemoPanelProcess other({"--live", "5", "--seed", "9"});
    QVERIFY(other.isRunning());
    // 40 shows that the first request reached the shared panel; 5 after login(other) shows that
    // the second one read the new account.
    const qsizetype first = streams(Kind::live).count;
    QCOMPARE(first, qsizetype(40));
    login(other);
    QCOMPARE(streams(Kind::live).count, qsizetype(5));
}

void TestIpTvApi::requestsInFlightTogether()
{
    // What the search screen does: the three catalogues at once, then wait for all.
    IpTvApi api;
    // All four tasks are created before any wait and are awaited in a different order; each count
    // matching its own kind shows that the replies do not get mixed up.
    QCoro::Task<QList<ChannelLive>> live = api.getLiveChannels();
    QCoro::Task<QList<ChannelMovie>> movies = api.getMovieChannels();
    QCoro::Task<QList<ChannelSerie>> series = api.getSeriesChannels();
    QCoro::Task<QList<EpgModel>> guide = IpTvApi::getFullEPGbyStreamId(QStringLiteral("1"));
    QCOMPARE(QCoro::waitFor(series).size(), qsizetype(12));
    QCOMPARE(QCoro::waitFor(movies).size(), qsizetype(60));
    QCOMPARE(QCoro::waitFor(live).size(), qsizetype(40));
    // The guide's result is not checked; it is only awaited alongside the others.
    QCoro::waitFor(guide);
}

QTEST_GUILESS_MAIN(TestIpTvApi)
#include "tst_ip_tv_api.moc"
