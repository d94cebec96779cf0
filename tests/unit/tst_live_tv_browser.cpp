/*
 * Tests for the live-TV browser: its short programme guide model, the building of live and
 * catch-up stream addresses, and the category and channel panels it fills from the live-category
 * bloc, the channels bloc and the favourites and recents cubits. One DemoPanelProcess started in
 * initTestCase serves as the panel for every test. init logs in against it and builds fresh blocs,
 * which attach() hands to each LiveTvBrowser, and cleanup destroys them. Stored values such as the
 * stream format, the user and parental control go through the test environment made in init, and
 * many checks wait with QTRY_ because loads finish asynchronously.
 */
#include "common/demo_panel_process.h"
#include "common/test_env.h"
#include "2_data/api/auth_api.h"
#include "2_data/store/favorite_locale.h"
#include "2_data/store/key_value_store.h"
#include "2_data/store/locale_api.h"
#include "2_data/store/settings.h"
#include "3_logic/blocs/category_blocs.h"
#include "3_logic/blocs/channels_bloc.h"
#include "3_logic/cubits/favorites_cubit.h"
#include "3_logic/cubits/recent_channels_cubit.h"
#include "4_services/player/live_tv_browser.h"

#include <QAbstractItemModelTester>
#include <QtTest>

#include <ctime>

namespace {

// Marks a data row in which the stream-format key is deleted rather than written; storeFormat
// compares against it.
const QString absent = QStringLiteral("<absent>");

// Programme windows in minutes from now; none is an unreadable time.
using Windows = QList<std::pair<std::optional<int>, std::optional<int>>>;

// A guide entry by offsets from `now` in minutes; an empty offset is an unreadable time.
EpgModel entry(const QString &title, const QDateTime &now, std::optional<int> startMin, std::optional<int> endMin)
{
    EpgModel e;
    // Titles go in Base64-encoded and titles() reads back the plain text, so the model decodes
    // them; "P0" is stored as its Base64 form and shown as "P0".
    e.title = QString::fromLatin1(title.toUtf8().toBase64());
    // A readable time is seconds since the epoch (startMin -10 gives now minus 600 seconds); an
    // unreadable one is a non-numeric word, so the model's parse of it fails.
    e.startTimestamp = startMin ? QString::number(now.addSecs(*startMin * 60).toSecsSinceEpoch()) : QStringLiteral("soon");
    e.stopTimestamp = endMin ? QString::number(now.addSecs(*endMin * 60).toSecsSinceEpoch()) : QStringLiteral("later");
    return e;
}

QStringList titles(const ShortGuideModel &model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.index(row).data(ShortGuideModel::TitleRole).toString();
    return out;
}

// Reads one role of every row as a bool, giving a list such as {true, false, false} that QCOMPARE
// can match against a data row.
QList<bool> column(const QAbstractItemModel &model, int role)
{
    QList<bool> out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.index(row, 0).data(role).toBool();
    return out;
}

// Reads role Qt::UserRole + 1 of each row, which the category checks compare with texts such as
// "Favorites (2)".
QStringList names(const QAbstractItemModel &model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.index(row, 0).data(Qt::UserRole + 1).toString();
    return out;
}

} // namespace

// init and cleanup rebuild the fields for each test. m_panel lives across the whole run and m_api
// as long as the test object.
class TestLiveTvBrowser : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void guideRows_data();
    void guideRows();
    void staleGuideReplyIsDropped();
    void restartAddress_data();
    void restartAddress();
    void liveAddress_data();
    void liveAddress();

    void categoryPanel();
    void firstSelection();
    void channelPanelSources();
    void favouriteFlagsPerRow();
    void categoryAndChannelAccess();
    void timelineChannels();

private:
    void storeFormat(const QString &format);
    void attach(LiveTvBrowser &browser);

    std::unique_ptr<DemoPanelProcess> m_panel;
    std::unique_ptr<TestEnvironment> m_env;
    // Each bloc takes this API by reference; as a plain member it outlives the blocs that cleanup
    // resets.
    IpTvApi m_api;
    std::unique_ptr<LiveCatyBloc> m_caty;
    std::unique_ptr<ChannelsBloc> m_channels;
    std::unique_ptr<FavoritesCubit> m_favorites;
    std::unique_ptr<RecentChannelsCubit> m_recents;
};

