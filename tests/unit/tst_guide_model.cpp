/*
 * Tests the guide models. EpgProgrammeModel turns raw EpgModel entries into rows, and the tests
 * check row order, durations, the running flag and title search. EpgBloc with its EpgLaneModel is
 * tested across 1000 channels served by a DemoPanelProcess, with injected panel faults and through
 * a QML delegate. ShortGuideModel and CatchUpProgrammeModel are tested for the extra episode,
 * sub-title, category and icon fields. initTestCase starts the panel, logs in and picks the
 * channel ids once for the whole class, and cleanup clears any injected fault after each test.
 * QAbstractItemModelTester guards every model against inconsistent signals.
 */
#include "common/demo_panel_process.h"
#include "common/state_recorder.h"
#include "common/test_env.h"
#include "3_logic/blocs/epg_bloc.h"
#include "2_data/api/auth_api.h"
#include "2_data/models/epg_helpers.h"
#include "3_logic/catch_up_programme_model.h"
#include "3_logic/short_guide_model.h"

#include <QAbstractItemModelTester>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Number of live channels the demo panel serves and of lanes the large test loads at once.
constexpr int laneCount = 1000;

// A guide entry as panels send it: Base64 title, Unix-second times (0 leaves one out).
EpgModel entry(const QString &title, qint64 start, qint64 stop)
{
    EpgModel e;
    e.title = QString::fromLatin1(title.toUtf8().toBase64());
    // A zero start or stop leaves that timestamp unset, which the data rows use for entries
    // without a readable time.
    if (start)
        e.startTimestamp = QString::number(start);
    if (stop)
        e.stopTimestamp = QString::number(stop);
    return e;
}

// Reads TitleRole from column 0 of every row, in row order.
QStringList rowTitles(const QAbstractItemModel &model)
{
    QStringList titles;
    for (int row = 0; row < model.rowCount(); ++row)
        titles << model.index(row, 0).data(EpgProgrammeModel::TitleRole).toString();
    return titles;
}

} // namespace

class TestGuideModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void programmeRows_data();
    void programmeRows();
    void currentProgrammeAndSearch();
    void thousandLanesChangeOneRowPerGuide();
    void failedOrEmptyGuideEndsLoading_data();
    void failedOrEmptyGuideEndsLoading();
    void qmlLaneBindsToItsChannel();
    void xmltvExtras_data();
    void xmltvExtras();

private:
    // Counts the recorded panel requests whose text contains get_short_epg.
    int shortEpgRequests() { return int(m_panel->requests().filter(QStringLiteral("get_short_epg")).size()); }

    std::unique_ptr<DemoPanelProcess> m_panel;
    std::unique_ptr<TestEnvironment> m_env;
    IpTvApi m_api;
    QStringList m_ids;        // the first live channels of the panel
    QString m_idWithGuide;    // one of them whose guide is not empty
};

void TestGuideModel::initTestCase()
{
    // Starts the panel with laneCount live channels plus 10 movies and 5 series.
    m_panel = std::make_unique<DemoPanelProcess>(QStringList{"--live", QString::number(laneCount), "--movies", "10",
                                                             "--series", "5"});
    QVERIFY(m_panel->isRunning());
    m_env = std::make_unique<TestEnvironment>();
    // The login must succeed before m_api can list channels or fetch guides.
    QVERIFY(QCoro::waitFor(AuthApi().login("demo", "demo", m_panel->baseUrl())));
    for (const ChannelLive &channel : waitForOrThrow(m_api.getLiveChannels()))
        m_ids << channel.streamId.value_or(QString());
    QVERIFY(m_ids.size() >= laneCount);
    // Only the first laneCount ids are kept, even if the panel sends more.
    m_ids = m_ids.mid(0, laneCount);
    for (const QString &id : std::as_const(m_ids)) {
        // Finds the first channel whose guide is not empty, for the tests that need programmes to
        // arrive.
        if (!QCoro::waitFor(IpTvApi::getEPGbyStreamId(id)).isEmpty()) {
            m_idWithGuide = id;
            break;
        }
    }
    QVERIFY(!m_idWithGuide.isEmpty());
}

void TestGuideModel::cleanup()
{
    // A fault left set by one test would otherwise break every request made by the next.
    m_panel->clearFaults();
}

