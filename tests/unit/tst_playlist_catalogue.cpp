/*
 * Drives the playlist catalogue end to end against one demo panel process, started in initTestCase
 * with 120 playlist entries in 6 groups. The slots run in declaration order and share state.
 * loginStoresTheCatalogue logs in the account whose stored playlist the next slots read through
 * IpTvApi, StreamUrls and the series page. storedPlaylistOutlivesThePanel stops the panel and
 * starts it again, and badDownloads and removedProfileTakesItsStoredData log in further accounts
 * on it. Request counts come from the panel's requests() list, read after requests(true) is called
 * before the step being counted.
 */
#include "common/demo_panel_process.h"
#include "common/stdout_capture.h"
#include "common/test_env.h"
#include "1_foundation/app_error.h"
#include "2_data/api/auth_api.h"
#include "2_data/api/ip_tv_api.h"
#include "2_data/playlist/playlist_catalogue.h"
#include "2_data/playlist/playlist_series.h"
#include "2_data/store/guide_store.h"
#include "2_data/store/locale_api.h"
#include "4_services/stream_headers.h"
#include "4_services/stream_urls.h"
#include "4_services/external_player_service.h"
#include "4_services/vod_details.h"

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
    void episodeCodes_data();
    void episodeCodes();
    void seriesFromEpisodeEntries();
    void seriesPagePlaysAnEpisode();
    void olderStoreIsDownloadedAgain();
    void storedPlaylistOutlivesThePanel();
    void badDownloads_data();
    void badDownloads();
    void removedProfileTakesItsStoredData();

private:
    // Blocks until the category list arrives; each call builds a fresh IpTvApi, so the answer
    // comes from whichever account is current at that moment.
    QList<CategoryModel> categories(const QString &action) { return QCoro::waitFor(IpTvApi().getCategories(action)); }
    // std::nullopt asks for the live channels of every group, and a category id asks for one
    // group's channels.
    QList<ChannelLive> live(std::optional<QString> category)
    {
        return waitForOrThrow(IpTvApi().getLiveChannels(std::move(category)));
    }
    bool refreshAndWait();

    // Held for the whole life of the test object, alongside the panel.
    TestEnvironment m_env;
    // Owned through a pointer so storedPlaylistOutlivesThePanel can stop the panel with reset()
    // and start a new one with the same arguments.
    std::unique_ptr<DemoPanelProcess> m_panel;
};

namespace {

// Maps categories to their names in order, with an empty string for a missing name, so lists
// compare as plain QStringLists.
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
    // With 120 entries in 6 groups, the later checks expect 108 live channels (18 per group), 6
    // movie entries and 6 episode entries: 108 + 6 + 6 = 120.
    m_panel = std::make_unique<DemoPanelProcess>(QStringList{"--playlist-entries", "120", "--playlist-groups", "6"});
    QVERIFY(m_panel->isRunning());
}

bool TestPlaylistCatalogue::refreshAndWait()
{
    // The spy is created before refresh() so the emission is recorded; wait returns false if
    // refreshFinished does not arrive within 20 s.
    QSignalSpy finished(PlaylistCatalogue::instance(), &PlaylistCatalogue::refreshFinished);
    PlaylistCatalogue::instance()->refresh();
    return finished.wait(20000);
}