void TestLiveTvBrowser::initTestCase()
{
    // A zone with a half-hour offset: a start written in UTC instead of local time shows.
    qputenv("TZ", "Asia/Kolkata");
    tzset();
    // The panel is started once for the whole run; timelineChannels relies on it serving at least
    // 60 catalogue channels.
    m_panel = std::make_unique<DemoPanelProcess>(QStringList{"--live", "60"});
    QVERIFY(m_panel->isRunning());
}

// The order matters. The environment exists before login stores the user, and login completes
// before the blocs are built on the shared API. Faults left by the previous test are cleared, so
// each test starts with a working panel.
void TestLiveTvBrowser::init()
{
    m_env = std::make_unique<TestEnvironment>();
    openAllContainers();
    m_panel->clearFaults();
    QVERIFY(QCoro::waitFor(AuthApi().login("demo", "demo", m_panel->baseUrl())));
    m_caty = std::make_unique<LiveCatyBloc>(m_api);
    m_channels = std::make_unique<ChannelsBloc>(m_api);
    m_favorites = std::make_unique<FavoritesCubit>();
    m_recents = std::make_unique<RecentChannelsCubit>();
}

// Resets in reverse order of creation, so the blocs and cubits go before the test environment
// does.
void TestLiveTvBrowser::cleanup()
{
    m_recents.reset();
    m_favorites.reset();
    m_channels.reset();
    m_caty.reset();
    m_env.reset();
}

// absent deletes the key so the default path is taken, while any other value, "default" included,
// is written as it is. waitFor blocks until the store finishes, so the address built next sees the
// value.
void TestLiveTvBrowser::storeFormat(const QString &format)
{
    if (format == absent)
        QCoro::waitFor(settingsLocale().remove(QStringLiteral("stream_format")));
    else
        QCoro::waitFor(settingsLocale().write(QStringLiteral("stream_format"), format));
}

// Every test browser gets the fixture's blocs through here, so the browser and the test watch the
// same loaders.
void TestLiveTvBrowser::attach(LiveTvBrowser &browser)
{
    browser.setLiveCatyBloc(m_caty.get());
    browser.setChannelsBloc(m_channels.get());
    browser.setFavoritesCubit(m_favorites.get());
    browser.setRecentChannelsCubit(m_recents.get());
}

// Offsets are minutes from now, and the titles list the entries that survive, in start order.
// Entries with an unreadable start or end are dropped, as are those that ended before now. An
// empty input gives NoInformation, input with nothing kept gives NoUpcoming, and otherwise the
// model is Ready with the running programme highlighted, or else the next one.
void TestLiveTvBrowser::guideRows_data()
{
    QTest::addColumn<Windows>("windows");
    QTest::addColumn<ShortGuideModel::Status>("status");
    QTest::addColumn<QStringList>("titles"); // entry i is titled "Pi"
    QTest::addColumn<int>("highlight");
    QTest::addColumn<QList<bool>>("running");

    using W = Windows;
    using S = ShortGuideModel::Status;
    QTest::newRow("no entries") << W{} << S::NoInformation << QStringList{} << 0 << QList<bool>{};
    QTest::newRow("all ended") << W{{-120, -60}, {-60, -1}} << S::NoUpcoming << QStringList{} << 0 << QList<bool>{};
    QTest::newRow("unreadable times only") << W{{std::nullopt, 30}, {10, std::nullopt}} << S::NoUpcoming
                                           << QStringList{} << 0 << QList<bool>{};
    // Trace: P1 is unreadable and P3 ended 30 minutes ago; the rest sort by start (-10, 20, 60)
    // into P2, P4, P0, and P2 spans now, so it is running and highlighted.
    QTest::newRow("unreadable dropped, rest sorted, running highlighted")
        << W{{60, 90}, {std::nullopt, 30}, {-10, 20}, {-90, -30}, {20, 60}} << S::Ready
        << QStringList{"P2", "P4", "P0"} << 0 << QList<bool>{true, false, false};
    QTest::newRow("nothing running: the next one") << W{{30, 60}, {10, 30}} << S::Ready << QStringList{"P1", "P0"}
                                                   << 0 << QList<bool>{false, false};
    // Ending exactly now is not "before now": kept, but neither running nor to come.
    QTest::newRow("ends now: kept, highlight moves on") << W{{-30, 0}, {0, 30}} << S::Ready
                                                        << QStringList{"P0", "P1"} << 1 << QList<bool>{false, true};
    // With nothing after it, the highlight stays on the only row even though that row is not
    // running.
    QTest::newRow("ends now alone: highlight 0") << W{{-30, 0}} << S::Ready << QStringList{"P0"} << 0
                                                 << QList<bool>{false};
}

