import QtQuick
import QtTest
import Tessel
import Tessel.Core
import Tessel.Player
import TesselTest

// The global search under the real shell against the demo panel, by remote keys: typing while
// the catalogue still downloads and then the results of the whole text, tab counts, a live
// result playing at once, details opened through the router, the PIN before a restricted title,
// and a failed download shown as one with Retry.
TestCase {
    id: testCase
    name: "SearchScreen"
    width: 1280
    height: 720
    visible: true
    when: windowShown

    AppShell {
        id: shell
        anchors.fill: parent
    }

    // Declared once: a spy made per test would stay connected to the router after it goes.
    SignalSpy {
        id: navigations
        target: Router
        signalName: "navigate"
    }

    function stack() { return findChild(shell, "stack") }
    function topScreen() { return stack().currentItem }
    function topIs(name) {
        const item = topScreen()
        return item !== null && item.objectName === name && item.shown && !stack().busy
    }
    function part(name) { return findChild(topScreen(), name) }
    function accountId() { return ParentalControl.currentAccountId() }

    function initTestCase() {
        TestSupport.resetStore()
        verify(TestSupport.loginDemo())
        AppRoot.authBloc.getUser()
        tryCompare(AppRoot.authBloc, "status", AuthBloc.AuthSuccess, 10000)
        // The home screen's first-login notice would cover the title bar.
        TestSupport.storeWrite("settings", "first_login_shown_" + accountId(), true)
    }

    function init() {
        TestSupport.clearPanelFaults()
        Router.clearAndPushNamed("/home")
        tryVerify(function() { return topScreen() !== null && topScreen().routeName === "/home" && !stack().busy })
    }

    function cleanup() {
        TestSupport.clearPanelFaults()
        Settings.setParentalControlEnabled(accountId(), true)
        while (stack().depth > 1) {
            const depth = stack().depth
            Router.back()
            tryCompare(stack(), "depth", depth - 1, 10000)
        }
    }

    // The home screen's Search button, by keys.
    function openSearch() {
        const button = findChild(topScreen(), "searchButton")
        button.forceActiveFocus()
        keyClick(Qt.Key_Return)
        tryVerify(function() { return topIs("searchScreen") }, 10000)
        return topScreen()
    }

    // Editing as after a pointer press: the on-screen keyboard, whose keys take the arrows
    // while it is open, stays closed.
    function typeText(text) {
        const field = part("searchField")
        tryVerify(function() { return field.activeFocus || field.editing })
        field.startEditing(false)
        tryVerify(function() { return field.Window.activeFocusItem && field.Window.activeFocusItem.objectName === "input" })
        for (const c of text)
            keyClick(c)
    }

    function tabText(index) { return findChild(findChild(part("tabRow"), "tab_" + index), "tabText").text }

    function pinOpen() {
        const title = findChild(topScreen(), "pinTitle")
        return title !== null && title.visible
    }

    function namesOf(results) {
        const names = []
        for (let i = 0; i < results.count; ++i)
            names.push(results.get(i).name)
        return names
    }

    // Typed before the lists are in: "No results found"; once they arrive, the matches of the
    // whole text, counted on the tabs. Down to the tabs, to Live TV, into its grid: Select plays.
    function test_typeDuringDownloadThenBrowseAndPlay() {
        TestSupport.setPanelSlowCategory("*", 3000)
        const screen = openSearch()
        const search = screen.search
        compare(search.status, CatalogueSearch.Loading)
        verify(part("searchSpinner").visible)
        typeText("tes")
        compare(search.query, "tes")
        verify(part("noResultsFound").visible)
        compare(tabText(1), "Live TV (0)")
        compare(search.status, CatalogueSearch.Loading)

        tryCompare(search, "status", CatalogueSearch.Ready, 20000)
        verify(!part("searchSpinner").visible)
        tryVerify(function() { return search.live.count > 0 })
        verify(!part("noResultsFound").visible)
        compare(tabText(0), "All")
        compare(tabText(1), "Live TV (" + search.live.count + ")")
        compare(tabText(2), "Movies (" + search.movies.count + ")")
        compare(tabText(3), "Series (" + search.series.count + ")")
        for (const name of namesOf(search.live).concat(namesOf(search.movies), namesOf(search.series)))
            verify(name.toLowerCase().indexOf("tes") >= 0, name)
        verify(findChild(part("liveSection"), "resultRow").visible)

        // One more letter narrows the counts at once.
        const before = search.live.count + search.movies.count + search.series.count
        keyClick("s")
        tryVerify(function() { return tabText(1) === "Live TV (" + search.live.count + ")" && search.query === "tess" })
        verify(search.live.count + search.movies.count + search.series.count <= before)

        // Down leaves the field for the tabs; Right, Select: the live page.
        keyClick(Qt.Key_Down)
        tryVerify(function() { return findChild(part("tabRow"), "tab_0").activeFocus })
        keyClick(Qt.Key_Right)
        tryVerify(function() { return findChild(part("tabRow"), "tab_1").activeFocus })
        keyClick(Qt.Key_Return)
        tryCompare(screen, "currentTab", 1)
        keyClick(Qt.Key_Down)
        const grid = findChild(part("liveGrid"), "resultGrid")
        tryVerify(function() { return grid.currentItem !== null && grid.currentItem.activeFocus })
        const channel = search.live.get(grid.currentIndex)

        // Select plays the channel in the built-in player, live, at once.
        keyClick(Qt.Key_Return)
        tryVerify(function() { return topIs("playerScreen") }, 10000)
        const player = topScreen()
        verify(player.isLive)
        compare(player.title, channel.name)
        compare(player.channel.itemId, channel.itemId)
        tryVerify(function() { return player._player !== null && player._player.playing }, 30000, "the channel plays")
        player.overlayHideMs = 3600000
        keyClick(Qt.Key_Escape)
        tryVerify(function() { return topScreen() === screen && topIs("searchScreen") }, 10000)

        // An empty field: "Type to search..." on All, "No results" on the others, every count 0.
        part("searchField").text = ""
        search.query = ""
        compare(tabText(1), "Live TV (0)")
        compare(tabText(2), "Movies (0)")
        compare(tabText(3), "Series (0)")
        verify(findChild(part("liveGrid"), "noResults").visible)
        screen.currentTab = 0
        tryVerify(function() { return part("typeToSearch").visible })
        verify(!part("noResultsFound").visible)
    }

    // Movies and series open their details through the router with the item itself. A
    // restricted title asks for the PIN first while the lock is on, and opens only on the right
    // one; with the lock off it opens at once.
    function test_openDetailsAndRestrictedTitles() {
        const screen = openSearch()
        const search = screen.search
        tryCompare(search, "status", CatalogueSearch.Ready, 20000)

        typeText("xxx")
        tryVerify(function() { return search.movies.count > 0 })
        verify(ParentalControl.isRestrictedName(search.movies.get(0).name))
        // Listed all the same.
        keyClick(Qt.Key_Down)
        tryVerify(function() { return findChild(part("tabRow"), "tab_0").activeFocus })
        keyClick(Qt.Key_Right)
        keyClick(Qt.Key_Right)
        keyClick(Qt.Key_Return)
        tryCompare(screen, "currentTab", 2)
        keyClick(Qt.Key_Down)
        const grid = findChild(part("movieGrid"), "resultGrid")
        tryVerify(function() { return grid.currentItem !== null && grid.currentItem.activeFocus })
        const movie = search.movies.get(0)

        navigations.clear()
        keyClick(Qt.Key_Return)
        tryVerify(pinOpen, 5000, "the PIN dialog is shown")
        compare(navigations.count, 0)
        for (const d of "1111")
            keyClick(Qt.Key_0 + Number(d))
        compare(navigations.count, 0)
        verify(pinOpen())
        for (const d of "4826")
            keyClick(Qt.Key_0 + Number(d))
        tryCompare(navigations, "count", 1)
        compare(navigations.signalArguments[0][2], "/movie-details")
        const pushed = navigations.signalArguments[0][3]
        compare(pushed.itemId, movie.itemId)
        compare(pushed.name, movie.name)
        compare(Router.currentRoute, "/movie-details")
        Router.back()
        tryVerify(function() { return topIs("searchScreen") }, 10000)

        // The lock off: the same title opens at once.
        Settings.setParentalControlEnabled(accountId(), false)
        navigations.clear()
        grid.currentItem.forceActiveFocus()
        keyClick(Qt.Key_Return)
        tryCompare(navigations, "count", 1)
        verify(!pinOpen())
        compare(navigations.signalArguments[0][3].itemId, movie.itemId)
        Router.back()
        tryVerify(function() { return topIs("searchScreen") }, 10000)

        // A series: its details, with the series.
        Settings.setParentalControlEnabled(accountId(), true)
        search.query = "a"
        tryVerify(function() { return search.series.count > 0 })
        let row = -1
        for (let i = 0; i < search.series.count && row < 0; ++i)
            if (!ParentalControl.isRestrictedName(search.series.get(i).name))
                row = i
        verify(row >= 0)
        screen.currentTab = 3
        const seriesGrid = findChild(part("seriesGrid"), "resultGrid")
        seriesGrid.currentIndex = row
        tryVerify(function() { return seriesGrid.currentItem !== null })
        seriesGrid.forceActiveFocus()
        navigations.clear()
        keyClick(Qt.Key_Return)
        tryCompare(navigations, "count", 1)
        compare(navigations.signalArguments[0][2], "/series-details")
        compare(navigations.signalArguments[0][3].itemId, search.series.get(row).itemId)
        verify(!pinOpen())
    }

    // A failed download is not "No results found": it names the failure and Retry, which has the
    // focus, downloads again; then searching finds things.
    function test_failedDownloadOffersRetry() {
        TestSupport.setPanelFault("catalogue-html")
        const screen = openSearch()
        const search = screen.search
        tryCompare(search, "status", CatalogueSearch.Failed, 20000)
        verify(part("searchFailure").visible)
        verify(part("searchError").text.length > 0)
        verify(!part("pages").visible)
        const retry = part("retryButton")
        tryVerify(function() { return retry.activeFocus }, 5000, "Retry takes the focus")

        TestSupport.clearPanelFaults()
        keyClick(Qt.Key_Return)
        tryCompare(search, "status", CatalogueSearch.Ready, 20000)
        verify(!part("searchFailure").visible)
        tryVerify(function() { return part("searchField").activeFocus })
        typeText("news")
        tryVerify(function() { return search.live.count > 0 })
        compare(tabText(1), "Live TV (" + search.live.count + ")")
        keyClick(Qt.Key_Escape)
        keyClick(Qt.Key_Escape)
        tryVerify(function() { return topScreen().routeName === "/home" && !stack().busy }, 10000)
    }
}