void TestPlaylistCatalogue::loginStoresTheCatalogue()
{
    // Called before the login so the counts read below cover only this login and the three loads.
    m_panel->requests(true);
    // The login takes a display name and the playlist address, and the user it returns must be of
    // the m3u connection type.
    const auto user = QCoro::waitFor(AuthApi().loginM3u(QStringLiteral("My TV"), m_panel->baseUrl() + QStringLiteral("/large.m3u")));
    QVERIFY(user);
    QCOMPARE(user->connectionType, ConnectionType::m3u);

    // The three loaders ask at once, as the home screen does; one download serves them all.
    QCoro::Task<QList<CategoryModel>> liveTask = IpTvApi().getCategories(QStringLiteral("get_live_categories"));
    QCoro::Task<QList<CategoryModel>> movieTask = IpTvApi().getCategories(QStringLiteral("get_vod_categories"));
    QCoro::Task<QList<CategoryModel>> seriesTask = IpTvApi().getCategories(QStringLiteral("get_series_categories"));
    // All three tasks were started before this first wait, so their requests overlap; the download
    // count below then shows that they shared one fetch.
    const QList<CategoryModel> liveGroups = QCoro::waitFor(std::move(liveTask));
    QCOMPARE(names(liveGroups), (QStringList{"Group 1", "Group 2", "Group 3", "Group 4", "Group 5", "Group 6"}));
    QCOMPARE(names(QCoro::waitFor(std::move(movieTask))), (QStringList{"Films 1", "Films 2", "Films 3", "Films 4"}));
    QCOMPARE(names(QCoro::waitFor(std::move(seriesTask))), (QStringList{"Shows 1", "Shows 2"}));
    QStringList asked = m_panel->requests();
    QCOMPARE(asked.filter(QStringLiteral("/large.m3u")).size(), 2); // the login's check and one download
    // None of the loads may fall back to player_api.
    QCOMPARE(asked.filter(QStringLiteral("player_api")), QStringList());

    // 108 live entries in 6 groups, in playlist order, with their attributes.
    const QList<ChannelLive> first = live(liveGroups.first().categoryId);
    // 108 live entries over 6 groups gives 18 entries in each group.
    QCOMPARE(first.size(), 18);
    QCOMPARE(first.at(1).num, std::optional<qint64>(7));
    QVERIFY(first.first().epgChannelId.has_value());
    // The icon address points back into the panel, under its /images/live/ path.
    QVERIFY(first.first().streamIcon->startsWith(m_panel->baseUrl() + QStringLiteral("/images/live/")));
    QCOMPARE(live(std::nullopt).size(), 108);
    // Six movie entries out of the 120.
    QCOMPARE(waitForOrThrow(IpTvApi().getMovieChannels()).size(), 6);
    // Six episode entries: four of one series, two of the next.
    QCOMPARE(waitForOrThrow(IpTvApi().getSeriesChannels()).size(), 2);
    // Guides are not asked of a playlist host; the playlist names its own.
    QCOMPARE(QCoro::waitFor(IpTvApi::getEPGbyStreamId(*first.first().streamId)), QList<EpgModel>());
    // The playlist names two guide addresses, and the first of them is on the panel's xmltv.php.
    QCOMPARE(PlaylistCatalogue::instance()->guideUrls().size(), 2);
    QVERIFY(PlaylistCatalogue::instance()->guideUrls().first().contains(QStringLiteral("/xmltv.php")));

    // After one stored download the catalogue is active, carries a valid update time and shows an
    // "updated" status line.
    QVERIFY(PlaylistCatalogue::instance()->active());
    QVERIFY(PlaylistCatalogue::instance()->lastUpdated().isValid());
    QVERIFY(PlaylistCatalogue::instance()->statusText().startsWith(QStringLiteral("Playlist updated ")));
    // Checked again after the channel, movie, series and guide calls, so none of them reached
    // player_api either.
    QCOMPARE(m_panel->requests().filter(QStringLiteral("player_api")), QStringList());
}

