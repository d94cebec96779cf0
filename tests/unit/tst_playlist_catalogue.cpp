#include "common/demo_panel_process.h"
#include "common/stdout_capture.h"
#include "common/test_env.h"
#include "1_foundation/app_error.h"
#include "2_data/api/auth_api.h"
#include "2_data/api/ip_tv_api.h"
#include "2_data/playlist/playlist_catalogue.h"
#include "2_data/store/locale_api.h"
#include "4_services/stream_headers.h"
#include "4_services/stream_urls.h"

#include <QSignalSpy>
#include <QtTest>

// A plain playlist account served by the demo panel's "/large.m3u": the catalogue client answers
// from the stored playlist, never from player_api.php, and keeps what it stored when the provider
// misbehaves.
class TestPlaylistCatalogue : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void loginStoresTheCatalogue();
    void playbackUsesTheEntriesOwnAddressAndHeaders();
    void olderStoreIsDownloadedAgain();
    void storedPlaylistOutlivesThePanel();
    void badDownloads_data();
    void badDownloads();

private:
    QList<CategoryModel> categories(const QString &action) { return QCoro::waitFor(IpTvApi().getCategories(action)); }
    QList<ChannelLive> live(std::optional<QString> category)
    {
        return waitForOrThrow(IpTvApi().getLiveChannels(std::move(category)));
    }
    bool refreshAndWait();

    TestEnvironment m_env;
    std::unique_ptr<DemoPanelProcess> m_panel;
};

namespace {

QStringList names(const QList<CategoryModel> &list)
{
    QStringList out;
    for (const CategoryModel &c : list)
        out << c.categoryName.value_or(QString());
    return out;
}

} // namespace

void TestPlaylistCatalogue::initTestCase()
{
    openAllContainers();
    m_panel = std::make_unique<DemoPanelProcess>(QStringList{"--playlist-entries", "120", "--playlist-groups", "6"});
    QVERIFY(m_panel->isRunning());
}

bool TestPlaylistCatalogue::refreshAndWait()
{
    QSignalSpy finished(PlaylistCatalogue::instance(), &PlaylistCatalogue::refreshFinished);
    PlaylistCatalogue::instance()->refresh();
    return finished.wait(20000);
}

void TestPlaylistCatalogue::loginStoresTheCatalogue()
{
    m_panel->requests(true);
    const auto user = QCoro::waitFor(AuthApi().loginM3u(QStringLiteral("My TV"), m_panel->baseUrl() + QStringLiteral("/large.m3u")));
    QVERIFY(user);
    QCOMPARE(user->connectionType, ConnectionType::m3u);

    // The three loaders ask at once, as the home screen does; one download serves them all.
    QCoro::Task<QList<CategoryModel>> liveTask = IpTvApi().getCategories(QStringLiteral("get_live_categories"));
    QCoro::Task<QList<CategoryModel>> movieTask = IpTvApi().getCategories(QStringLiteral("get_vod_categories"));
    QCoro::Task<QList<CategoryModel>> seriesTask = IpTvApi().getCategories(QStringLiteral("get_series_categories"));
    const QList<CategoryModel> liveGroups = QCoro::waitFor(std::move(liveTask));
    QCOMPARE(names(liveGroups), (QStringList{"Group 1", "Group 2", "Group 3", "Group 4", "Group 5", "Group 6"}));
    QCOMPARE(names(QCoro::waitFor(std::move(movieTask))), (QStringList{"Films 1", "Films 2", "Films 3", "Films 4"}));
    QCOMPARE(names(QCoro::waitFor(std::move(seriesTask))), (QStringList{"Shows 1", "Shows 2", "Shows 3"}));
    QStringList asked = m_panel->requests();
    QCOMPARE(asked.filter(QStringLiteral("/large.m3u")).size(), 2); // the login's check and one download
    QCOMPARE(asked.filter(QStringLiteral("player_api")), QStringList());

    // 108 live entries in 6 groups, in playlist order, with their attributes.
    const QList<ChannelLive> first = live(liveGroups.first().categoryId);
    QCOMPARE(first.size(), 18);
    QCOMPARE(first.at(1).num, std::optional<qint64>(7));
    QVERIFY(first.first().epgChannelId.has_value());
    QVERIFY(first.first().streamIcon->startsWith(m_panel->baseUrl() + QStringLiteral("/images/live/")));
    QCOMPARE(live(std::nullopt).size(), 108);
    QCOMPARE(waitForOrThrow(IpTvApi().getMovieChannels()).size(), 6);
    QCOMPARE(waitForOrThrow(IpTvApi().getSeriesChannels()).size(), 6);
    // Guides are not asked of a playlist host; the playlist names its own.
    QCOMPARE(QCoro::waitFor(IpTvApi::getEPGbyStreamId(*first.first().streamId)), QList<EpgModel>());
    QCOMPARE(PlaylistCatalogue::instance()->guideUrls().size(), 2);
    QVERIFY(PlaylistCatalogue::instance()->guideUrls().first().contains(QStringLiteral("/xmltv.php")));

    QVERIFY(PlaylistCatalogue::instance()->active());
    QVERIFY(PlaylistCatalogue::instance()->lastUpdated().isValid());
    QVERIFY(PlaylistCatalogue::instance()->statusText().startsWith(QStringLiteral("Playlist updated ")));
    QCOMPARE(m_panel->requests().filter(QStringLiteral("player_api")), QStringList());
}