void TestGuideModel::programmeRows_data()
{
    QTest::addColumn<QList<EpgModel>>("entries");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QList<int>>("minutes");
    QTest::addColumn<int>("entryCount");

    const qint64 t = 1'709'800'000; // any instant; only differences matter
    // "Late" is listed first but starts an hour after "Early", so the rows swap; 3600 s and 1800 s
    // give 60 and 30 minutes.
    QTest::newRow("ordered by start") << QList<EpgModel>{entry("Late", t + 3600, t + 5400), entry("Early", t, t + 3600)}
                                      << QStringList{"Early", "Late"} << QList<int>{60, 30} << 2;
    QTest::newRow("same start keeps reply order")
        << QList<EpgModel>{entry("First", t, t + 600), entry("Second", t, t + 1200)}
        << QStringList{"First", "Second"} << QList<int>{10, 20} << 2;
    // "No end" has no stop time, so it gets no row but still counts in entryCount: 2 entries, 1
    // row.
    QTest::newRow("unreadable times are no row but an entry")
        << QList<EpgModel>{entry("No end", t, 0), entry("Shown", t, t + 1800)} << QStringList{"Shown"}
        << QList<int>{30} << 2;
    // The start comes after the stop, so the window is swapped; 5400 s give 90 minutes.
    QTest::newRow("reversed window swapped") << QList<EpgModel>{entry("Backwards", t + 5400, t)}
                                             << QStringList{"Backwards"} << QList<int>{90} << 1;
    // Durations are truncated, not rounded: 119 s give 1 minute and 10 s give 0.
    QTest::newRow("seconds truncated") << QList<EpgModel>{entry("Short", t, t + 119), entry("Blink", t + 200, t + 210)}
                                       << QStringList{"Short", "Blink"} << QList<int>{1, 0} << 2;
    QTest::newRow("empty guide") << QList<EpgModel>{} << QStringList{} << QList<int>{} << 0;
}

void TestGuideModel::programmeRows()
{
    QFETCH(QList<EpgModel>, entries);
    QFETCH(QStringList, titles);
    QFETCH(QList<int>, minutes);
    QFETCH(int, entryCount);

    EpgProgrammeModel model(QStringLiteral("7"));
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy status(&model, &EpgProgrammeModel::statusChanged);
    model.setLoading(true);
    model.setEntries(entries);

    // setLoading(true) and setEntries each emit statusChanged exactly once.
    QCOMPARE(status.size(), 2);
    QVERIFY(!model.loading());
    QVERIFY(model.loaded());
    QCOMPARE(model.entryCount(), entryCount);
    QCOMPARE(model.count(), int(titles.size()));
    QCOMPARE(rowTitles(model), titles);
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        // Start never follows end, which also holds for the swapped row.
        QVERIFY(index.data(EpgProgrammeModel::StartRole).toDateTime()
                <= index.data(EpgProgrammeModel::EndRole).toDateTime());
        QCOMPARE(index.data(EpgProgrammeModel::DurationMinutesRole).toInt(), minutes.at(row));
    }
}

void TestGuideModel::currentProgrammeAndSearch()
{
    // Real time is used because RunningRole is judged against the current clock, not against a
    // passed instant.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    EpgProgrammeModel model;
    // "Hidden Gem" has neither time, so it gets no row but remains searchable.
    model.setEntries({entry("Next", now + 1800, now + 5400), entry("Over", now - 7200, now - 3600),
                      entry("Running", now - 1800, now + 1800), entry("Hidden Gem", 0, 0)});

    QCOMPARE(rowTitles(model), (QStringList{"Over", "Running", "Next"}));
    QList<bool> running;
    for (int row = 0; row < model.rowCount(); ++row)
        running << model.index(row).data(EpgProgrammeModel::RunningRole).toBool();
    QCOMPARE(running, (QList<bool>{false, true, false}));

    const QDateTime at = QDateTime::fromSecsSinceEpoch(now);
    QCOMPARE(model.indexOfCurrent(at), 1);
    // now − 5000 s lies inside "Over" (now − 7200 to now − 3600), so row 0.
    QCOMPARE(model.indexOfCurrent(at.addSecs(-5000)), 0);
    QCOMPARE(model.indexOfCurrent(at.addSecs(3600)), 2); // between programmes: the next one
    // Three hours on is past the end of "Next" at now + 5400 s, so there is no current row: −1.
    QCOMPARE(model.indexOfCurrent(at.addSecs(3 * 3600)), -1);

    // Search reaches every title of the guide, even one without a place on the axis.
    QVERIFY(model.titleContains(QStringLiteral("  hidden gem ")));
    QVERIFY(model.titleContains(QStringLiteral("RUNN")));
    QVERIFY(!model.titleContains(QStringLiteral("weather")));
    // A query of only spaces matches nothing.
    QVERIFY(!model.titleContains(QStringLiteral("   ")));
}

