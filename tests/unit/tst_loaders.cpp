/*
 * Tests the category, channel and guide loaders against a demo panel that runs as a separate
 * process. Each test records the names of the states a loader emits, then checks the loader's
 * model and properties. The panel starts once for the whole case. Each test then gets a fresh
 * TestEnvironment, cleared panel faults and a login, so a fault set in one test does not reach the
 * next. Loaders are driven either by add() with an event or by direct calls such as load() and
 * getChannels(). Replies arrive asynchronously, so results are awaited with the QTRY_ macros.
 */
#include "common/demo_panel_process.h"
#include "common/state_recorder.h"
#include "common/test_env.h"
#include "3_logic/blocs/category_blocs.h"
#include "3_logic/blocs/channels_bloc.h"
#include "3_logic/blocs/epg_bloc.h"
#include "2_data/api/auth_api.h"

#include <QAbstractItemModelTester>
#include <QtTest>

class TestLoaders : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void categoriesSucceed();
    void categoryFailures();
    void channelsOfEachCatalogue();
    void emptyCategoryIsSuccess();
    void channelFailureCarriesText();
    void laterReplyWins();
    void epgFetchedOncePerChannel();

private:
    std::unique_ptr<DemoPanelProcess> m_panel;
    std::unique_ptr<TestEnvironment> m_env;
    IpTvApi m_api;
};

void TestLoaders::initTestCase()
{
    // One panel process serves every test in this case, so a failed start fails the whole case
    // here rather than in each test.
    m_panel = std::make_unique<DemoPanelProcess>(QStringList{"--live", "40", "--movies", "60", "--series", "20", "--slow-ms", "1500"});
    QVERIFY(m_panel->isRunning());
}

void TestLoaders::init()
{
    m_env = std::make_unique<TestEnvironment>();
    // Faults are cleared before logging in, so a fault left by an earlier test (such as
    // status-204) cannot make this login fail.
    m_panel->clearFaults();
    // Each test starts logged in against the panel's base address. A refused login fails here
    // instead of surfacing later as a loader failure.
    QVERIFY(QCoro::waitFor(AuthApi().login("demo", "demo", m_panel->baseUrl())));
}

void TestLoaders::cleanup()
{
    // Destroying the environment after each test keeps the state a test writes out of the next
    // one.
    m_env.reset();
}

void TestLoaders::categoriesSucceed()
{
    LiveCatyBloc live(m_api);
    MovieCatyBloc movies(m_api);
    SeriesCatyBloc series(m_api);
    StateRecorder liveStates(live);
    StateRecorder movieStates(movies);
    StateRecorder seriesStates(series);
    live.add(GetLiveCategories{});
    movies.add(GetMovieCategories{});
    series.add(GetSeriesCategories{});
    // QTRY_COMPARE polls until the names match or the default timeout passes. Because the whole
    // list is compared, any extra state, such as a second loading, also fails the check.
    QTRY_COMPARE(liveStates.names(), (QStringList{"LiveCatyLoading", "LiveCatySuccess"}));
    QTRY_COMPARE(movieStates.names(), (QStringList{"MovieCatyLoading", "MovieCatySuccess"}));
    QTRY_COMPARE(seriesStates.names(), (QStringList{"SeriesCatyLoading", "SeriesCatySuccess"}));
    QCOMPARE(live.status(), LiveCatyBloc::Status::LiveCatySuccess);
    QCOMPARE(movies.status(), MovieCatyBloc::Status::MovieCatySuccess);
    // Reading status through the property system checks that the value is exposed as a Q_PROPERTY,
    // not only through the C++ accessor.
    QCOMPARE(series.property("status").value<SeriesCatyBloc::Status>(), SeriesCatyBloc::Status::SeriesCatySuccess);
    QVERIFY(!liveStates.last<LiveCatySuccess>().categories.isEmpty());
    // The category model holds exactly as many rows as the list carried by the last success state.
    QCOMPARE(live.categories()->count(), liveStates.last<LiveCatySuccess>().categories.size());
}