void TestPlaylistCatalogue::playbackUsesTheEntriesOwnAddressAndHeaders()
{
    const QList<ChannelLive> channels = live(std::nullopt);
    QCOMPARE(channels.size(), 108);
    const std::optional<StreamAccount> account = StreamAccount::current();
    QVERIFY(account && !account->playlistStore.isEmpty());

    // Entry 0: default catch-up on the panel's timeshift path; entry 3 needs the agent header.
    const QString plain = *StreamUrls::live(*account, channels.at(0).streamId);
    QVERIFY(plain.startsWith(m_panel->baseUrl() + QStringLiteral("/live/demo/demo/")));
    QCOMPARE(StreamUrls::liveBare(*account, channels.at(0).streamId), plain);
    QVERIFY(StreamHeaders::forAddress(plain).isEmpty());
    const QString guarded = *StreamUrls::live(*account, channels.at(3).streamId);
    QVERIFY(guarded.contains(QStringLiteral("/ua/")));
    QCOMPARE(StreamHeaders::forAddress(guarded).userAgent, QStringLiteral("TesselDemo/1.0"));
    QCOMPARE(StreamHeaders::forAddress(guarded).referrer, m_panel->baseUrl() + QStringLiteral("/"));

    const QDateTime start = QDateTime::currentDateTime().addSecs(-7200);
    const std::optional<QString> archive = StreamUrls::archive(*account, *channels.at(0).streamId, start, start.addSecs(3600));
    QVERIFY(archive);
    QVERIFY2(archive->startsWith(m_panel->baseUrl() + QStringLiteral("/timeshift/demo/demo/60/")
                                 + start.toString(QStringLiteral("yyyy-MM-dd:HH-mm")) + QLatin1Char('/')),
             "the default form fills the panel's timeshift template");
    QVERIFY(archive->endsWith(QStringLiteral(".ts")));
    QVERIFY(StreamUrls::archive(*account, *channels.at(2).streamId, start, start.addSecs(60))->contains(QStringLiteral("?utc=")));
    // Every fifth channel keeps no archive: no address rather than one that cannot play.
    QCOMPARE(channels.at(4).tvArchive, std::optional<qint64>(0));
    QCOMPARE(StreamUrls::archive(*account, *channels.at(4).streamId, start, start.addSecs(60)), std::nullopt);
    QCOMPARE(StreamUrls::live(*account, QStringLiteral("no-such-id")), std::nullopt);
}

