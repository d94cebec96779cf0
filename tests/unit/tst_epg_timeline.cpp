#include "common/demo_panel_process.h"
#include "common/test_env.h"
#include "2_data/api/auth_api.h"
#include "2_data/models/epg_helpers.h"
#include "3_logic/blocs/epg_bloc.h"
#include "3_logic/epg_channel_model.h"
#include "3_logic/epg_timeline_geometry.h"
#include "4_services/epg_lane_blocks.h"
#include "4_services/epg_timeline.h"

#include <QAbstractItemModelTester>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace Geometry = EpgTimelineGeometry;

namespace {

QDateTime at(int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, minute, second), Qt::LocalTime);
}

ChannelLive channel(const QString &id, const QString &name, qint64 archive = 0, qint64 archiveDays = 0)
{
    ChannelLive c;
    c.streamId = id;
    if (!name.isNull())
        c.name = name;
    c.tvArchive = archive;
    c.tvArchiveDuration = archiveDays;
    return c;
}

EpgModel entry(const QString &title, const QDateTime &start, const QDateTime &end)
{
    EpgModel e;
    e.title = QString::fromLatin1(title.toUtf8().toBase64());
    e.startTimestamp = QString::number(start.toSecsSinceEpoch());
    e.stopTimestamp = QString::number(end.toSecsSinceEpoch());
    return e;
}

// A lane's guide on the axis of a guide opened at 14:37 on the 7th (axis from 12:00, 250 px an
// hour). Rows, in start order, with their blocks:
//   0 10:00-11:59 none      1 11:30-12:30 -125..125   2 12:30-14:00 125..500
//   3 14:00, 10 s none      4 14:00-16:00 500..1000   5 14:30-15:00 625..750 (over 4)
//   6 16:00-20:00 1000..2000  7 20:00-02:00 2000..3500  8 11:00-14:00 next day 5750..6500
QList<EpgModel> laneGuide()
{
    return {entry("Early", at(7, 10, 0), at(7, 11, 59)),     entry("Across", at(7, 11, 30), at(7, 12, 30)),
            entry("Lunch", at(7, 12, 30), at(7, 14, 0)),     entry("Blink", at(7, 14, 0), at(7, 14, 0, 10)),
            entry("Long", at(7, 14, 0), at(7, 16, 0)),       entry("Inset", at(7, 14, 30), at(7, 15, 0)),
            entry("Evening", at(7, 16, 0), at(7, 20, 0)),    entry("Night", at(7, 20, 0), at(8, 2, 0)),
            entry("Tomorrow", at(8, 11, 0), at(8, 14, 0))};
}

QList<int> programmesOf(const EpgLaneBlocks &blocks)
{
    QList<int> rows;
    for (int row = 0; row < blocks.rowCount(); ++row)
        rows << blocks.index(row).data(EpgLaneBlocks::ProgrammeRole).toInt();
    return rows;
}

QStringList shownNames(const EpgChannelModel &model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.index(row).data(EpgChannelModel::NameRole).toString();
    return names;
}

} // namespace

class TestEpgTimeline : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void axisStart();
    void blocks_data();
    void blocks();
    void openingScroll_data();
    void openingScroll();
    void catchUpOffer_data();
    void catchUpOffer();
    void laneBlocksOfTheVisibleHours_data();
    void laneBlocksOfTheVisibleHours();
    void laneBlocksFollowTheScroll();
    void searchByNameAndLoadedTitles();
    void lanesFetchOnceWithinBound();
    void parkedLaneWaitsUntilBack();
    void oddGuides_data();
    void oddGuides();
    // Last: its stalled reply holds a panel worker for a minute.
    void stalledGuideIsGivenUp();

private:
    std::unique_ptr<DemoPanelProcess> m_panel;
    std::unique_ptr<TestEnvironment> m_env;
    IpTvApi m_api;
    QList<ChannelLive> m_channels;
};