void TestLiveTvBrowser::guideRows()
{
    QFETCH(Windows, windows);
    QFETCH(ShortGuideModel::Status, status);
    QFETCH(QStringList, titles);
    QFETCH(int, highlight);
    QFETCH(QList<bool>, running);

    // Truncating now to whole seconds makes the timestamps written by entry() match it exactly,
    // which the "ends now" rows depend on.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
    QList<EpgModel> entries;
    for (int i = 0; i < windows.size(); ++i)
        entries << entry(QStringLiteral("P%1").arg(i), now, windows[i].first, windows[i].second);

    ShortGuideModel model;
    // The tester checks every change the model signals against the item-model contract and fails
    // the test on any breach.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The formatter renders a row's time as its length in minutes, which the check below
    // recomputes from StartRole and EndRole.
    model.setTimeRangeFormatter([](const QDateTime &s, const QDateTime &e) {
        return QString::number(s.secsTo(e) / 60) + QStringLiteral(" min");
    });
    // The generation read between setPending and setEntries rises by one only when the entries
    // leave the model Ready.
    model.setPending();
    const int generation = model.generation();
    model.setEntries(entries, now, true);

    QCOMPARE(model.status(), status);
    QCOMPARE(::titles(model), titles);
    QCOMPARE(model.highlightIndex(), highlight);
    QCOMPARE(column(model, ShortGuideModel::RunningRole), running);
    // Restart belongs to the running row alone.
    QCOMPARE(column(model, ShortGuideModel::CanRestartRole), running);
    QCOMPARE(model.generation(), generation + (status == ShortGuideModel::Status::Ready ? 1 : 0));
    if (model.rowCount() > 0) {
        QCOMPARE(column(model, ShortGuideModel::HighlightedRole).indexOf(true), highlight);
        const QModelIndex first = model.index(0);
        QCOMPARE(first.data(ShortGuideModel::TimeTextRole).toString(),
                 QString::number(first.data(ShortGuideModel::StartRole).toDateTime().secsTo(
                                     first.data(ShortGuideModel::EndRole).toDateTime()) / 60)
                     + QStringLiteral(" min"));
    }

    // Without an archive, no row offers a restart.
    model.setEntries(entries, now, false);
    QVERIFY(!column(model, ShortGuideModel::CanRestartRole).contains(true));
}

// Each selectChannel starts a numbered guide request, and a reply whose number is not the latest
// is ignored: the reply for request 1 leaves the guide Pending, and only the reply for request 2
// fills it.
void TestLiveTvBrowser::staleGuideReplyIsDropped()
{
    LiveTvBrowser browser;
    attach(browser);
    ChannelLive first, second;
    first.streamId = QStringLiteral("1");
    second.streamId = QStringLiteral("2");
    browser.selectChannel(first);  // guide request 1
    browser.selectChannel(second); // guide request 2
    QCOMPARE(browser.guide()->status(), ShortGuideModel::Status::Pending);

    const QDateTime now = QDateTime::currentDateTime();
    browser.guideArrived(1, {entry("old", now, -5, 30)}, now);
    QCOMPARE(browser.guide()->status(), ShortGuideModel::Status::Pending);
    browser.guideArrived(2, {entry("new", now, -5, 30)}, now);
    QCOMPARE(titles(*browser.guide()), QStringList{"new"});

    // A channel without a stream id clears the guide and opens nothing.
    ChannelLive nameless;
    browser.selectChannel(nameless);
    QCOMPARE(browser.guide()->status(), ShortGuideModel::Status::NoChannel);
    QCOMPARE(browser.guide()->message(), QStringLiteral("Select a channel to see EPG"));
    QCOMPARE(browser.previewStatus(), LiveTvBrowser::PreviewStatus::Opening); // the second channel's open
}

