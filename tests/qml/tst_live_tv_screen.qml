import QtQuick
import QtTest
import Tessel
import Tessel.Core
import Tessel.Player
import TesselTest

// The live browser under the real shell against the demo panel, with real libmpv playing the
// panel's live stream: browsing by keys into a playing preview, the full-screen player
// continuing the preview's own engine, the PIN locks, the picker's result through the router,
// and a refused stream.
TestCase {
    id: testCase
    name: "LiveTvScreen"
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
        id: closed
        target: Router
        signalName: "screenClosed"
    }

    // The preview engine's opens: one per stream it was asked to play.
    SignalSpy {
        id: opens
        signalName: "opened"
    }

    property var serverCategories: []

    function stack() { return findChild(shell, "stack") }
    function topScreen() { return stack().currentItem }
    function live() {
        const item = topScreen()
        return item && item.objectName === "liveTvScreen" ? item : null
    }
    function part(name) { return findChild(live(), name) }
    function accountId() { return ParentalControl.currentAccountId() }

    function openScreen(picker) {
        const request = Router.pushNamed("/live-tv", picker === true ? true : undefined)
        tryVerify(function() { return live() !== null && live().shown && live().routeRequest === request }, 10000)
        // Silent: nothing has been opened yet.
        live().browser.previewPlayer.audioOutput = "null"
        return live()
    }
    // The row of a category in the panel, and the presses of Down that reach it from the top.
    function categoryRow(categoryId) {
        const row = live().browser.categories.indexOf(categoryId)
        verify(row >= 0, "category " + categoryId + " is listed")
        return row
    }
    function focusCategory(categoryId) {
        const list = part("categoryList")
        list.forceActiveFocus()
        const row = categoryRow(categoryId)
        list.positionViewAtBeginning()
        list.currentIndex = 0
        tryVerify(function() { return list.itemAtIndex(0) !== null && list.itemAtIndex(0).activeFocus })
        for (let i = 0; i < row; ++i)
            keyClick(Qt.Key_Down)
        tryVerify(function() { return list.itemAtIndex(row) !== null && list.itemAtIndex(row).activeFocus })
    }
    function pinOpen() {
        const title = findChild(live(), "pinTitle")
        return title !== null && title.visible
    }
    function typePin(digits) {
        tryVerify(pinOpen, 5000, "the PIN dialog is shown")
        for (let i = 0; i < digits.length; ++i)
            keyClick(Qt.Key_0 + Number(digits[i]))
    }
    function restrictedCategory() {
        for (let i = 0; i < serverCategories.length; ++i)
            if (ParentalControl.isRestrictedName(serverCategories[i].name))
                return serverCategories[i]
        return null
    }
    function firstOpenCategory() {
        for (let i = 0; i < serverCategories.length; ++i)
            if (!ParentalControl.isRestrictedName(serverCategories[i].name))
                return serverCategories[i]
        return null
    }

    function initTestCase() {
        TestSupport.resetStore()
        verify(TestSupport.loginDemo())
        // One long request per live stream (no playlist reloads), so every open shows in the log.
        TestSupport.storeWrite("settings", "stream_format", "default")
        Router.clearAndPushNamed("/favorites")
        tryCompare(stack(), "depth", 1)
        AppRoot.liveCatyBloc.load()
        tryCompare(AppRoot.liveCatyBloc, "status", LiveCatyBloc.LiveCatySuccess, 20000)
        const list = []
        for (let i = 0; i < AppRoot.liveCatyBloc.categories.count; ++i)
            list.push(AppRoot.liveCatyBloc.categories.get(i))
        serverCategories = list
        verify(restrictedCategory() !== null)
    }

    function cleanup() {
        TestSupport.clearPanelFaults()
        Settings.setParentalControlEnabled(accountId(), true)
        MessageBars.hide()
        while (stack().depth > 1) {
            const depth = stack().depth
            Router.back()
            tryCompare(stack(), "depth", depth - 1, 10000)
        }
    }

    function test_browseByKeysThenFullScreen() {
        const screen = openScreen()
        const browser = screen.browser
        // The categories were loaded: the first one that needs no PIN is selected at the start.
        const first = firstOpenCategory()
        compare(browser.selectedCategoryId, first.itemId)
        compare(part("channelHeader").text, first.name)

        // Categories: the focus starts on the selected category's row; Select it again.
        const categories = part("categoryList")
        const firstRow = categoryRow(first.itemId)
        tryVerify(function() {
            return categories.itemAtIndex(firstRow) !== null && categories.itemAtIndex(firstRow).activeFocus
        }, 5000, "the selected category has the focus")
        keyClick(Qt.Key_Return)
        compare(browser.selectedCategoryId, first.itemId)
        tryVerify(function() { return browser.channels.count > 0 }, 20000)

        // Right to the channels, Select the first: the preview plays it.
        keyClick(Qt.Key_Right)
        const channels = part("channelList")
        tryVerify(function() { return channels.itemAtIndex(0) !== null && channels.itemAtIndex(0).activeFocus })
        const channel = browser.channels.get(0)
        opens.target = browser.previewPlayer
        opens.clear()
        keyClick(Qt.Key_Return)
        compare(browser.selectedChannel.itemId, channel.itemId)
        compare(part("channelTitle").text, channel.name)
        const video = part("previewVideo")
        tryVerify(function() { return video.framesRendered > 0 }, 60000, "the preview drew a frame")
        tryCompare(browser, "previewStatus", LiveTvBrowser.Playing, 30000)
        compare(opens.count, 1)
        // The guide of the channel arrives and is drawn or explained.
        tryVerify(function() { return browser.guide.status !== ShortGuideModel.Pending }, 20000)

        // Right to the preview, Select: the full-screen player shows the same engine.
        keyClick(Qt.Key_Right)
        verify(part("previewCard").activeFocus)
        const depth = stack().depth
        keyClick(Qt.Key_Return)
        tryVerify(function() { return topScreen().objectName === "playerScreen" && topScreen().shown }, 10000)
        const player = topScreen()
        compare(stack().depth, depth + 1)
        verify(player._player === browser.previewPlayer)
        verify(player._adoptedEngine)
        compare(player.title, channel.name)
        verify(player.isLive)
        // Played full-screen: the channel joins the recents.
        tryVerify(function() {
            return AppRoot.recentChannelsCubit.channels.count > 0
                && AppRoot.recentChannelsCubit.channels.get(0).itemId === channel.itemId
        }, 10000)

        // Escape comes back with the preview still playing the same stream, never reopened.
        player.overlayHideMs = 3600000
        player._startHideTimer()
        keyClick(Qt.Key_Escape)
        tryVerify(function() { return live() === screen && screen.shown }, 10000)
        verify(!browser.previewPlayer.disposed)
        verify(browser.previewPlayer.playing)
        const frames = video.framesRendered
        tryVerify(function() { return video.framesRendered > frames + 5 }, 30000, "the preview goes on drawing")
        compare(opens.count, 1)
        compare(browser.previewStatus, LiveTvBrowser.Playing)

        // The recents pseudo-category counts the channel now.
        tryCompare(browser.categories.get(0), "name", "Recent Channels (1)")
    }

    function test_searchFiltersCategoriesOnly() {
        const screen = openScreen()
        const browser = screen.browser
        tryVerify(function() { return browser.channels.count > 0 }, 20000)
        const channelCount = browser.channels.count
        part("appBar").searchEdited("news")
        compare(browser.searchQuery, "news")
        const names = []
        for (let i = 0; i < browser.categories.count; ++i)
            names.push(browser.categories.get(i).name)
        verify(names[0].indexOf("Recent Channels (") === 0)
        verify(names[1].indexOf("Favorites (") === 0)
        verify(names.length > 2 && names.length < serverCategories.length + 2)
        for (let i = 2; i < names.length; ++i)
            verify(names[i].toLowerCase().indexOf("news") >= 0, names[i])
        compare(browser.channels.count, channelCount)
    }

    function test_lockedCategoryAsksForThePin() {
        const screen = openScreen()
        const browser = screen.browser
        const locked = restrictedCategory()
        const before = browser.selectedCategoryId

        // A wrong PIN: told so, nothing selected.
        focusCategory(locked.itemId)
        keyClick(Qt.Key_Return)
        typePin("1111")
        tryCompare(MessageBars, "text", "Incorrect PIN")
        compare(browser.selectedCategoryId, before)
        keyClick(Qt.Key_Escape)
        tryVerify(function() { return !pinOpen() })
        compare(browser.selectedCategoryId, before)
        verify(live() === screen)

        // No unlock is remembered: the PIN again, the right one this time.
        focusCategory(locked.itemId)
        keyClick(Qt.Key_Return)
        typePin("4826")
        tryCompare(browser, "selectedCategoryId", locked.itemId)
        tryVerify(function() { return !pinOpen() })

        // Switched off for the account: it opens at once.
        Settings.setParentalControlEnabled(accountId(), false)
        focusCategory(firstOpenCategory().itemId)
        keyClick(Qt.Key_Return)
        focusCategory(locked.itemId)
        keyClick(Qt.Key_Return)
        compare(browser.selectedCategoryId, locked.itemId)
        verify(!pinOpen())
    }

    function test_pickerReturnsTheChannelAfterThePin() {
        closed.clear()
        const screen = openScreen(true)
        const request = screen.routeRequest
        verify(screen.pickerMode)
        verify(part("selectChannelButton").visible)
        const browser = screen.browser
        // The first category's list is in (the later of two replies would win).
        tryVerify(function() { return browser.channels.count > 0 }, 20000)

        // The locked category, then one of its channels: both ask.
        const locked = restrictedCategory()
        focusCategory(locked.itemId)
        keyClick(Qt.Key_Return)
        typePin("4826")
        tryCompare(browser, "selectedCategoryId", locked.itemId)
        tryVerify(function() {
            return browser.channels.count > 0 && browser.channels.get(0).categoryId === locked.itemId && !pinOpen()
        }, 20000)
        let row = -1
        for (let i = 0; i < browser.channels.count && row < 0; ++i)
            if (ParentalControl.isRestrictedName(browser.channels.get(i).name))
                row = i
        verify(row >= 0, "a restricted channel")
        const wanted = browser.channels.get(row)
        // Back on the category row after the dialog, then Right into the channels.
        focusCategory(locked.itemId)
        keyClick(Qt.Key_Right)
        const list = part("channelList")
        for (let i = 0; i < row; ++i)
            keyClick(Qt.Key_Down)
        tryVerify(function() { return list.itemAtIndex(row) !== null && list.itemAtIndex(row).activeFocus })
        keyClick(Qt.Key_Return)
        typePin("4826")
        tryCompare(closed, "count", 1, 10000)
        compare(closed.signalArguments[0][0], request)
        const result = closed.signalArguments[0][1]
        compare(result.itemId, wanted.itemId)
        compare(result.name, wanted.name)
        tryVerify(function() { return live() === null })
    }

    function test_refusedStreamSaysSo() {
        const screen = openScreen()
        const browser = screen.browser
        tryVerify(function() { return browser.channels.count > 1 }, 20000)
        TestSupport.setPanelFault("live-refused")
        browser.selectChannel(1)
        tryCompare(browser, "previewStatus", LiveTvBrowser.Unavailable, 30000)
        verify(part("previewUnavailableText").visible)
        compare(part("previewUnavailableText").text, "Stream unavailable")

        // The next channel plays again once the panel lets it.
        TestSupport.clearPanelFaults()
        browser.selectChannel(0)
        tryCompare(browser, "previewStatus", LiveTvBrowser.Playing, 60000)
        verify(!part("previewUnavailableText").visible)
    }

    // A channel of the first category that keeps an archive and has a programme running now.
    function selectArchiveChannel(browser) {
        tryVerify(function() { return browser.channels.count > 0 }, 20000)
        for (let i = 0; i < browser.channels.count; ++i) {
            browser.selectChannel(i)
            tryVerify(function() { return browser.guide.status !== ShortGuideModel.Pending }, 20000)
            if (browser.channelHasArchive && browser.guide.status === ShortGuideModel.Ready)
                return i
        }
        return -1
    }

    function test_restartPlaysTheRunningProgrammeFromTheArchive() {
        const screen = openScreen()
        const browser = screen.browser
        verify(selectArchiveChannel(browser) >= 0, "an archive channel with a guide")
        tryCompare(browser, "previewStatus", LiveTvBrowser.Playing, 60000)
        verify(part("catchUpButton").visible)
        const guide = part("guideList")
        let restart = null
        tryVerify(function() {
            restart = findChild(guide, "restartButton")
            return restart !== null && restart.visible
        }, 5000, "the running programme offers Restart")
        let title = ""
        for (let i = 0; i < browser.guide.count; ++i)
            if (guide.itemAtIndex(i) && guide.itemAtIndex(i).canRestart)
                title = guide.itemAtIndex(i).title
        verify(title.length > 0)

        opens.target = browser.previewPlayer
        opens.clear()
        restart.activated()
        // The preview opens the recording, then the full-screen player shows that same engine.
        tryVerify(function() { return topScreen().objectName === "playerScreen" && topScreen().shown }, 30000)
        const player = topScreen()
        compare(opens.count, 1)
        compare(opens.signalArguments[0][0], true)
        verify(player._player === browser.previewPlayer)
        compare(player.title, title + " (Catch-up)")
        verify(!player.isLive)
        player.overlayHideMs = 3600000
        player._startHideTimer()
        keyClick(Qt.Key_Escape)
        tryVerify(function() { return live() === screen && screen.shown }, 10000)
        verify(!browser.previewPlayer.disposed)
        compare(opens.count, 1)
    }

    function test_timelineStopsThePreviewAndReopensItOnReturn() {
        const screen = openScreen()
        const browser = screen.browser
        tryVerify(function() { return browser.channels.count > 0 }, 20000)
        opens.target = browser.previewPlayer
        opens.clear()
        browser.selectChannel(0)
        tryCompare(browser, "previewStatus", LiveTvBrowser.Playing, 60000)
        compare(opens.count, 1)

        part("appBar").timelineRequested()
        // The guide, pushed through the router.
        tryVerify(function() { return topScreen().objectName === "epgTimelineScreen" && !stack().busy }, 20000)
        compare(Router.stack[Router.depth - 1], "screens/live/EpgTimelineScreen.qml")
        compare(browser.previewStatus, LiveTvBrowser.Idle)
        verify(browser.timelineChannels.count > 0)
        verify(!browser.timelineBusy)

        keyClick(Qt.Key_Escape)
        tryVerify(function() { return live() === screen && screen.shown }, 10000)
        tryCompare(opens, "count", 2, 30000)
        tryCompare(browser, "previewStatus", LiveTvBrowser.Playing, 60000)
        compare(browser.selectedChannel.itemId, browser.channels.get(0).itemId)
    }

    function test_stalledStreamSaysSo() {
        const screen = openScreen()
        const browser = screen.browser
        browser.stallTimeoutMs = 3000
        tryVerify(function() { return browser.channels.count > 0 }, 20000)
        browser.selectChannel(0)
        tryCompare(browser, "previewStatus", LiveTvBrowser.Playing, 60000)
        // The panel stops sending: once the picture has waited too long, the preview says so.
        TestSupport.setPanelFault("live-stalled")
        tryCompare(browser, "previewStatus", LiveTvBrowser.Unavailable, 60000)
        verify(part("previewUnavailableText").visible)
    }
}