void TestEpgTimeline::initTestCase()
{
    m_panel = std::make_unique<DemoPanelProcess>(QStringList{"--live", "2000", "--movies", "5", "--series", "5"});
    QVERIFY(m_panel->isRunning());
    m_env = std::make_unique<TestEnvironment>();
    QVERIFY(QCoro::waitFor(AuthApi().login("demo", "demo", m_panel->baseUrl())));
    m_channels = waitForOrThrow(m_api.getLiveChannels());
    QVERIFY(m_channels.size() >= 2000);
}

void TestEpgTimeline::axisStart()
{
    // Opened at 14:37 the axis runs from 12:00 today to 12:00 tomorrow.
    const QDateTime start = Geometry::axisStart(at(7, 14, 37, 12));
    QCOMPARE(start, at(7, 12, 0));
    QCOMPARE(start.addSecs(Geometry::axisHours * 3600), at(8, 12, 0));
    QCOMPARE(Geometry::gridWidth, 6000.0);
    // Just after midnight the axis begins the evening before.
    QCOMPARE(Geometry::axisStart(at(8, 0, 5)), at(7, 22, 0));
}

void TestEpgTimeline::blocks_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<bool>("placed");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("width");

    // Axis from 12:00 on the 7th.
    QTest::newRow("inside") << at(7, 14, 0) << at(7, 15, 30) << true << 500.0 << 375.0;
    QTest::newRow("began before the axis") << at(7, 11, 30) << at(7, 12, 30) << true << -125.0 << 250.0;
    QTest::newRow("ended a minute before the axis") << at(7, 10, 0) << at(7, 11, 59) << false << 0.0 << 0.0;
    QTest::newRow("ends at the axis start") << at(7, 11, 0) << at(7, 12, 0) << true << -250.0 << 250.0;
    QTest::newRow("ten seconds: no whole minute") << at(7, 14, 0) << at(7, 14, 0, 10) << false << 0.0 << 0.0;
    QTest::newRow("one minute") << at(7, 14, 0) << at(7, 14, 1) << true << 500.0 << 250.0 / 60;
    QTest::newRow("seconds truncated") << at(7, 13, 0, 59) << at(7, 13, 2, 58) << true << 250.0 << 250.0 / 60;
    QTest::newRow("runs past the axis end, not cut") << at(8, 11, 0) << at(8, 14, 0) << true << 5750.0 << 750.0;
    QTest::newRow("zero length") << at(7, 14, 0) << at(7, 14, 0) << false << 0.0 << 0.0;
    QTest::newRow("no times") << QDateTime() << QDateTime() << false << 0.0 << 0.0;
}

void TestEpgTimeline::blocks()
{
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(bool, placed);
    QFETCH(double, x);
    QFETCH(double, width);

    const QDateTime axis = Geometry::axisStart(at(7, 14, 37));
    const auto block = Geometry::placeBlock(axis, start, end);
    QCOMPARE(block.has_value(), placed);
    if (placed) {
        QCOMPARE(block->x, x);
        QCOMPARE(block->width, width);
    }
    // The screen's form of the same: an empty rectangle for no block.
    const EpgTimeline timeline(at(7, 14, 37));
    const QRectF rect = timeline.blockRect(start, end);
    QCOMPARE(!rect.isEmpty(), placed);
    if (placed)
        QCOMPARE(rect, QRectF(x, 0, width, Geometry::rowHeight));
}

void TestEpgTimeline::openingScroll_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<double>("viewport");
    QTest::addColumn<double>("scrollX");

    // 14:37 is 2 h 37 min (654 px, truncated) from 12:00, and stands 100 px from the edge.
    QTest::newRow("14:37") << at(7, 14, 37) << 1400.0 << 654.1666666666666 - 100;
    QTest::newRow("seconds do not count") << at(7, 14, 37, 59) << 1400.0 << 654.1666666666666 - 100;
    QTest::newRow("early in the axis: clamped at 0") << at(7, 12, 10) << 1400.0 << 0.0;
    QTest::newRow("past the end of the scroll range") << at(8, 11, 50) << 1400.0 << 6000.0 - 1400;
    QTest::newRow("viewport wider than the grid") << at(7, 14, 37) << 8000.0 << 0.0;
}