void TestPlaylistCatalogue::playbackUsesTheEntriesOwnAddressAndHeaders()
{
    const QList<ChannelLive> channels = live(std::nullopt);
    QCOMPARE(channels.size(), 108);
    // The current account must carry a store path, from which StreamUrls reads each entry's own
    // address.
    const std::optional<StreamAccount> account = StreamAccount::current();
    QVERIFY(account && !account->playlistStore.isEmpty());

    // Entry 0: default catch-up on the panel's timeshift path; entry 3 needs the agent header.
    const QString plain = *StreamUrls::live(*account, channels.at(0).streamId);
    // Entry 0's address lies under the panel's live path.
    QVERIFY(plain.startsWith(m_panel->baseUrl() + QStringLiteral("/live/demo/demo/")));
    // For entry 0 the bare live address and the full live address are the same string.
    QCOMPARE(StreamUrls::liveBare(*account, channels.at(0).streamId), plain);
    // No headers are recorded for a plain entry's address.
    QVERIFY(StreamHeaders::forAddress(plain).isEmpty());
    const QString guarded = *StreamUrls::live(*account, channels.at(3).streamId);
    // Entry 3's address runs through the panel's /ua/ path, and a header lookup by that address
    // gives back its user agent and referrer.
    QVERIFY(guarded.contains(QStringLiteral("/ua/")));
    QCOMPARE(StreamHeaders::forAddress(guarded).userAgent, QStringLiteral("TesselDemo/1.0"));
    QCOMPARE(StreamHeaders::forAddress(guarded).referrer, m_panel->baseUrl() + QStringLiteral("/"));

    // A programme that started two hours ago and ran for one hour, so it lies wholly in the past.
    const QDateTime start = QDateTime::currentDateTime().addSecs(-7200);
    const std::optional<QString> archive = StreamUrls::archive(*account, *channels.at(0).streamId, start, start.addSecs(3600));
    QVERIFY(archive);
    // The 60 in the expected prefix is the programme's 3600 seconds in minutes, followed by the
    // start formatted as yyyy-MM-dd:HH-mm.
    QVERIFY2(archive->startsWith(m_panel->baseUrl() + QStringLiteral("/timeshift/demo/demo/60/")
                                 + start.toString(QStringLiteral("yyyy-MM-dd:HH-mm")) + QLatin1Char('/')),
             "the default form fills the panel's timeshift template");
    QVERIFY(archive->endsWith(QStringLiteral(".ts")));
    // Entry 2 uses a catch-up form whose address carries a utc query.
    QVERIFY(StreamUrls::archive(*account, *channels.at(2).streamId, start, start.addSecs(60))->contains(QStringLiteral("?utc=")));
    // Every fifth channel keeps no archive: no address rather than one that cannot play.
    QCOMPARE(channels.at(4).tvArchive, std::optional<qint64>(0));
    QCOMPARE(StreamUrls::archive(*account, *channels.at(4).streamId, start, start.addSecs(60)), std::nullopt);
    // An id that no stored entry has gives no address.
    QCOMPARE(StreamUrls::live(*account, QStringLiteral("no-such-id")), std::nullopt);
}

void TestPlaylistCatalogue::episodeCodes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("series");
    QTest::addColumn<int>("season"); // 0: no code
    QTest::addColumn<int>("episode");
    QTest::newRow("joined") << "Dark S01E02" << "Dark" << 1 << 2;
    QTest::newRow("blank between") << "Dark S1 E12" << "Dark" << 1 << 12;
    QTest::newRow("lower case, dot") << "dark s02.e03" << "dark" << 2 << 3;
    QTest::newRow("separator and title after") << "Dark - S03E01 - Secrets" << "Dark" << 3 << 1;
    QTest::newRow("crossed") << "The Office 2x05" << "The Office" << 2 << 5;
    QTest::newRow("code first") << "S01E01 Dark" << "Dark" << 1 << 1;
    // A row with season 0 expects no code, and the whole name is then the series.
    QTest::newRow("no code") << "Dark Special" << "Dark Special" << 0 << 0;
    // Letters directly before and after the S..E.. pattern keep it from being read as a code.
    QTest::newRow("letters around are no code") << "Mrs01e02x" << "Mrs01e02x" << 0 << 0;
    // The four digits of a year are not split into a season and an episode.
    QTest::newRow("a year is no code") << "Blade Runner 2049" << "Blade Runner 2049" << 0 << 0;
}

void TestPlaylistCatalogue::episodeCodes()
{
    QFETCH(QString, name);
    QFETCH(QString, series);
    QFETCH(int, season);
    QFETCH(int, episode);
    const PlaylistSeries::Code code = PlaylistSeries::parse(name);
    QCOMPARE(code.series, series);
    // A zero season means both season and episode must be absent; in that case the episode column
    // is not checked.
    QCOMPARE(code.season, season ? std::optional<int>(season) : std::nullopt);
    QCOMPARE(code.episode, season ? std::optional<int>(episode) : std::nullopt);
}