void TestGuideModel::thousandLanesChangeOneRowPerGuide()
{
    // What each lane announced, checked at each change of the lane model.
    QSet<int> touched; // lanes whose own programme model signalled since the last lane change
    QSet<int> announced; // of those, the lanes whose programme model announced new rows
    // Number of lane-model dataChanged signals per lane row; each must end at exactly 1.
    QList<int> arrivals(laneCount, 0);
    QStringList faults;
    // Loaded guides counted at the previous lane change; each change must add exactly one.
    int loadedLanes = 0;

    EpgBloc bloc(m_api);
    EpgLaneModel *lanes = bloc.lanes();
    QAbstractItemModelTester laneTester(lanes, QAbstractItemModelTester::FailureReportingMode::QtTest);
    StateRecorder states(bloc);
    QSignalSpy inserted(lanes, &QAbstractItemModel::rowsInserted);
    // Called with true before any fetch of this test starts.
    m_panel->requests(true);

    for (const QString &id : std::as_const(m_ids)) {
        bloc.loadEpgForChannel(id);
        bloc.loadEpgForChannel(id); // under way: neither a second request nor a second lane
    }
    // Each loadEpgForChannel call adds its lane at once, as a single inserted row at the next
    // position, in call order.
    QCOMPARE(lanes->rowCount(), laneCount);
    QCOMPARE(inserted.size(), laneCount);
    for (int row = 0; row < laneCount; ++row) {
        QCOMPARE(inserted.at(row).at(1).toInt(), row);
        QCOMPARE(inserted.at(row).at(2).toInt(), row);
        const QModelIndex lane = lanes->index(row);
        QCOMPARE(lane.data(EpgLaneModel::StreamIdRole).toString(), m_ids.at(row));
        QCOMPARE(lanes->rowOf(m_ids.at(row)), row);
        // A fresh lane is loading and not yet loaded until its guide arrives.
        QVERIFY(lane.data(EpgLaneModel::LoadingRole).toBool());
        QVERIFY(!lane.data(EpgLaneModel::LoadedRole).toBool());
        QCOMPARE(lane.data(EpgLaneModel::ProgrammesRole).value<EpgProgrammeModel *>(),
                 lanes->programmesOf(m_ids.at(row)));
    }
    // Cleared so that any later insertion shows up in the structural-change check.
    inserted.clear();

    QObject watcher; // ends the connections below before the tracking state goes
    std::vector<std::unique_ptr<QAbstractItemModelTester>> programmeTesters;
    for (int row = 0; row < laneCount; ++row) {
        EpgProgrammeModel *programmes = lanes->programmesOf(m_ids.at(row));
        programmeTesters.push_back(std::make_unique<QAbstractItemModelTester>(
            programmes, QAbstractItemModelTester::FailureReportingMode::QtTest));
        // Any signal marks the lane as touched; a reset or a row insertion also counts as
        // announcing its new rows.
        const auto touch = [&touched, row] { touched.insert(row); };
        const auto announce = [&touched, &announced, row] {
            touched.insert(row);
            announced.insert(row);
        };
        connect(programmes, &QAbstractItemModel::modelAboutToBeReset, &watcher, announce);
        connect(programmes, &QAbstractItemModel::rowsAboutToBeInserted, &watcher, announce);
        connect(programmes, &QAbstractItemModel::rowsAboutToBeRemoved, &watcher, touch);
        connect(programmes, &QAbstractItemModel::dataChanged, &watcher, touch);
        connect(programmes, &QAbstractItemModel::layoutAboutToBeChanged, &watcher, touch);
        connect(programmes, &EpgProgrammeModel::statusChanged, &watcher, touch);
    }
    // Checks each lane change as it happens and collects faults as text instead of failing inside
    // the slot: one row per change, a finished guide, no other lane's programmes signalled since
    // the last change, filled rows announced, and exactly one more loaded guide.
    connect(lanes, &QAbstractItemModel::dataChanged, &watcher,
            [&](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                const int row = topLeft.row();
                if (bottomRight.row() != row)
                    faults << QStringLiteral("rows %1 to %2 in one change").arg(row).arg(bottomRight.row());
                ++arrivals[row];
                const EpgProgrammeModel *lane = lanes->programmesOf(m_ids.at(row));
                if (lane->loading() || !lane->loaded())
                    faults << QStringLiteral("lane %1 changed without its guide").arg(row);
                if (touched != QSet<int>{row})
                    faults << QStringLiteral("lane %1 changed along with programmes of %2 lanes").arg(row).arg(touched.size());
                if (lane->count() > 0 && !announced.contains(row))
                    faults << QStringLiteral("lane %1 filled its programmes unannounced").arg(row);
                touched.clear();
                announced.clear();
                // Recounts loaded guides across all lanes at every change, to catch two guides
                // landing in one change.
                const int loaded = int(std::count_if(m_ids.cbegin(), m_ids.cend(), [&](const QString &id) {
                    return lanes->programmesOf(id)->loaded();
                }));
                if (loaded != loadedLanes + 1)
                    faults << QStringLiteral("%1 guides arrived in one change").arg(loaded - loadedLanes);
                loadedLanes = loaded;
            });
    QSignalSpy reset(lanes, &QAbstractItemModel::modelReset);
    QSignalSpy removed(lanes, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(lanes, &QAbstractItemModel::rowsMoved);
    QSignalSpy layout(lanes, &QAbstractItemModel::layoutChanged);

    // Waits up to 120 seconds for every lane to stop loading.
    QTRY_VERIFY_WITH_TIMEOUT(std::none_of(m_ids.cbegin(), m_ids.cend(),
                                          [&](const QString &id) { return lanes->programmesOf(id)->loading(); }),
                             120000);
    // Reports at most the first five faults.
    QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 5).join(QStringLiteral("; "))));
    QCOMPARE(loadedLanes, laneCount);
    QCOMPARE(arrivals, QList<int>(laneCount, 1));
    QCOMPARE(int(states.names().size()), 2 * laneCount); // one when each fetch starts, one when it ends
    // Once the lanes were inserted, no further rows were inserted, removed or moved, and the model
    // was neither reset nor relaid out.
    QCOMPARE(inserted.size() + reset.size() + removed.size() + moved.size() + layout.size(), 0);
    QCOMPARE(shortEpgRequests(), laneCount);

    // Each lane holds its own channel's guide, as the state has it.
    const EpgState &state = std::get<EpgState>(bloc.state());
    int withProgrammes = 0;
    for (const QString &id : std::as_const(m_ids)) {
        const EpgProgrammeModel *lane = lanes->programmesOf(id);
        // The bloc state maps each stream id to its raw guide list.
        const QList<EpgModel> guide = state.epgMap.value(id);
        QCOMPARE(lane->entryCount(), int(guide.size()));
        QVERIFY(!lane->loading());
        if (guide.isEmpty())
            continue;
        ++withProgrammes;
        // decodeEpgText undoes the Base64 the panel uses for titles.
        QCOMPARE(lane->index(0).data(EpgProgrammeModel::TitleRole).toString(), decodeEpgText(guide.first().title));
    }
    QVERIFY(withProgrammes > 0);

    // Known guides, empty ones included, are never asked for again.
    for (const QString &id : std::as_const(m_ids))
        bloc.loadEpgForChannel(id);
    // No load is started again: the state count and the arrivals stay as they were.
    QCOMPARE(int(states.names().size()), 2 * laneCount);
    QCOMPARE(arrivals, QList<int>(laneCount, 1));
    // No programme model signalled during the repeated loads.
    QVERIFY(touched.isEmpty());
    QCOMPARE(lanes->rowCount(), laneCount);
}