void TestEpgTimeline::openingScroll()
{
    QFETCH(QDateTime, now);
    QFETCH(double, viewport);
    QFETCH(double, scrollX);
    const QDateTime axis = Geometry::axisStart(at(7, 14, 37));
    QVERIFY(qAbs(Geometry::nowScrollX(axis, now, viewport) - scrollX) < 1e-6);
}

void TestEpgTimeline::catchUpOffer_data()
{
    QTest::addColumn<ChannelLive>("channel");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<EpgTimeline::CatchUp>("offer");

    using C = EpgTimeline::CatchUp;
    const ChannelLive archived = channel("1", "A", 1, 3);
    // Now is 14:37 on the 7th.
    QTest::newRow("past, in the archive") << archived << at(7, 10, 0) << at(7, 11, 0) << C::WatchFromStart;
    QTest::newRow("running") << archived << at(7, 14, 0) << at(7, 15, 0) << C::Restart;
    QTest::newRow("future") << archived << at(7, 15, 0) << at(7, 16, 0) << C::None;
    QTest::newRow("older than the archive") << archived << at(4, 10, 0) << at(4, 11, 0) << C::None;
    QTest::newRow("just inside the archive") << archived << at(4, 14, 40) << at(4, 15, 0) << C::WatchFromStart;
    QTest::newRow("no archive") << channel("2", "B", 0, 3) << at(7, 10, 0) << at(7, 11, 0) << C::None;
    QTest::newRow("no archive, running") << channel("2", "B", 0, 3) << at(7, 14, 0) << at(7, 15, 0) << C::None;
    QTest::newRow("archive of no days") << channel("3", "C", 1, 0) << at(7, 10, 0) << at(7, 11, 0) << C::None;
}

void TestEpgTimeline::catchUpOffer()
{
    QFETCH(ChannelLive, channel);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(EpgTimeline::CatchUp, offer);
    QCOMPARE(EpgTimeline::catchUpFor(channel, start, end, at(7, 14, 37)), offer);
}

void TestEpgTimeline::laneBlocksOfTheVisibleHours_data()
{
    QTest::addColumn<double>("viewX");
    QTest::addColumn<QList<int>>("programmes");

    // The span is the whole hours in view and one more at each side; blocks that touch its
    // edge from outside are left out. A view 1000 wide.
    QTest::newRow("axis start") << 0.0 << QList<int>{1, 2, 4, 5, 6};
    QTest::newRow("mid-afternoon") << 1234.0 << QList<int>{4, 6, 7};
    QTest::newRow("after midnight") << 3600.0 << QList<int>{7};
    QTest::newRow("axis end") << 5000.0 << QList<int>{8};
}

void TestEpgTimeline::laneBlocksOfTheVisibleHours()
{
    QFETCH(double, viewX);
    QFETCH(QList<int>, programmes);

    EpgBloc bloc(m_api);
    EpgTimeline timeline(at(7, 14, 37));
    timeline.setBloc(&bloc);
    timeline.setChannels({channel("9", "Nine")});
    bloc.lanes()->markLoading("9");
    bloc.lanes()->setGuide("9", laneGuide());
    timeline.setViewWidth(1000);
    timeline.setViewX(viewX);

    EpgLaneBlocks blocks;
    QAbstractItemModelTester tester(&blocks, QAbstractItemModelTester::FailureReportingMode::QtTest);
    blocks.setTimeline(&timeline);
    blocks.setProgrammes(timeline.programmesAt(0));
    QCOMPARE(programmesOf(blocks), programmes);
    // Each row carries its programme's block as blockRect places it.
    for (int row = 0; row < blocks.rowCount(); ++row) {
        const QModelIndex index = blocks.index(row);
        const QRectF place = timeline.blockRect(index.data(EpgLaneBlocks::StartRole).toDateTime(),
                                                index.data(EpgLaneBlocks::EndRole).toDateTime());
        QCOMPARE(index.data(EpgLaneBlocks::BlockXRole).toDouble(), place.x());
        QCOMPARE(index.data(EpgLaneBlocks::BlockWidthRole).toDouble(), place.width());
    }
}

