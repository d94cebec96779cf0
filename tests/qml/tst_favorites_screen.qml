import QtQuick
import QtTest
import Tessel
import Tessel.Core
import Tessel.Player
import TesselTest

// The favourites screen under the real shell, with favourites stored on disk as the store keeps
// them and the demo panel serving the live streams: the three rows and their order and gaps,
// "Clear All" per row by keys with the other lists left intact, details opened without the PIN,
// a live favourite playing at once, and a stored channel without a name.
TestCase {
    id: testCase
    name: "FavoritesScreen"
    width: 1280
    height: 720
    visible: true
    when: windowShown

    AppShell {
        id: shell
        anchors.fill: parent
    }

    SignalSpy {
        id: navigations
        target: Router
        signalName: "navigate"
    }

    readonly property var liveFavorites: [
        { stream_id: "1", name: "Harbor TV", stream_icon: null, category_id: "1" },
        // A stored channel without a name.
        { stream_id: "2", stream_icon: null, category_id: "1" },
    ]
    readonly property var movieFavorites: [
        { stream_id: "61", name: "The Silent River", stream_icon: null },
        { stream_id: "62", name: "XXX Velvet Nights 2", stream_icon: null },
        { stream_id: "63", stream_icon: null },
    ]
    readonly property var seriesFavorites: [
        { series_id: "1", name: "Golden Harbor", cover: null },
        { series_id: "2", name: "Hidden Code", cover: null },
    ]

    function stack() { return findChild(shell, "stack") }
    function topScreen() { return stack().currentItem }
    function topIs(name) {
        const item = topScreen()
        return item !== null && item.objectName === name && item.shown && !stack().busy
    }
    function part(name) { return findChild(topScreen(), name) }
    function accountId() { return ParentalControl.currentAccountId() }
    function key(kind) { return kind + "_" + accountId() }

    function initTestCase() {
        TestSupport.resetStore()
        verify(TestSupport.loginDemo())
        AppRoot.authBloc.getUser()
        tryCompare(AppRoot.authBloc, "status", AuthBloc.AuthSuccess, 10000)
        TestSupport.storeWrite("settings", "first_login_shown_" + accountId(), true)
    }

    // The lists as stored, then read again by the state holder.
    function store(live, movies, series) {
        for (const [kind, list] of [["live", live], ["movie", movies], ["series", series]]) {
            if (list.length > 0)
                TestSupport.storeWriteJson("favorites", key(kind), JSON.stringify(list))
            else
                TestSupport.storeRemove("favorites", key(kind))
        }
        AppRoot.favoritesCubit.load()
        tryCompare(AppRoot.favoritesCubit, "status", FavoritesCubit.FavoritesSuccess, 5000)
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

    // The home screen's Favorites tile, by keys.
    function openFavorites() {
        const tile = findChild(topScreen(), "favoritesTile")
        tile.forceActiveFocus()
        keyClick(Qt.Key_Return)
        tryVerify(function() { return topIs("favoritesScreen") }, 10000)
        return topScreen()
    }

    function row(kind) { return findChild(part(kind + "Section"), "favoriteRow_" + kind) }
    function focused() { return topScreen().Window.activeFocusItem }
    function within(item, ancestor) {
        for (let at = item; at; at = at.parent)
            if (at === ancestor)
                return true
        return false
    }
    function headerTop(kind) {
        return findChild(part(kind + "Section"), "sectionHeader").mapToItem(part("favoritesBody").contentItem, 0, 0).y
    }

    // Three rows in order; "Clear All" by keys empties one list at once and leaves the others as
    // stored; the counts follow; the last one leaves "No favorites yet." and the back button.
    function test_clearAllPerRow() {
        store(liveFavorites, movieFavorites, seriesFavorites)
        const screen = openFavorites()
        compare(part("favoritesTitle").text, "Favorites")
        tryCompare(row("live"), "count", 2)
        compare(row("movie").count, 3)
        compare(row("series").count, 2)
        verify(headerTop("live") < headerTop("movie") && headerTop("movie") < headerTop("series"))
        // The nameless channel's card is blank, not "undefined".
        tryVerify(function() { return row("live").itemAtIndex(1) !== null })
        compare(findChild(row("live").itemAtIndex(1), "cardName").text, "")
        compare(findChild(row("live").itemAtIndex(0), "cardName").text, "Harbor TV")

        // The focus starts on the first live card; Down, Down: the movies' "Clear All".
        tryVerify(function() { return within(focused(), row("live")) })
        keyClick(Qt.Key_Down)
        tryVerify(function() { return focused() === findChild(part("movieSection"), "clearAll_movie") })
        const liveStored = TestSupport.storeRead("favorites", key("live"))
        const seriesStored = TestSupport.storeRead("favorites", key("series"))
        keyClick(Qt.Key_Return)
        tryVerify(function() { return !part("movieSection").visible })
        compare(AppRoot.favoritesCubit.movies.count, 0)
        compare(TestSupport.storeRead("favorites", key("movie")), undefined)
        compare(TestSupport.storeRead("favorites", key("live")), liveStored)
        compare(TestSupport.storeRead("favorites", key("series")), seriesStored)
        compare(row("live").count, 2)
        compare(row("series").count, 2)
        // The focus stays on the page, on the next row's header.
        tryVerify(function() { return focused() === findChild(part("seriesSection"), "clearAll_series") })

        // The series' "Clear All", then Up to the live row and its own.
        keyClick(Qt.Key_Return)
        tryVerify(function() { return !part("seriesSection").visible })
        compare(TestSupport.storeRead("favorites", key("live")), liveStored)
        tryVerify(function() { return within(focused(), part("liveSection")) })
        if (focused() !== findChild(part("liveSection"), "clearAll_live")) {
            keyClick(Qt.Key_Up)
            tryVerify(function() { return focused() === findChild(part("liveSection"), "clearAll_live") })
        }
        keyClick(Qt.Key_Return)
        tryVerify(function() { return part("noFavorites").visible })
        compare(part("noFavorites").text, "No favorites yet.")
        verify(!part("favoritesBody").visible)
        tryVerify(function() { return focused() === part("backButton") })
        keyClick(Qt.Key_Return)
        tryVerify(function() { return topScreen().routeName === "/home" && !stack().busy }, 10000)
    }

    // The sections' gaps follow the kinds present: series alone start after one section gap;
    // live and series have two between them. Sizes come from the window's width.
    function test_sectionGaps() {
        store([], [], seriesFavorites)
        const screen = openFavorites()
        const gap = screen.sizes.sectionGap
        compare(gap, 48)
        tryVerify(function() { return part("seriesSection").visible && !part("liveSection").visible })
        compare(headerTop("series"), gap)
        compare(row("series").itemAtIndex(0).width, 190)
        compare(row("series").itemAtIndex(0).height, 270)
        Router.back()
        tryVerify(function() { return topScreen().routeName === "/home" && !stack().busy }, 10000)

        store(liveFavorites, [], seriesFavorites)
        openFavorites()
        tryVerify(function() { return part("seriesSection").visible && part("liveSection").visible })
        verify(!part("movieSection").visible)
        const liveRow = row("live")
        const liveBottom = liveRow.mapToItem(part("favoritesBody").contentItem, 0, 0).y + liveRow.height
        compare(headerTop("series") - liveBottom, 2 * gap)
        compare(headerTop("live"), 0)
    }

    // A poster opens its details with the item and no PIN, also for a restricted title; a live
    // card plays its channel at once, live, with the channel for the side list.
    function test_openDetailsAndPlayLive() {
        store(liveFavorites, movieFavorites, seriesFavorites)
        const screen = openFavorites()
        tryCompare(row("movie"), "count", 3)

        navigations.clear()
        const restricted = row("movie").itemAtIndex(1)
        restricted.forceActiveFocus()
        keyClick(Qt.Key_Return)
        tryCompare(navigations, "count", 1)
        compare(navigations.signalArguments[0][2], "/movie-details")
        const argument = navigations.signalArguments[0][3]
        compare(argument.skipPin, true)
        compare(argument.item.itemId, "62")
        compare(argument.item.name, "XXX Velvet Nights 2")
        verify(findChild(screen, "pinTitle") === null || !findChild(screen, "pinTitle").visible)
        Router.back()
        tryVerify(function() { return topIs("favoritesScreen") }, 10000)
        tryVerify(function() { return within(focused(), row("movie")) }, 5000, "the focus comes back to the poster")

        navigations.clear()
        keyClick(Qt.Key_Down)
        tryVerify(function() { return focused() === findChild(part("seriesSection"), "clearAll_series") })
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Right)
        keyClick(Qt.Key_Return)
        tryCompare(navigations, "count", 1)
        compare(navigations.signalArguments[0][2], "/series-details")
        compare(navigations.signalArguments[0][3].item.itemId, "2")
        compare(navigations.signalArguments[0][3].skipPin, true)
        Router.back()
        tryVerify(function() { return topIs("favoritesScreen") }, 10000)

        // The nameless channel: an empty title, its stream from the panel.
        TestSupport.panelRequests(true)
        row("live").itemAtIndex(1).forceActiveFocus()
        keyClick(Qt.Key_Return)
        tryVerify(function() { return topIs("playerScreen") }, 10000)
        const player = topScreen()
        verify(player.isLive)
        compare(player.title, "")
        compare(player.channel.itemId, "2")
        compare(player.channel.categoryId, "1")
        tryVerify(function() { return player._player !== null && player._player.playing }, 30000, "the channel plays")
        player.overlayHideMs = 3600000
        keyClick(Qt.Key_Escape)
        tryVerify(function() { return topIs("favoritesScreen") }, 10000)
        // The panel logs a stream once it ends: the channel's own live address, no extension.
        tryVerify(function() { return TestSupport.panelRequests().some(function(line) { return /^\/\*\*\*\/\*\*\*\/2 $/.test(line) }) },
                  10000, "the channel's stream was asked for")
        // Played from here, a channel does not join the recents.
        AppRoot.recentChannelsCubit.load()
        tryCompare(AppRoot.recentChannelsCubit, "status", RecentChannelsCubit.RecentChannelsSuccess)
        compare(AppRoot.recentChannelsCubit.channels.count, 0)
    }
}
