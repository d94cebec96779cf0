/*
 * Exercises the catch-up path from channel list to playback address. CatchUpChannelModel filters
 * and sorts the channels that carry an archive. CatchUpProgrammeModel keeps only finished
 * programmes and turns one into a start-and-length span, and CatchUpGuide builds a timeshift
 * address from that span and refuses to play without readable times or an account. The model tests
 * feed decoded JSON in directly, while fetchFailureIsNotNoChannels logs in to a demo panel process
 * that initTestCase starts once for the whole case. Each test gets a fresh TestEnvironment with
 * all containers opened and panel faults cleared, so stored state and injected faults do not carry
 * over between tests.
 */
#include "common/demo_panel_process.h"
#include "common/stdout_capture.h"
#include "common/test_env.h"
#include "1_foundation/app_error.h"
#include "2_data/api/auth_api.h"
#include "2_data/api/ip_tv_api.h"
#include "2_data/store/key_value_store.h"
#include "2_data/store/locale_api.h"
#include "3_logic/catch_up_channel_model.h"
#include "3_logic/catch_up_programme_model.h"
#include "4_services/catch_up_guide.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include <ctime>

namespace {

// Decodes a JSON array text into live channels the way a fetch would, calling
// ChannelLive::fromJson once per element. Text that is not a JSON array decodes to an empty array
// and so to an empty list.
QList<ChannelLive> channels(const char *json)
{
    QList<ChannelLive> list;
    const QJsonArray array = QJsonDocument::fromJson(json).array();
    for (const QJsonValue &value : array)
        list << ChannelLive::fromJson(value.toObject());
    return list;
}

// Reads IdRole from column 0 of every row in row order, so a comparison checks both which channels
// survived and the order they appear in.
QStringList rowIds(const QAbstractItemModel &model)
{
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids << model.index(row, 0).data(CatchUpChannelModel::IdRole).toString();
    return ids;
}

// Builds an EPG entry with only the fields the programme model reads: Unix-second start and stop
// texts, plus optional raw start and end texts that are shown when no time window can be read.
EpgModel programme(const QString &title, const OptString &startTimestamp, const OptString &stopTimestamp,
                   const OptString &start = std::nullopt, const OptString &end = std::nullopt)
{
    EpgModel entry;
    entry.title = title;
    entry.startTimestamp = startTimestamp;
    entry.stopTimestamp = stopTimestamp;
    entry.start = start;
    entry.end = end;
    return entry;
}

} // namespace

class TestCatchUp : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void qualifyingChannels_data();
    void qualifyingChannels();
    void archiveText();
    void searchAndPlaceholders();
    void fetchFailureIsNotNoChannels();
    void pastProgrammesOnly();
    void spanOfAProgramme_data();
    void spanOfAProgramme();
    void catchUpAddress();
    void playNeedsTimesAndAccount();

private:
    // Started once in initTestCase and kept for every test; only the fetch test sends it requests.
    std::unique_ptr<DemoPanelProcess> m_panel;
    // Recreated in init and dropped in cleanup, so each test starts with an empty store.
    std::unique_ptr<TestEnvironment> m_env;
};

void TestCatchUp::initTestCase()
{
    // A fixed zone, so the start segment of the address can be written down.
    qputenv("TZ", "UTC");
    // tzset makes the C library reread TZ; without it, local-time conversions would keep the zone
    // read earlier and the expected times and address segments would shift.
    tzset();
    m_panel = std::make_unique<DemoPanelProcess>(QStringList{"--live", "80"});
    QVERIFY(m_panel->isRunning());
}

void TestCatchUp::init()
{
    m_env = std::make_unique<TestEnvironment>();
    // Containers must be opened after the environment exists, and clearing faults here stops a
    // fault set by one test from failing the next.
    openAllContainers();
    m_panel->clearFaults();
}

void TestCatchUp::cleanup()
{
    m_env.reset();
}