// The catch-up path is /timeshift/u/p/, then the length in whole minutes, then the local start as
// yyyy-MM-dd:HH-mm, then the stream id, ending in .ts unless m3u8 is stored. The length is
// floored: 20:00 to 21:29:59 is 89 minutes 59 seconds, written as 89.
void TestLiveTvBrowser::restartAddress_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QTime>("end");
    QTest::addColumn<QString>("expected");
    QTest::newRow("90 minutes") << absent << QTime(21, 30) << "/timeshift/u/p/90/2026-03-14:20-00/77.ts";
    QTest::newRow("rounded down") << absent << QTime(21, 29, 59) << "/timeshift/u/p/89/2026-03-14:20-00/77.ts";
    QTest::newRow("m3u8") << "m3u8" << QTime(21, 30) << "/timeshift/u/p/90/2026-03-14:20-00/77.m3u8";
}

void TestLiveTvBrowser::restartAddress()
{
    QFETCH(QString, format);
    QFETCH(QTime, end);
    QFETCH(QString, expected);
    storeFormat(format);
    const QDate day(2026, 3, 14);
    // Start and end are local times, so with TZ in Kolkata the start appears in the path as 20-00.
    const ShortGuideModel::Programme programme{"News", {}, QDateTime(day, QTime(20, 0), Qt::LocalTime),
                                               QDateTime(day, end, Qt::LocalTime), true, {}, {}};
    const StreamAccount account{QStringLiteral("http://panel:8080"), QStringLiteral("u"), QStringLiteral("p"), {}};
    QCOMPARE(LiveTvBrowser::catchUpAddress(account, QStringLiteral("77"), programme),
             QStringLiteral("http://panel:8080") + expected);
}

// The live path is the base address, then the logged-in demo user and password, then the stream
// id. Nothing stored and "default" add no extension, while "m3u8" and "ts" add their own.
void TestLiveTvBrowser::liveAddress_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("streamId");
    QTest::addColumn<QString>("suffix"); // after the base address; empty: no address
    QTest::newRow("nothing stored") << absent << "7" << "/demo/demo/7";
    QTest::newRow("default") << "default" << "7" << "/demo/demo/7";
    QTest::newRow("m3u8") << "m3u8" << "7" << "/demo/demo/7.m3u8";
    QTest::newRow("ts") << "ts" << "7" << "/demo/demo/7.ts";
    QTest::newRow("no stream id") << "m3u8" << QString() << QString();
}

void TestLiveTvBrowser::liveAddress()
{
    QFETCH(QString, format);
    QFETCH(QString, streamId);
    QFETCH(QString, suffix);
    storeFormat(format);
    ChannelLive channel;
    // Leaving streamId unset for the null case gives a channel without one, for which no address
    // is expected.
    if (!streamId.isNull())
        channel.streamId = streamId;
    const std::optional<QString> address = LiveTvBrowser::liveAddress(channel);
    if (suffix.isEmpty()) {
        QVERIFY(!address);
        return;
    }
    // The short form: no "/live/" segment.
    QCOMPARE(address.value_or(QString()), m_panel->baseUrl() + suffix);

    // Without a current account there is no address at all.
    QCoro::waitFor(LocaleApi::clearUser());
    QVERIFY(!LiveTvBrowser::liveAddress(channel));
}