void TestEpgTimeline::laneBlocksFollowTheScroll()
{
    EpgBloc bloc(m_api);
    EpgTimeline timeline(at(7, 14, 37));
    timeline.setBloc(&bloc);
    timeline.setChannels({channel("9", "Nine"), channel("10", "Ten")});
    timeline.setViewWidth(1000);
    EpgLaneBlocks blocks;
    QAbstractItemModelTester tester(&blocks, QAbstractItemModelTester::FailureReportingMode::QtTest);
    blocks.setTimeline(&timeline);
    // Before its guide: no blocks. The guide's arrival fills the lane.
    bloc.lanes()->markLoading("9");
    blocks.setProgrammes(timeline.programmesAt(0));
    QCOMPARE(blocks.rowCount(), 0);
    bloc.lanes()->setGuide("9", laneGuide());
    QCOMPARE(programmesOf(blocks), (QList<int>{1, 2, 4, 5, 6}));

    // Sideways, blocks leave and come at the ends; the others stay (no reset).
    QSignalSpy reset(&blocks, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&blocks, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&blocks, &QAbstractItemModel::rowsInserted);
    QSignalSpy span(&timeline, &EpgTimeline::spanChanged);
    timeline.setViewX(1234);
    QCOMPARE(programmesOf(blocks), (QList<int>{4, 6, 7}));
    QCOMPARE(reset.size(), 0);
    QCOMPARE(removed.size(), 2); // 5, then 1 and 2
    QCOMPARE(inserted.size(), 1); // 7
    // Within the same hours nothing moves.
    timeline.setViewX(1240);
    timeline.setViewX(1249);
    QCOMPARE(span.size(), 1);
    QCOMPARE(removed.size() + inserted.size(), 3);

    // A tap finds the programme under the pointer wherever the view stands; of two that
    // overlap, the later (drawn on top). Nothing where no block is, or on a lane without guide.
    QList<int> found;
    for (double x : {0.0, 125.0, 700.0, 900.0, 3600.0, -200.0})
        found << timeline.programmeAtX(0, x);
    QCOMPARE(found, (QList<int>{1, 2, 5, 4, -1, -1}));
    QCOMPARE(timeline.programmeAtX(1, 700), -1);

    // A lane reused for another channel shows that channel's blocks; without a guide, none.
    bloc.lanes()->markLoading("10");
    blocks.setProgrammes(timeline.programmesAt(1));
    QCOMPARE(blocks.rowCount(), 0);
    blocks.setProgrammes(timeline.programmesAt(0));
    QCOMPARE(programmesOf(blocks), (QList<int>{4, 6, 7}));
    blocks.setProgrammes(nullptr);
    QCOMPARE(blocks.rowCount(), 0);
}