void TestCatchUp::qualifyingChannels_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("expected");

    // Neither an archive flag without days, nor days without the flag, nor a text "0" qualify.
    QTest::newRow("none qualify") << QByteArray(R"([
        {"stream_id":"1","num":1,"tv_archive":0,"tv_archive_duration":3},
        {"stream_id":"2","num":2,"tv_archive":1,"tv_archive_duration":0},
        {"stream_id":"3","num":3,"tv_archive":1},
        {"stream_id":"4","num":4,"tv_archive":"1","tv_archive_duration":"0"},
        {"stream_id":"5","num":5}])") << QStringList{};
    // A channel without num is placed before the numbered ones, and numbers compare as values, so
    // 3 precedes 12 even though "12" sorts before "3" as text.
    QTest::newRow("numbers 12, none, 3") << QByteArray(R"([
        {"stream_id":"twelve","num":12,"tv_archive":1,"tv_archive_duration":3},
        {"stream_id":"none","tv_archive":1,"tv_archive_duration":3},
        {"stream_id":"three","num":3,"tv_archive":1,"tv_archive_duration":3}])")
                                         << QStringList{"none", "three", "twelve"};
    // Numbers sent as text and equal numbers keep the panel's order among themselves.
    QTest::newRow("mixed, ties stable") << QByteArray(R"([
        {"stream_id":"a","num":"5","tv_archive":"1","tv_archive_duration":"7"},
        {"stream_id":"skip","num":1,"tv_archive":1,"tv_archive_duration":0},
        {"stream_id":"b","num":5,"tv_archive":1,"tv_archive_duration":1},
        {"stream_id":"c","num":2,"tv_archive":1,"tv_archive_duration":2}])")
                                        << QStringList{"c", "a", "b"};
}

void TestCatchUp::qualifyingChannels()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, expected);
    CatchUpChannelModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // A new model reports Loading until the first setChannels, so an empty list is not mistaken
    // for a finished load.
    QCOMPARE(model.status(), CatchUpChannelModel::Status::Loading);
    model.setChannels(channels(json.constData()));
    QCOMPARE(rowIds(model), expected);
    if (expected.isEmpty()) {
        // An empty result must give NoChannels and this fixed text; the fetch test checks that a
        // failure never produces it.
        QCOMPARE(model.status(), CatchUpChannelModel::Status::NoChannels);
        QCOMPARE(model.message(), QStringLiteral("No channels with Catch-Up support"));
    } else {
        QCOMPARE(model.status(), CatchUpChannelModel::Status::Ready);
        QCOMPARE(model.message(), QString());
        // get(0) must agree with row 0's IdRole, tying the invokable accessor to the model data.
        QCOMPARE(model.get(0).itemId(), expected.first());
    }
}

void TestCatchUp::archiveText()
{
    CatchUpChannelModel model;
    model.setChannels(channels(R"([
        {"stream_id":"1","num":1,"tv_archive":1,"tv_archive_duration":1},
        {"stream_id":"2","num":2,"name":"","tv_archive":1,"tv_archive_duration":3}])"));
    // The duration picks the wording: 1 gives the singular "day", 3 the plural "days".
    QCOMPARE(model.index(0, 0).data(CatchUpChannelModel::ArchiveRole).toString(), QStringLiteral("1 day archive"));
    QCOMPARE(model.index(1, 0).data(CatchUpChannelModel::ArchiveRole).toString(), QStringLiteral("3 days archive"));
    // An empty name falls back to the placeholder "Channel".
    QCOMPARE(model.index(1, 0).data(CatchUpChannelModel::NameRole).toString(), QStringLiteral("Channel"));
}

void TestCatchUp::searchAndPlaceholders()
{
    CatchUpChannelModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setChannels(channels(R"([
        {"stream_id":"1","num":1,"name":"BBC One HD","tv_archive":1,"tv_archive_duration":7},
        {"stream_id":"2","num":2,"name":"Arte","tv_archive":1,"tv_archive_duration":7},
        {"stream_id":"3","num":3,"tv_archive":1,"tv_archive_duration":7}])"));
    QSignalSpy statuses(&model, &CatchUpChannelModel::statusChanged);

    // Matching ignores letter case and looks for the query anywhere in the name, so "bbc" finds
    // "BBC One HD".
    model.setQuery(QStringLiteral("bbc"));
    QCOMPARE(rowIds(model), QStringList{"1"});
    // Not trimmed: the blank is part of what must match.
    model.setQuery(QStringLiteral("one "));
    QCOMPARE(rowIds(model), QStringList{"1"});
    // The leading blank is kept, so " arte" does not match "Arte", and the NoMatch message quotes
    // the query exactly as typed.
    model.setQuery(QStringLiteral(" arte"));
    QCOMPARE(rowIds(model), QStringList{});
    QCOMPARE(model.status(), CatchUpChannelModel::Status::NoMatch);
    QCOMPARE(model.message(), QStringLiteral("No channels match \" arte\""));
    QVERIFY(statuses.count() >= 3);

    // An empty query restores every qualifying channel in sort order and brings the status back to
    // Ready.
    model.setQuery(QString());
    QCOMPARE(rowIds(model), (QStringList{"1", "2", "3"}));
    QCOMPARE(model.status(), CatchUpChannelModel::Status::Ready);
}