// The panel stays empty until the loader succeeds. After that, Recent Channels and Favorites come
// ahead of the server's categories, and their counts come from the cubits' loaded state, not from
// storage directly.
void TestLiveTvBrowser::categoryPanel()
{
    LiveTvBrowser browser;
    LiveCategoryModel &model = *browser.categories();
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    attach(browser);
    QCOMPARE(model.status(), LiveCategoryModel::Status::Nothing);
    QCOMPARE(model.rowCount(), 0);

    // Favourites and recents are stored before their holders load: counts stay 0 until then.
    const QString account = ParentalControl::currentAccountId();
    // Writes two favourites straight to storage under the current account, before the favourites
    // cubit has read anything.
    for (const char *id : {"3", "5"}) {
        ChannelLive channel;
        channel.streamId = QString::fromLatin1(id);
        channel.name = QStringLiteral("Fav ") + QString::fromLatin1(id);
        QCoro::waitFor(FavoriteLocale::saveChannelLive(channel, account));
    }
    m_caty->load();
    QTRY_COMPARE(model.status(), LiveCategoryModel::Status::Ready);
    const QList<CategoryModel> server = m_caty->stateAs<LiveCatySuccess>()->categories;
    QCOMPARE(model.rowCount(), server.size() + 2);
    QCOMPARE(names(model).mid(0, 2), (QStringList{"Recent Channels (0)", "Favorites (0)"}));
    QCOMPARE(model.index(0).data(LiveCategoryModel::IdRole).toString(), QStringLiteral("recents"));
    QCOMPARE(model.index(1).data(LiveCategoryModel::IdRole).toString(), QStringLiteral("favorites"));

    // A count changes as its own row, never as a reset of the list.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy rows(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy header(&browser, &LiveTvBrowser::selectedCategoryChanged);
    m_favorites->initialData();
    QTRY_COMPARE(names(model).at(1), QStringLiteral("Favorites (2)"));
    QCOMPARE(resets.count(), 0);
    QVERIFY(!rows.isEmpty());
    // Every dataChanged must start and end at row 1, the Favorites row, so neither the recents row
    // nor any server row is touched.
    for (const QList<QVariant> &change : std::as_const(rows)) {
        QCOMPARE(change.at(0).toModelIndex().row(), 1);
        QCOMPARE(change.at(1).toModelIndex().row(), 1);
    }
    // selectedCategoryChanged is expected to fire as well when the favourites count changes.
    QVERIFY(!header.isEmpty());

    // The query filters the server's categories by name, ignoring case; the pseudo-categories stay.
    browser.setSearchQuery(QStringLiteral("NEWS"));
    QStringList expected{"Recent Channels (0)", "Favorites (2)"};
    for (const CategoryModel &category : server)
        if (category.categoryName.value_or(QString()).toLower().contains(u"news"))
            expected << *category.categoryName;
    // The filter must keep some server categories and drop others, or the comparison would say
    // nothing about filtering.
    QVERIFY(expected.size() > 2 && expected.size() < server.size() + 2);
    QCOMPARE(names(model), expected);
    browser.setSearchQuery(QStringLiteral("no such category"));
    QCOMPARE(names(model), (QStringList{"Recent Channels (0)", "Favorites (2)"}));
    browser.setSearchQuery(QString());
    QCOMPARE(model.rowCount(), server.size() + 2);

    // The loader's failure is the panel's text.
    m_panel->setFault(QStringLiteral("empty-live-categories"));
    m_caty->load();
    QTRY_COMPARE(model.status(), LiveCategoryModel::Status::Failed);
    QCOMPARE(model.message(), QStringLiteral("No categories found"));
    QCOMPARE(model.rowCount(), 0);
}