void TestGuideModel::failedOrEmptyGuideEndsLoading_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("knownChannel");
    // Each fault is a name the demo panel understands; the last row injects none and uses a
    // channel the panel does not have.
    QTest::newRow("HTML instead of JSON") << QStringLiteral("catalogue-html") << true;
    QTest::newRow("status 204") << QStringLiteral("status-204") << true;
    QTest::newRow("object without listings") << QStringLiteral("list-as-object") << true;
    QTest::newRow("channel unknown to the panel") << QString() << false;
}

void TestGuideModel::failedOrEmptyGuideEndsLoading()
{
    QFETCH(QString, fault);
    QFETCH(bool, knownChannel);
    if (!fault.isEmpty())
        m_panel->setFault(fault);
    // An id outside the panel's channels when the row calls for an unknown channel.
    const QString id = knownChannel ? m_idWithGuide : QStringLiteral("987654321");

    EpgBloc bloc(m_api);
    EpgLaneModel *lanes = bloc.lanes();
    QSignalSpy changed(lanes, &QAbstractItemModel::dataChanged);
    m_panel->requests(true);
    bloc.loadEpgForChannel(id);
    // The lane exists as soon as the load is requested, before any reply.
    EpgProgrammeModel *lane = lanes->programmesOf(id);
    QVERIFY(lane);
    QAbstractItemModelTester tester(lane, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(lane->loading());

    QTRY_VERIFY(!lane->loading());
    QVERIFY(lane->loaded());
    QCOMPARE(lane->entryCount(), 0);
    QCOMPARE(lane->rowCount(), 0);
    // Even a failed or empty guide ends with exactly one lane change.
    QCOMPARE(changed.size(), 1);
    // Row 0 is this channel's lane, the only lane of a fresh bloc.
    QCOMPARE(lanes->index(0).data(EpgLaneModel::LoadingRole).toBool(), false);
    QCOMPARE(lanes->index(0).data(EpgLaneModel::EntryCountRole).toInt(), 0);

    // An empty guide counts as known: the panel mending itself does not bring a second request.
    m_panel->clearFaults();
    bloc.loadEpgForChannel(id);
    QVERIFY(!lane->loading());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(shortEpgRequests(), 1);
}

void TestGuideModel::qmlLaneBindsToItsChannel()
{
    // How a lane delegate driven by the screen's channel list reaches its own guide.
    QQmlEngine engine;
    // TESSEL_QML_IMPORT_DIR must be defined by the build so the Tessel.Logic import resolves.
    engine.addImportPath(QStringLiteral(TESSEL_QML_IMPORT_DIR));
    QQmlComponent component(&engine);
    // The delegate asks the bloc to load its channel on completion and then takes the lane; ready
    // turns true once that lane has loaded.
    component.setData(R"(
        import QtQml
        import Tessel.Logic
        QtObject {
            required property EpgBloc bloc
            required property string streamId
            property EpgProgrammeModel lane
            readonly property bool ready: lane !== null && !lane.loading && lane.loaded
            readonly property int rows: lane ? lane.count : -1
            readonly property string firstTitle: ready && rows > 0 ? titleOf(0) : ""
            function titleOf(row: int): string {
                return lane.data(lane.index(row, 0), EpgProgrammeModel.TitleRole)
            }
            Component.onCompleted: {
                bloc.loadEpgForChannel(streamId)
                lane = bloc.lanes.programmesOf(streamId)
            }
        })",
                      QUrl(QStringLiteral("lane.qml")));
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));

    EpgBloc bloc(m_api);
    // Both required properties are given at creation, so Component.onCompleted already sees the
    // bloc and the stream id.
    std::unique_ptr<QObject> delegate(component.createWithInitialProperties(
        {{QStringLiteral("bloc"), QVariant::fromValue(&bloc)}, {QStringLiteral("streamId"), m_idWithGuide}}));
    QVERIFY2(delegate, qPrintable(component.errorString()));
    EpgProgrammeModel *lane = bloc.lanes()->programmesOf(m_idWithGuide);
    // The delegate holds the same lane object as the bloc before any guide has arrived.
    QCOMPARE(delegate->property("lane").value<EpgProgrammeModel *>(), lane);
    QVERIFY(!delegate->property("ready").toBool());

    // Polls until the guide arrives and the bindings on ready re-evaluate.
    QTRY_VERIFY(delegate->property("ready").toBool());
    QVERIFY(lane->count() > 0);
    QCOMPARE(delegate->property("rows").toInt(), lane->count());
    QCOMPARE(delegate->property("firstTitle").toString(), lane->index(0).data(EpgProgrammeModel::TitleRole).toString());
}