void TestEpgTimeline::searchByNameAndLoadedTitles()
{
    // Three panel channels with guides and one without a name, among names that do not match.
    QList<ChannelLive> channels = m_channels.mid(0, 40);
    channels[5].name.reset();
    EpgBloc bloc(m_api);
    EpgChannelModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setChannels(channels, *channels[2].streamId);
    model.setBloc(&bloc);
    QCOMPARE(model.count(), 40);
    QCOMPARE(model.index(5).data(EpgChannelModel::NameRole).toString(), QStringLiteral("Channel 6"));
    QVERIFY(model.index(2).data(EpgChannelModel::InitialRole).toBool());
    QVERIFY(!model.index(3).data(EpgChannelModel::InitialRole).toBool());

    // Blanks only: every channel.
    model.setQuery(QStringLiteral("   "));
    QCOMPARE(model.count(), 40);

    // By name, ignoring case; an unnamed channel is named by its new row.
    const QString name = *channels[7].name;
    model.setQuery(QStringLiteral("  ") + name.toUpper() + QStringLiteral(" "));
    QVERIFY(model.count() >= 1);
    QVERIFY(shownNames(model).contains(name));

    // A title word that no channel name holds finds channel 9 only once its guide arrived.
    const QString id = *channels[9].streamId;
    QString word;
    for (const EpgModel &entry : QCoro::waitFor(IpTvApi::getEPGbyStreamId(id))) {
        for (const QString &candidate : decodeEpgText(entry.title).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (candidate.size() > 3 && std::none_of(channels.cbegin(), channels.cend(), [&](const ChannelLive &c) {
                    return c.name.value_or(QString()).contains(candidate, Qt::CaseInsensitive);
                }))
                word = candidate;
        }
    }
    QVERIFY(!word.isEmpty());
    model.setQuery(word);
    QCOMPARE(model.rowOf(id), -1);
    const int before = model.count();
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    bloc.loadEpgForChannel(id);
    QTRY_VERIFY(model.rowOf(id) >= 0);
    QCOMPARE(model.count(), before + 1);
    QCOMPARE(inserted.size(), 1);

    // Nothing matches: no rows.
    model.setQuery(QStringLiteral("zzzz-no-such-thing"));
    QCOMPARE(model.count(), 0);
    model.setQuery(QString());
    QCOMPARE(model.count(), 40);
}