void TestLiveTvBrowser::firstSelection()
{
    // Categories already there: the first one that needs no PIN, with its channels asked for.
    m_caty->load();
    QTRY_COMPARE(m_caty->status(), LiveCatyBloc::Status::LiveCatySuccess);
    {
        LiveTvBrowser browser;
        attach(browser);
        browser.start();
        const QList<CategoryModel> server = m_caty->stateAs<LiveCatySuccess>()->categories;
        // The expected pick is the first server category whose name is not restricted.
        const auto open = std::find_if(server.begin(), server.end(), [](const CategoryModel &c) {
            return !ParentalControl::isRestrictedName(c.categoryName.value_or(QString()));
        });
        QCOMPARE(browser.selectedCategoryId(), open->categoryId.value_or(QString()));
        QCOMPARE(browser.channels()->source(), LiveChannelModel::Source::Category);
        QTRY_COMPARE(m_channels->status(), ChannelsBloc::Status::ChannelsSuccess);
        QVERIFY(browser.channels()->count() > 0);
        // The recents are read afresh at the start.
        QTRY_COMPARE(m_recents->status(), RecentChannelsCubit::Status::RecentChannelsSuccess);
    }
    // Not there yet at the start: nothing, until the frame after the list shows (the recents).
    LiveCatyBloc later(m_api);
    LiveTvBrowser browser;
    attach(browser);
    // Swaps in a bloc that has not loaded yet, replacing the fixture's loaded one.
    browser.setLiveCatyBloc(&later);
    browser.start();
    QCOMPARE(browser.selectedCategoryId(), QString());
    // With no categories yet, selectFirstIfNone still selects nothing.
    browser.selectFirstIfNone();
    QCOMPARE(browser.selectedCategoryId(), QString());
    later.load();
    QTRY_VERIFY(browser.categories()->count() > 0);
    // Once rows exist, the first row, recents, is chosen and the channel panel switches to
    // recents.
    browser.selectFirstIfNone();
    QCOMPARE(browser.selectedCategoryId(), QStringLiteral("recents"));
    QCOMPARE(browser.channels()->source(), LiveChannelModel::Source::Recents);
    QTRY_COMPARE(browser.selectedCategoryName(), QStringLiteral("Recent Channels (0)"));
}

void TestLiveTvBrowser::channelPanelSources()
{
    LiveTvBrowser browser;
    LiveChannelModel &model = *browser.channels();
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    attach(browser);
    QCOMPARE(model.placeholder(), QStringLiteral("Select a category"));
    m_caty->load();
    QTRY_COMPARE(m_caty->status(), LiveCatyBloc::Status::LiveCatySuccess);
    m_favorites->initialData();
    m_recents->initialData();
    QTRY_COMPARE(m_favorites->status(), FavoritesCubit::Status::FavoritesSuccess);
    QTRY_COMPARE(m_recents->status(), RecentChannelsCubit::Status::RecentChannelsSuccess);

    browser.selectCategory(browser.categories()->indexOf(QStringLiteral("favorites")));
    QCOMPARE(model.placeholder(), QStringLiteral("No favorite channels"));
    browser.selectCategory(browser.categories()->indexOf(QStringLiteral("recents")));
    QCOMPARE(model.placeholder(), QStringLiteral("No recent channels"));

    // A real category: loading, then its rows; no placeholder either way.
    browser.selectCategory(2);
    QVERIFY(model.loading());
    QCOMPARE(model.placeholder(), QString());
    QTRY_VERIFY(!model.loading());
    QVERIFY(model.count() > 0);
    QCOMPARE(model.placeholder(), QString());
    QCOMPARE(model.count(), m_channels->channels()->count());

    // Another browser's success is not ours: no rows and no text.
    m_channels->add(GetChannels{std::nullopt, TypeCategory::movies});
    QTRY_COMPARE(m_channels->status(), ChannelsBloc::Status::ChannelsSuccess);
    QCOMPARE(model.count(), 0);
    QCOMPARE(model.placeholder(), QString());
    QVERIFY(!model.loading());

    // A failed load shows the loader's message.
    m_panel->setFault(QStringLiteral("catalogue-html"));
    browser.selectCategory(2);
    QTRY_COMPARE(m_channels->status(), ChannelsBloc::Status::ChannelsFailed);
    QCOMPARE(model.placeholder(), m_channels->message());
    QVERIFY(!model.placeholder().isEmpty());

    // A category of the panel with no streams.
    m_panel->clearFaults();
    m_channels->add(GetChannels{QStringLiteral("999999"), TypeCategory::live});
    QTRY_COMPARE(model.placeholder(), QStringLiteral("No channels"));

    // The row text of a nameless channel.
    ChannelLive nameless;
    // The fallback text uses num whether name was never set or was set to a null string.
    nameless.num = 7;
    QCOMPARE(LiveChannelModel::displayName(nameless), QStringLiteral("Channel 7"));
    nameless.name = QString();
    QCOMPARE(LiveChannelModel::displayName(nameless), QStringLiteral("Channel 7"));
}