void TestPlaylistCatalogue::seriesFromEpisodeEntries()
{
    // Seasons out of order, a series of the same name in another group, an episode without a
    // code, and an episode that only plays with its own user agent.
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("series.sqlite"));
    // Builds a store straight from playlist bytes, without the panel; the caller gives the
    // playlist address and the update time.
    PlaylistStore::importBytes("#EXTM3U\n"
                               "#EXTINF:-1 group-title=\"Series A\",Dark S02E01\nhttp://p.test/series/u/p/21.mkv\n"
                               "#EXTINF:-1 group-title=\"Series A\",Dark S01E02\nhttp://p.test/series/u/p/12.mkv\n"
                               "#EXTINF:-1 group-title=\"Series A\" tvg-logo=\"http://p.test/dark.png\",Dark S1 E1\n"
                               "#EXTVLCOPT:http-user-agent=Agent/2\nhttp://p.test/e/11.mkv\n"
                               "#EXTINF:-1 group-title=\"Series A\",dark - Special\nhttp://p.test/series/u/p/99.mkv\n"
                               "#EXTINF:-1 group-title=\"Series A\",Dark\nhttp://p.test/series/u/p/98.mkv\n"
                               "#EXTINF:-1 group-title=\"Series B\",Dark S01E01\nhttp://p.test/series/u/p/b11.mkv\n",
                               db, QUrl(QStringLiteral("http://p.test/list.m3u")), QDateTime::currentDateTime());
    const PlaylistStore store(db);
    // All six episode lines come back as separate entries before they are grouped.
    const QList<ChannelSerie> entries = store.series(std::nullopt);
    QCOMPARE(entries.size(), 6);

    // Grouping joins entries by name within a group. The codeless "Dark" joins Series A's "Dark",
    // "dark - Special" stays a series of its own, and the "Dark" in Series B stays apart.
    const QList<ChannelSerie> series = PlaylistSeries::group(entries);
    QStringList shown;
    for (const ChannelSerie &s : series)
        shown << s.name.value_or(QString()) + QLatin1Char('/') + s.categoryId.value_or(QString());
    QCOMPARE(shown, (QStringList{"Dark/g:Series A", "dark - Special/g:Series A", "Dark/g:Series B"}));
    // The grouped series takes the id of its first entry in playlist order.
    QCOMPARE(series.first().seriesId, entries.first().seriesId);

    // Any episode's id finds the whole series; seasons ascending, episodes by number, the
    // episode without a code after the coded ones of season 1.
    const std::optional<SerieDetails> details = PlaylistSeries::details(entries, *entries.at(1).seriesId);
    QVERIFY(details && details->seasons && details->episodes);
    QCOMPARE(details->seasons->size(), 2);
    QCOMPARE(details->seasons->at(0).seasonNumber, std::optional<qint64>(1));
    QCOMPARE(details->seasons->at(1).seasonNumber, std::optional<qint64>(2));
    QStringList titles;
    for (const SeasonEpisodes &season : *details->episodes)
        for (const Episode &episode : season.episodes)
            titles << season.season + QLatin1Char(':') + episode.title.value_or(QString());
    QCOMPARE(titles, (QStringList{"1:Dark S1 E1", "1:Dark S01E02", "1:Dark", "2:Dark S02E01"}));
    // The cover comes from the only entry with a tvg-logo, even though that entry is the third
    // one.
    QCOMPARE(details->info->cover, std::optional<QString>(QStringLiteral("http://p.test/dark.png")));
    QCOMPARE(PlaylistSeries::details(entries, QStringLiteral("nope")), std::nullopt);

    // The episode plays at its own address with its own headers.
    const Episode first = details->episodes->at(0).episodes.at(0);
    // An account holding nothing but the store path is enough to resolve an episode's address.
    const std::optional<QString> address = StreamUrls::episode(StreamAccount{{}, {}, {}, db}, first.id, std::nullopt);
    QCOMPARE(address, std::optional<QString>(QStringLiteral("http://p.test/e/11.mkv")));
    // The #EXTVLCOPT line before the address gave this entry its user agent.
    QCOMPARE(StreamHeaders::forAddress(*address).userAgent, QStringLiteral("Agent/2"));
}