// Against the panel: a failed fetch shows its error (never "No channels with Catch-Up
// support"), and a retry that succeeds lists exactly the panel's qualifying channels.
void TestCatchUp::fetchFailureIsNotNoChannels()
{
    // The login must succeed against the demo panel before load() can reach the panel's catalogue.
    QVERIFY(QCoro::waitFor(AuthApi().login("demo", "demo", m_panel->baseUrl())));
    CatchUpChannelModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy statuses(&model, &CatchUpChannelModel::statusChanged);

    // With this panel fault set, load() must end in Failed with a real error message, not in
    // NoChannels.
    m_panel->setFault(QStringLiteral("catalogue-html"));
    StdoutCapture log;
    model.load();
    // The fetch is asynchronous, so the status is polled for up to 20 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(model.status(), CatchUpChannelModel::Status::Failed, 20000);
    QVERIFY(!model.message().isEmpty());
    QVERIFY(model.message() != QStringLiteral("No channels with Catch-Up support"));
    QCOMPARE(model.count(), 0);
    // The failure is also written to stdout with the exact message the model exposes, which
    // StdoutCapture collects.
    QVERIFY(log.text().contains("Error fetching catch-up channels: " + model.message().toUtf8()));

    m_panel->clearFaults();
    model.load();
    // load() switches to Loading at once, before any reply arrives, and later moves to Ready.
    QCOMPARE(model.status(), CatchUpChannelModel::Status::Loading);
    QTRY_COMPARE_WITH_TIMEOUT(model.status(), CatchUpChannelModel::Status::Ready, 20000);

    IpTvApi api;
    // The expected list comes from a separate fetch of all live channels passed through the static
    // archiveChannels rule, so the model's rows must match that rule's output and its order.
    const QList<ChannelLive> all = waitForOrThrow(api.getLiveChannels());
    QStringList expected;
    for (const ChannelLive &channel : CatchUpChannelModel::archiveChannels(all))
        expected << channel.streamId.value_or(QString());
    // These checks stop the comparison from passing trivially: the panel must offer some
    // qualifying channels and some that do not qualify.
    QVERIFY(!expected.isEmpty());
    QVERIFY(expected.size() < all.size());
    QCOMPARE(rowIds(model), expected);
}

void TestCatchUp::pastProgrammesOnly()
{
    // A fixed now keeps the test repeatable. With TZ at UTC, now is 22:13:20, so earlier (7200 s
    // before) reads 20:13 and before (600 s before) reads 22:03, giving "20:13 - 22:03".
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    const QString before = QString::number(now.toSecsSinceEpoch() - 600);
    const QString earlier = QString::number(now.toSecsSinceEpoch() - 7200);
    const QString after = QString::number(now.toSecsSinceEpoch() + 600);
    const QString exactly = QString::number(now.toSecsSinceEpoch());

    CatchUpProgrammeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.status(), CatchUpProgrammeModel::Status::Loading);
    // Only the stop decides: "late" and "raw" end before now and stay, even though "raw" has an
    // unreadable start. "running" ends after now, "no stop" has none, "yesterday" is not a number,
    // and "ends now" equals now, so a stop must be strictly earlier.
    model.setEntries({programme("late", earlier, before),                                   // past
                      programme("running", before, after),                                  // still running
                      programme("no stop", earlier, std::nullopt),                          // no stop
                      programme("not a number", earlier, QStringLiteral("yesterday")),      // unreadable
                      programme("ends now", earlier, exactly),                              // not before now
                      programme("raw", QStringLiteral("x"), earlier, QStringLiteral("s"), QStringLiteral("e"))},
                     now);
    QCOMPARE(model.status(), CatchUpProgrammeModel::Status::Ready);
    QCOMPARE(model.count(), 2);
    // In the order received, not by time.
    QCOMPARE(model.index(0, 0).data(CatchUpProgrammeModel::TitleRole).toString(), QStringLiteral("late"));
    QCOMPARE(model.index(1, 0).data(CatchUpProgrammeModel::TitleRole).toString(), QStringLiteral("raw"));
    // Without a window (start unreadable in both forms) the raw texts stand in.
    QCOMPARE(model.index(1, 0).data(CatchUpProgrammeModel::TimeTextRole).toString(), QStringLiteral("s - e"));
    QCOMPARE(model.index(0, 0).data(CatchUpProgrammeModel::TimeTextRole).toString(), QStringLiteral("20:13 - 22:03"));

    // Titles arrive Base64-encoded.
    model.setEntries({programme(QStringLiteral("TmV3cw=="), earlier, before)}, now);
    QCOMPARE(model.index(0, 0).data(CatchUpProgrammeModel::TitleRole).toString(), QStringLiteral("News"));

    model.setEntries({programme("running", before, after)}, now);
    // When no entry qualifies, the status becomes Empty with this fixed message.
    QCOMPARE(model.status(), CatchUpProgrammeModel::Status::Empty);
    QCOMPARE(model.message(), QStringLiteral("No catch-up available"));
}

