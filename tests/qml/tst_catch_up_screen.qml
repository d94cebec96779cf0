import QtQuick
import QtTest
import Tessel
import Tessel.Core
import Tessel.Player
import TesselTest

// Catch-up under the real shell against the demo panel, by remote keys: the home tile, the
// archive channel list and its search, a channel's past programmes, and a recording playing
// seekable in the built-in player; a failed channel fetch shown as a failure that Retry mends.
TestCase {
    id: testCase
    name: "CatchUpScreen"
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
        verify(TestSupport.loginDemo())
        AppRoot.authBloc.getUser()
        tryCompare(AppRoot.authBloc, "status", AuthBloc.AuthSuccess, 10000)
        // The home screen's first-login notice would cover the tiles.
        TestSupport.storeWrite("settings", "first_login_shown_" + ParentalControl.currentAccountId(), true)
    }

    function init() {
        TestSupport.clearPanelFaults()
        Router.clearAndPushNamed("/home")
        tryVerify(function() { return topScreen() !== null && topScreen().routeName === "/home" && !stack().busy })
    }

    function cleanup() {
        TestSupport.clearPanelFaults()
        while (stack().depth > 1) {
            const depth = stack().depth
            Router.back()
            tryCompare(stack(), "depth", depth - 1, 10000)
        }
    }

    // Editing as after a pointer press: the on-screen keyboard, whose keys take the arrows
    // while it is open, stays closed.
    function editing(field) {
        field.forceActiveFocus()
        field.startEditing(false)
        tryVerify(function() { return field.Window.activeFocusItem && field.Window.activeFocusItem.objectName === "input" })
    }

    function openChannelList() {
        const tile = part("catchUpTile")
        tile.forceActiveFocus()
        keyClick(Qt.Key_Return)
        tryVerify(function() { return topIs("catchUpChannelsScreen") }, 10000)
        return topScreen()
    }

    function test_tileToChannelToProgrammeToPlayer() {
        const screen = openChannelList()
        const channels = screen.channels
        tryCompare(channels, "status", CatchUpChannelModel.Ready, 20000)
        verify(channels.count > 0)
        const list = part("catchUpChannelList")
        verify(list.visible)
        tryVerify(function() { return list.itemAtIndex(0) !== null })
        verify(/^\d+ days? archive$/.test(list.itemAtIndex(0).archive), list.itemAtIndex(0).archive)

        // The search field holds the focus; typing filters, Down leaves it.
        const search = part("catchUpSearch")
        tryVerify(function() { return search.activeFocus })
        editing(search)
        for (const c of "zzqx")
            keyClick(c)
        tryCompare(channels, "status", CatchUpChannelModel.NoMatch)
        compare(part("catchUpNoMatch").text, "No channels match \"zzqx\"")
        verify(part("catchUpNoMatch").visible)
        verify(!part("catchUpNone").visible)
        mouseClick(part("clearSearch"))
        tryCompare(channels, "status", CatchUpChannelModel.Ready)

        // A word of the first channel's name keeps it, and Down goes to the list.
        const wanted = channels.get(0)
        const word = wanted.name.split(/[^A-Za-z]+/).filter(function(w) { return w.length >= 3 })[0].toLowerCase()
        editing(search)
        for (const c of word)
            keyClick(c)
        tryCompare(channels, "query", word)
        verify(channels.count > 0)
        keyClick(Qt.Key_Down)
        tryVerify(function() { return !search.editing && list.itemAtIndex(0) !== null && list.itemAtIndex(0).activeFocus })
        const channel = channels.get(0)
        verify(channel.name.toLowerCase().indexOf(word) >= 0)

        // Select: the channel's past programmes.
        keyClick(Qt.Key_Return)
        tryVerify(function() { return topIs("catchUpScreen") }, 10000)
        const programmeScreen = topScreen()
        compare(part("catchUpChannelTitle").text, channel.name)
        const programmes = programmeScreen.guide.programmes
        tryCompare(programmes, "status", CatchUpProgrammeModel.Ready, 20000)
        const rows = part("programmeList")
        let button = null
        tryVerify(function() {
            button = rows.itemAtIndex(0) ? findChild(rows.itemAtIndex(0), "playCatchUp") : null
            return button !== null && button.activeFocus
        }, 5000, "the first programme's play button has the focus")
        // Down walks the programmes by their play buttons.
        if (programmes.count > 1) {
            keyClick(Qt.Key_Down)
            tryVerify(function() { return findChild(rows.itemAtIndex(1), "playCatchUp").activeFocus })
            keyClick(Qt.Key_Up)
            tryVerify(function() { return button.activeFocus })
        }
        const title = rows.itemAtIndex(0).title

        // Select plays the recording in the built-in player, seekable.
        TestSupport.panelRequests(true)
        keyClick(Qt.Key_Return)
        tryVerify(function() { return topIs("playerScreen") }, 10000)
        const player = topScreen()
        compare(player.title, title + " (Catch-up)")
        verify(!player.isLive)
        verify(findChild(player, "progressRow").visible)
        tryVerify(function() { return player._player !== null && player._player.duration > 30 }, 60000,
                  "the recording has a length")
        player._player.seek(40)
        tryVerify(function() { return player._player.position >= 39 }, 30000, "the recording seeks")
        // The archive address: the programme's length and start on this channel (the panel's
        // log masks the account).
        const pattern = new RegExp("^/timeshift/\\*\\*\\*/\\*\\*\\*/\\d+/\\d{4}-\\d\\d-\\d\\d:\\d\\d-\\d\\d/"
                                   + channel.itemId + "\\.ts")
        verify(TestSupport.panelRequests().some(function(line) { return pattern.test(line) }),
               TestSupport.panelRequests().join("\n"))

        // Back, Back, Back: programmes, channels, home.
        player.overlayHideMs = 3600000
        player._startHideTimer()
        keyClick(Qt.Key_Escape)
        tryVerify(function() { return topScreen() === programmeScreen && topIs("catchUpScreen") }, 10000)
        keyClick(Qt.Key_Escape)
        tryVerify(function() { return topScreen() === screen && topIs("catchUpChannelsScreen") }, 10000)
        keyClick(Qt.Key_Escape)
        tryVerify(function() { return topScreen().routeName === "/home" && !stack().busy }, 10000)
    }

    // A failed fetch is a failure with its error and Retry, never "No channels with Catch-Up
    // support"; Retry by remote lists the channels once the panel answers again.
    function test_fetchFailureOffersRetry() {
        TestSupport.setPanelFault("catalogue-html")
        const screen = openChannelList()
        const channels = screen.channels
        tryCompare(channels, "status", CatchUpChannelModel.Failed, 20000)
        verify(part("catchUpFailure").visible)
        verify(!part("catchUpNone").visible)
        const error = part("catchUpError").text
        verify(error.length > 0)
        verify(error !== "No channels with Catch-Up support")
        const retry = part("retryButton")
        tryVerify(function() { return retry.activeFocus }, 5000, "Retry takes the focus")

        TestSupport.clearPanelFaults()
        keyClick(Qt.Key_Return)
        tryCompare(channels, "status", CatchUpChannelModel.Ready, 20000)
        verify(!part("catchUpFailure").visible)
        const list = part("catchUpChannelList")
        verify(list.visible)
        verify(channels.count > 0)
        tryVerify(function() { return list.itemAtIndex(0) !== null && list.itemAtIndex(0).activeFocus })
        // Up from the first row reaches the search field, Back leaves.
        keyClick(Qt.Key_Up)
        tryVerify(function() { return part("catchUpSearch").activeFocus })
        keyClick(Qt.Key_Escape)
        tryVerify(function() { return topScreen().routeName === "/home" && !stack().busy }, 10000)
    }

    // When the fetch works but no channel keeps an archive, that is what the screen says.
    function test_noneQualify() {
        TestSupport.setPanelFault("no-archive")
        openChannelList()
        tryCompare(topScreen().channels, "status", CatchUpChannelModel.NoChannels, 20000)
        verify(part("catchUpNone").visible)
        compare(part("catchUpNoneText").text, "No channels with Catch-Up support")
        verify(!part("catchUpFailure").visible)
        verify(!part("catchUpChannelList").visible)
    }

    // The live browser's "View All Catch-up" opens the selected channel's programmes.
    function test_liveTvOpensTheSelectedChannel() {
        // The browser opens on the first category when the categories are there already.
        tryCompare(AppRoot.liveCatyBloc, "status", LiveCatyBloc.LiveCatySuccess, 20000)
        Router.pushNamed("/live-tv")
        tryVerify(function() { return topIs("liveTvScreen") }, 10000)
        const live = topScreen()
        const browser = live.browser
        browser.previewPlayer.audioOutput = "null"
        tryVerify(function() { return browser.channels.count > 0 }, 20000)
        let row = -1
        for (let i = 0; i < browser.channels.count && row < 0; ++i) {
            browser.selectChannel(i)
            if (browser.channelHasArchive)
                row = i
        }
        verify(row >= 0, "a channel with an archive in the first category")
        const name = browser.channelName
        const button = part("catchUpButton")
        tryVerify(function() { return button.visible })
        button.forceActiveFocus()
        keyClick(Qt.Key_Return)
        tryVerify(function() { return topIs("catchUpScreen") }, 10000)
        compare(part("catchUpChannelTitle").text, name)
        compare(topScreen().guide.channel.itemId, browser.selectedChannel.itemId)
        tryVerify(function() { return topScreen().guide.programmes.status !== CatchUpProgrammeModel.Loading }, 20000)
        keyClick(Qt.Key_Escape)
        tryVerify(function() { return topScreen() === live && topIs("liveTvScreen") }, 10000)
    }
}