void TestPlaylistCatalogue::seriesPagePlaysAnEpisode()
{
    // The demo playlist's first series: two seasons of two, from the current account.
    const QList<ChannelSerie> series = waitForOrThrow(IpTvApi().getSeriesChannels());
    QCOMPARE(series.size(), 2);
    SeriesDetailsPage page;
    page.setItem(CatalogueItem(series.first()));
    page.start();
    // The page loads in the background, and the test polls until loading() turns false, for at
    // most 10 s.
    QTRY_VERIFY_WITH_TIMEOUT(!page.loading(), 10000);
    QVERIFY(page.hasDetails());
    QCOMPARE(page.seasonCountText(), QStringLiteral("2 Seasons"));
    QCOMPARE(page.episodes()->count(), 2);
    QVERIFY(page.hasFirstEpisode());
    // Index 1 selects the second season.
    page.setSelectedSeason(1);
    QCOMPARE(page.selectedSeasonLabel(), QStringLiteral("Season 2"));

    QSignalSpy requested(ExternalPlayerService::instance(), &ExternalPlayerService::builtInRequested);
    // The service needs a receiver for the built-in player, as the application is.
    const QMetaObject::Connection player =
        connect(ExternalPlayerService::instance(), &ExternalPlayerService::builtInRequested, this, [] {});
    // Plays the second episode of the selected second season, so the name it sends ends in S02E02.
    QVERIFY(page.playEpisode(1));
    QTRY_COMPARE(requested.size(), 1);
    // In builtInRequested, argument 0 is the id that builtInClosed takes back, argument 1 is a
    // name and argument 2 is the address.
    const QString address = requested.last().at(2).toString();
    QVERIFY(address.startsWith(m_panel->baseUrl() + QStringLiteral("/series/demo/demo/")));
    QVERIFY(requested.last().at(1).toString().endsWith(QStringLiteral("S02E02")));
    // Reports the built-in player closed for that id before the receiver is disconnected.
    ExternalPlayerService::instance()->builtInClosed(requested.last().at(0).toInt(), QVariant());
    disconnect(player);
}

void TestPlaylistCatalogue::olderStoreIsDownloadedAgain()
{
    // The store as an earlier version left it: an older format number in the file's header.
    const std::optional<UserModel> user = LocaleApi::currentUser();
    QVERIFY(user);
    // Each user has a store path of its own, given by databasePath.
    const QString path = PlaylistCatalogue::databasePath(*user);
    QFile header(path);
    QVERIFY(header.open(QIODevice::ReadWrite));
    QVERIFY(header.seek(60));
    // Overwrites four header bytes at offset 60 with zeros, after which hasCurrentFormat must
    // report false.
    header.write(QByteArray(4, '\0'));
    header.close();
    QVERIFY(!PlaylistStore::hasCurrentFormat(path));

    m_panel->requests(true);
    // Reading live channels finds the store out of date and downloads it again: exactly one fetch,
    // after which the file has the current format.
    QCOMPARE(live(std::nullopt).size(), 108);
    QCOMPARE(m_panel->requests().filter(QStringLiteral("/large.m3u")).size(), 1);
    QVERIFY(PlaylistStore::hasCurrentFormat(path));
}

void TestPlaylistCatalogue::storedPlaylistOutlivesThePanel()
{
    // Kept so the captured output can be checked for the panel's address afterwards.
    const QString base = m_panel->baseUrl();
    const QDateTime updated = PlaylistCatalogue::instance()->lastUpdated();
    // Stops the panel process, so the playlist address no longer answers.
    m_panel.reset();
    // Unreachable now: the refresh fails and says so, and the stored playlist keeps serving.
    StdoutCapture log;
    QVERIFY(refreshAndWait());
    QCOMPARE(PlaylistCatalogue::instance()->statusText(),
             QStringLiteral("Playlist update failed: The playlist server could not be reached"));
    // A failed refresh leaves the last update time unchanged.
    QCOMPARE(PlaylistCatalogue::instance()->lastUpdated(), updated);
    QCOMPARE(names(categories(QStringLiteral("get_live_categories"))).size(), 6);
    QCOMPARE(live(std::nullopt).size(), 108);
    // The failure is logged without printing the playlist address.
    QVERIFY(!log.text().contains(base.toUtf8()));
    // Starts a panel again with the same arguments, for the slots that follow.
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
    // Attached before live(), so the background refresh that the login starts is caught even if it
    // finishes while live() runs.
    QSignalSpy loginRefresh(PlaylistCatalogue::instance(), &PlaylistCatalogue::refreshFinished);
    QCOMPARE(live(std::nullopt).size(), 108);
    // The login's own refresh runs in the background; the faults are for the next one.
    if (PlaylistCatalogue::instance()->refreshing())
        QVERIFY(loginRefresh.wait(20000));

    PlaylistCatalogue::Limits limits;
    // 2 << 20 is 2 MiB, the "2 MB" in the endless-reply message; the 1 s connect limit and the 3 s
    // total limit appear in the stalled and trickling messages.
    limits.maxBytes = 2 << 20;
    limits.connect = std::chrono::seconds(1);
    limits.idle = std::chrono::seconds(2);
    limits.total = std::chrono::seconds(3);
    PlaylistCatalogue::instance()->setLimits(limits);
    m_panel->setFault(fault);
    QVERIFY(refreshAndWait());
    // The limits return to their defaults before any check, so a failing QCOMPARE cannot leave
    // tight limits in place for later rows.
    PlaylistCatalogue::instance()->setLimits({});
    m_panel->clearFaults();
    QCOMPARE(PlaylistCatalogue::instance()->statusText(), message);
    QVERIFY(!PlaylistCatalogue::instance()->refreshing());
    // What was stored before stays in use.
    QCOMPARE(live(std::nullopt).size(), 108);
    // The partial download beside the database must be gone after each kind of failure.
    QVERIFY(!QFile::exists(PlaylistCatalogue::databasePath(*user) + QStringLiteral(".m3u.part")));
}