void TestLiveTvBrowser::favouriteFlagsPerRow()
{
    LiveTvBrowser browser;
    LiveChannelModel &model = *browser.channels();
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    attach(browser);
    m_favorites->initialData();
    m_caty->load();
    QTRY_COMPARE(m_caty->status(), LiveCatyBloc::Status::LiveCatySuccess);
    browser.selectCategory(2);
    QTRY_VERIFY(model.count() > 4);

    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    // Expands each recorded dataChanged whose roles include role into its row numbers, keeping
    // duplicates, so a row that is notified twice appears twice.
    const auto changedRows = [&changes](int role) {
        QList<int> out;
        for (const QList<QVariant> &change : std::as_const(changes))
            if (change.at(2).value<QList<int>>().contains(role))
                for (int row = change.at(0).toModelIndex().row(); row <= change.at(1).toModelIndex().row(); ++row)
                    out << row;
        return out;
    };

    browser.toggleFavourite(3);
    QTRY_VERIFY(model.index(3).data(LiveChannelModel::FavouriteRole).toBool());
    QTRY_COMPARE(m_favorites->status(), FavoritesCubit::Status::FavoritesSuccess);
    QCOMPARE(column(model, LiveChannelModel::FavouriteRole).count(true), 1);
    QVERIFY(changedRows(LiveChannelModel::FavouriteRole).contains(3));
    QVERIFY(!changedRows(LiveChannelModel::FavouriteRole).contains(0));
    QCOMPARE(resets.count(), 0);

    // The heart of a favourite removes it.
    changes.clear();
    browser.toggleFavourite(3);
    QTRY_VERIFY(!model.index(3).data(LiveChannelModel::FavouriteRole).toBool());
    QTRY_COMPARE(m_favorites->status(), FavoritesCubit::Status::FavoritesSuccess);
    QCOMPARE(column(model, LiveChannelModel::FavouriteRole).count(true), 0);
    QCOMPARE(resets.count(), 0);

    // Selecting a channel flags its row and unflags the previous one, row by row.
    changes.clear();
    browser.selectChannel(1);
    browser.selectChannel(4);
    QCOMPARE(column(model, LiveChannelModel::SelectedRole).indexOf(true), 4);
    QCOMPARE(column(model, LiveChannelModel::SelectedRole).count(true), 1);
    // Row 1 is flagged on the first select, then unflagged, then row 4 is flagged, each as a
    // single-row change.
    QCOMPARE(changedRows(LiveChannelModel::SelectedRole), (QList<int>{1, 1, 4}));
    QCOMPARE(resets.count(), 0);
    QCOMPARE(browser.selectedChannel().itemId(), model.index(4).data(LiveChannelModel::IdRole).toString());
}