void TestCatchUp::spanOfAProgramme_data()
{
    QTest::addColumn<OptString>("start");
    QTest::addColumn<OptString>("stop");
    QTest::addColumn<qint64>("startSeconds");
    QTest::addColumn<qint64>("minutes"); // -1: none

    // Minutes are the whole minutes between stop and start: 3600 s gives 60, and 3599 s gives
    // 59.98, which is cut to 59 rather than rounded.
    QTest::newRow("60 minutes") << OptString("1700000000") << OptString("1700003600") << qint64(1700000000)
                                << qint64(60);
    QTest::newRow("truncated") << OptString("1700000000") << OptString("1700003599") << qint64(1700000000)
                               << qint64(59);
    // If either time is missing there is no span, and the startSeconds column is ignored.
    QTest::newRow("no start") << OptString() << OptString("1700003600") << qint64(0) << qint64(-1);
    QTest::newRow("no stop") << OptString("1700000000") << OptString() << qint64(0) << qint64(-1);
}

void TestCatchUp::spanOfAProgramme()
{
    QFETCH(OptString, start);
    QFETCH(OptString, stop);
    QFETCH(qint64, startSeconds);
    QFETCH(qint64, minutes);
    const auto span = CatchUpProgrammeModel::span(programme("p", start, stop));
    if (minutes < 0) {
        QVERIFY(!span);
        return;
    }
    QVERIFY(span);
    QCOMPARE(span->startSeconds, startSeconds);
    QCOMPARE(span->minutes, minutes);
}

void TestCatchUp::catchUpAddress()
{
    // 21:05 UTC on 7 March 2024, one hour long.
    const qint64 start = QDateTime(QDate(2024, 3, 7), QTime(21, 5), Qt::UTC).toSecsSinceEpoch();
    const auto span = CatchUpProgrammeModel::span(
        programme("p", QString::number(start), QString::number(start + 3600)));
    QVERIFY(span);
    const StreamAccount account{QStringLiteral("http://panel.test:8080/"), QStringLiteral("user"),
                                QStringLiteral("secret"), {}};
    // The address is the account base (its trailing slash is not doubled), "timeshift", the user
    // name and password, the span's minutes, the start as local "yyyy-MM-dd:HH-mm" (UTC here), and
    // the stream id with ".ts".
    QCOMPARE(CatchUpGuide::catchUpAddress(account, QStringLiteral("42"), *span),
             QStringLiteral("http://panel.test:8080/timeshift/user/secret/60/2024-03-07:21-05/42.ts"));
    // A hand-built Span gives 59 in the address, which shows the minutes segment is taken from
    // span.minutes and not recomputed.
    QCOMPARE(CatchUpGuide::catchUpAddress(account, QStringLiteral("42"), CatchUpProgrammeModel::Span{start, 59}),
             QStringLiteral("http://panel.test:8080/timeshift/user/secret/59/2024-03-07:21-05/42.ts"));
}

void TestCatchUp::playNeedsTimesAndAccount()
{
    // Entries are placed relative to the real current time, so both stops lie in the past when
    // play is called.
    const QDateTime now = QDateTime::currentDateTime();
    const QString earlier = QString::number(now.toSecsSinceEpoch() - 7200);
    const QString before = QString::number(now.toSecsSinceEpoch() - 600);
    CatchUpGuide guide;
    ChannelLive channel;
    channel.streamId = QStringLiteral("7");
    guide.setChannel(CatalogueItem(channel));
    // A guide with a channel but no other state titles itself "Catch Up".
    QCOMPARE(guide.title(), QStringLiteral("Catch Up"));
    guide.programmes()->setEntries({programme("bad start", QStringLiteral("noon"), before),
                                    programme("fine", earlier, before)},
                                   now);
    // Both entries are listed, because an unreadable start does not hide an entry; only the stop
    // filters.
    QCOMPARE(guide.programmes()->count(), 2);

    // An unreadable start is logged and plays nothing, with or without an account.
    {
        StdoutCapture log;
        // play returns 0 when nothing starts, and the date parse failure is logged with a
        // FormatException text.
        QCOMPARE(guide.play(0), 0);
        QVERIFY(log.text().contains("Error parsing dates: FormatException: "));
    }
    // No current account: nothing plays.
    QCOMPARE(guide.play(1), 0);
    // A row past the end of the list also gives 0.
    QCOMPARE(guide.play(5), 0);
}

QTEST_GUILESS_MAIN(TestCatchUp)
#include "tst_catch_up.moc"