void TestPlaylistCatalogue::removedProfileTakesItsStoredData()
{
    const QString address = m_panel->baseUrl() + QStringLiteral("/large.m3u");
    const auto first = QCoro::waitFor(AuthApi().loginM3u(QStringLiteral("First"), address));
    QVERIFY(first);
    QCOMPARE(live(std::nullopt).size(), 108);
    // The ?copy=2 query gives a second address, and the check below then confirms that the second
    // profile has its own store path.
    const auto second = QCoro::waitFor(AuthApi().loginM3u(QStringLiteral("Second"), address + QStringLiteral("?copy=2")));
    QVERIFY(second);
    QCOMPARE(live(std::nullopt).size(), 108);
    const QString firstPath = PlaylistCatalogue::databasePath(*first);
    const QString secondPath = PlaylistCatalogue::databasePath(*second);
    QVERIFY(firstPath != secondPath);
    QVERIFY(QFile::exists(firstPath) && QFile::exists(secondPath));
    GuideStore *guides = GuideStore::instance();
    QVERIFY(guides);
    // Gives each profile one guide channel with one programme and one mapping, so a removal shows
    // up as a drop from 1 channel to 0.
    for (const UserModel &user : {*first, *second}) {
        auto import = guides->beginImport(user.id());
        const qint64 channel = import->channel(QStringLiteral("x"));
        import->add(channel, {1000, 2000, QStringLiteral("t"), {}, {}, {}, {}, {}});
        import->map(QStringLiteral("1"), channel);
        QVERIFY(import->finish(true, {}));
    }

    // Removing the first profile takes its playlist and guide; the second (current) one keeps its own.
    QCoro::waitFor(LocaleApi::removeProfile(*first));
    // Removing the first profile deletes its stored playlist and clears its guide channels.
    QVERIFY(!QFile::exists(firstPath));
    QCOMPARE(guides->status(first->id()).channels, 0);
    QVERIFY(QFile::exists(secondPath));
    QCOMPARE(guides->status(second->id()).channels, 1);
    // The second profile is still current and still served from its store.
    QCOMPARE(live(std::nullopt).size(), 108);

    // A refresh still downloading when its profile goes does not put the playlist back.
    QSignalSpy finished(PlaylistCatalogue::instance(), &PlaylistCatalogue::refreshFinished);
    PlaylistCatalogue::instance()->refresh();
    // The refresh has started and is still running when the store is removed.
    QVERIFY(PlaylistCatalogue::instance()->refreshing());
    PlaylistCatalogue::instance()->removeStored(*second);
    QVERIFY(finished.wait(20000));
    // The refresh that ends after the removal must not write the file back.
    QVERIFY(!QFile::exists(secondPath));
    QVERIFY(!PlaylistCatalogue::instance()->active());
    // Removing the second profile then clears its guide channel as well.
    QCoro::waitFor(LocaleApi::removeProfile(*second));
    QCOMPARE(guides->status(second->id()).channels, 0);
}

QTEST_GUILESS_MAIN(TestPlaylistCatalogue)
#include "tst_playlist_catalogue.moc"
