import QtQuick
import QtTest
import Tessel
import Tessel.Core
import Tessel.Player
import TesselTest

// Multi-view under the real shell against the demo panel, with real libmpv in every tile:
// the layouts with every tile drawing, tiles filled through the live browser in picker mode,
// the sound in one tile only, going back to the chooser, and the account's connection limit.
TestCase {
    id: testCase
    name: "MultiViewScreen"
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
    function multi() { return topIs("multiViewScreen") ? topScreen() : null }
    function tileItem(screen, index) { return findChild(screen, "tile" + index) }

    function openScreen() {
        Router.pushScreen("screens/live/MultiViewScreen.qml")
        tryVerify(function() { return multi() !== null }, 10000)
        const screen = multi()
        // Silent: nothing has been opened yet.
        screen.view.audioOutput = "null"
        return screen
    }

    function chooseLayout(screen, layout) {
        const option = findChild(screen, "layoutOption" + layout)
        tryVerify(function() { return findChild(screen, "layoutOption2").activeFocus }, 5000, "2 Screens has the focus")
        for (let i = 2; i < layout; ++i)
            keyClick(Qt.Key_Right)
        verify(option.activeFocus)
        keyClick(Qt.Key_Return)
        compare(screen.view.layout, layout)
        tryVerify(function() { return tileItem(screen, 0).activeFocus }, 5000, "tile 0 has the focus")
    }

    // Fills a tile by keys: Select on the tile, then in the picker Right to the channels, Down to
    // the first channel at or after `minRow` that needs no PIN, Select. Returns its name.
    function pickInto(screen, index, minRow) {
        const tile = tileItem(screen, index)
        tile.forceActiveFocus()
        keyClick(Qt.Key_Return)
        return choose(screen, minRow)
    }
    // The channel chosen last: its row in the picker's list and its stream id.
    property int lastPickedRow: -1
    property string lastPickedId

    function choose(screen, minRow) {
        tryVerify(function() { return topIs("liveTvScreen") }, 10000, "the picker is open")
        const picker = topScreen()
        verify(picker.pickerMode)
        picker.browser.previewPlayer.audioOutput = "null"
        const browser = picker.browser
        tryVerify(function() { return browser.channels.count > minRow }, 20000)
        let row = minRow
        while (ParentalControl.isRestrictedName(browser.channels.get(row).name))
            ++row
        const wanted = browser.channels.get(row)
        testCase.lastPickedRow = row
        testCase.lastPickedId = wanted.itemId
        const categories = findChild(picker, "categoryList")
        tryVerify(function() { return categories.activeFocus }, 5000)
        keyClick(Qt.Key_Right)
        const list = findChild(picker, "channelList")
        tryVerify(function() { return list.itemAtIndex(0) !== null && list.itemAtIndex(0).activeFocus })
        for (let i = 0; i < row; ++i)
            keyClick(Qt.Key_Down)
        tryVerify(function() { return list.itemAtIndex(row) !== null && list.itemAtIndex(row).activeFocus })
        keyClick(Qt.Key_Return)
        tryVerify(function() { return multi() === screen }, 10000, "back from the picker")
        return wanted.name
    }

    // The tile's video draws new frames.
    function waitForFrames(screen, index) {
        const video = findChild(tileItem(screen, index), "tileVideo")
        tryVerify(function() { return video.framesRendered > 0 }, 60000, "tile " + index + " drew a frame")
        const frames = video.framesRendered
        tryVerify(function() { return video.framesRendered > frames + 5 }, 30000, "tile " + index + " goes on drawing")
    }

    // Only the audio slot's player has volume; the badge says which.
    function checkAudio(screen, slot) {
        compare(screen.view.audioSlot, slot)
        for (let k = 0; k < 4; ++k) {
            const tile = screen.view.tile(k)
            tryCompare(tile.player, "volume", k === slot ? 100 : 0, 10000, "volume of player " + k)
            compare(tile.audible, k === slot)
            const icon = findChild(tileItem(screen, k), "audioIcon")
            compare(icon.text, k === slot ? "volume_up" : "volume_off")
        }
    }

    function initTestCase() {
        TestSupport.resetStore()
        verify(TestSupport.loginDemo())
        Router.clearAndPushNamed("/favorites")
        tryCompare(stack(), "depth", 1)
        // The live categories, as the home screen loads them before the picker is opened.
        AppRoot.liveCatyBloc.load()
        tryCompare(AppRoot.liveCatyBloc, "status", LiveCatyBloc.LiveCatySuccess, 20000)
    }

    function cleanup() {
        while (stack().depth > 1) {
            const depth = stack().depth
            Router.back()
            tryCompare(stack(), "depth", depth - 1, 10000)
        }
        TestSupport.clearPanelFaults()
        // The disposed players' streams have ended at the panel before the next test counts.
        tryVerify(function() { return TestSupport.panelLiveConnections("demo") === 0
                                      && TestSupport.panelLiveConnections("two") === 0 }, 20000)
        verify(TestSupport.loginDemo())
    }

    function test_layouts_data() {
        return [ { tag: "2 Screens", layout: 2 }, { tag: "3 Screens", layout: 3 }, { tag: "4 Screens", layout: 4 } ]
    }

    // Every tile of the layout plays its own stream; the last one filled has the sound.
    function test_layouts(data) {
        const screen = openScreen()
        chooseLayout(screen, data.layout)
        for (let k = 0; k < 4; ++k)
            compare(tileItem(screen, k).visible, k < data.layout, "tile " + k + " shown")
        // Tiles fill the screen: half the width, full or half the height.
        compare(tileItem(screen, 0).width, screen.width / 2)
        compare(tileItem(screen, 0).height, data.layout === 2 ? screen.height : screen.height / 2)
        for (let k = 0; k < data.layout; ++k) {
            const name = pickInto(screen, k, k)
            compare(findChild(tileItem(screen, k), "tileName").text, name)
        }
        for (let k = 0; k < data.layout; ++k) {
            tryCompare(screen.view.tile(k), "status", MultiViewTile.Playing, 60000)
            waitForFrames(screen, k)
            verify(screen.view.tile(k).player.playing)
        }
        tryCompare(screen.view, "audioSlot", data.layout - 1, 30000)
        checkAudio(screen, data.layout - 1)
        compare(TestSupport.panelLiveConnections("demo"), data.layout)
    }

    function test_soundMovesAndBackToTheChooser() {
        const screen = openScreen()
        compare(findChild(screen, "chooserHeading").text, "Select Multi-View Layout")
        chooseLayout(screen, 3)
        verify(findChild(tileItem(screen, 0), "tileHint").visible)
        // At the start the first player has the sound, though nothing plays.
        checkAudio(screen, 0)

        pickInto(screen, 1, 0)
        verify(!findChild(tileItem(screen, 0), "tileHint").visible)
        tryCompare(screen.view, "audioSlot", 1, 60000)
        checkAudio(screen, 1)

        // The same channel in a second tile plays twice, each in its own player.
        pickInto(screen, 0, 0)
        tryCompare(screen.view, "audioSlot", 0, 60000)
        waitForFrames(screen, 0)
        waitForFrames(screen, 1)
        compare(screen.view.tile(0).channelName, screen.view.tile(1).channelName)

        // Select on a filled tile moves the sound to it, and back.
        tileItem(screen, 1).forceActiveFocus()
        keyClick(Qt.Key_Return)
        checkAudio(screen, 1)
        keyClick(Qt.Key_Left)
        verify(tileItem(screen, 0).activeFocus)
        keyClick(Qt.Key_Return)
        checkAudio(screen, 0)
        tileItem(screen, 1).forceActiveFocus()
        keyClick(Qt.Key_Return)
        checkAudio(screen, 1)

        // Back: the chooser again, every tile empty and stopped; the sound stays where it was.
        keyClick(Qt.Key_Escape)
        compare(screen.view.layout, 0)
        verify(multi() === screen)
        tryVerify(function() { return findChild(screen, "layoutOption2").activeFocus })
        for (let k = 0; k < 4; ++k) {
            verify(!screen.view.tile(k).filled)
            compare(screen.view.tile(k).status, MultiViewTile.Empty)
        }
        tryVerify(function() { return !screen.view.tile(0).player.playing && !screen.view.tile(1).player.playing })
        compare(screen.view.audioSlot, 1)
        chooseLayout(screen, 2)
        verify(findChild(tileItem(screen, 0), "tileHint").visible)
        checkAudio(screen, 1)

        // Back in the chooser leaves the screen.
        keyClick(Qt.Key_Escape)
        keyClick(Qt.Key_Escape)
        tryVerify(function() { return topScreen().objectName !== "multiViewScreen" && !stack().busy }, 10000)
    }

    function test_pickerClosedWithoutAChannel() {
        const screen = openScreen()
        chooseLayout(screen, 2)
        tileItem(screen, 0).forceActiveFocus()
        keyClick(Qt.Key_Return)
        tryVerify(function() { return topIs("liveTvScreen") }, 10000)
        keyClick(Qt.Key_Escape)
        tryVerify(function() { return multi() === screen }, 10000)
        verify(!screen.view.tile(0).filled)
        verify(findChild(tileItem(screen, 0), "tileHint").visible)
    }

    // An account with two connections: the third tile asks first, then says why it stays dark.
    function test_tileBeyondTheLimitIsRefused() {
        verify(TestSupport.loginDemo("two", "two"))
        const screen = openScreen()
        compare(screen.view.maxConnections, 2)
        chooseLayout(screen, 3)
        pickInto(screen, 0, 0)
        pickInto(screen, 1, 1)
        tryCompare(screen.view.tile(0), "status", MultiViewTile.Playing, 60000)
        tryCompare(screen.view.tile(1), "status", MultiViewTile.Playing, 60000)
        compare(screen.view.activation(0), MultiView.MoveAudio)
        compare(screen.view.activation(2), MultiView.WarnThenPick)
        compare(screen.view.activation(3), MultiView.None)

        // The warning: Cancel leaves the tile empty, without a picker.
        tileItem(screen, 2).forceActiveFocus()
        keyClick(Qt.Key_Return)
        const dialogText = findChild(screen, "dialogText")
        tryVerify(function() { return dialogText !== null && dialogText.visible }, 5000, "the warning is shown")
        compare(dialogText.text, "Your account allows 2 streams at once, and all of them are playing. "
                                 + "Your provider may refuse another channel.")
        keyClick(Qt.Key_Escape)
        tryVerify(function() { return !dialogText.visible })
        verify(multi() === screen)

        // Add Anyway: the picker, then the panel refuses the third stream.
        tileItem(screen, 2).forceActiveFocus()
        keyClick(Qt.Key_Return)
        tryVerify(function() { return dialogText.visible })
        const proceed = findChild(screen, "limitProceedButton")
        tryVerify(function() { return proceed.activeFocus })
        keyClick(Qt.Key_Return)
        choose(screen, 2)

        const refused = screen.view.tile(2)
        tryCompare(refused, "status", MultiViewTile.Refused, 60000)
        const message = findChild(tileItem(screen, 2), "tileMessage")
        verify(message.visible)
        compare(message.text, "Connection limit reached: your account allows 2 streams at once")
        // The sound stays with a tile that plays; the two others go on.
        compare(screen.view.audioSlot, 1)
        checkAudio(screen, 1)
        waitForFrames(screen, 0)
        waitForFrames(screen, 1)
        compare(TestSupport.panelLiveConnections("two"), 2)
    }

    function test_tileStreamFailsMidPlay_data() {
        return [
            { tag: "connection dropped", mode: "close", status: MultiViewTile.Dropped, icon: "link_off",
              message: "Stream ended: the connection to the provider was lost" },
            { tag: "stream goes silent", mode: "stall", status: MultiViewTile.Stalled, icon: "hourglass_empty",
              message: "Stream stalled: nothing has arrived for 3 seconds" },
        ]
    }

    // A tile whose stream fails after it played says so on the tile; the other tile plays on.
    function test_tileStreamFailsMidPlay(data) {
        const screen = openScreen()
        screen.view.stallTimeoutMs = 3000
        chooseLayout(screen, 2)
        pickInto(screen, 0, 0)
        pickInto(screen, 1, testCase.lastPickedRow + 1)
        const failing = testCase.lastPickedId
        for (let k = 0; k < 2; ++k) {
            tryCompare(screen.view.tile(k), "status", MultiViewTile.Playing, 60000)
            waitForFrames(screen, k)
        }
        const message = findChild(tileItem(screen, 1), "tileMessage")
        verify(!message.visible)

        TestSupport.setLiveDrop(failing, 0, data.mode)
        tryCompare(screen.view.tile(1), "status", data.status, 60000)
        compare(screen.view.tile(1).message, data.message)
        verify(message.visible)
        compare(message.text, data.message)
        compare(findChild(tileItem(screen, 1), "tileFailure").children[0].text, data.icon)
        // The other tile is untouched and goes on drawing.
        compare(screen.view.tile(0).status, MultiViewTile.Playing)
        verify(!findChild(tileItem(screen, 0), "tileMessage").visible)
        waitForFrames(screen, 0)
        compare(screen.view.tile(0).status, MultiViewTile.Playing)
    }
}
