import QtQuick
import QtTest
import Tessel
import Tessel.Core
import TesselTest

// The home screen in the real shell against the demo panel: tile counts, the footer, the
// layouts, the first-login PIN notice, Reload Data, and where every tile and button leads.
TestCase {
    id: testCase
    name: "HomeScreen"
    width: 1280
    height: 720
    visible: true
    when: windowShown

    property int favoritesEmissions: 0
    Connections {
        target: AppRoot.favoritesCubit
        function onStateEmitted() { testCase.favoritesEmissions += 1 }
    }

    SignalSpy {
        id: decided
        signalName: "firstLoginNoticeDecided"
    }

    AppShell {
        id: shell
        width: 1280
        height: 720
    }

    function stack() { return findChild(shell, "stack") }
    function current() { return stack().currentItem }
    function item(name) { return findChild(current(), name) }
    function countLine(tileName) { return findChild(item(tileName), "tileCount").text }
    function settled() { return !stack().busy }

    // The number of entries the panel itself lists for an action, read without the player.
    function panelCount(action) {
        const request = new XMLHttpRequest()
        let count = -1
        request.onreadystatechange = function() {
            if (request.readyState === XMLHttpRequest.DONE)
                count = JSON.parse(request.responseText).length
        }
        request.open("GET", TestSupport.panelUrl + "/player_api.php?username=demo&password=demo&action=" + action)
        request.send()
        tryVerify(function() { return count >= 0 })
        return count
    }

    function noticeKey() { return "first_login_shown_" + ParentalControl.currentAccountId() }

    // Logs `user` in (stored account, AuthBloc at AuthSuccess); with `noticeSeen` the account
    // has had its PIN notice already.
    function logIn(user, password, noticeSeen) {
        verify(TestSupport.loginDemo(user, password))
        AppRoot.authBloc.getUser()
        tryCompare(AppRoot.authBloc, "status", AuthBloc.AuthSuccess)
        if (noticeSeen)
            TestSupport.storeWrite("settings", noticeKey(), true)
    }

    // Goes to "/home" as the login screens do and waits until it has decided on the notice.
    function arriveHome() {
        Router.clearAndPushNamed("/home")
        const home = current()
        compare(home.routeName, "/home")
        decided.clear()
        decided.target = findChild(home, "homeScreenModel")
        tryVerify(function() { return settled() && decided.count === 1 }, 5000)
        return home
    }

    function init() {
        shell.width = 1280
        shell.height = 720
        TestSupport.clearPanelFaults()
        TestSupport.resetStore()
        MessageBars.hide()
    }

    function test_loginShowsCountsAndAccount() {
        AppRoot.authBloc.login("demo", "demo", TestSupport.panelUrl)
        tryCompare(AppRoot.authBloc, "status", AuthBloc.AuthSuccess, 10000)
        TestSupport.panelRequests(true)
        Router.clearAndPushNamed("/home")
        // The loads start with the screen, before any reply.
        compare(countLine("liveTvTile"), "Loading...")
        compare(countLine("moviesTile"), "Loading...")
        compare(countLine("seriesTile"), "Loading...")
        compare(findChild(item("catchUpTile"), "tileCount").visible, false)

        tryCompare(findChild(item("liveTvTile"), "tileCount"), "text", panelCount("get_live_categories") + " Categories")
        tryCompare(findChild(item("moviesTile"), "tileCount"), "text", panelCount("get_vod_categories") + " Movies")
        tryCompare(findChild(item("seriesTile"), "tileCount"), "text", panelCount("get_series_categories") + " Series")
        // The movie count is of categories, not of the panel's 200 movies.
        verify(panelCount("get_vod_categories") < 200)
        tryCompare(AppRoot.favoritesCubit, "status", FavoritesCubit.FavoritesSuccess)
        tryCompare(AppRoot.recentChannelsCubit, "status", RecentChannelsCubit.RecentChannelsSuccess)

        compare(item("usernameText").text, "Username: demo")
        compare(item("usernameText").font.bold, true)
        // The demo account ends at the Unix second 1893456000.
        compare(item("expirationText").text, "Expiration date: " + Helpers.formatExpiration("1893456000"))
        verify(item("expirationText").text !== "Expiration date: 1893456000")

        compare(item("appTitle").text, "Tessel Player")
        verify(/^(0[1-9]|1[0-2]):[0-5]\d (AM|PM)$/.test(item("clockTime").text), item("clockTime").text)
        verify(/^[A-Z][a-z]{2} \d{1,2}, \d{4}$/.test(item("clockDate").text), item("clockDate").text)
    }

    function test_failedLoadKeepsLoading_data() {
        return [
            { tag: "empty live list", fault: "empty-live-categories", live: false, others: true },
            { tag: "HTML instead of lists", fault: "catalogue-html", live: false, others: false },
        ]
    }

    // A failed load leaves "Loading..." on its tile (the tile still leads to its section);
    // Reload Data shows its bar for two seconds, then loads the three lists again.
    function test_failedLoadKeepsLoading(data) {
        const liveCount = panelCount("get_live_categories")
        const seriesCount = panelCount("get_series_categories")
        logIn("demo", "demo", true)
        TestSupport.setPanelFault(data.fault)
        arriveHome()
        tryCompare(AppRoot.liveCatyBloc, "status", LiveCatyBloc.LiveCatyFailed)
        tryVerify(function() {
            return AppRoot.movieCatyBloc.status !== MovieCatyBloc.MovieCatyLoading
                && AppRoot.seriesCatyBloc.status !== SeriesCatyBloc.SeriesCatyLoading
        })
        compare(countLine("liveTvTile"), "Loading...")
        compare(countLine("moviesTile") === "Loading...", !data.others)
        compare(countLine("seriesTile") === "Loading...", !data.others)
        mouseClick(item("liveTvTile"))
        tryCompare(Router, "currentRoute", "/live-tv")
        Router.back()
        tryVerify(function() { return current().routeName === "/home" && settled() })

        TestSupport.clearPanelFaults()
        TestSupport.panelRequests(true)
        const favoritesBefore = testCase.favoritesEmissions
        mouseClick(item("reloadButton"))
        compare(MessageBars.shown, true)
        compare(MessageBars.text, "Reloading data...")
        compare(MessageBars.icon, "refresh")
        compare(findChild(shell, "messageBar").width, 300)
        // Nothing is asked for while the bar shows.
        compare(TestSupport.panelRequests().filter(r => r.indexOf("categories") >= 0), [])
        tryCompare(findChild(item("liveTvTile"), "tileCount"), "text", liveCount + " Categories", 10000)
        tryCompare(findChild(item("seriesTile"), "tileCount"), "text", seriesCount + " Series")
        const asked = TestSupport.panelRequests().join("\n")
        verify(asked.indexOf("get_live_categories") >= 0, asked)
        verify(asked.indexOf("get_vod_categories") >= 0, asked)
        verify(asked.indexOf("get_series_categories") >= 0, asked)
        tryCompare(MessageBars, "shown", false)
        // Favourites are not reloaded.
        compare(testCase.favoritesEmissions, favoritesBefore)
    }

    function test_layouts_data() {
        return [
            { tag: "599x400", w: 599, h: 400, portrait: true },
            { tag: "600x400", w: 600, h: 400, portrait: false },
            { tag: "800x900", w: 800, h: 900, portrait: true },
        ]
    }

    function test_layouts(data) {
        logIn("demo", "demo", true)
        shell.width = data.w
        shell.height = data.h
        const home = arriveHome()
        compare(home.portrait, data.portrait)
        const live = item("liveTvTile"), movies = item("moviesTile"), series = item("seriesTile")
        const catchUp = item("catchUpTile"), multi = item("multiViewTile"), favorites = item("favoritesTile")
        const area = item("tiles")
        if (data.portrait) {
            for (const t of [live, movies, series]) {
                compare(t.height, 120)
                compare(t.width, area.width)
            }
            compare(movies.y - live.y, 132)
            compare(catchUp.height, 100)
            compare(multi.y, catchUp.y)
            fuzzyCompare(multi.x - (catchUp.x + catchUp.width), 12, 0.01)
            compare(favorites.height, 80)
            compare(favorites.y, catchUp.y + 112)
            verify(item("portraitDivider").visible)
            // Nothing is focused, yet the arrows reach the tiles and scroll to them.
            for (const t of [live, movies, series, catchUp, multi, favorites])
                verify(!t.activeFocus)
            for (let i = 0; i < 4 && !live.activeFocus; ++i)
                keyClick(Qt.Key_Down)
            verify(live.activeFocus)
            for (let i = 0; i < 6 && !favorites.activeFocus; ++i)
                keyClick(Qt.Key_Down)
            verify(favorites.activeFocus)
            const area2 = item("tileArea")
            tryVerify(function() {
                const r = favorites.mapToItem(area2, 0, 0, favorites.width, favorites.height)
                return r.y >= 0 && r.y + r.height <= area2.height
            })
        } else {
            // Two rows of three equal tiles, 16 apart.
            for (const t of [movies, series, catchUp, multi, favorites]) {
                compare(t.width, live.width)
                compare(t.height, live.height)
            }
            compare(movies.y, live.y)
            compare(series.y, live.y)
            fuzzyCompare(movies.x - (live.x + live.width), 16, 0.01)
            fuzzyCompare(series.x - (movies.x + movies.width), 16, 0.01)
            fuzzyCompare(catchUp.y - (live.y + live.height), 16, 0.01)
            compare(catchUp.x, live.x)
            compare(favorites.x, series.x)
            verify(!item("portraitDivider").visible)
            tryVerify(function() { return live.activeFocus })
        }
        // Resizing switches the layout.
        shell.width = 1280
        shell.height = 720
        compare(home.portrait, false)
        compare(movies.y, live.y)
    }

    function test_safeMargins_data() {
        return [
            { tag: "TV", w: 1280, h: 720, mh: 48, mv: 27 },
            { tag: "desktop", w: 900, h: 600, mh: 16, mv: 16 },
        ]
    }

    function test_safeMargins(data) {
        logIn("demo", "demo", true)
        shell.width = data.w
        shell.height = data.h
        arriveHome()
        const area = item("tileArea"), tiles = item("tiles")
        compare(tiles.x, data.mh)
        compare(tiles.y, data.mv)
        compare(area.width - tiles.width, 2 * data.mh)
        compare(area.height - tiles.height, 2 * data.mv)
        // The bar, the tiles and the footer stack from top to bottom.
        compare(area.y, item("appBarWelcome").height)
        compare(area.y + area.height, item("accountFooter").y)
    }

    function test_pinNoticeOncePerAccount() {
        logIn("demo", "demo", false)
        const key = noticeKey()
        compare(TestSupport.storeRead("settings", key), undefined)
        arriveHome()
        compare(decided.signalArguments[0][0], true)
        const dialog = item("pinNoticeDialog")
        tryCompare(dialog, "opened", true)
        // Filed before it shows.
        compare(TestSupport.storeRead("settings", key), true)
        compare(findChild(dialog.contentItem, "pinNoticeTitle").text, "Parental Control PIN")
        compare(findChild(dialog.contentItem, "pinNoticeLine").text, "Your default parental control PIN is:")
        compare(findChild(dialog.contentItem, "pinNoticeDigits").text, "4  8  2  6")
        compare(findChild(dialog.contentItem, "pinNoticeHint").text,
                "You can change it anytime in Settings → Parental Control.")
        verify(dialog.width <= 340)
        const gotIt = findChild(dialog.contentItem, "gotItButton")
        compare(gotIt.text, "Got it")
        verify(gotIt.activeFocus)
        keyClick(Qt.Key_Return)
        tryCompare(dialog, "visible", false)
        tryVerify(function() { return item("liveTvTile").activeFocus })

        // The second arrival, and one after a restart, show nothing.
        arriveHome()
        compare(decided.signalArguments[0][0], false)
        verify(!item("pinNoticeDialog").visible)
        TestSupport.restartStore()
        compare(TestSupport.storeRead("settings", key), true)
        AppRoot.authBloc.getUser()
        tryCompare(AppRoot.authBloc, "status", AuthBloc.AuthSuccess)
        arriveHome()
        compare(decided.signalArguments[0][0], false)
        verify(!item("pinNoticeDialog").visible)

        // Another account has its own notice.
        logIn("ann", "pw", false)
        verify(noticeKey() !== key)
        arriveHome()
        compare(decided.signalArguments[0][0], true)
        const second = item("pinNoticeDialog")
        tryCompare(second, "opened", true)
        compare(TestSupport.storeRead("settings", noticeKey()), true)
        // The modal notice leaves with its screen, whatever takes the window.
        Router.pushNamed("/settings")
        tryCompare(second, "visible", false)
    }

    function test_storedTextTrueIsNotShown() {
        logIn("demo", "demo", false)
        TestSupport.storeWrite("settings", noticeKey(), "true")
        arriveHome()
        compare(decided.signalArguments[0][0], true)
        tryCompare(item("pinNoticeDialog"), "opened", true)
        compare(TestSupport.storeRead("settings", noticeKey()), true)
    }

    function test_noNoticeWithoutLogin() {
        AppRoot.authBloc.logout()
        tryVerify(function() { return AppRoot.authBloc.status !== AuthBloc.AuthSuccess
                                      && AppRoot.authBloc.status !== AuthBloc.AuthLoading })
        arriveHome()
        compare(decided.signalArguments[0][0], false)
        compare(item("usernameText").text, "Username: ")
        compare(item("expirationText").text, "Expiration date: Unlimited")
    }

    function test_keys() {
        logIn("demo", "demo", true)
        arriveHome()
        const live = item("liveTvTile")
        tryVerify(function() { return live.activeFocus })
        keyClick(Qt.Key_Right)
        verify(item("moviesTile").activeFocus)
        keyClick(Qt.Key_Down)
        verify(item("multiViewTile").activeFocus)
        keyClick(Qt.Key_Left)
        keyClick(Qt.Key_Up)
        verify(live.activeFocus)
        keyClick(Qt.Key_Return)
        tryCompare(Router, "currentRoute", "/live-tv")
        compare(Router.stack, ["/home", "/live-tv"])
        keyClick(Qt.Key_Escape)
        tryVerify(function() { return current().routeName === "/home" && settled() })
        tryVerify(function() { return live.activeFocus })

        // The title bar's buttons are reachable too, each naming itself.
        keyClick(Qt.Key_Up)
        const search = item("searchButton")
        verify(search.activeFocus)
        compare(findChild(search, "tooltip").text, "Search")
        tryCompare(findChild(search, "tooltip"), "visible", true)
        const names = ["Account", "Settings", "Reload Data"]
        const buttons = ["accountButton", "settingsButton", "reloadButton"]
        for (let i = 0; i < buttons.length; ++i) {
            keyClick(Qt.Key_Right)
            verify(item(buttons[i]).activeFocus, buttons[i])
            compare(findChild(item(buttons[i]), "tooltip").text, names[i])
        }
        keyClick(Qt.Key_Space)
        compare(MessageBars.text, "Reloading data...")
    }

    function test_destinations_data() {
        return [
            { tag: "Movies", control: "moviesTile", top: "/movies" },
            { tag: "Series", control: "seriesTile", top: "/series" },
            { tag: "Favorites", control: "favoritesTile", top: "/favorites" },
            { tag: "Catch Up", control: "catchUpTile", top: "screens/live/CatchUpChannelsScreen.qml" },
            { tag: "Multi-View", control: "multiViewTile", top: "screens/live/MultiViewScreen.qml" },
            { tag: "Search", control: "searchButton", top: "/search" },
            { tag: "Account", control: "accountButton", top: "/account-profile" },
            { tag: "Settings", control: "settingsButton", top: "/settings" },
        ]
    }

    // Each pushes on top of home; Back returns to it without reloading anything.
    function test_destinations(data) {
        logIn("demo", "demo", true)
        arriveHome()
        tryCompare(AppRoot.liveCatyBloc, "status", LiveCatyBloc.LiveCatySuccess)
        tryCompare(AppRoot.movieCatyBloc, "status", MovieCatyBloc.MovieCatySuccess)
        tryCompare(AppRoot.seriesCatyBloc, "status", SeriesCatyBloc.SeriesCatySuccess)
        mouseClick(item(data.control))
        tryCompare(Router, "stack", ["/home", data.top])
        tryVerify(settled)
        if (data.shows)
            compare(current().routeName, data.shows)
        Router.back()
        tryVerify(function() { return current().routeName === "/home" && settled() })
        // A load would have put its loader back to loading at once.
        compare(AppRoot.liveCatyBloc.status, LiveCatyBloc.LiveCatySuccess)
        compare(AppRoot.movieCatyBloc.status, MovieCatyBloc.MovieCatySuccess)
        compare(AppRoot.seriesCatyBloc.status, SeriesCatyBloc.SeriesCatySuccess)
    }
}