// Scrolls a 2,000-lane guide from top to bottom fast, as a view would: lanes that come into
// view ask for their guide, lanes that leave say so.
void TestEpgTimeline::lanesFetchOnceWithinBound()
{
    constexpr int lanes = 2000;
    constexpr int window = 12;
    m_panel->guideMeter(QStringLiteral("delay=40&reset=1"));
    EpgBloc bloc(m_api);
    int maxInFlight = 0;
    connect(&bloc, &EpgBloc::inFlightChanged, this, [&] { maxInFlight = std::max(maxInFlight, bloc.inFlight()); });

    int lastTop = 0;
    for (int top = 0; top + window <= lanes; top += 3) {
        lastTop = top;
        for (int row = top; row < top + window; ++row)
            bloc.loadEpgForChannel(*m_channels[row].streamId);
        if (top > 0)
            for (int row = top - 3; row < top; ++row)
                bloc.laneLeft(*m_channels[row].streamId);
        // A frame's worth of events between steps, as while flicking.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    // The last screenful is what stays in view: all of it arrives.
    QTRY_VERIFY_WITH_TIMEOUT(bloc.inFlight() == 0, 20000);
    for (int row = lastTop; row < lastTop + window; ++row)
        QVERIFY2(bloc.hasGuide(*m_channels[row].streamId), qPrintable(QString::number(row)));

    const QHash<QString, int> meter = m_panel->guideMeter();
    QVERIFY2(maxInFlight <= EpgBloc::maxInFlight, qPrintable(QString::number(maxInFlight)));
    QVERIFY(maxInFlight >= 2); // the scroll did overlap requests
    QVERIFY2(meter.value("max") <= EpgBloc::maxInFlight, qPrintable(QString::number(meter.value("max"))));
    QCOMPARE(meter.value("repeated"), 0);
    // Lanes that scrolled past while the slots were busy were never asked for.
    QVERIFY2(meter.value("total") < lanes / 2, qPrintable(QString::number(meter.value("total"))));

    // Every lane that was sent is known to the bloc; asking again sends nothing.
    const int total = meter.value("total");
    for (int row = lastTop; row < lastTop + window; ++row)
        bloc.loadEpgForChannel(*m_channels[row].streamId);
    QCOMPARE(bloc.inFlight(), 0);
    QCOMPARE(m_panel->guideMeter().value("total"), total);
    m_panel->guideMeter(QStringLiteral("delay=0"));
}

void TestEpgTimeline::parkedLaneWaitsUntilBack()
{
    m_panel->guideMeter(QStringLiteral("delay=300&reset=1"));
    EpgBloc bloc(m_api);
    const auto id = [&](int row) { return *m_channels[row].streamId; };
    // Six fill the slots; the seventh queues, then leaves the view.
    for (int row = 0; row < 7; ++row)
        bloc.loadEpgForChannel(id(row));
    QCOMPARE(bloc.inFlight(), EpgBloc::maxInFlight);
    QVERIFY(bloc.lanes()->programmesOf(id(6))->loading()); // waits, and shows it
    bloc.laneLeft(id(6));
    bloc.loadEpgForChannel(id(7)); // in view: goes first
    QTRY_VERIFY(bloc.hasGuide(id(7)));
    QTRY_COMPARE(bloc.inFlight(), 0);
    QVERIFY(!bloc.hasGuide(id(6)));
    QCOMPARE(m_panel->guideMeter().value("total"), 7);

    // Back in view: sent now, once.
    bloc.loadEpgForChannel(id(6));
    QCOMPARE(bloc.inFlight(), 1);
    QTRY_VERIFY(bloc.hasGuide(id(6)));
    const QHash<QString, int> meter = m_panel->guideMeter(QStringLiteral("delay=0"));
    QCOMPARE(meter.value("total"), 8);
    QCOMPARE(meter.value("repeated"), 0);
}

// Guides as broken panels send them, through the real client, bloc and lane: what is kept,
// what gets a block (titles and lengths in hours) and whether the lane has anything to draw.
void TestEpgTimeline::oddGuides_data()
{
    QTest::addColumn<QString>("listings"); // entries; {H} is now + H hours as Unix seconds
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("rows");         // with a readable window
    QTest::addColumn<QStringList>("blocks");

    const auto b64 = [](const char *text) { return QString::fromLatin1(QByteArray(text).toBase64()); };
    const QString a = b64("Alpha"), b = b64("Beta");
    QTest::newRow("unreadable times")
        << QStringLiteral(R"({"title":"%1","start":"soon","end":"later"},)"
                          R"({"title":"%2","start_timestamp":"abc","stop_timestamp":"","start":"null"})").arg(a, b)
        << 2 << 0 << QStringList();
    QTest::newRow("overlapping")
        << QStringLiteral(R"({"title":"%1","start_timestamp":"{-1}","stop_timestamp":"{1}"},)"
                          R"({"title":"%2","start_timestamp":"{0}","stop_timestamp":"{2}"})").arg(a, b)
        << 2 << 2 << QStringList{"Alpha 2h", "Beta 2h"};
    QTest::newRow("zero length only")
        << QStringLiteral(R"({"title":"%1","start_timestamp":"{1}","stop_timestamp":"{1}"})").arg(a) << 1 << 1
        << QStringList();
    QTest::newRow("30 hours, not cut")
        << QStringLiteral(R"({"title":"%1","start_timestamp":"{-1}","stop_timestamp":"{29}"})").arg(a) << 1 << 1
        << QStringList{"Alpha 30h"};
    QTest::newRow("stop before start: swapped")
        << QStringLiteral(R"({"title":"%1","start_timestamp":"{3}","stop_timestamp":"{1}"})").arg(a) << 1 << 1
        << QStringList{"Alpha 2h"};
    // An invalid character, and valid Base64 of bytes that are no UTF-8: shown as sent.
    QTest::newRow("broken Base64")
        << QStringLiteral("{\"title\":\"QWxw@GE=\",\"description\":\"//79\",\"start_timestamp\":\"{0}\","
                          "\"stop_timestamp\":\"{1}\"},{\"title\":\"//79\",\"start_timestamp\":\"{1}\","
                          "\"stop_timestamp\":\"{2}\"}")
        << 2 << 2 << QStringList{"QWxw@GE= 1h", "//79 1h"};
    QTest::newRow("good among bad")
        << QStringLiteral(R"({"title":"%1","start":"junk","end":"junk"},)"
                          R"({"title":"%2","start_timestamp":"{0}","stop_timestamp":"{0}"},)"
                          R"({"title":"%1","start_timestamp":"{1}","stop_timestamp":"{2}"})").arg(a, b)
        << 3 << 2 << QStringList{"Alpha 1h"};
}

void TestEpgTimeline::oddGuides()
{
    QFETCH(QString, listings);
    QFETCH(int, entries);
    QFETCH(int, rows);
    QFETCH(QStringList, blocks);

    // Whole hours from the current hour, so block widths are whole hours.
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime hour(now.date(), QTime(now.time().hour(), 0), Qt::LocalTime);
    static const QRegularExpression placeholder(QStringLiteral("\\{(-?\\d+)\\}"));
    QString body = listings;
    for (QRegularExpressionMatch m = placeholder.match(body); m.hasMatch(); m = placeholder.match(body))
        body.replace(m.capturedStart(), m.capturedLength(),
                     QString::number(hour.addSecs(m.captured(1).toInt() * 3600).toSecsSinceEpoch()));
    // A channel of its own per case, so each guide is fetched afresh.
    static int cases = 0;
    const QString streamId = QString::number(900000 + ++cases);
    m_panel->setGuideScript(streamId, 0, QStringLiteral(R"({"epg_listings":[)") + body + QStringLiteral("]}"));

    EpgBloc bloc(m_api);
    EpgTimeline timeline(now);
    timeline.setBloc(&bloc);
    bloc.loadEpgForChannel(streamId);
    QTRY_VERIFY(bloc.hasGuide(streamId));
    const EpgProgrammeModel *lane = bloc.lanes()->programmesOf(streamId);
    QVERIFY(lane && lane->loaded() && !lane->loading());
    QCOMPARE(lane->entryCount(), entries);
    QCOMPARE(lane->count(), rows);
    QStringList placed;
    for (int row = 0; row < lane->count(); ++row) {
        const QRectF place = timeline.blockRect(lane->startAt(row), lane->endAt(row));
        if (!place.isEmpty())
            placed << lane->index(row).data(EpgProgrammeModel::TitleRole).toString() + QLatin1Char(' ')
                          + QString::number(place.width() / Geometry::hourWidth) + QLatin1Char('h');
    }
    QCOMPARE(placed, blocks);
    // A lane with nothing to place says so rather than standing empty.
    QCOMPARE(timeline.hasBlocks(lane), !blocks.isEmpty());
}

void TestEpgTimeline::stalledGuideIsGivenUp()
{
    const auto id = [&](int row) { return *m_channels[row].streamId; };
    m_panel->guideMeter(QStringLiteral("delay=0&reset=1"));
    // The first channel's guide would come after a minute.
    m_panel->setGuideScript(id(0), 60000);
    EpgBloc bloc(m_api);
    bloc.setGuideTimeoutMs(800);
    for (int row = 0; row < 8; ++row)
        bloc.loadEpgForChannel(id(row));
    QCOMPARE(bloc.inFlight(), EpgBloc::maxInFlight);
    // The lanes behind it get their guides; the stalled one ends without one, not loading.
    QTRY_VERIFY_WITH_TIMEOUT(!bloc.isLoading(id(0)), 10000);
    for (int row = 1; row < 8; ++row)
        QTRY_VERIFY2(bloc.hasGuide(id(row)), qPrintable(QString::number(row)));
    const EpgProgrammeModel *stalled = bloc.lanes()->programmesOf(id(0));
    QVERIFY(!stalled->loading());
    QCOMPARE(stalled->count(), 0);
    QTRY_COMPARE(bloc.inFlight(), 0);
    // Asked again, it is not sent again.
    bloc.loadEpgForChannel(id(0));
    QCOMPARE(bloc.inFlight(), 0);
    const QHash<QString, int> meter = m_panel->guideMeter();
    QCOMPARE(meter.value("total"), 8);
    QCOMPARE(meter.value("repeated"), 0);
    m_panel->clearStreamFaults();
}

QTEST_GUILESS_MAIN(TestEpgTimeline)
#include "tst_epg_timeline.moc"