void TestLoaders::categoryFailures()
{
    // The fault is set before the loader exists. The panel then answers with no live categories,
    // which the loader reports as a failure carrying a message.
    m_panel->setFault("empty-live-categories");
    LiveCatyBloc live(m_api);
    StateRecorder liveStates(live);
    live.load();
    QTRY_COMPARE(liveStates.names(), (QStringList{"LiveCatyLoading", "LiveCatyFailed"}));
    QCOMPARE(liveStates.last<LiveCatyFailed>().message, QStringLiteral("No categories found"));
    QCOMPARE(live.message(), QStringLiteral("No categories found"));
    QCOMPARE(live.status(), LiveCatyBloc::Status::LiveCatyFailed);

    // Any failure of the movie request: a failure state without a message.
    m_panel->setFault("catalogue-html");
    MovieCatyBloc movies(m_api);
    StateRecorder movieStates(movies);
    movies.load();
    QTRY_COMPARE(movieStates.names(), (QStringList{"MovieCatyLoading", "MovieCatyFailed"}));
    QCOMPARE(movies.message(), QString());
}

void TestLoaders::channelsOfEachCatalogue()
{
    ChannelsBloc bloc(m_api);
    StateRecorder states(bloc);
    CatalogueListModel &model = *bloc.channels();
    // The tester checks model invariants on every change across all three catalogue loads,
    // reporting breaches as QtTest failures.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const std::array<TypeCategory, 3> catalogues{TypeCategory::live, TypeCategory::movies, TypeCategory::series};
    for (TypeCategory catalogue : catalogues) {
        // The recorder is cleared for each catalogue, so each pass expects exactly one loading and
        // one success.
        states.clear();
        bloc.add(GetChannels{std::nullopt, catalogue});
        QTRY_COMPARE(states.names(), (QStringList{"ChannelsLoading", "ChannelsSuccess"}));
        QCOMPARE(bloc.status(), ChannelsBloc::Status::ChannelsSuccess);
        const auto &success = states.last<ChannelsSuccess>();
        QCOMPARE(success.catalogue, catalogue);
        QVERIFY(model.count() > 0);
        // catalogue() reports the enum as its integer value, which is why the expected value is
        // cast to int.
        QCOMPARE(bloc.catalogue(), int(catalogue));

        // A row handed on (get) reads like the row itself: each role name is a property of the
        // item with the same value.
        const int last = model.count() - 1;
        // The last row tests get() at the top of the valid range. Asking for count() further down
        // shows that one past it gives an invalid item.
        const CatalogueItem item = model.get(last);
        QVERIFY(item.isValid());
        const QHash<int, QByteArray> roles = model.roleNames();
        for (auto role = roles.begin(); role != roles.end(); ++role) {
            // Each role name must also be a property name of CatalogueItem. A role with no
            // matching property fails with its name printed.
            const int index = CatalogueItem::staticMetaObject.indexOfProperty(role.value());
            QVERIFY2(index >= 0, role.value());
            QCOMPARE(CatalogueItem::staticMetaObject.property(index).readOnGadget(&item).toString(),
                     model.data(model.index(last), role.key()).toString());
        }
        QVERIFY(!item.itemId().isEmpty());
        QVERIFY(!item.name().isEmpty());
    }
    // The item keeps the decoded value for C++ receivers; its id is the series id here.
    const CatalogueItem series = model.get(0);
    QVERIFY(series.as<ChannelSerie>() && !series.as<ChannelLive>());
    QCOMPARE(series.itemId(), *series.as<ChannelSerie>()->seriesId);
    QVERIFY(!model.get(model.count()).isValid());
    QVERIFY(std::holds_alternative<QList<ChannelSerie>>(states.last<ChannelsSuccess>().channels));
}

void TestLoaders::emptyCategoryIsSuccess()
{
    ChannelsBloc bloc(m_api);
    StateRecorder states(bloc);
    // An unknown category id yields an empty list, and that counts as success, not failure.
    bloc.add(GetChannels{QStringLiteral("no-such-category"), TypeCategory::movies});
    QTRY_COMPARE(states.names(), (QStringList{"ChannelsLoading", "ChannelsSuccess"}));
    QCOMPARE(bloc.channels()->count(), 0);
}

void TestLoaders::channelFailureCarriesText()
{
    m_panel->setFault("status-204");
    ChannelsBloc bloc(m_api);
    StateRecorder states(bloc);
    // An empty QVariant plays the role of std::nullopt: no category filter.
    bloc.getChannels(QVariant(), ChannelsBloc::Live);
    QTRY_COMPARE(states.names(), (QStringList{"ChannelsLoading", "ChannelsFailed"}));
    // The expected text nests two messages, an inner one naming the status code and an outer one
    // added on top. Both must match exactly.
    QCOMPARE(bloc.message(), QStringLiteral("Exception: Failed to load live channels: Exception: "
                                            "Failed to load live channels. Status code: 204"));
}