void TestGuideModel::xmltvExtras_data()
{
    QTest::addColumn<QString>("episode");
    QTest::addColumn<QString>("subTitle");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("extras");
    // Extras join the present parts with " · "; a sub-title equal to the episode apart from case
    // is dropped, and blank parts add nothing.
    QTest::newRow("all three") << "S1 E5" << "The Return" << "Drama, Crime" << "S1 E5 · The Return · Drama, Crime";
    QTest::newRow("sub-title repeats the episode") << "S3 E12" << "s3 e12" << "Entertainment" << "S3 E12 · Entertainment";
    QTest::newRow("category only") << "" << "" << "News" << "News";
    QTest::newRow("blanks are nothing") << " " << "" << "" << "";
    // Null values leave every extra field unset, unlike the empty strings of the rows above.
    QTest::newRow("a panel's guide gives none") << QString() << QString() << QString() << "";
}

void TestGuideModel::xmltvExtras()
{
    QFETCH(QString, episode);
    QFETCH(QString, subTitle);
    QFETCH(QString, category);
    QFETCH(QString, extras);
    // One instant is shared by both the short guide and the catch-up model.
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 t = now.toSecsSinceEpoch();
    // One programme that ended (catch-up lists it) and one running (the short guide lists it).
    QList<EpgModel> entries{entry(QStringLiteral("Past"), t - 7200, t - 3600), entry(QStringLiteral("Now"), t - 60, t + 3600)};
    // A null string leaves the field unset, while an empty string sets it to empty.
    const auto text = [](const QString &value) { return value.isNull() ? OptString() : OptString(value); };
    for (EpgModel &e : entries) {
        e.episodeNum = text(episode);
        e.subTitle = text(subTitle);
        e.category = text(category);
        // The icon is set in every row except the last one, whose episode is null.
        e.icon = text(episode.isNull() ? QString() : QStringLiteral("http://img.test/p.png"));
    }
    const QString icon = episode.isNull() ? QString() : QStringLiteral("http://img.test/p.png");

    ShortGuideModel shortGuide;
    QAbstractItemModelTester shortTester(&shortGuide);
    // The formatter returns empty text so that only the fields under test vary.
    shortGuide.setTimeRangeFormatter([](const QDateTime &, const QDateTime &) { return QString(); });
    shortGuide.setEntries(entries, now, false);
    // Only "Now" runs at the given instant, so the short guide has one row.
    QCOMPARE(shortGuide.rowCount(), 1);
    QCOMPARE(shortGuide.index(0).data(ShortGuideModel::ExtrasRole).toString(), extras);
    QCOMPARE(shortGuide.index(0).data(ShortGuideModel::IconRole).toString(), icon);

    CatchUpProgrammeModel catchUp;
    QAbstractItemModelTester catchUpTester(&catchUp);
    catchUp.setTimeRangeFormatter([](const QDateTime &, const QDateTime &) { return QString(); });
    catchUp.setEntries(entries, now);
    // Only "Past" has ended, so catch-up lists that one alone.
    QCOMPARE(catchUp.rowCount(), 1);
    QCOMPARE(catchUp.index(0).data(CatchUpProgrammeModel::ExtrasRole).toString(), extras);
    QCOMPARE(catchUp.index(0).data(CatchUpProgrammeModel::IconRole).toString(), icon);

    // The guide grid keeps each piece apart for its details dialog.
    EpgProgrammeModel lane(QStringLiteral("1"));
    QAbstractItemModelTester laneTester(&lane);
    lane.setEntries(entries);
    // Row 1 is "Now", because rows are ordered by start and "Past" comes first.
    QCOMPARE(lane.index(1).data(EpgProgrammeModel::EpisodeRole).toString(), episode);
    QCOMPARE(lane.index(1).data(EpgProgrammeModel::SubTitleRole).toString(), subTitle);
    QCOMPARE(lane.index(1).data(EpgProgrammeModel::CategoryRole).toString(), category);
    QCOMPARE(lane.index(1).data(EpgProgrammeModel::IconRole).toString(), icon);
}

QTEST_GUILESS_MAIN(TestGuideModel)
#include "tst_guide_model.moc"