void TestLiveTvBrowser::categoryAndChannelAccess()
{
    LiveTvBrowser browser;
    attach(browser);
    m_caty->load();
    QTRY_COMPARE(m_caty->status(), LiveCatyBloc::Status::LiveCatySuccess);
    // Finds the id of the first server category with a restricted name, then its row in the panel.
    const int adult = browser.categories()->indexOf(
        [&] {
            for (const CategoryModel &c : m_caty->stateAs<LiveCatySuccess>()->categories)
                if (ParentalControl::isRestrictedName(c.categoryName.value_or(QString())))
                    return c.categoryId.value_or(QString());
            return QString();
        }());
    // Above 1, because rows 0 and 1 are the pseudo-categories.
    QVERIFY(adult > 1);
    QCOMPARE(browser.categoryAccess(0), ParentalControl::Access::Open);
    QCOMPARE(browser.categoryAccess(adult), ParentalControl::Access::NeedsPin);
    QCOMPARE(browser.categoryAccess(2), ParentalControl::Access::Open);

    // Inside a restricted category only the channel's own name counts.
    browser.selectCategory(adult);
    QTRY_VERIFY(browser.channels()->count() > 0);
    int restrictedRow = -1;
    for (int row = 0; row < browser.channels()->count() && restrictedRow < 0; ++row)
        if (ParentalControl::isRestrictedName(browser.channels()->get(row).name()))
            restrictedRow = row;
    QVERIFY(restrictedRow >= 0);
    QCOMPARE(browser.channelAccess(restrictedRow), ParentalControl::Access::NeedsPin);

    // Switched off for the account: everything opens.
    Settings::instance()->setParentalControlEnabled(ParentalControl::currentAccountId(), false);
    QCOMPARE(browser.categoryAccess(adult), ParentalControl::Access::Open);
    QCOMPARE(browser.channelAccess(restrictedRow), ParentalControl::Access::Open);

    // Nobody logged in: locked names neither ask nor open.
    QCoro::waitFor(LocaleApi::clearUser());
    // With no account, a restricted name gives NoAccount while an open row such as recents stays
    // Open.
    QCOMPARE(browser.categoryAccess(adult), ParentalControl::Access::NoAccount);
    QCOMPARE(browser.categoryAccess(0), ParentalControl::Access::Open);
}

void TestLiveTvBrowser::timelineChannels()
{
    LiveTvBrowser browser;
    attach(browser);
    QSignalSpy ready(&browser, &LiveTvBrowser::timelineReady);
    QSignalSpy notices(&browser, &LiveTvBrowser::notice);

    // The whole catalogue, by number.
    browser.openTimeline();
    QVERIFY(browser.timelineBusy());
    QTRY_COMPARE(ready.count(), 1);
    QVERIFY(!browser.timelineBusy());
    const CatalogueListModel &all = *browser.timelineChannels();
    QVERIFY(all.count() >= 60);
    // Channels are sorted by num compared as integers, so "9" comes before "10".
    for (int row = 1; row < all.count(); ++row)
        QVERIFY(all.get(row - 1).num().toLongLong() <= all.get(row).num().toLongLong());
    // The timelineReady argument is the id of the channel to start on, here the first row.
    QCOMPARE(ready.at(0).at(0).toString(), all.get(0).itemId());
    // Opening the timeline does not start a preview.
    QCOMPARE(browser.previewStatus(), LiveTvBrowser::PreviewStatus::Idle);

    // The fetch fails: the loaded category stands in, and the selected channel comes first.
    m_caty->load();
    QTRY_COMPARE(m_caty->status(), LiveCatyBloc::Status::LiveCatySuccess);
    browser.selectCategory(2);
    QTRY_VERIFY(browser.channels()->count() > 1);
    browser.selectChannel(1);
    const QString selected = browser.selectedChannel().itemId();
    m_panel->setFault(QStringLiteral("catalogue-html"));
    browser.openTimeline();
    QTRY_COMPARE(ready.count(), 2);
    QCOMPARE(ready.at(1).at(0).toString(), selected);
    QCOMPARE(browser.timelineChannels()->count(), browser.channels()->count());
    QCOMPARE(notices.count(), 0);

    // Nothing to fall back on: the notice for four seconds.
    m_channels->add(GetChannels{QStringLiteral("2"), TypeCategory::live});
    QTRY_COMPARE(m_channels->status(), ChannelsBloc::Status::ChannelsFailed);
    browser.openTimeline();
    QTRY_COMPARE(notices.count(), 1);
    QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("No channels available for timeline"));
    QCOMPARE(notices.at(0).at(1).toInt(), 4000);
    // No timelineReady is emitted when the notice is shown instead.
    QCOMPARE(ready.count(), 2);
}

// QTEST_MAIN creates the application object whose event loop the QTRY_ waits and QCoro::waitFor
// run.
QTEST_MAIN(TestLiveTvBrowser)
#include "tst_live_tv_browser.moc"