void TestLoaders::laterReplyWins()
{
    // Categories are fetched straight from the API to get two real ids. At least two are needed,
    // so the check fails early otherwise.
    const QList<CategoryModel> categories = QCoro::waitFor(m_api.getCategories("get_live_categories"));
    QVERIFY(categories.size() >= 2);
    const QString slow = *categories[0].categoryId;
    const QString fast = *categories[1].categoryId;
    // Only the first category is delayed by 800 ms, so its reply arrives after the reply for the
    // second category.
    m_panel->setSlowCategory(slow, 800);

    ChannelsBloc bloc(m_api);
    StateRecorder states(bloc);
    // Both requests go out without waiting. The first is not cancelled, so two loading and two
    // success states are recorded.
    bloc.add(GetChannels{slow, TypeCategory::live});
    bloc.add(GetChannels{fast, TypeCategory::live});
    // The timeout is raised to 10 s because the delayed reply must also arrive before four states
    // exist.
    QTRY_COMPARE_WITH_TIMEOUT(states.names().size(), 4, 10000);
    QCOMPARE(states.names(), (QStringList{"ChannelsLoading", "ChannelsLoading", "ChannelsSuccess", "ChannelsSuccess"}));
    // The reply that arrived last is what the holder shows: the first, slow category.
    const auto &shown = std::get<QList<ChannelLive>>(states.last<ChannelsSuccess>().channels);
    QVERIFY(!shown.isEmpty());
    // The last success carries the slow category's channels, and row 0 of the model agrees, so the
    // later reply replaced the earlier one.
    QCOMPARE(*shown.first().categoryId, slow);
    QCOMPARE(bloc.channels()->data(bloc.channels()->index(0), CatalogueListModel::CategoryIdRole).toString(), slow);
}

void TestLoaders::epgFetchedOncePerChannel()
{
    QList<ChannelLive> channels = QCoro::waitFor(m_api.getLiveChannels());
    // Channels the panel keeps a guide for.
    channels.removeIf([](const ChannelLive &c) { return c.epgChannelId.value_or(QString()).isEmpty(); });
    QVERIFY(channels.size() >= 2);
    const QString first = *channels[0].streamId;
    const QString second = *channels[1].streamId;
    const QString unknown = QStringLiteral("987654321"); // the panel has no guide for it
    // Only guide requests are counted, so other requests logged by the panel do not change the
    // tally.
    const auto epgRequests = [this] { return m_panel->requests().filter(QStringLiteral("get_short_epg")).size(); };

    EpgBloc bloc(m_api);
    StateRecorder states(bloc);
    m_panel->requests(true);
    bloc.add(LoadEpgForChannel{first});
    bloc.add(LoadEpgForChannel{first}); // while loading: no second request
    bloc.add(LoadEpgForChannel{second});
    bloc.add(LoadEpgForChannel{unknown});
    // The first channel is reported as loading right after add(), before any reply is awaited.
    QVERIFY(bloc.isLoading(first));
    // The unknown channel also ends up with a guide once answered, even though that guide is
    // empty.
    QTRY_VERIFY(bloc.hasGuide(first) && bloc.hasGuide(second) && bloc.hasGuide(unknown));
    // Guides that arrived while others loaded all survive in the last state.
    const EpgState &state = std::get<EpgState>(bloc.state());
    QVERIFY(!state.epgMap.value(first).isEmpty());
    QVERIFY(!state.epgMap.value(second).isEmpty());
    QVERIFY(state.epgMap.value(unknown).isEmpty());
    QVERIFY(!bloc.isLoading(first) && !bloc.isLoading(second) && !bloc.isLoading(unknown));
    // Three requests: first, second and unknown. The repeated event for the first channel, sent
    // while it was loading, made no request.
    QCOMPARE(epgRequests(), 3);
    // The guide also reaches the per-channel programme model: its first row for the first channel
    // has a title.
    QVERIFY(!bloc.lanes()->programmesOf(first)->index(0).data(EpgProgrammeModel::TitleRole).toString().isEmpty());

    // Known guides, even an empty one, are never fetched again.
    const int emissions = int(states.names().size());
    bloc.add(LoadEpgForChannel{unknown});
    bloc.add(LoadEpgForChannel{first});
    QCOMPARE(int(states.names().size()), emissions);
    QCOMPARE(epgRequests(), 3);
}

QTEST_GUILESS_MAIN(TestLoaders)
#include "tst_loaders.moc"
