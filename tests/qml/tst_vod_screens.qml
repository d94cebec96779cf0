import QtQuick
import QtTest
import Tessel
import Tessel.Core
import Tessel.Player
import TesselTest

// The movie and series browsers and pages under the real shell against the demo panel, with
// real libmpv playing the panel's movie files: browsing by keys into a playing movie, the
// continue-watching entry from the player's result and the resume offer it brings, a movie whose
// details carry no metadata, favourites from the grid and the page, and the PIN lock.
TestCase {
    id: testCase
    name: "VodScreens"
    width: 1280
    height: 720
    visible: true
    when: windowShown

    AppShell {
        id: shell
        anchors.fill: parent
    }

    SignalSpy {
        id: blocStates
        target: AppRoot.channelsBloc
        signalName: "stateEmitted"
    }

    function stack() { return findChild(shell, "stack") }
    function topScreen() { return stack().currentItem }
    function shownScreen(name) {
        const item = topScreen()
        return item && item.objectName === name && item.shown ? item : null
    }
    function waitFor(name) {
        tryVerify(function() { return shownScreen(name) !== null }, 15000, name + " is shown")
        // The stack takes no pointer input until its transition is over.
        tryCompare(stack(), "busy", false, 10000)
        return shownScreen(name)
    }
    function pinOpen() {
        const title = findChild(topScreen(), "pinTitle")
        return title !== null && title.visible
    }
    function typePin(digits) {
        tryVerify(pinOpen, 5000, "the PIN dialog is shown")
        for (let i = 0; i < digits.length; ++i)
            keyClick(Qt.Key_0 + Number(digits[i]))
    }

    function openBrowser(route, name) {
        Router.pushNamed(route)
        const screen = waitFor(name)
        tryVerify(function() { return screen.browser.selectedCategoryId !== "0" }, 10000, "a category is chosen")
        tryCompare(screen.browser, "content", VodBrowser.Grid, 30000)
        return screen
    }
    function gridCell(screen, row) {
        const grid = findChild(screen, "posterGrid")
        tryVerify(function() { return grid.itemAtIndex(row) !== null })
        return grid.itemAtIndex(row)
    }
    function closePlayer() {
        const player = waitFor("playerScreen")
        player.overlayHideMs = 3600000
        player._startHideTimer()
        keyClick(Qt.Key_Escape)
        tryVerify(function() { return shownScreen("playerScreen") === null }, 10000)
    }

    function initTestCase() {
        TestSupport.resetStore()
        verify(TestSupport.loginDemo())
        // The pages offer playing only to a signed-in account.
        AppRoot.authBloc.getUser()
        tryCompare(AppRoot.authBloc, "status", AuthBloc.AuthSuccess, 10000)
        Router.clearAndPushNamed("/favorites")
        tryCompare(stack(), "depth", 1)
        AppRoot.movieCatyBloc.load()
        AppRoot.seriesCatyBloc.load()
        tryCompare(AppRoot.movieCatyBloc, "status", MovieCatyBloc.MovieCatySuccess, 20000)
        tryCompare(AppRoot.seriesCatyBloc, "status", SeriesCatyBloc.SeriesCatySuccess, 20000)
        AppRoot.favoritesCubit.load()
        tryCompare(AppRoot.favoritesCubit, "status", FavoritesCubit.FavoritesSuccess, 10000)
    }

    function cleanup() {
        TestSupport.clearPanelFaults()
        Settings.setParentalControlEnabled(ParentalControl.currentAccountId(), true)
        MessageBars.hide()
        while (stack().depth > 1) {
            const depth = stack().depth
            Router.back()
            tryCompare(stack(), "depth", depth - 1, 10000)
        }
    }

    function test_browseWatchAndResume() {
        const screen = openBrowser("/movies", "moviesScreen")
        // The first category that needs no PIN; the focus starts on its row.
        const categories = AppRoot.movieCatyBloc.categories
        let first = null
        for (let i = 0; i < categories.count && first === null; ++i)
            if (!ParentalControl.isRestrictedName(categories.get(i).name))
                first = categories.get(i)
        compare(screen.browser.selectedCategoryId, first.itemId)
        compare(screen.browser.categories.get(0).name, "Favorites (0)")

        // Right to the grid, Select the first poster whose name opens without the PIN.
        tryVerify(function() {
            const item = screen.Window.activeFocusItem
            return item !== null && item.objectName === "categoryRow"
        }, 5000, "the selected category's row has the focus")
        // The first poster is drawn a hair scaled only until its picture has been drawn.
        tryCompare(gridCell(screen, 0), "scale", 1, 5000)
        keyClick(Qt.Key_Right)
        const firstCell = gridCell(screen, 0)
        tryVerify(function() { return firstCell.activeFocus }, 5000, "the first poster has the focus")
        const movie = screen.browser.items.get(0)
        keyClick(Qt.Key_Return)
        const page = waitFor("movieDetailsScreen")
        compare(page.page.item.itemId, movie.itemId)
        tryCompare(page.page, "loading", false, 15000)
        compare(findChild(page, "movieTitle").text, movie.name)
        verify(page.page.hasDetails)

        // "Watch Now" has the focus: the movie plays in the built-in player.
        const watch = findChild(page, "watchNow")
        tryVerify(function() { return watch.activeFocus }, 5000, "Watch Now has the focus")
        compare(findChild(page, "resumeButton").visible, false)
        keyClick(Qt.Key_Return)
        let player = waitFor("playerScreen")
        verify(!player.isLive)
        compare(player.startPosition, 0)
        const video = findChild(player, "video")
        tryVerify(function() { return video.framesRendered > 0 }, 60000, "the player drew a frame")
        tryVerify(function() { return player._player.position >= 3 }, 60000, "the movie plays on")

        // Back: the player's position becomes the continue-watching entry.
        const position = player._player.position
        closePlayer()
        waitFor("movieDetailsScreen")
        tryVerify(function() { return page.page.resumeLabel.length > 0 }, 10000, "Resume is offered")
        const entry = TestSupport.storeRead("watching", "movies")
        const stored = JSON.parse(entry)
        compare(stored.length, 1)
        compare(stored[0].streamId, movie.itemId)
        verify(stored[0].sliderValue >= position && stored[0].sliderValue < position + 5, "position " + stored[0].sliderValue)
        compare(page.page.resumeLabel, "Resume from " + PlayerControls.formatDuration(stored[0].sliderValue))
        const resume = findChild(page, "resumeButton")
        verify(resume.visible)

        // Resume: the player opens near that position.
        keyClick(Qt.Key_Right)
        tryVerify(function() { return resume.activeFocus }, 5000, "Resume has the focus")
        keyClick(Qt.Key_Return)
        player = waitFor("playerScreen")
        compare(player.startPosition, stored[0].sliderValue)
        tryVerify(function() { return player._player.position >= stored[0].sliderValue - 1 }, 60000,
                  "the movie goes on from where it was left")
        closePlayer()
    }

    function test_movieWithoutMetadataPlaysFromItsListEntry() {
        TestSupport.setPanelFault("movie-info-empty")
        const screen = openBrowser("/movies", "moviesScreen")
        // The panel's fault hits the first movie of the first category, which is selected now.
        const movie = screen.browser.items.get(0)
        Router.pushNamed("/movie-details", movie)
        const page = waitFor("movieDetailsScreen")
        tryCompare(page.page, "loading", false, 15000)
        verify(!page.page.hasDetails)
        compare(findChild(page, "movieTitle").text, movie.name)
        tryVerify(function() { return findChild(page, "watchNow").activeFocus })
        keyClick(Qt.Key_Return)
        const player = waitFor("playerScreen")
        verify(player.url.indexOf("/movie/demo/demo/" + movie.itemId + ".") > 0)
        tryVerify(function() { return findChild(player, "video").framesRendered > 0 }, 60000, "the player drew a frame")
        closePlayer()
    }

    function test_favouritesFromGridAndPage() {
        const screen = openBrowser("/movies", "moviesScreen")
        const cell = gridCell(screen, 0)
        const movie = screen.browser.items.get(0)
        const heart = findChild(cell, "favoriteHeart")
        verify(!heart.isFavorite)
        mouseClick(heart)
        tryCompare(AppRoot.favoritesCubit.movies, "count", 1, 10000)
        tryVerify(function() { return heart.isFavorite })
        tryCompare(screen.browser.categories.get(0), "name", "Favorites (1)")
        compare(MessageBars.text, "Added to favorites")

        // The favourites pseudo-category lists it; the page shows "My List" and takes it away.
        screen.browser.selectCategory("favorites")
        tryCompare(screen.browser, "content", VodBrowser.Grid)
        compare(screen.browser.items.count, 1)
        Router.pushNamed("/movie-details", { item: movie, skipPin: true })
        const page = waitFor("movieDetailsScreen")
        compare(page.page.item.itemId, movie.itemId)
        const button = findChild(page, "favoriteButton")
        tryCompare(findChild(button, "favoriteButtonText"), "text", "My List")
        button.forceActiveFocus()
        keyClick(Qt.Key_Return)
        tryCompare(findChild(button, "favoriteButtonText"), "text", "Add To List", 10000)
        compare(MessageBars.text, "Removed from My List")
        tryCompare(AppRoot.favoritesCubit.movies, "count", 0, 10000)
        Router.back()
        waitFor("moviesScreen")
        tryCompare(screen.browser, "content", VodBrowser.Message)
        compare(findChild(screen, "contentMessage").text, "No favorite movies")
        compare(screen.browser.categories.get(0).name, "Favorites (0)")
    }

    function test_restrictedCategoryAsksForThePin() {
        const screen = openBrowser("/movies", "moviesScreen")
        const categories = screen.browser.categories
        let adult = ""
        for (let i = 0; i < categories.count && adult === ""; ++i)
            if (ParentalControl.isRestrictedName(categories.get(i).name))
                adult = categories.get(i).itemId
        verify(adult !== "")
        const before = screen.browser.selectedCategoryId
        screen._activateCategory(adult)
        typePin("1111")
        compare(screen.browser.selectedCategoryId, before)
        typePin("4826")
        tryCompare(screen.browser, "selectedCategoryId", adult)

        // With the lock off it opens at once.
        Settings.setParentalControlEnabled(ParentalControl.currentAccountId(), false)
        screen.browser.selectCategory(before)
        screen._activateCategory(adult)
        compare(screen.browser.selectedCategoryId, adult)
        verify(!pinOpen())
        tryCompare(screen.browser, "content", VodBrowser.Grid, 20000)
    }

    function test_seriesSearchAndPage() {
        const screen = openBrowser("/series", "seriesScreen")
        const count = screen.browser.items.count
        // Another screen's movie list answered after the series: the browser asks for its own again.
        blocStates.clear()
        AppRoot.channelsBloc.getChannels(undefined, ChannelsBloc.Movies)
        // Loading and the movies, then the series again.
        tryVerify(function() { return blocStates.count >= 4 }, 20000)
        tryCompare(AppRoot.channelsBloc, "catalogue", ChannelsBloc.Series, 20000)
        tryCompare(screen.browser, "content", VodBrowser.Grid, 20000)
        compare(screen.browser.items.count, count)
        verify(count > 1)
        const name = screen.browser.items.get(0).name
        // The series search filters what is listed, without a new request.
        blocStates.clear()
        findChild(screen, "appBar").searchEdited(name.toUpperCase())
        verify(screen.browser.items.count >= 1 && screen.browser.items.count < count)
        compare(screen.browser.items.get(0).name, name)
        // A load would have emitted its loading state at once.
        compare(blocStates.count, 0)

        Router.pushNamed("/series-details", screen.browser.items.get(0))
        const page = waitFor("seriesDetailsScreen")
        tryCompare(page.page, "loading", false, 15000)
        compare(findChild(page, "seriesTitle").text, name)
        verify(page.page.hasDetails)
        // Every series of the panel has episodes; the page reaches them even when its season
        // list is missing.
        verify(page.page.seasons.count > 0)
        verify(page.page.episodes.count > 0)
        compare(findChild(page, "playFirst").visible, true)
        if (page.page.seasons.count > 1) {
            page.page.selectedSeason = 1
            compare(findChild(page, "seasonLabel").text, page.page.selectedSeasonLabel)
        }
    }

    // Details replies of every wrong shape: the page shows the list entry, the movie still plays
    // from it, and a series shows its header alone with a working favourite toggle.
    function test_detailsOfEveryWrongShape_data() {
        return [
            { tag: "info []", fault: "info-empty-array" },
            { tag: "refused login", fault: "details-refused" },
            { tag: "null", fault: "reply-null" },
            { tag: "HTML page", fault: "catalogue-html" },
            { tag: "status 204", fault: "status-204" },
            { tag: "episodes as a list", fault: "episodes-array" },
        ]
    }
    function test_detailsOfEveryWrongShape(data) {
        const movies = openBrowser("/movies", "moviesScreen")
        const movie = movies.browser.items.get(2)
        Router.back()
        const series = openBrowser("/series", "seriesScreen")
        const show = series.browser.items.get(0)
        TestSupport.setPanelFault(data.fault)

        Router.pushNamed("/movie-details", movie)
        const page = waitFor("movieDetailsScreen")
        tryCompare(page.page, "loading", false, 15000)
        if (data.fault !== "episodes-array") {
            verify(!page.page.hasDetails)
            compare(findChild(page, "moviePlot").visible, false)
        }
        compare(findChild(page, "movieTitle").text, movie.name)
        verify(page.page.watch())
        const player = waitFor("playerScreen")
        verify(player.url.indexOf("/movie/demo/demo/" + movie.itemId + ".") > 0)
        closePlayer()

        Router.pushNamed("/series-details", show)
        const seriesPage = waitFor("seriesDetailsScreen")
        tryCompare(seriesPage.page, "loading", false, 15000)
        verify(!seriesPage.page.hasDetails)
        compare(findChild(seriesPage, "seriesTitle").text, show.name)
        compare(findChild(seriesPage, "playFirst").visible, false)
        compare(seriesPage.page.episodes.count, 0)
        const button = findChild(seriesPage, "favoriteButton")
        button.forceActiveFocus()
        keyClick(Qt.Key_Return)
        tryCompare(findChild(button, "favoriteButtonText"), "text", "My List", 10000)
        keyClick(Qt.Key_Return)
        tryCompare(findChild(button, "favoriteButtonText"), "text", "Add To List", 10000)
        tryCompare(AppRoot.favoritesCubit.series, "count", 0, 10000)
    }

    // Posters that answer a web page or never answer: placeholders, and the grid stays usable.
    function test_brokenPosters() {
        TestSupport.setPanelFault("broken-posters")
        const screen = openBrowser("/movies", "moviesScreen")
        const broken = findChild(gridCell(screen, 0), "netImage")
        const hanging = findChild(gridCell(screen, 1), "netImage")
        tryCompare(broken, "status", Image.Error, 15000)
        verify(findChild(broken, "netImageFallback").visible)
        compare(hanging.status, Image.Loading)
        // The hanging poster's movie opens like any other.
        const grid = findChild(screen, "posterGrid")
        screen._focusGrid()
        keyClick(Qt.Key_Right)
        tryCompare(grid, "currentIndex", 1)
        keyClick(Qt.Key_Return)
        const page = waitFor("movieDetailsScreen")
        compare(page.page.item.itemId, screen.browser.items.get(1).itemId)
    }

    // The movie search looks through every movie, not only the selected category's; clearing
    // it brings the category back.
    function test_movieSearchFindsAllMovies() {
        const screen = openBrowser("/movies", "moviesScreen")
        const category = screen.browser.selectedCategoryId
        const inCategory = screen.browser.items.count
        // A movie of another category, found by a part of its name in capitals.
        AppRoot.channelsBloc.getChannels(undefined, ChannelsBloc.Movies)
        tryCompare(AppRoot.channelsBloc, "status", ChannelsBloc.ChannelsSuccess, 20000)
        let other = null
        for (let i = 0; i < AppRoot.channelsBloc.channels.count && other === null; ++i) {
            const item = AppRoot.channelsBloc.channels.get(i)
            if (item.categoryId !== category && item.name.length > 6)
                other = item
        }
        verify(other !== null)
        screen.browser.selectCategory(category)
        tryCompare(screen.browser.items, "count", inCategory, 20000)

        const part = other.name.substring(1, 6).toUpperCase()
        findChild(screen, "appBar").searchEdited(part)
        tryVerify(function() {
            for (let i = 0; i < screen.browser.items.count; ++i)
                if (screen.browser.items.get(i).itemId === other.itemId)
                    return true
            return false
        }, 20000, "the search lists " + other.name)
        for (let i = 0; i < screen.browser.items.count; ++i)
            verify(screen.browser.items.get(i).name.toLowerCase().indexOf(part.toLowerCase()) >= 0)
        compare(screen.browser.selectedCategoryId, category)

        findChild(screen, "appBar").searchEdited("")
        tryCompare(screen.browser, "content", VodBrowser.Grid, 20000)
        tryCompare(screen.browser.items, "count", inCategory, 20000)
        for (let i = 0; i < screen.browser.items.count; ++i)
            compare(screen.browser.items.get(i).categoryId, category)
    }
}