void TestPlaylistCatalogue::olderStoreIsDownloadedAgain()
{
    // The store as an earlier version left it: an older format number in the file's header.
    const std::optional<UserModel> user = LocaleApi::currentUser();
    QVERIFY(user);
    const QString path = PlaylistCatalogue::databasePath(*user);
    QFile header(path);
    QVERIFY(header.open(QIODevice::ReadWrite));
    QVERIFY(header.seek(60));
    header.write(QByteArray(4, '\0'));
    header.close();
    QVERIFY(!PlaylistStore::hasCurrentFormat(path));

    m_panel->requests(true);
    QCOMPARE(live(std::nullopt).size(), 108);
    QCOMPARE(m_panel->requests().filter(QStringLiteral("/large.m3u")).size(), 1);
    QVERIFY(PlaylistStore::hasCurrentFormat(path));
}

void TestPlaylistCatalogue::storedPlaylistOutlivesThePanel()
{
    const QString base = m_panel->baseUrl();
    const QDateTime updated = PlaylistCatalogue::instance()->lastUpdated();
    m_panel.reset();
    // Unreachable now: the refresh fails and says so, and the stored playlist keeps serving.
    StdoutCapture log;
    QVERIFY(refreshAndWait());
    QCOMPARE(PlaylistCatalogue::instance()->statusText(),
             QStringLiteral("Playlist update failed: The playlist server could not be reached"));
    QCOMPARE(PlaylistCatalogue::instance()->lastUpdated(), updated);
    QCOMPARE(names(categories(QStringLiteral("get_live_categories"))).size(), 6);
    QCOMPARE(live(std::nullopt).size(), 108);
    QVERIFY(!log.text().contains(base.toUtf8()));
    m_panel = std::make_unique<DemoPanelProcess>(QStringList{"--playlist-entries", "120", "--playlist-groups", "6"});
}

void TestPlaylistCatalogue::badDownloads_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("a playlist that never ends") << "endless-reply" << "Playlist update failed: The playlist is larger than 2 MB";
    QTest::newRow("no answer") << "stalled-reply" << "Playlist update failed: The playlist server did not answer within 1 s";
    QTest::newRow("trickling") << "trickle-reply" << "Playlist update failed: The playlist took longer than 3 s to download";
    QTest::newRow("cut short") << "truncated-reply" << "Playlist update failed: The playlist download broke off";
}

void TestPlaylistCatalogue::badDownloads()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    // A fresh account on this panel, stored once while the panel behaves.
    m_panel->clearFaults();
    const auto user = QCoro::waitFor(AuthApi().loginM3u(QStringLiteral("Bad"), m_panel->baseUrl() + QStringLiteral("/large.m3u")));
    QVERIFY(user);
    QSignalSpy loginRefresh(PlaylistCatalogue::instance(), &PlaylistCatalogue::refreshFinished);
    QCOMPARE(live(std::nullopt).size(), 108);
    // The login's own refresh runs in the background; the faults are for the next one.
    if (PlaylistCatalogue::instance()->refreshing())
        QVERIFY(loginRefresh.wait(20000));

    PlaylistCatalogue::Limits limits;
    limits.maxBytes = 2 << 20;
    limits.connect = std::chrono::seconds(1);
    limits.idle = std::chrono::seconds(2);
    limits.total = std::chrono::seconds(3);
    PlaylistCatalogue::instance()->setLimits(limits);
    m_panel->setFault(fault);
    QVERIFY(refreshAndWait());
    PlaylistCatalogue::instance()->setLimits({});
    m_panel->clearFaults();
    QCOMPARE(PlaylistCatalogue::instance()->statusText(), message);
    QVERIFY(!PlaylistCatalogue::instance()->refreshing());
    // What was stored before stays in use.
    QCOMPARE(live(std::nullopt).size(), 108);
    QVERIFY(!QFile::exists(PlaylistCatalogue::databasePath(*user) + QStringLiteral(".m3u.part")));
}

QTEST_GUILESS_MAIN(TestPlaylistCatalogue)
#include "tst_playlist_catalogue.moc"
