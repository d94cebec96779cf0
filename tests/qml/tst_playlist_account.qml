import QtQuick
import QtTest
import Tessel
import Tessel.Core
import Tessel.Player
import TesselTest

// A plain playlist account (the demo panel's "/large.m3u") under the real shell, by keys: the home
// counts and the footer's "last updated" from the stored playlist, its groups as live categories,
// a channel that plays only with the playlist's own request headers, and a playlist channel's
// past programme, listed from the playlist's XMLTV guide, playing in the built-in player; a
// series made of the playlist's episode entries, and the account screen's stored-data rows.
TestCase {
    id: testCase
    name: "PlaylistAccount"
    width: 1280
    height: 720
    visible: true
    when: windowShown

    AppShell {
        id: shell
        anchors.fill: parent
    }

    function stack() { return findChild(shell, "stack") }
    function topScreen() { return stack().currentItem }
    function topIs(name) {
        const item = topScreen()
        return item !== null && item.objectName === name && item.shown && !stack().busy
    }
    function part(name) { return findChild(topScreen(), name) }

    function initTestCase() {
        TestSupport.resetStore()
        verify(TestSupport.loginM3uDemo("My TV", "/large.m3u"))
        AppRoot.authBloc.getUser()
        tryCompare(AppRoot.authBloc, "status", AuthBloc.AuthSuccess, 10000)
        TestSupport.storeWrite("settings", "first_login_shown_" + ParentalControl.currentAccountId(), true)
        TestSupport.storeWrite("settings", "stream_format", "default")
    }

    function init() {
        Router.clearAndPushNamed("/home")
        tryVerify(function() { return topScreen() !== null && topScreen().routeName === "/home" && !stack().busy })
    }

    function cleanup() {
        while (stack().depth > 1) {
            const depth = stack().depth
            Router.back()
            tryCompare(stack(), "depth", depth - 1, 10000)
        }
    }

    function test_1_homeCountsComeFromThePlaylist() {
        // 20 groups of live channels, 4 of films, 3 of episodes; no player_api.php is asked.
        TestSupport.panelRequests(true)
        tryCompare(findChild(part("liveTvTile"), "tileCount"), "text", "20 Categories", 30000)
        tryCompare(findChild(part("moviesTile"), "tileCount"), "text", "4 Movies", 10000)
        tryCompare(findChild(part("seriesTile"), "tileCount"), "text", "3 Series", 10000)
        tryVerify(function() { return part("playlistStatusText").text.startsWith("Playlist updated ") }, 30000,
                  "the footer says when the playlist was stored")
        verify(part("playlistStatusText").visible)
        compare(part("usernameText").text, "Username: My TV")
        verify(!TestSupport.panelRequests().some(function(line) { return line.indexOf("player_api") >= 0 }),
               TestSupport.panelRequests().join("\n"))
    }

    function test_2_channelWithItsOwnHeadersPlays() {
        // Opened once the categories are in, the browser selects the first group.
        tryCompare(AppRoot.liveCatyBloc, "status", LiveCatyBloc.LiveCatySuccess, 20000)
        const tile = part("liveTvTile")
        tile.forceActiveFocus()
        keyClick(Qt.Key_Return)
        tryVerify(function() { return topIs("liveTvScreen") }, 10000)
        const screen = topScreen()
        const browser = screen.browser
        browser.previewPlayer.audioOutput = "null"
        // The groups in playlist order after the two pseudo-categories; the first is selected.
        tryCompare(browser, "selectedCategoryId", "g:Group 1", 10000)
        compare(browser.categories.get(2).name, "Group 1")
        compare(browser.categories.get(21).name, "Group 20")

        // Down to "Group 4", whose first channel refuses a player without the playlist's user agent.
        const list = part("categoryList")
        const from = browser.categories.indexOf("g:Group 1")
        const row = browser.categories.indexOf("g:Group 4")
        tryVerify(function() { return list.itemAtIndex(from) !== null && list.itemAtIndex(from).activeFocus }, 5000)
        for (let i = from; i < row; ++i)
            keyClick(Qt.Key_Down)
        tryVerify(function() { return list.itemAtIndex(row).activeFocus })
        keyClick(Qt.Key_Return)
        tryCompare(browser, "selectedCategoryId", "g:Group 4")
        tryVerify(function() { return browser.channels.count > 0 }, 20000)

        keyClick(Qt.Key_Right)
        const channels = part("channelList")
        tryVerify(function() { return channels.itemAtIndex(0) !== null && channels.itemAtIndex(0).activeFocus })
        TestSupport.panelRequests(true)
        keyClick(Qt.Key_Return)
        tryVerify(function() { return part("previewVideo").framesRendered > 0 }, 60000, "the preview drew a frame")
        tryCompare(browser, "previewStatus", LiveTvBrowser.Playing, 30000)
        verify(TestSupport.panelRequests().some(function(line) { return line.indexOf("/ua/") === 0 }),
               TestSupport.panelRequests().join("\n"))
    }

    function test_3_archiveOfAPlaylistChannelPlaysFromItsGuide() {
        // The playlist's header names the panel's XMLTV guides; the login stored them.
        if (!GuideRefresher.busy && GuideRefresher.channels === 0)
            GuideRefresher.refresh()
        tryVerify(function() { return !GuideRefresher.busy && GuideRefresher.channels > 0 }, 60000,
                  "the playlist's guide was stored: " + GuideRefresher.message)

        const tile = part("catchUpTile")
        tile.forceActiveFocus()
        keyClick(Qt.Key_Return)
        tryVerify(function() { return topIs("catchUpChannelsScreen") }, 10000)
        const channels = topScreen().channels
        tryCompare(channels, "status", CatchUpChannelModel.Ready, 20000)
        // Four channels in five keep an archive; the first, number 1, keeps 3 days.
        compare(channels.count, 720)
        const list = part("catchUpChannelList")
        tryVerify(function() { return list.itemAtIndex(0) !== null })
        compare(list.itemAtIndex(0).archive, "3 days archive")
        // The search field holds the focus; Down goes to the first channel.
        keyClick(Qt.Key_Down)
        tryVerify(function() { return list.itemAtIndex(0).activeFocus }, 5000)

        // Its past programmes come from the stored guide: the provider has no guide requests for
        // a plain playlist.
        keyClick(Qt.Key_Return)
        tryVerify(function() { return topIs("catchUpScreen") }, 10000)
        const programmes = topScreen().guide.programmes
        tryCompare(programmes, "status", CatchUpProgrammeModel.Ready, 20000)
        verify(programmes.count > 0)
        const rows = part("programmeList")
        tryVerify(function() {
            const row = rows.itemAtIndex(0)
            return row !== null && findChild(row, "playCatchUp") !== null && findChild(row, "playCatchUp").activeFocus
        }, 5000, "the first programme's play button has the focus")
        const title = rows.itemAtIndex(0).title
        // The XMLTV guide gives every programme a category: the row shows it.
        const extras = findChild(rows.itemAtIndex(0), "programmeExtras")
        verify(extras.visible && extras.text.length > 0, extras.text)

        TestSupport.panelRequests(true)
        keyClick(Qt.Key_Return)
        tryVerify(function() { return topIs("playerScreen") }, 10000)
        const player = topScreen()
        compare(player.title, title + " (Catch-up)")
        verify(!player.isLive)
        tryVerify(function() { return player._player !== null && player._player.duration > 30 }, 60000,
                  "the recording has a length")
        verify(TestSupport.panelRequests().some(function(line) { return line.indexOf("/timeshift/") === 0 }),
               TestSupport.panelRequests().join("\n"))
    }

    function test_4_seriesOfEpisodeEntriesPlays() {
        tryCompare(AppRoot.seriesCatyBloc, "status", SeriesCatyBloc.SeriesCatySuccess, 20000)
        const tile = part("seriesTile")
        tile.forceActiveFocus()
        keyClick(Qt.Key_Return)
        tryVerify(function() { return topIs("seriesScreen") }, 10000)
        const browser = topScreen().browser
        tryCompare(browser, "content", VodBrowser.Grid, 30000)
        // "Shows 1" holds every third series, each once however many episode entries it has.
        verify(browser.items.count > 1)
        const names = []
        for (let i = 0; i < browser.items.count; ++i)
            names.push(browser.items.get(i).name)
        compare(new Set(names).size, names.length, names.join(", "))
        const show = browser.items.get(0)
        verify(!/S\d/.test(show.name), show.name)

        const grid = part("posterGrid")
        tryVerify(function() { return grid.itemAtIndex(0) !== null })
        grid.itemAtIndex(0).forceActiveFocus()
        keyClick(Qt.Key_Return)
        tryVerify(function() { return topIs("seriesDetailsScreen") }, 10000)
        const page = topScreen().page
        tryCompare(page, "loading", false, 15000)
        compare(part("seriesTitle").text, show.name)
        compare(part("seasonCount").text, "2 Seasons")
        compare(page.episodes.count, 2)
        compare(part("seasonLabel").text, "Season 1")
        // The first episode's button has the focus; Return plays it from its own address.
        tryVerify(function() { return part("playFirst").activeFocus }, 5000)
        TestSupport.panelRequests(true)
        keyClick(Qt.Key_Return)
        tryVerify(function() { return topIs("playerScreen") }, 10000)
        const player = topScreen()
        compare(player.title, show.name + " S01E01")
        verify(!player.isLive)
        tryVerify(function() { return player._player !== null && player._player.duration > 0 }, 60000,
                  "the episode file opened")
        // The panel's request log arrives through its output, possibly after the first frames.
        tryVerify(function() { return TestSupport.panelRequests().some(function(line) { return line.indexOf("/series/") === 0 }) },
                  10000, TestSupport.panelRequests().join("\n"))
    }

    function test_5_accountScreenShowsStoredDataAndRefreshes() {
        Router.pushNamed("/account-profile")
        tryVerify(function() { return topIs("accountProfileScreen") }, 10000)
        tryVerify(function() { return part("playlistStatusValue").text.startsWith("Playlist updated ") }, 10000)
        tryVerify(function() { return part("guideStatusValue").text.startsWith("Guide updated ") }, 60000,
                  part("guideStatusValue").text)
        verify(part("downloadLimitsText").text.indexOf("Playlist downloads stop at 512 MB or after 10 minutes.") === 0,
               part("downloadLimitsText").text)
        verify(part("downloadLimitsText").text.indexOf("Guide downloads stop at") > 0)

        // A refresh by keys that breaks off: the screen names the cause; the stored playlist stays.
        TestSupport.setPanelFault("truncated-reply")
        const button = part("refreshPlaylistButton")
        button.forceActiveFocus()
        verify(button.activeFocus)
        keyClick(Qt.Key_Return)
        tryCompare(part("playlistStatusValue"), "text",
                   "Playlist update failed: The playlist download broke off", 30000)
        TestSupport.clearPanelFaults()

        // Again with the panel well: updated, and the guide refresh likewise from its button.
        keyClick(Qt.Key_Return)
        tryVerify(function() { return part("playlistStatusValue").text.startsWith("Playlist updated ") }, 30000,
                  part("playlistStatusValue").text)
        keyClick(Qt.Key_Right)
        tryVerify(function() { return part("refreshGuideButton").activeFocus }, 5000)
        TestSupport.panelRequests(true)
        keyClick(Qt.Key_Return)
        tryVerify(function() { return !GuideRefresher.busy
                               && TestSupport.panelRequests().some(function(line) { return line.indexOf("/xmltv.php") === 0 }) },
                  60000, "the guide was fetched again")
        tryVerify(function() { return part("guideStatusValue").text.startsWith("Guide updated ") }, 10000)
    }

    function test_6_guideDetailsShowWhatTheXmltvGives() {
        tryCompare(AppRoot.liveCatyBloc, "status", LiveCatyBloc.LiveCatySuccess, 20000)
        Router.pushNamed("/live-tv")
        tryVerify(function() { return topIs("liveTvScreen") }, 10000)
        topScreen().browser.previewPlayer.audioOutput = "null"
        findChild(topScreen(), "appBar").timelineRequested()
        tryVerify(function() { return topIs("epgTimelineScreen") }, 20000)
        const screen = topScreen()
        const guide = screen.guide
        // A programme to come with an episode number, and one without, among the first lanes.
        let withEpisode = null
        let without = null
        for (let lane = 0; lane < 10 && (withEpisode === null || without === null); ++lane) {
            tryVerify(function() { return guide.programmesAt(lane) !== null && guide.programmesAt(lane).loaded }, 20000)
            const programmes = guide.programmesAt(lane)
            for (let p = 0; p < programmes.count; ++p) {
                const index = programmes.index(p, 0)
                if (programmes.data(index, EpgProgrammeModel.StartRole) <= new Date())
                    continue
                const episode = programmes.data(index, EpgProgrammeModel.EpisodeRole)
                if (episode.length > 0 && withEpisode === null)
                    withEpisode = { lane: lane, programme: p, episode: episode }
                else if (episode.length === 0 && without === null)
                    without = { lane: lane, programme: p }
            }
        }
        verify(withEpisode !== null && without !== null)

        const details = findChild(screen, "programmeDetails")
        function open(at) {
            guide.setFocus(at.lane, at.programme)
            part("programmeGrid").forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryCompare(details, "opened", true)
        }
        function close() {
            keyClick(Qt.Key_Escape)
            tryCompare(details, "opened", false)
        }
        open(withEpisode)
        const item = details.contentItem
        compare(findChild(item, "detailEpisode").text, "Episode: " + withEpisode.episode)
        verify(findChild(item, "detailEpisode").visible)
        verify(/^Category: (News|Entertainment)$/.test(findChild(item, "detailCategory").text))
        // The demo guide repeats the episode as the sub-title: shown once.
        verify(!findChild(item, "detailSubTitle").visible)
        const icon = findChild(item, "detailIcon")
        tryCompare(icon, "status", Image.Ready, 10000)
        verify(icon.visible)
        close()

        open(without)
        verify(!findChild(item, "detailEpisode").visible)
        verify(!findChild(item, "detailIcon").visible)
        verify(findChild(item, "detailCategory").visible)
        close()
    }
}
